// Santander (33).
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Layout.h"
#include "modality/TrocaModalidade.h"

namespace modalidade {

// Returns the rows that describe the Santander tab: the launch form selector, the payee block and
// an inner page control with one sheet per kind of payment. Nothing is created here. Monta joins
// this table with those of the other banks, lets PoeControlesValor add an amount edit to the five
// inner sheets, and then builds the controls row by row. A row's parent therefore has to stand
// above it, and a name may occur once across the joined tables.
Tabela LayoutSantander()
{
    // These strings serve both as the name of a sheet and as the parent of its rows.
    // PoeControlesValor looks for the same texts and throws when one has no match, so a rename has
    // to be made there too.
    const QString tab = "TabSantander", cc = "TabCreditoCCSantander", dup = "TabDupBancariaSantander",
                  trib = "TabTributoSantander", ipva = "TabIpvaSantander", barras = "TabContasTributosComCodigoBarrasSantander";
    // The joined modality names are split again at '|' by Itens. The observation memo reads from
    // the title's data source instead of the modality's, and its panel starts hidden.
    Tabela t{
        {"TTabSheet", tab, "PageControl1", {}, "Santander", {}, AbaOculta},
        {"TDBComboBox", "dbFormaLancamentoSantander", tab, "DESCRICAO_MODALIDADE", "Forma de Lançamento",
         ItensModalidade("dbFormaLancamentoSantander").join(u'|'),
         SoLista, 0, 400},
        {"TPanel", "pnlObservacao", tab, {}, {}, {}, Oculto},
        {"TDBMemo", {}, "pnlObservacao", "OBSERVACAO_PAGFOR", "Observação", {}, FonteTitulo | SomenteLeitura, 0, 600},
    };
    t << BlocoFavorecido(tab, "pnlFavorecidoSantander", "pnlDadosFavorecidoSantander");
    // The page control's row precedes its sheets because Monta throws if a sheet's parent is not a
    // page control that already exists.
    t << Componente{"TPageControl", "pgFormaLancSantander", tab}
      << Componente{"TTabSheet", cc, "pgFormaLancSantander", {}, "Crédito em Conta Corrente"}
      << Componente{"TTabSheet", dup, "pgFormaLancSantander", {}, "Liquidação de Títulos em Carteira de Cobrança"}
      << Componente{"TTabSheet", trib, "pgFormaLancSantander", {}, "Tributo "}
      << Componente{"TTabSheet", ipva, "pgFormaLancSantander", {}, "Ipva"}
      << Componente{"TTabSheet", barras, "pgFormaLancSantander", {}, "Contas e Tributos com Código de Barras"};
    t << BlocoBancoCredito(cc, "dbeCodBancoFornSantander", "psqBancoSantander1");
    t << BlocoConta(cc);
    // Quebra starts a new line, and the two panels after it continue on it: they sit at x 6, 212
    // and 418, given widths of 200, 200 and 260 and gaps of 6.
    t << Componente{"TPanel", "pnlTipoContaSantander", cc, {}, {}, {}, Quebra, 0, 200}
      << Componente{"TcxDBRadioGroup", {}, "pnlTipoContaSantander", "TIPO_CONTA", "Tipo da Conta",
                    "1 - Conta Corrente=CC|2 - Poupança=PP", 0, 0, 180}
      << Componente{"TPanel", "pnlCamaraCompensacaoSantander", cc, {}, {}, {}, 0, 0, 200}
      << Componente{"TcxDBRadioGroup", "rgCamaraCompensacaoSantander", "pnlCamaraCompensacaoSantander", "CODIGO_COMPENSACAO",
                    "Câmara de Compensação", "TED CIP=018|TED STR=810|DOC=700|TED CIP ou STR=888", 0, 0, 180}
      << Componente{"TPanel", "pnlTipoServicoSantander", cc, {}, {}, {}, 0, 0, 260}
      << Componente{"TcxDBRadioGroup", {}, "pnlTipoServicoSantander", "FINALIDADE_DOC", "Tipo do Serviço / Tipo do Pagamento",
                    "Pagamento Fornecedor=20|Pagamento de Salários=30|Pagamentos Diversos=98", 0, 0, 240};
    t << BlocoBoleto({dup, "edtCodBarSantander", "rgTipoLayoutSantander", "lblCodBarSantander", "dbtTipoCodBarSantander",
                      "psqTipoCodBarSantander", "lblTipoCodBarSantander", "dbtCodBancoFornSantander", "psqBancoSantander",
                      "lblBancoFornSantander", "DBCtrlGrid6", "dbeCampoBoletoSantander", "SpeedButton23", "SpeedButton14",
                      "ComLed8", "lblCodBarraSantander"});
    t << BlocoTributo(trib, "Santander", PFgts | PExercicio | PParcela | PReceita | POutras | PIe | PDivida | PServico, false,
                      "Consulta de Tributos a pagar=14|Pagamento de Contas, Tributos e Impostos=22|Pagamento Benefícios=90|"
                      "Pagamentos Diversos=98");
    // The edit carries no caption of its own, so Monta adds none. Arranja stacks the named label
    // above it because the two rows are adjacent within the panel.
    t << Componente{"TPanel", "pnlNumReferenciaSantander", trib, {}, {}, {}, 0, 0, 240}
      << Componente{"TLabel", "lblReferenciaTributoSantander", "pnlNumReferenciaSantander", {}, "Nº Referência (Tributo)"}
      << Componente{"TDBEdit", "dbeReferenciaTributoSantander", "pnlNumReferenciaSantander", "NUMERO_REFERENCIA_TRIBUTO", {}, {},
                    0, 17, 130};
    t << BlocoIpva(ipva);
    t << BlocoBarras({barras, "edtCodBarraSantanderCtaTriComCodigoBarra", "edtLinDig1SantanderCtaTriComCodigoBarra",
                      "edtLinDig2SantanderCtaTriComCodigoBarra", "edtLinDig3SantanderCtaTriComCodigoBarra",
                      "edtLinDig4SantanderCtaTriComCodigoBarra", "edtDataVencimentoSantanderCtaTriComCodigoBarra",
                      "rgTipoLayoutSantanderCtaTriComCodigoBarra", "SpeedButton24",
                      "SpeedButton28", {}, "ComLed11", {}});
    return t;
}

} // namespace modalidade
