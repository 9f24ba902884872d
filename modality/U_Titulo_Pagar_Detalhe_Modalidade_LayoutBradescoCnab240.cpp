// Bradesco (237) in the CNAB 240 layout.
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Layout.h"

namespace modalidade {

Tabela LayoutBradescoCnab240()
{
    const QString tab = "TabBradescoCNAB240", pc = "pgFormaLancBradesco", cc = "TabCreditoCCBradesco",
                  dup = "TabDupBancariaBradesco", trib = "TabTributoBradesco", ipva = "TabIpvaBradeco",
                  barras = "TabContasTributosComCodigoBarras", pix = "TabPix";
    Tabela t{
        {"TTabSheet", tab, "PageControl1", {}, "Bradesco CNAB 240", {}, AbaOculta},
        // Sorted; the captions keep the tab that ends most of them.
        {"TDBComboBox", "DBCBFormaLancamentoBradesco", tab, "DESCRICAO_MODALIDADE", "Forma de Lançamento",
         "Cadastro de favorecidos \t|Cartão Salário\t|Cheque Pagamento / Administrativo\t|Crédito em Conta Corrente\t|"
         "Crédito em Conta Poupança\t|Débito em Conta Corrente\t|Depósito Judicial em Conta Corrente\t|"
         "Depósito Judicial em Poupança\t|DOC/TED\t|Extrato de Conta Corrente\t|Extrato de Conta Investimento\t|"
         "Extrato para Gestão de Caixa\t|Liquidação de Títulos do Próprio Banco|OP à Disposição\t|"
         "Pagamento com Autenticação\t|Pagamento de Contas e Tributos com Código de Barras\t|"
         "Pagamento de Títulos de Outros Bancos|Pix QR-CODE|Pix Transferência|TED - Mesma Titularidade\t|"
         "TED - Outra Titularidade\t|TED para Transferência de Conta Investimento\t|Tributo - DARF Normal\t|"
         "Tributo - DARF Simples\t|Tributo - DARJ\t|Tributo - DPVAT\t|Tributo - GARE-SP DR\t|Tributo - GARE-SP ICMS\t|"
         "Tributo - GARE-SP ITCMD\t|Tributo - GPS (Guia da Previdência Social)\t|Tributo - IPTU - Prefeituras\t|"
         "Tributo - IPVA\t|Tributo - Licenciamento\t",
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
    t << BlocoConta(cc, {"dbAgFornBradesco", "dbDigAgFornBradesco", "dbCcFornBradesco", "dbDigCcFornBradesco"},
                    {"lblAgFornBradesco", "lblDigAgFornBradesco", "lblContaFornBradesco", "lblDigContaFornBradesco"});
    t << Componente{"TcxDBRadioGroup", "rgTipoServicoBradesco", cc, "FINALIDADE_DOC", "Tipo do Serviço / Tipo do Pagamento",
                    ItensServicoBradesco, Colunas3 | Quebra, 0, 720};
    t << BlocoBoleto({dup, "edtCodBarBradesco", "rgTipoLayoutBradesco", "Label230", "dbtTipoCodBarBradesco",
                      "psqTipoCodBarbradesco", "lblTipoCodBarBradesco", "dbtCodBancoFornBradesco", "psqBancoBradesco1",
                      "lblBancoFornBradesco", "DBCtrlGrid7", "DBEdit157", "SpeedButton26", "SpeedButton25", "ComLed9", {}});
    t << Componente{"TcxDBRadioGroup", "rgTipoServicoDupBradesco", dup, "FINALIDADE_DOC", "Tipo do Serviço / Tipo do Pagamento",
                    ItensServicoDup, Colunas3 | Quebra, 0, 460};
    t << BlocoTributo(trib, "Bradesco",
                      PExercicio | PParcela | PReceita | POutras | PIe | PDivida | PHonorario | PCodigo | PServico | PReferencia,
                      true, "Pagamento de Tributos=22|Pagamento Benefícios=90|Pagamentos Diversos=98");
    t << BlocoIpva(ipva);
    t << BlocoBarras({barras, "edtCodBarraBradescoCtaTriComCodigoBarra", "edtLinDig1BradescoCtaTriComCodigoBarra",
                      "edtLinDig2BradescoCtaTriComCodigoBarra", "edtLinDig3BradescoCtaTriComCodigoBarra",
                      "edtLinDig4BradescoCtaTriComCodigoBarra", "edtDataVencimentoCtaTriComCodigoBarra",
                      "edtValorCtaTriComCodigoBarra", "rgTipoLayoutBradescoCtaTriComCodigoBarra", "SpeedButton27",
                      "SpeedButton13", {}, "ComLed10", {}});
    t << BlocoPix(pix, "cxDBRG_tipo_chave_pix", "DBM_chave_pix", "DBM_pix_qrcode", "cxDBRG_tipo_do_pagamento",
                  ItensServicoBradesco);
    return t;
}

} // namespace modalidade
