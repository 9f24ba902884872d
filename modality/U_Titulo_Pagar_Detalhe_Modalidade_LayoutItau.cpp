// Itaú (341).
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Layout.h"
#include "modality/TrocaModalidade.h"

namespace modalidade {

// Describes the Itaú tab, where a payee block and a panel for payer and drawer stand above five
// pages: account credit, titles, tributes, IPVA and Pix. Unlike in the Bradesco CNAB 240 table,
// the Pix page has no hiding flag and shows along with the others. Shared blocks fill the pages,
// and handwritten radio groups add the service and account types.
Tabela LayoutItau()
{
    const QString tab = "TabItau", cc = "TabCreditoCCItau", dup = "TabDupBancariaItau", trib = "TabTributoItau",
                  ipva = "TabIpvaItau", pix = "tbPIX", pag = "pnlPagadorItau";
    Tabela t{
        {"TTabSheet", tab, "PageControl1", {}, "Itaú", {}, AbaOculta},
        {"TDBComboBox", "dbFormaLancamentoItau", tab, "DESCRICAO_MODALIDADE", "Forma de Lançamento",
         ItensModalidade("dbFormaLancamentoItau").join(u'|'),
         SoLista, 0, 400},
    };
    t << BlocoFavorecido(tab, "pnlFavorecidoItau", "pnlDadosFavorecidoItau");
    // Payer and drawer have the same three fields, bound to columns ending in PAGADOR and SACADOR.
    // Quebra on the drawer's name starts the second line, giving one line per party.
    t << Componente{"TPanel", pag, tab}
      << Componente{"TDBEdit", {}, pag, "RAZAO_SOCIAL_PAGADOR", "Pagador", {}, 0, 0, 300}
      << Componente{"TcxDBRadioGroup", {}, pag, "TIPO_PESSOA_PAGADOR", "Pessoa", ItensPessoa, Colunas2, 0, 160}
      << Componente{"TDBEdit", {}, pag, "CNPJ_CPF_PAGADOR", "CNPJ/CPF", {}, 0, 14, 130}
      << Componente{"TDBEdit", {}, pag, "RAZAO_SOCIAL_SACADOR", "Sacador", {}, Quebra, 0, 300}
      << Componente{"TcxDBRadioGroup", {}, pag, "TIPO_PESSOA_SACADOR", "Pessoa", ItensPessoa, Colunas2, 0, 160}
      << Componente{"TDBEdit", {}, pag, "CNPJ_CPF_SACADOR", "CNPJ/CPF", {}, 0, 14, 130};
    t << Componente{"TPageControl", "pgFormaLancItau", tab}
      << Componente{"TTabSheet", cc, "pgFormaLancItau", {}, "Crédito em Conta Corrente"}
      << Componente{"TTabSheet", dup, "pgFormaLancItau", {}, "Liquidação de Títulos em Carteira de Cobrança"}
      << Componente{"TTabSheet", trib, "pgFormaLancItau", {}, "Tributo "}
      << Componente{"TTabSheet", ipva, "pgFormaLancItau", {}, "Ipva"}
      << Componente{"TTabSheet", pix, "pgFormaLancItau", {}, "Pix"};
    t << BlocoBancoCredito(cc, "dbeCodBancoFornItau", "psqBancoItau1");
    t << BlocoConta(cc, {"dbAgFornItau", "dbDigAgFornItau", "dbCcFornItau", "dbDigCcFornItau"},
                    {"lblAgFornItau", "lblDigAgFornItau", "lblContaFornItau", "lblDigContaFornItau"});
    t << Componente{"TcxDBRadioGroup", "rgTipoServicoItau", cc, "FINALIDADE_DOC", "Tipo do Serviço / Tipo do Pagamento",
                    ItensServicoItau, Colunas3 | Quebra, 0, 600};
    t << BlocoBoleto({dup, "edtCodBarItau", "rgTipoLayoutItau", "lblCodBarItau", "dbtTipoCodBarItau", "psqTipoCodBarItau",
                      "lblTipoCodBarItau", "dbtCodBancoFornItau", "psqBancoItau", "lblBancoFornItau", "DBCtrlGrid5",
                      "dbeCampoBoletoItau", "SpeedButton22", "SpeedButton21", "ComLed7", "lblCodBarraItau"});
    // ItensServicoDup also feeds the title page of the Bradesco CNAB 240 table, so a change to it
    // affects both banks.
    t << Componente{"TcxDBRadioGroup", "rgTipoServicoDupItau", dup, "FINALIDADE_DOC", "Tipo do Serviço / Tipo do Pagamento",
                    ItensServicoDup, Colunas3 | Quebra, 0, 460};
    // The mask equals the one in the Bradesco CNAB 240 table, but the switch after it is false
    // here, so the two calls are not interchangeable.
    t << BlocoTributo(trib, "Itau", PExercicio | PParcela | PReceita | POutras | PIe | PDivida | PHonorario | PCodigo | PServico
                                        | PReferencia,
                      false, "Pagamento de Tributos=22|Pagamento Benefícios=90|Pagamentos Diversos=98");
    t << BlocoIpva(ipva);
    t << BlocoPix(pix, "cxTipoChave", "memoChave", "memoQRCode", "cxDBRG_itau_pix", ItensServicoItau);
    // Placed after the block so that the account type follows the Pix fields. Its codes are the
    // same 01, 02 and 03 as in Banrisul's Pix panel, while HSBC writes 1 and 2 to the same column.
    t << Componente{"TcxDBRadioGroup", "rgTipoConta", pix, "TIPO_CONTA", "Tipo Conta",
                    "Conta Corrente=01|Conta Pagamento=02|Conta Poupança=03", Quebra, 0, 160};
    return t;
}

} // namespace modalidade
