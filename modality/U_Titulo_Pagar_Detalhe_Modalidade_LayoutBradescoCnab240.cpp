// Bradesco (237) in the CNAB 240 layout.
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Layout.h"
#include "modality/TrocaModalidade.h"

namespace modalidade {

// Assembles the CNAB 240 tab from shared blocks, with the service radio groups added by hand. The
// modality combo and the payee data stay above the page control, whose six pages cover account
// credit, titles, tributes, IPVA, bar-code bills and Pix; of these, Pix alone starts hidden.
// FINALIDADE_DOC is bound on both the account and the title page, with a different item list on
// each.
Tabela LayoutBradescoCnab240()
{
    const QString tab = "TabBradescoCNAB240", pc = "pgFormaLancBradesco", cc = "TabCreditoCCBradesco",
                  dup = "TabDupBancariaBradesco", trib = "TabTributoBradesco", ipva = "TabIpvaBradeco",
                  barras = "TabContasTributosComCodigoBarras", pix = "TabPix";
    Tabela t{
        {"TTabSheet", tab, "PageControl1", {}, "Bradesco CNAB 240", {}, AbaOculta},
        // Sorted; its items are in the order the table gives them, the platform sorts them alike.
        {"TDBComboBox", "DBCBFormaLancamentoBradesco", tab, "DESCRICAO_MODALIDADE", "Forma de Lançamento",
         ItensModalidade("DBCBFormaLancamentoBradesco").join(u'|'),
         SoLista | Ordenado, 0, 400},
    };
    t << BlocoFavorecido(tab, "pnlFavorecidoBradesco", "pnlDadosFavorecidoBradesco");
    t << Componente{"TPageControl", pc, tab}
      << Componente{"TTabSheet", cc, pc, {}, "Crédito em Conta Corrente"}
      << Componente{"TTabSheet", dup, pc, {}, "Liquidação de Títulos em Carteira de Cobrança"}
      << Componente{"TTabSheet", trib, pc, {}, "Tributo "}
      << Componente{"TTabSheet", ipva, pc, {}, "Ipva"}
      << Componente{"TTabSheet", barras, pc, {}, "Contas e Tributos com Código de Barras"}
      << Componente{"TTabSheet", pix, pc, {}, "Pix", {}, AbaOculta};
    t << BlocoBancoCredito(cc, "dbeCodBancoFornBradesco", "psqBancoBradesco");
    // The two lists run in step, first the fields and then their labels, both in the order agency,
    // agency digit, account, account digit.
    t << BlocoConta(cc, {"dbAgFornBradesco", "dbDigAgFornBradesco", "dbCcFornBradesco", "dbDigCcFornBradesco"},
                    {"lblAgFornBradesco", "lblDigAgFornBradesco", "lblContaFornBradesco", "lblDigContaFornBradesco"});
    t << Componente{"TcxDBRadioGroup", "rgTipoServicoBradesco", cc, "FINALIDADE_DOC", "Tipo do Serviço / Tipo do Pagamento",
                    ItensServicoBradesco, Colunas3 | Quebra, 0, 720};
    t << BlocoBoleto({dup, "edtCodBarBradesco", "rgTipoLayoutBradesco", "Label230", "dbtTipoCodBarBradesco",
                      "psqTipoCodBarbradesco", "lblTipoCodBarBradesco", "dbtCodBancoFornBradesco", "psqBancoBradesco1",
                      "lblBancoFornBradesco", "DBCtrlGrid7", "DBEdit157", "SpeedButton26", "SpeedButton25", "ComLed9", {}});
    t << Componente{"TcxDBRadioGroup", "rgTipoServicoDupBradesco", dup, "FINALIDADE_DOC", "Tipo do Serviço / Tipo do Pagamento",
                    ItensServicoDup, Colunas3 | Quebra, 0, 460};
    // The mask selects parts of the shared tribute block. Compared with the Banco do Brasil and
    // Real tables it leaves out PFgts and adds PHonorario, PCodigo and PReferencia.
    t << BlocoTributo(trib, "Bradesco",
                      PExercicio | PParcela | PReceita | POutras | PIe | PDivida | PHonorario | PCodigo | PServico | PReferencia,
                      true, "Pagamento de Tributos=22|Pagamento Benefícios=90|Pagamentos Diversos=98");
    t << BlocoIpva(ipva);
    // Slots are positional, so an unused one is held open by empty braces. The eleventh, which
    // names a check box in the Banrisul table, is empty here and the twelfth names ComLed10;
    // dropping the braces would move ComLed10 into the check box's slot.
    t << BlocoBarras({barras, "edtCodBarraBradescoCtaTriComCodigoBarra", "edtLinDig1BradescoCtaTriComCodigoBarra",
                      "edtLinDig2BradescoCtaTriComCodigoBarra", "edtLinDig3BradescoCtaTriComCodigoBarra",
                      "edtLinDig4BradescoCtaTriComCodigoBarra", "edtDataVencimentoCtaTriComCodigoBarra",
                      "rgTipoLayoutBradescoCtaTriComCodigoBarra", "SpeedButton27",
                      "SpeedButton13", {}, "ComLed10", {}});
    // The service list is the one used on the account page, so an edit to ItensServicoBradesco
    // reaches both pages.
    t << BlocoPix(pix, "cxDBRG_tipo_chave_pix", "DBM_chave_pix", "DBM_pix_qrcode", "cxDBRG_tipo_do_pagamento",
                  ItensServicoBradesco);
    return t;
}

} // namespace modalidade
