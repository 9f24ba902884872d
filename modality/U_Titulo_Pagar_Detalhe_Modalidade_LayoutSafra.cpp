// Safra (422).
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Layout.h"

namespace modalidade {

// Builds the Safra tab with an account page and a title page below the modality combo and the
// payee block. The page control and both pages start hidden, each by its own flag. Document type
// and occurrence code can be set on either page, through separate controls bound to the same two
// columns.
Tabela LayoutSafra()
{
    const QString tab = "tabSafra", pc = "pgcSafraTipoDocumentos", cc = "tabSafraContaCorrente", tt = "tabSafraTitulo";
    // Shared by both pages so their lists cannot drift apart. TIPO_DOCUMENTO receives letter codes
    // here, such as DUP, whereas the Bradesco table writes 04 for a Duplicata.
    const QString documentos = QStringLiteral("Duplicata=DUP|Nota Fiscal=NF|Recibo=REC|NFF=NFF|Bloqueto=BLQ|Outros=OUT");
    // These codes go to INDICATIVO_FORMA_PAGAMENTO, which holds the occurrence for this bank
    // despite its name.
    const QString ocorrencias = QStringLiteral("Inclusão=01|Alteração=02|Exclusão=03|Autorização=04|Bloqueio=05|Desbloqueio=06");
    // The lookup text names data set, key column and display column, split by colons: the combo
    // stores MODALIDADE_PAGAMENTO and shows DESCRICAO_MODALIDADE.
    Tabela t{
        {"TTabSheet", tab, "PageControl1", {}, "Safra", {}, AbaOculta},
        {"TRxDBLookupCombo", "cmbSafraModalidade", tab, "MODALIDADE_PAGAMENTO", "Forma de Lançamento",
         "DS_ModalidadePagFor:MODALIDADE_PAGAMENTO:DESCRICAO_MODALIDADE", 0, 0, 400},
    };
    t << BlocoFavorecido(tab, "PnlSafraFavorecido", {}, "edtSafraFavorecido");
    // CODIGO_COMPENSACAO takes 01, 02 or 03 here, while Banrisul writes 700, 018 or 009 to the
    // same column. Rows carried over from that table therefore need their codes changed.
    t << Componente{"TPageControl", pc, tab, {}, {}, {}, Oculto}
      << Componente{"TTabSheet", cc, pc, {}, "Crédito em Conta Corrente", {}, AbaOculta}
      << Componente{"TTabSheet", tt, pc, {}, "Liquidação de Títulos em Carteira de Cobrança", {}, AbaOculta}
      << Componente{"TPanel", "pnlSafraCamaraCompensacao", cc, {}, {}, {}, 0, 0, 260}
      << Componente{"TDBRadioGroup", "rgpSafraCamaraCompensacao", "pnlSafraCamaraCompensacao", "CODIGO_COMPENSACAO",
                    "Câmara de Compensação", "DOC=01|TED=02|CC=03", Colunas3, 0, 240}
      << Componente{"TDBEdit", "edtSafraBancoFornecedor", cc, "CODIGO_BANCO_FORNECEDOR", "Banco do Fornecedor", {}, Quebra, 0, 50}
      << Componente{"TSpeedButton", "btnSafraBancoFornecedor", cc, {}, "...", {}, 0, 0, 0, "Pesquisa Banco (F3)"}
      << Componente{"TDBText", {}, cc, "BANCO_CREDITO", {}, {}, 0, 0, 260};
    t << BlocoConta(cc, {"edtSafraAgenciaFornecedor", "edtSafraDigitoAgenciaFornecedor", "edtSafraContaCorrenteFornecedor",
                         "edtSafraDigitoContaCorrenteFornecedor"});
    t << Componente{"TcxDBRadioGroup", "rgSafraTipoDocumento", cc, "TIPO_DOCUMENTO", "Tipo Documento", documentos,
                    Colunas3 | Quebra, 0, 360}
      << Componente{"TcxDBRadioGroup", "rgSafraCodigoOcorrencia", cc, "INDICATIVO_FORMA_PAGAMENTO", "Código Ocorrência",
                    ocorrencias, Colunas2, 0, 260};
    t << BlocoBoleto({tt, "edtSafraCodBarraTT", "rgpSafraTipoLayout", "lblSafraCodBarras", "edtSafraTipoCodBarraTT",
                      "btnSafraTipoCodigoBarra", "LblTipoCodigoBarraSafra", "edtSafraBancoFornecedorTT", "btnSafraBancoTT",
                      "LblBancoFornSafra", "grdSafraCodigoBarras", "edtSafraCampoCodBarraTT", "btnSafraCodBarraLimpa",
                      "btnCadastraBancoSafra", "ComLed14", {}});
    // Same columns and lists as on the account page, but the controls need names of their own,
    // hence the TT ending.
    t << Componente{"TcxDBRadioGroup", "rgSafraTipoDocumentoTT", tt, "TIPO_DOCUMENTO", "Tipo Documento", documentos,
                    Colunas3 | Quebra, 0, 360}
      << Componente{"TcxDBRadioGroup", "rgSafraCodigoOcorrenciaTT", tt, "INDICATIVO_FORMA_PAGAMENTO", "Código Ocorrência",
                    ocorrencias, Colunas2, 0, 260};
    return t;
}

} // namespace modalidade
