// Banco Real (356).
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Layout.h"
#include "modality/TrocaModalidade.h"

namespace modalidade {

// Builds the Banco Real tab with pages for account credit, titles, tributes and IPVA below the
// payee block. The shared blocks cover the common fields, and this bank's extras are added around
// them: clearing house, service type, FGTS check box, tribute reference number and IPVA
// instalment. The order of the appends is the order of the rows in the returned list.
Tabela LayoutReal()
{
    const QString tab = "TabReal", cc = "TabCreditoCCReal", dup = "TabDupBancariaReal", trib = "TabTributoReal",
                  ipva = "TabIpvaReal";
    Tabela t{
        {"TTabSheet", tab, "PageControl1", {}, "Banco Real", {}, AbaOculta},
        {"TDBComboBox", "dbFormaLancamentoReal", tab, "DESCRICAO_MODALIDADE", "Forma de Lançamento",
         ItensModalidade("dbFormaLancamentoReal").join(u'|'),
         SoLista, 0, 400},
    };
    t << BlocoFavorecido(tab, "pnlFavorecidoReal", "pnlDadosFavorecidoReal", {}, "rgTipoPessoaReal");
    t << Componente{"TPageControl", "pgFormaLancReal", tab}
      << Componente{"TTabSheet", cc, "pgFormaLancReal", {}, "Crédito em Conta Corrente"}
      << Componente{"TTabSheet", dup, "pgFormaLancReal", {}, "Liquidação de Títulos em Carteira de Cobrança"}
      << Componente{"TTabSheet", trib, "pgFormaLancReal", {}, "Tributo "}
      << Componente{"TTabSheet", ipva, "pgFormaLancReal", {}, "Ipva"};
    t << BlocoBancoCredito(cc, "dbeCodBancoFornReal", "psqBancoReal1");
    // The empty pairs of braces keep the agency and agency digit slots open without naming them.
    // Leaving them out would push dbCcFornReal and dbDigCcFornReal into those slots.
    t << BlocoConta(cc, {{}, {}, "dbCcFornReal", "dbDigCcFornReal"});
    t << Componente{"TcxDBRadioGroup", "rgCamaraCompensacaoReal", cc, "CODIGO_COMPENSACAO", "Câmara de Compensação",
                    ItensCamaraDocTed, Quebra, 0, 180}
      << Componente{"TcxDBRadioGroup", "rgTipoServicoReal", cc, "FINALIDADE_DOC", "Tipo do Serviço / Tipo do Pagamento",
                    "Pagamento Fornecedor=20|Pagamento de Salários=30|Pagamentos Diversos=98", 0, 0, 260};
    t << BlocoBoleto({dup, "edtCodBarReal", "rgTipoLayoutReal", "lblCodBarReal", "dbtTipoCodBarReal", "psqTipoCodBarReal",
                      "lblTipoCodBarReal", "dbtCodBancoFornReal", "psqBancoReal", "lblBancoFornReal", "DBCtrlGrid4",
                      "dbeCampoBoletoReal", "SpeedButton16", "SpeedButton15", "ComLed4", "lblCodBarraReal"});
    // FINALIDADE_DOC is the account page's column too, where the codes are 20, 30 and 98; of
    // these, 98 alone is also in this list. The FGTS check box starts hidden.
    t << Componente{"TcxDBRadioGroup", "rgTipoServicoDupReal", dup, "FINALIDADE_DOC", "Tipo do Serviço / Tipo do Pagamento",
                    "Consulta de Tributos a pagar=14|Pagamento de Contas, Tributos e Impostos=22|Pagamento Benefícios=90|"
                    "Pagamentos Diversos=98", Colunas2 | Quebra, 0, 460}
      << Componente{"TcxDBCheckBox", "ckPagFGTSReal", dup, "PAGAMENTO_FGTS", "Pagamento de FGTS", {}, MarcaUm | Oculto};
    t << BlocoTributo(trib, "Real", PFgts | PExercicio | PParcela | PReceita | POutras | PIe | PDivida | PServico, true,
                      "Consulta de Tributos a pagar=14|Pagamento de Contas, Tributos e Impostos=22|Pagamento Benefícios=90|"
                      "Pagamentos Diversos=98");
    // The mask above has no PReferencia, and the reference number is added here as a separate
    // panel on the same page. The label has a row of its own, so the edit's caption slot stays
    // empty.
    t << Componente{"TPanel", "pnlNumReferenciaReal", trib, {}, {}, {}, 0, 0, 240}
      << Componente{"TLabel", "lblReferenciaTributo", "pnlNumReferenciaReal", {}, "Nº Referência (Tributo)"}
      << Componente{"TDBEdit", "dbeReferenciaTributo", "pnlNumReferenciaReal", "NUMERO_REFERENCIA_TRIBUTO", {}, {}, 0, 17, 130};
    // The instalment panel is appended before the shared IPVA block, so its rows come first on the
    // page. Code 0 means a single payment and not a missing value; 1 to 3 are the instalment
    // numbers.
    t << Componente{"TPanel", "pnlParcelaIpvaReal", ipva, {}, {}, {}, 0, 0, 520}
      << Componente{"TcxDBRadioGroup", {}, "pnlParcelaIpvaReal", "NUMERO_PARCELA_NOTIFICACAO", "Parcela",
                    "Cota Única=0|1ª Parcela=1|2ª Parcela=2|3ª Parcela=3", Colunas3, 0, 500};
    t << BlocoIpva(ipva);
    return t;
}

} // namespace modalidade
