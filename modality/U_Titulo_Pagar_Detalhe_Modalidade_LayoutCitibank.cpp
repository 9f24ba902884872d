// Citibank (745).
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Layout.h"
#include "modality/TrocaModalidade.h"

namespace modalidade {

// Describes the Citibank tab, which has two pages, account credit and titles, under the modality
// combo and the payee block. Both pages are built from shared blocks that receive this bank's
// control names. The branch panel on the account page is the part written out by hand, and it
// starts hidden.
Tabela LayoutCitibank()
{
    const QString tab = "TabCitibank", cc = "TabCreditoCCCtb", dup = "TabDupBancariaCtb";
    Tabela t{
        {"TTabSheet", tab, "PageControl1", {}, "Citibank", {}, AbaOculta},
        {"TDBComboBox", "dbFormaLancamentoCtb", tab, "DESCRICAO_MODALIDADE", "Forma de Lançamento",
         ItensModalidade("dbFormaLancamentoCtb").join(u'|'),
         SoLista, 0, 400},
    };
    t << BlocoFavorecido(tab, "pnlFavorecidoCtb", "pnlDadosFavorecidoCtb");
    t << Componente{"TPageControl", "pgFormaLancCtb", tab}
      << Componente{"TTabSheet", cc, "pgFormaLancCtb", {}, "Crédito em Conta Corrente"}
      << Componente{"TTabSheet", dup, "pgFormaLancCtb", {}, "Liquidação de Títulos em Carteira de Cobrança"};
    t << BlocoBancoCredito(cc, "dbeCodBancoFornCtb", "psqBancoCtb1");
    t << BlocoConta(cc);
    // The hiding flag is on the panel alone, so showing the panel brings out the edit, button and
    // label together. The label has neither caption nor column, so its text has to be set at run
    // time.
    t << Componente{"TPanel", "pnlFilialCCCtb", cc, {}, {}, {}, Quebra | Oculto, 0, 420}
      << Componente{"TDBEdit", "dbeFilialCitiBank", "pnlFilialCCCtb", "CODIGO_FILIAL", "Código Filial", {}, 0, 3, 50}
      << Componente{"TSpeedButton", "psqFilialCitiBank", "pnlFilialCCCtb", {}, "...", {}, 0, 0, 0, "Pesquisa Filial (F3)"}
      << Componente{"TLabel", "lblFilialCitiBank", "pnlFilialCCCtb", {}, {}, {}, 0, 0, 200};
    t << BlocoBoleto({dup, "edtCodBarCtb", "rgTipoLayoutCtb", "lblCodBarCtb", "dbtTipoCodBarCtb", "psqTipoCodBarCtb",
                      "lblTipoCodBarCtb", "dbtCodBancoFornCtb", "psqBancoCtb", "lblBancoFornCtb", "dbCtrlGrdCtb",
                      "dbeCampoBoletouCtb", "SpeedButton20", "SpeedButton19", "ComLed6", "lblCodBarraCtb"});
    return t;
}

} // namespace modalidade
