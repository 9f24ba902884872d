// Sofisa (637).
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Layout.h"

namespace modalidade {

// Returns the rows for the Sofisa tab, with a modality lookup, the payee block and five payment
// sheets, PIX among them, inside a page control that starts hidden. The shared Bloco functions
// supply the rows common to several banks, and the names passed in keep this bank's controls
// distinct. Monta creates the controls in row order, after PoeControlesValor has added an amount
// edit to the five sheets.
Tabela LayoutSofisa()
{
    // The sheet names are repeated in ControlesValor; one that matches no row there makes
    // PoeControlesValor throw while the form is being built.
    const QString tab = "tabSofisa", pc = "pgcSofisaTipoDocumentos", cc = "tabSofisaContaCorrente", tt = "tabSofisaTT",
                  barras = "tabSofisaContasTributosComCodigoBarras", trib = "tabSofisaTributo", pix = "tabSofisaPIX";
    Tabela t{
        {"TTabSheet", tab, "PageControl1", {}, "Sofisa", {}, AbaOculta},
        {"TRxDBLookupCombo", "cmbSofisaModalidade", tab, "MODALIDADE_PAGAMENTO", "Forma de Lançamento",
         "DS_ModalidadePagFor:MODALIDADE_PAGAMENTO:DESCRICAO_MODALIDADE", 0, 0, 400},
    };
    t << BlocoFavorecido(tab, "pnlSofisaFavorecido", {}, "edtSofisaFavorecido");
    // Page control and sheets start hidden, yet the first layout still gives them a place, because
    // hidden controls are skipped only when Rearranja runs. The clearing house options ask for two
    // columns, which Tamanho reduces when the captions do not fit.
    t << Componente{"TPageControl", pc, tab, {}, {}, {}, Oculto}
      << Componente{"TTabSheet", cc, pc, {}, "Crédito em Conta Corrente", {}, AbaOculta}
      << Componente{"TTabSheet", tt, pc, {}, "Liquidação de Títulos em Carteira de Cobrança", {}, AbaOculta}
      << Componente{"TTabSheet", barras, pc, {}, "Contas e Tributos com Código de Barras", {}, AbaOculta}
      << Componente{"TTabSheet", trib, pc, {}, "Tributo", {}, AbaOculta}
      << Componente{"TTabSheet", pix, pc, {}, "PIX", {}, AbaOculta}
      << Componente{"TDBRadioGroup", "rgpSofisaCamaraCompensacao", cc, "CODIGO_COMPENSACAO", "Câmara de Compensação",
                    ItensCamaraDocTed, Colunas2, 0, 200}
      << Componente{"TDBEdit", "edtSofisaBancoFornecedor", cc, "CODIGO_BANCO_FORNECEDOR", "Banco do Fornecedor", {}, Quebra, 0, 50}
      << Componente{"TSpeedButton", "btnSofisaBancoFornecedor", cc, {}, "...", {}, 0, 0, 0, "Pesquisa Banco (F3)"}
      << Componente{"TDBText", {}, cc, "BANCO_CREDITO", {}, {}, 0, 0, 260};
    t << BlocoConta(cc);
    t << BlocoListasCredito(cc, "DBLookupComboBox6", "DBLookupComboBox7", "DBLookupComboBox8");
    // For bank 637 the reader writes to edtSofisaCodBarraTT, or to
    // EdtCodBarraSofisaCtaTriComCodigoBarra when the modality is "11", so both names are shared
    // with its table.
    t << BlocoBoleto({tt, "edtSofisaCodBarraTT", "rgpSofisaTipoLayout", "lblSofisaCodBarras", "edtSofisaTipoCodBarraTT",
                      "btnSofisaTipoCodigoBarra", "LblTipoCodigoBarraSofisa", "edtSofisaBancoFornecedorTT", "btnSofisaBancoTT",
                      "LblBancoFornSofisa", "DBCtrlGrid9", "edtSofisaCampoCodBarraTT", "btnSofisaCodBarraLimpa", "SpeedButton36",
                      "ComLed12", {}});
    // The item text names one of the data sources listed in Monta, then the stored key field, then
    // the field shown to the user.
    t << Componente{"TDBLookupComboBox", "DBLookupComboBox9", tt, "FINALIDADE_DOC", "Tipo do Pagamento",
                    "DS_FinalidadeDocPagto:FINALIDADE_DOC:DESCRICAO_FINALIDADE_DOC", Quebra, 0, 240};
    t << BlocoBarras({barras, "EdtCodBarraSofisaCtaTriComCodigoBarra", "EdtLinDig1SofisaCtaTriComCodigoBarra",
                      "EdtLinDig2SofisaCtaTriComCodigoBarra", "EdtLinDig3SofisaCtaTriComCodigoBarra",
                      "EdtLinDig4SofisaCtaTriComCodigoBarra", "EdtDataVencimentoSofisaCtaTriComCodigoBarra",
                      "RdGTipoLayoutTributosSofisa", "btnCodBarraSofisaCtaTriComCodigoBarra",
                      "btnSofisaCodBrrasLimpaLinhaDigitavel", "cxDBCheckBox1", {}, {}});
    t << BlocoTributoNovo({trib, "lblSofisaTributoNumeroReferencia", "edtSofisaTributoNumeroReferencia",
                           "lblSofisaTributoCodPagamento", "edtSofisaTributoCodPagamento", "btnSofisaTributoCodPagamento",
                           "ettSofisaTributoCodPagamento", "LblExercicioSofisa", "edtExercicioSofisa", "DBLookupComboBox10"});
    // The PIX rows go on their own sheet, and edtValorPixSofisa is later inserted after the last
    // row whose parent is that sheet.
    t << BlocoPix(pix, "ckb_Sofisa_tipo_chave_pix", "edt_Sofisa_chave_pix", "edt_sofisa_pix_qrcode", "ckb_sofisa_tipo_do_pagamento",
                  ItensServicoBradesco);
    return t;
}

} // namespace modalidade
