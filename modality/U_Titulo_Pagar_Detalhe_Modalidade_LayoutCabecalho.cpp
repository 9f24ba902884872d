// The form's header: the paying bank and the page control of the bank tabs.
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Layout.h"

namespace modalidade {

Tabela LayoutCabecalho()
{
    return {
        {"TPanel", "Panel1", {}},
        {"TDBEdit", "DBEdit2", "Panel1", "CODIGO_BANCO_MODALIDADE", "Banco Pagador", {}, 0, 0, 50},
        {"TSpeedButton", "SpeedButton6", "Panel1", {}, "...", {}, 0, 0, 0, "Pesquisa Banco"},
        {"TDBText", "DBTextBancoModalidade", "Panel1", "BANCO_MODALIDADE", {}, {}, 0, 0, 300},
        {"TSpeedButton", "SpeedButton7", "Panel1", {}, "Bancos", {}, 0, 0, 0, "Cadastrar Bancos"},
        {"TPageControl", "PageControl1", {}},
    };
}

} // namespace modalidade
