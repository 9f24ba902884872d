// Banco do Brasil (1).
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Layout.h"
#include "modality/TrocaModalidade.h"

namespace modalidade {

// Lays out the Banco do Brasil tab, with payee data above a page control for account credit,
// titles and tributes. The tab starts hidden but its pages carry no hiding flag, so they come into
// view with it. Shared blocks supply the common fields, and the rows written here add the service
// codes and the FGTS check box.
Tabela LayoutBrasil()
{
    const QString tab = "TabBrasil", cc = "TabCreditoCCBB", dup = "TabDupBancariaBB", trib = "TabTributoBB";
    Tabela t{
        {"TTabSheet", tab, "PageControl1", {}, "Banco do Brasil", {}, AbaOculta},
        {"TDBComboBox", "dbFormaLancamento", tab, "DESCRICAO_MODALIDADE", "Forma de Lançamento",
         ItensModalidade("dbFormaLancamento").join(u'|'),
         SoLista, 0, 400},
    };
    t << BlocoFavorecido(tab, "pnlFavorecidoBB", "pnlDadosFavorecidoBB", {}, "rgTipoPessoaBB");
    // The page control's name is a literal in its own row and in three parent slots. A rename has
    // to change all four, as the compiler does not notice a mismatch.
    t << Componente{"TPageControl", "pgFormaLancBB", tab}
      << Componente{"TTabSheet", cc, "pgFormaLancBB", {}, "Crédito em Conta Corrente"}
      << Componente{"TTabSheet", dup, "pgFormaLancBB", {}, "Liquidação de Títulos em Carteira de Cobrança"}
      << Componente{"TTabSheet", trib, "pgFormaLancBB", {}, "Tributo"};
    t << BlocoBancoCredito(cc, "dbeCodBancoForn", "psqBancoBB1");
    t << BlocoConta(cc, {"dbAgFornBB", "dbDigAgFornBB", "dbCcFornBB", "dbDigCcFornBB"});
    // FINALIDADE_DOC is also bound on the title page, whose list holds 14, 22, 90 and 98. A record
    // set to 20 here has no matching item there, whereas 90 and 98 exist on both.
    t << Componente{"TPanel", "pnlTipoServPagBB", cc, {}, {}, {}, Quebra}
      << Componente{"TcxDBRadioGroup", "rgTipoServicoBB", "pnlTipoServPagBB", "FINALIDADE_DOC", "Tipo do Serviço / Tipo do Pagamento",
                    "Pagamento Fornecedor=20|Pagamento de Salários=30|Pagamento de Dividendos=10|Pagamento de Debêntures=15|"
                    "Fundos de Investimentos=40|Sinistros de Seguros=50|Despesas Viajante em Trânsito=60|"
                    "Representantes Autorizados=80|Pagamento Benefícios=90|Pagamentos Diversos=98",
                    Colunas2, 0, 520};
    t << BlocoBoleto({dup, "edtCodBarBB", "rgTipoLayoutBB", "lblCodBarBB", "dbtTipoCodBarBB", "psqTipoCodBarBB", "lblTipoCodBarBB",
                      "dbtCodBancoFornBB", "psqBancoBB", "lblBancoForn", "DBCtrlGrid3", "dbeCampoBoletoBB", "btnApagaCodBarBB",
                      "cadBanco", "ComLed3", "lblCodBarBrasil"});
    t << Componente{"TcxDBRadioGroup", "rgTipoServicoDupBB", dup, "FINALIDADE_DOC", "Tipo do Serviço / Tipo do Pagamento",
                    "Consulta de Tributos a pagar=14|Pagamento de Contas, Tributos e Impostos=22|Pagamento Benefícios=90|"
                    "Pagamentos Diversos=98", Colunas2 | Quebra, 0, 460}
      << Componente{"TcxDBCheckBox", "ckPagFGTSBB", dup, "PAGAMENTO_FGTS", "Pagamento de FGTS", {}, MarcaUm | Oculto};
    // The item list repeats the title page's group word for word, so a code added to one belongs
    // in the other as well.
    t << BlocoTributo(trib, "BB", PFgts | PExercicio | PParcela | PReceita | POutras | PIe | PDivida | PServico, true,
                      "Consulta de Tributos a pagar=14|Pagamento de Contas, Tributos e Impostos=22|Pagamento Benefícios=90|"
                      "Pagamentos Diversos=98");
    return t;
}

} // namespace modalidade
