// Sicredi (748).
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Layout.h"

namespace modalidade {

// Returns the rows for the Sicredi tab: a modality lookup, the payee block and a page control,
// hidden at first, with sheets for credit, titles, barcode payments and taxes. Rows and shared
// blocks are appended in the order in which Monta creates them, which is also the reading order
// Arranja lays them out in. The control names are the link to the rest of the form, since the
// amount edits and the barcode reader find their places through them.
Tabela LayoutSicredi()
{
    const QString tab = "TabSicredi", pc = "PgCSicredi", cc = "TbSCreditoCCSicredi", tt = "TbSDupBancariaSicredi",
                  barras = "TbSContasTributosComCodigoBarrasSicredi", trib = "TbSTributoSicredi";
    // The outer sheet hangs on PageControl1, which another table has to create first; Monta throws
    // when a parent is missing.
    Tabela t{
        {"TTabSheet", tab, "PageControl1", {}, "Sicredi", {}, AbaOculta},
        {"TRxDBLookupCombo", "LkCSicrediModalidade", tab, "MODALIDADE_PAGAMENTO", "Forma de Lançamento",
         "DS_ModalidadePagFor:MODALIDADE_PAGAMENTO:DESCRICAO_MODALIDADE", 0, 0, 400},
    };
    t << BlocoFavorecido(tab, "Pnl_FavorecidoCPF_CNPJSicredi", {}, "EdtSicrediFavorecido");
    // The sheets are listed before the fields that name them as parent. The bank edit asks for 50
    // pixels, but its slot is as wide as its caption when that is longer, so the search button
    // starts to the right of the caption.
    t << Componente{"TPageControl", pc, tab, {}, {}, {}, Oculto}
      << Componente{"TTabSheet", cc, pc, {}, "Crédito em Conta Corrente", {}, AbaOculta}
      << Componente{"TTabSheet", tt, pc, {}, "Liquidação de Títulos Sicredi", {}, AbaOculta}
      << Componente{"TTabSheet", barras, pc, {}, "Contas e Tributos com Código de Barras", {}, AbaOculta}
      << Componente{"TTabSheet", trib, pc, {}, "Tributo", {}, AbaOculta}
      << Componente{"TcxDBRadioGroup", "RGCompensacaoSicredi", cc, "CODIGO_COMPENSACAO", "Câmara de Compensação", ItensCamaraDocTed,
                    Colunas2, 0, 200}
      << Componente{"TDBEdit", "Edt_CredioBancoFornecedorSicredi", cc, "CODIGO_BANCO_FORNECEDOR", "Banco do Fornecedor", {},
                    Quebra, 0, 50}
      << Componente{"TSpeedButton", "SpB_CredioBancoFornecedorSicredi", cc, {}, "...", {}, 0, 0, 0, "Pesquisa Banco (F3)"}
      << Componente{"TDBText", {}, cc, "BANCO_CREDITO", {}, {}, 0, 0, 260};
    t << BlocoConta(cc);
    t << BlocoListasCredito(cc, "LkC_TipoSevicoPagamento", "LkC_ComplementoTipoServico", "DBLookupComboBox13");
    // The reader puts a code into Edt_CodBarraSicredi for bank 748 unless the modality is "11",
    // which goes to the entry on the barcode sheet.
    t << BlocoBoleto({tt, "Edt_CodBarraSicredi", "RdGTipoLayoutSicredi", "Lbl_CodigoBarraSicredi", "DBEd_TipoCodBarSicredi",
                      "SpB_TipoCodigoBarraSicredi", "LblTipoCodigoBarraSicredi", "DBEdt_CodBancoFornSicredi",
                      "SpB_BancoFornSicredi", "LblBancoFornSicredi", "DBCtrlGrid11", "DBEdit210", "SpB_CodigoBarraSicredi",
                      "SpeedButton37", "ComLedSicredi", "Lbl_CodBarSicredi"});
    // Quebra puts the lookup on a line of its own start, below the boleto block; its 240 pixels
    // leave room for more controls beside it.
    t << Componente{"TDBLookupComboBox", "DBLookupComboBox14", tt, "FINALIDADE_DOC", "Tipo do Pagamento",
                    "DS_FinalidadeDocPagto:FINALIDADE_DOC:DESCRICAO_FINALIDADE_DOC", Quebra, 0, 240};
    t << BlocoBarras({barras, "EdtCodBarraSicrediCtaTriComCodigoBarra", "EdtLinDig1SicrediCtaTriComCodigoBarra",
                      "EdtLinDig2SicrediCtaTriComCodigoBarra", "EdtLinDig3SicrediCtaTriComCodigoBarra",
                      "EdtLinDig4SicrediCtaTriComCodigoBarra", "EdtDataVencimentoSicrediCtaTriComCodigoBarra",
                      "RdGTipoLayoutTributosSicredi",
                      "Spb_CodBarraSicrediCtaTriComCodigoBarra", "Spb_SicrediCodBrrasLimpaLinhaDigitavel", "CkBPgtoFGTSSicredi",
                      "ComLedCtoSicredi", "LblCodBarCtoSicredi"});
    t << BlocoTributoNovo({trib, "LblSicrediTributoNumeroReferencia", "EdtSicrediTributoNumeroReferencia",
                           "LblSicrediTributoCodPagamento", "EdtSicrediTributoCodPagamento", "SpbSicrediTributoCodPagamento",
                           "TxtSicrediTributoCodPagamento", "LblExercicioSicredi", "EdtExercicioSicredi", "DBLookupComboBox15"});
    return t;
}

} // namespace modalidade
