// Unibanco (409).
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Layout.h"
#include "modality/TrocaModalidade.h"

namespace modalidade {

// Returns the rows for the Unibanco tab: the launch form list, the payee block and an inner page
// control with sheets for credit, titles and taxes. The inner tabs stay visible, as they carry no
// AbaOculta, while the bank's own tab starts hidden. Monta builds the controls from the rows in
// order, and PoeControlesValor adds an amount edit to the three inner sheets.
Tabela LayoutUnibanco()
{
    const QString tab = "TabUnibanco", cc = "TabCreditoCCUnb", dup = "TabDupBancariaUnb", trib = "TabTributoUnb";
    // SoLista makes the combo a pure drop-down list, so the user can choose an entry but not type
    // one.
    Tabela t{
        {"TTabSheet", tab, "PageControl1", {}, "Unibanco", {}, AbaOculta},
        {"TDBComboBox", "dbFormaLancamentoUnb", tab, "DESCRICAO_MODALIDADE", "Forma de Lançamento",
         ItensModalidade("dbFormaLancamentoUnb").join(u'|'),
         SoLista, 0, 400},
    };
    t << BlocoFavorecido(tab, "pnlFavorecidoUnb", "pnlDadosFavorecidoUnb");
    t << Componente{"TPageControl", "pgFormaLancUnb", tab}
      << Componente{"TTabSheet", cc, "pgFormaLancUnb", {}, "Crédito em Conta Corrente"}
      << Componente{"TTabSheet", dup, "pgFormaLancUnb", {}, "Liquidação de Títulos em Carteira de Cobrança"}
      << Componente{"TTabSheet", trib, "pgFormaLancUnb", {}, "Tributo "};
    t << BlocoBancoCredito(cc, "dbeCodBancoFornUnb", "psqBancoUnb1");
    t << BlocoConta(cc);
    // Both groups can share a line: with the first at its requested 180, the second starts at x
    // 192. Six options in two columns take three rows, so its height is 24 + 3 * 20 = 84.
    t << Componente{"TcxDBRadioGroup", "rgCamaraCompensacaoUnb", cc, "CODIGO_COMPENSACAO", "Câmara de Compensação",
                    "DOC=5|TED=7|TED Especial=8", Quebra, 0, 180}
      << Componente{"TcxDBRadioGroup", "rgTipoServicoUnb", cc, "FINALIDADE_DOC", "Tipo do Serviço / Tipo do Pagamento",
                    "Pagamento Salários=1|Pagamento de Fornecedores=2|Pagamento de Terceiros=3|Seviços=4|Ordem de Pagamento=7|"
                    "Cheque Administrativo=8", Colunas2, 0, 400};
    t << BlocoBoleto({dup, "edtCodBarUnb", "rgTipoLayoutUnb", "lblCodBarUnb", "dbtTipoCodBarUnb", "psqTipoCodBarUnb",
                      "lblTipoCodBarUnb", "dbtCodBancoFornUnb", "psqBancoUnb", "lblBancoFornUnb", "dbCtrlGrdUnb",
                      "dbeCampoBoletoUnb", "SpeedButton18", "SpeedButton17", "ComLed5", "lblCodBarraUnb"});
    t << BlocoTributo(trib, "Unb", PFgts | PExercicio | PParcela | PReceita | POutras | PIe | PDivida | PServico, false,
                      "Consulta de Tributos a pagar=14|Pagamento de Contas, Tributos e Impostos=22|Pagamento Benefícios=90|"
                      "Pagamentos Diversos=98");
    // The GPS search button starts hidden. The document type edit accepts one character. The
    // reference label and edit are both created disabled, and they must stay adjacent for the
    // label to be stacked above its edit.
    t << Componente{"TDBEdit", "dbeCodReceitaUnb", trib, "CODIGO_RECEITA_TRIBUTO", "Código de Pagamento GPS", {}, Quebra, 0, 60}
      << Componente{"TSpeedButton", "psqCodPagGPSUnb", trib, {}, "...", {}, Oculto, 0, 0, "Pesquisa Código de Pagamento (F3)"}
      << Componente{"TPanel", "pnlTipoDocumentoTribUnb", trib, {}, {}, {}, 0, 0, 200}
      << Componente{"TDBEdit", "dbeTipoDocUnb", "pnlTipoDocumentoTribUnb", "TIPO_DOCUMENTO", "Tipo Documento", {}, 0, 1, 40}
      << Componente{"TSpeedButton", "psqTipoDocUnb", "pnlTipoDocumentoTribUnb", {}, "...", {}, 0, 0, 0, "Pesquisa Tipo Documento (F3)"}
      << Componente{"TLabel", "lblReferenciaTributoUnb", trib, {}, "Nº Referência (Tributo)", {}, Desabilitado}
      << Componente{"TDBEdit", "dbeReferenciaTributoUnb", trib, "NUMERO_REFERENCIA_TRIBUTO", {}, {}, Desabilitado, 17, 130};
    return t;
}

} // namespace modalidade
