// Sicoob (756).
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Layout.h"

namespace modalidade {

// Returns the rows for the Sicoob tab, where the modality is picked from a lookup and the payment
// sheets sit in a page control that starts hidden, with their tabs hidden as well. Monta turns the
// rows into controls in this order, so parents come before children and neighbours in the list
// become neighbours on the page. PoeControlesValor later adds an amount edit to the four inner
// sheets, finding them by name.
Tabela LayoutSicoob()
{
    const QString tab = "TbSSicoob", pc = "PgCSicoob", cc = "TbSCreditoCCSicoob", tt = "TbSDupBancariaSicoob",
                  barras = "TbSContasTributosComCodigoBarrasSicoob", trib = "TbSTributoSicoob";
    // The lookup's item text is not a list of choices: Monta splits it at ':' into data source,
    // key field and list field.
    Tabela t{
        {"TTabSheet", tab, "PageControl1", {}, "Sicoob", {}, AbaOculta},
        {"TRxDBLookupCombo", "DBLkC_ModalidadeSicoob", tab, "MODALIDADE_PAGAMENTO", "Forma de Lançamento",
         "DS_ModalidadePagFor:MODALIDADE_PAGAMENTO:DESCRICAO_MODALIDADE", 0, 0, 400},
    };
    t << BlocoFavorecido(tab, "PnlFavorecidoSicoob", "PnlFavorecidoCPF_CNPJSicoob");
    // The bank code, its search button and the bank's name are consecutive rows so that they share
    // a line. Quebra on the edit also goes to the caption Monta creates for it, which is what
    // starts the new line.
    t << Componente{"TPageControl", pc, tab, {}, {}, {}, Oculto}
      << Componente{"TTabSheet", cc, pc, {}, "Crédito em Conta Corrente", {}, AbaOculta}
      << Componente{"TTabSheet", tt, pc, {}, "Liquidação de Títulos em Carteira de Cobrança", {}, AbaOculta}
      << Componente{"TTabSheet", barras, pc, {}, "Contas e Tributos com Código de Barras", {}, AbaOculta}
      << Componente{"TTabSheet", trib, pc, {}, "Tributo", {}, AbaOculta}
      << Componente{"TcxDBRadioGroup", "cxDBRadioGroup28", cc, "CODIGO_COMPENSACAO", "Câmara de Compensação", ItensCamaraDocTed,
                    Colunas2, 0, 200}
      << Componente{"TDBEdit", "DBEdit156", cc, "CODIGO_BANCO_FORNECEDOR", "Banco do Fornecedor", {}, Quebra, 0, 50}
      << Componente{"TSpeedButton", "SpeedButton29", cc, {}, "...", {}, 0, 0, 0, "Pesquisa Banco (F3)"}
      << Componente{"TDBText", {}, cc, "BANCO_CREDITO", {}, {}, 0, 0, 260};
    t << BlocoConta(cc);
    t << BlocoListasCredito(cc, "DBLookupComboBox1", "DBLookupComboBox2", "DBLookupComboBox3");
    // The code entry, the light and its label are found by these names in the reader's tables; a
    // name that no longer matches is skipped there without an error.
    t << BlocoBoleto({tt, "EdtCodBarraSicoob", "RdGTipoLayoutSicoob", "Label296", "DBEdTipoCodBarSicoob",
                      "SpBTipoCodigoBarraSicoob", "LblTipoCodigoBarraSicoob", "DBEdtCodBancoFornSicoob", "SpBBancoFornSicoob",
                      "LblBancoFornSicoob", "DBCtrlGrid8", "DBEdit184", "SpBCodigoBarraSicoob", "SpeedButton31", "ComLedSicoob",
                      "LblCodBarSicoob"});
    // As the last row placed directly on this sheet, it is the one PoeControlesValor puts
    // edtValorDupSicoob after.
    t << Componente{"TDBLookupComboBox", "DBLookupComboBox4", tt, "FINALIDADE_DOC", "Tipo do Pagamento",
                    "DS_FinalidadeDocPagto:FINALIDADE_DOC:DESCRICAO_FINALIDADE_DOC", Quebra, 0, 240};
    t << BlocoBarras({barras, "EdtCodBarraSicoobCtaTriComCodigoBarra", "EdtLinDig1SicoobCtaTriComCodigoBarra",
                      "EdtLinDig2SicoobCtaTriComCodigoBarra", "EdtLinDig3SicoobCtaTriComCodigoBarra",
                      "EdtLinDig4SicoobCtaTriComCodigoBarra", "EdtDataVencimentoSicoobCtaTriComCodigoBarra",
                      "RdGTipoLayoutTributosSicoob", "SpeedButton30", "SpeedButton32",
                      "CkBPgtoFGTSSicoob", "ComLedCtoSicoob", "LblCodBarCtoSicoob"});
    t << BlocoTributoNovo({trib, "Label310", "DBEdit189", "Label320", "Edt_CodigoPagamentoSicoob", "SpBCodigoPagamentoSicoob",
                           "DBText25", "LblExercicioSicoob", "DBEditExercicioSicoob", "DBLookupComboBox5"});
    return t;
}

} // namespace modalidade
