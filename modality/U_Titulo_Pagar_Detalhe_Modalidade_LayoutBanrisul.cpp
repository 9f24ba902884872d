// Banrisul (41).
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Layout.h"

namespace modalidade {

// Builds the bank's tab as a list of rows, one per control, that give the Delphi class, name,
// parent, database column, caption and items, followed by flags and sizes. The modality combo and
// the payee block sit on the tab itself; a page control below splits the rest into account credit,
// titles, bar-code bills and tributes. Shared blocks and handwritten rows are appended to the same
// list, which is returned by value. Controls are tied together by name alone, through the parent
// string in third place.
Tabela LayoutBanrisul()
{
    // A page's name is needed both in its own row and as the parent of its controls. Holding it in
    // a constant keeps the two equal, since a misspelt literal would still compile.
    const QString tab = "tabBanrisul", pc = "pgcBanrisulTipoDocumentos", cc = "tabBanrisulContaCorrente", tt = "tabBanrisulTT",
                  barras = "tabBanrisulContasTributosComCodigoBarras", trib = "tabBanrisulTributo", pix = "pnlBanrisulPix";
    Tabela t{
        {"TTabSheet", tab, "PageControl1", {}, "Banrisul", {}, AbaOculta},
        {"TRxDBLookupCombo", "cmbBanrisulModalidade", tab, "MODALIDADE_PAGAMENTO", "Forma de Lançamento",
         "DS_ModalidadePagFor:MODALIDADE_PAGAMENTO:DESCRICAO_MODALIDADE", 0, 0, 400},
    };
    t << BlocoFavorecido(tab, "PnlBanrisulFavorecido", {}, "edtBanrisulFavorecido");
    // A bare braced list cannot be an operand of <<, hence the spelled-out Componente from here
    // on. The page control and its four pages carry separate hiding flags, so both levels must be
    // lifted before a page shows. Items pair a caption with its code: TED stands for 018 in
    // CODIGO_COMPENSACAO here but for 02 in the Safra table, so the column cannot be read without
    // knowing the bank.
    t << Componente{"TPageControl", pc, tab, {}, {}, {}, Oculto}
      << Componente{"TTabSheet", cc, pc, {}, "Crédito em Conta Corrente", {}, AbaOculta}
      << Componente{"TTabSheet", tt, pc, {}, "Liquidação de Títulos em Carteira de Cobrança", {}, AbaOculta}
      << Componente{"TTabSheet", barras, pc, {}, "Contas e Tributos com Código de Barras", {}, AbaOculta}
      << Componente{"TTabSheet", trib, pc, {}, "Tributo", {}, AbaOculta}
      << Componente{"TDBRadioGroup", "rgpBanrisulCamaraCompensacao", cc, "CODIGO_COMPENSACAO", "Câmara de Compensação",
                    "DOC=700|TED=018|PIX=009", Colunas3, 0, 240}
      << Componente{"TDBEdit", "edtBanrisulBancoFornecedor", cc, "CODIGO_BANCO_FORNECEDOR", "Banco do Fornecedor", {}, Quebra, 0, 50}
      << Componente{"TSpeedButton", "btnBanrisulBancoFornecedor", cc, {}, "...", {}, 0, 0, 0, "Pesquisa Banco (F3)"}
      << Componente{"TDBText", {}, cc, "BANCO_CREDITO", {}, {}, 0, 0, 260};
    t << BlocoConta(cc, {"edtBanrisulAgenciaFornecedor", "edtBanrisulDigitoAgenciaFornecedor", "edtBanrisulContaCorrenteFornecedor",
                         "edtBanrisulDigitoContaCorrenteFornecedor"});
    // Pix is a panel on the account page here, not a page. The panel and its two radio groups are
    // each disabled and the key memo is read-only, so enabling the panel alone does not open its
    // fields. The bar before "Dados Bancários=05" keeps that item apart from the last of the
    // shared key types.
    t << Componente{"TDBLookupComboBox", "ckb_Banrisul_tipo_do_pagamento", cc, "FINALIDADE_DOC", "Tipo do Pagamento",
                    "DS_FinalidadeDocPagto:FINALIDADE_DOC:DESCRICAO_FINALIDADE_DOC", Quebra, 0, 240}
      << Componente{"TDBLookupComboBox", "cmbBanrisulComplementoTipoServico", cc, "COMP_TIPO_SERVICO", "Complemento Tipo Serviço",
                    "DS_CompTipoServicoPagto:COMP_TIPO_SERVICO:DESCRICAO_COMP_TIPO_SERVICO", 0, 0, 220}
      << Componente{"TDBLookupComboBox", "cmbBanrisulFinalidadeTed", cc, "FINALIDADE_TED", "Finalidade TED",
                    "DS_FinalidadeTedPagto:FINALIDADE_TED:DESCRICAO_FINALIDADE_TED", 0, 0, 220}
      << Componente{"TPanel", pix, cc, {}, {}, {}, Quebra | Desabilitado}
      << Componente{"TcxDBRadioGroup", "ckb_Banrisul_tipo_chave_pix", pix, "TIPO_CHAVE", "Tipo Chave",
                    ItensTipoChave + "|Dados Bancários=05", Colunas3 | Desabilitado, 0, 380}
      << Componente{"TcxDBRadioGroup", "ckb_Banrisul_tipo_conta_pix", pix, "TIPO_CONTA", "Tipo Conta",
                    "Conta Corrente=01|Conta Pagamento=02|Conta Poupança=03", Desabilitado, 0, 160}
      << Componente{"TcxDBMemo", "edt_Banrisul_chave_pix", pix, "CHAVE_PIX", "Chave Pix", {}, Quebra | SomenteLeitura, 40, 360};
    t << BlocoBoleto({tt, "edtBanrisulCodBarraTT", "rgpBanrisulTipoLayout", "lblBanrisulCodBarras", "edtBanrisulTipoCodBarraTT",
                      "btnBanrisulTipoCodigoBarra", "LblTipoCodigoBarraBanrisul", "edtBanrisulBancoFornecedorTT",
                      "btnBanrisulBancoTT", "LblBancoFornBanrisul", "DBCtrlGrid10", "edtBanrisulCampoCodBarraTT",
                      "btnBanrisulCodBarraLimpa", "SpeedButton35", "ComLed13", {}});
    // Bound to the same FINALIDADE_DOC and lookup as the payment type on the account page, so both
    // pages edit one value.
    t << Componente{"TDBLookupComboBox", "cmbBanrisulTipoPagamento", tt, "FINALIDADE_DOC", "Tipo do Pagamento",
                    "DS_FinalidadeDocPagto:FINALIDADE_DOC:DESCRICAO_FINALIDADE_DOC", Quebra, 0, 240};
    t << BlocoBarras({barras, "EdtCodBarraBanrisulCtaTriComCodigoBarra", "EdtLinDig1BanrisulCtaTriComCodigoBarra",
                      "edtLinDig2BanrisulCtaTriComCodigoBarra", "edtLinDig3BanrisulCtaTriComCodigoBarra",
                      "edtLinDig4BanrisulCtaTriComCodigoBarra", "edtDataVencimentoBanrisulCtaTriComCodigoBarra",
                      "RdGTipoLayoutTributosBanrisul", "SpeedButton39",
                      "btnBanrisulCodBrrasLimpaLinhaDigitavel", "cxDBCheckBox2", {}, {}});
    t << BlocoTributoNovo({trib, "lblBanrisulTributoNumeroReferencia", "edtBanrisulTributoNumeroReferencia",
                           "lblBanrisulTributoCodPagamento", "edtBanrisulTributoCodPagamento", "btnBanrisulTributoCodPagamento",
                           "ettBanrisulTributoCodPagamento", "LblExercicioBanrisul", "edtExercicioBanrisul",
                           "cmBanrisulTributoTipoPagamento"});
    return t;
}

} // namespace modalidade
