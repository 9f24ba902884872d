// HSBC (399).
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Layout.h"
#include "modality/TrocaModalidade.h"

namespace modalidade {

// Builds the HSBC tab with an account page and a title page. The payee fields are written out as
// rows on the tab itself instead of coming from BlocoFavorecido, and the account page mixes the
// shared account block with its own groups for account type, clearing and purpose. The fields for
// the INSS payment code wait there hidden.
Tabela LayoutHsbc()
{
    const QString tab = "TabHSBC", pc = "PageControl3", cc = "TabSheet1", dup = "TabSheet2";
    Tabela t{
        {"TTabSheet", tab, "PageControl1", {}, "HSBC", {}, AbaOculta},
        {"TDBComboBox", "DBComboBox2", tab, "DESCRICAO_MODALIDADE", "Modalidade de Pagamento",
         ItensModalidade("DBComboBox2").join(u'|'),
         SemTecla, 0, 360},
        {"TDBEdit", "DBEdit4", tab, "RAZAO_SOCIAL_FAVORECIDO", "Favorecido", {}, Quebra, 0, 360},
        {"TcxDBRadioGroup", {}, tab, "TIPO_PESSOA_FAVORECIDO", "Pessoa", ItensPessoa, Colunas2, 0, 160},
        {"TDBEdit", "DBEdit5", tab, "CNPJ_CPF_FAVORECIDO", "CNPJ/CPF", {}, 0, 14, 130},
        {"TPageControl", pc, tab},
        {"TTabSheet", cc, pc, {}, "Crédito em Conta Corrente"},
        {"TTabSheet", dup, pc, {}, "Liquidação de Títulos em Carteira de Cobrança no HSBC"},
        {"TDBEdit", "DBEdit6", cc, "CODIGO_BANCO_FORNECEDOR", "Banco de Crédito", {}, 0, 0, 50},
        {"TSpeedButton", "SpeedButton8", cc, {}, "...", {}, 0, 0, 0, "Pesquisa Banco (F3)"},
        {"TDBText", {}, cc, "BANCO_CREDITO", {}, {}, 0, 0, 260},
    };
    // The slots mean agency, agency digit, account and account digit, as the descriptive names in
    // the other banks' tables show. DBEdit9 therefore stands before DBEdit8 on purpose of
    // position; sorting the names would swap the agency digit with the account.
    t << BlocoConta(cc, {"DBEdit7", "DBEdit9", "DBEdit8", "DBEdit10"});
    // The last four rows form one payment code entry but share no panel, so each has its own
    // Oculto. Code that shows or hides the entry must handle the label, edit, button and
    // description text one by one.
    t << Componente{"TAdrockDBRadioGroup", "AdrockDBRadioGroup6", cc, "TIPO_CONTA", "Tipo Conta",
                    "1 - Conta Corrente=1|2 - Poupança=2", Quebra, 0, 160}
      << Componente{"TcxDBRadioGroup", {}, cc, "CODIGO_COMPENSACAO", "Câmara de Compensação", ItensCamaraDocTed, 0, 0, 160}
      << Componente{"TAdrockDBRadioGroup", "AdrockDBRadioGroup12", cc, "FINALIDADE_DOC", "Finalidade",
                    "Pagamento de Fornecedores=20|Pagamento de Salários=30|Liquidação de Títulos=1|Tributos Federais=95|"
                    "Pagamentos Diversos=98", Colunas2, 0, 400}
      << Componente{"TLabel", "Label17", cc, {}, "Código Pagamento", {}, Quebra | Oculto}
      << Componente{"TDBEdit", "DBEdit11", cc, "CODIGO_PARAMETRO_PAG_INSS", {}, {}, Oculto, 0, 60}
      << Componente{"TSpeedButton", "SpeedButton9", cc, {}, "...", {}, Oculto, 0, 0, "Pesquisa Código de Pagamento (F3)"}
      << Componente{"TDBText", "DBText4", cc, "DESCRICAO_PARAMETRO_PAG_INSS", {}, {}, Oculto, 0, 300};
    t << BlocoBoleto({dup, "edtCodBarHSBC", "rgTipoLayoutHSBC", "Label20", "dbtTipoCodBarHSBC", "psqTipoCodBarHSBC",
                      "lblTipoCodBarHSBC", "DBEdit13", "SpeedButton10", "Label21", "DBCtrlGrid2", "dbeCampoBoletoHSBC",
                      "SpeedButton12", "SpeedButton11", "ComLed2", "lblCodBarHSBC"});
    return t;
}

} // namespace modalidade
