// Bradesco (237) in its PAGFOR layout.
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Layout.h"
#include "modality/TrocaModalidade.h"

namespace modalidade {

// Describes the PAGFOR tab as a flat list in which pages, panels and fields are tied by parent
// name. The account, DOC, third-party title and cheque pages carry no hiding flag, while the tab
// itself and the DDA page start hidden. Several columns are edited from more than one page, among
// them CODIGO_BANCO_FORNECEDOR, HORA_CONSULTA_SALDO and TIPO_DOCUMENTO, so these pages work on the
// same value. Before a code list is altered, the other pages bound to its column have to be
// checked.
Tabela LayoutBradesco()
{
    const QString tab = "TabBradesco", pc = "PageControl2", cc = "TabSheet_cc", doc = "TabSheet_doc",
                  terceiro = "TabSheet_terceiro", cheque = "TabSheet_ChequeOp", dda = "TabDDA";
    // The combo's name appears twice, in its own row and as the key handed to ItensModalidade, so
    // a rename has to touch both. The join turns the returned texts into the single bar-separated
    // string that the items slot takes.
    Tabela t{
        {"TTabSheet", tab, "PageControl1", {}, "Bradesco", {}, AbaOculta},
        {"TDBComboBox", "DBComboBox1", tab, "DESCRICAO_MODALIDADE", "Modalidade de Pagamento",
         ItensModalidade("DBComboBox1").join(u'|'),
         SemTecla, 0, 320},
        {"TDBEdit", "DBEdit32", tab, "RAZAO_SOCIAL_FAVORECIDO", "Favorecido", {}, Quebra, 0, 360},
        {"TcxDBRadioGroup", {}, tab, "TIPO_PESSOA_FAVORECIDO", "Pessoa", ItensPessoa, Colunas2, 0, 160},
        {"TDBEdit", {}, tab, "CNPJ_CPF_FAVORECIDO", "CNPJ/CPF", {}, 0, 14, 130},
        {"TPageControl", pc, tab},
        {"TTabSheet", cc, pc, {}, "Crédito em Conta Corrente"},
        {"TTabSheet", doc, pc, {}, "DOC - Documento de Ordem de Crédito"},
        {"TTabSheet", terceiro, pc, {}, "Título de Terceiro"},
        {"TTabSheet", cheque, pc, {}, "Cheque OP"},
        {"TTabSheet", dda, pc, {}, "Rastreamento de Títulos (DDA)", {}, AbaOculta},
        // credit in account
        {"TDBEdit", "DBEdit19", cc, "CODIGO_BANCO_FORNECEDOR", "Banco de Crédito", {}, 0, 0, 50},
        {"TSpeedButton", "SpeedButton2", cc, {}, "...", {}, 0, 0, 0, "Pesquisa Banco (F3)"},
        {"TDBText", {}, cc, "BANCO_CREDITO", {}, {}, 0, 0, 260},
    };
    t << BlocoConta(cc);
    // Quebra sits on the label and not on the control behind it, so the break comes before the
    // pair and not inside it. The long item lists are adjacent literals that the compiler glues
    // together, so a fragment followed by another must end in a bar: without it "Pagamento de
    // Salários=6" and "Pagamento de Fornec/Honor.=7" would become one item. AdrockRadioGroup4
    // starts hidden and edits the same FINALIDADE_DOC as AdrockRadioGroup3, offering codes 1 and
    // 12 out of the fifteen there.
    t << Componente{"TLabel", "Label45", cc, {}, "Tipo de Documento", {}, Quebra}
      << Componente{"TAdrockDBRadioGroup", "AdrockRadioGroup5", cc, "TIPO_DOCUMENTO", {},
                    "01 - Nota Fiscal / Fatura=01|02 - Fatura=02|03 - Nota Fiscal=03|04 - Duplicata=04|05 - Outros=05", Colunas3,
                    0, 480}
      << Componente{"TLabel", "Label3", cc, {}, "Hora Consulta Saldo", {}, Quebra}
      << Componente{"TAdrockDBDateTimeEdit", "AdrockDBDateTimeEdit1", cc, "HORA_CONSULTA_SALDO", {}, {}, 0, 0, 60}
      // DOC / TED
      << Componente{"TDBEdit", "DBEdit26", doc, "CODIGO_BANCO_FORNECEDOR", "Banco de Crédito", {}, 0, 0, 50}
      << Componente{"TSpeedButton", "SpeedButton3", doc, {}, "...", {}, 0, 0, 0, "Pesquisa Banco (F3)"}
      << Componente{"TDBText", {}, doc, "BANCO_CREDITO", {}, {}, 0, 0, 260}
      << Componente{"TLabel", "Label2", doc, {}, "Hora Consulta Saldo", {}, Quebra}
      << Componente{"TAdrockDBDateTimeEdit", "AdrockDBDateTimeEdit4", doc, "HORA_CONSULTA_SALDO", {}, {}, 0, 0, 60}
      << Componente{"TAdrockDBRadioGroup", "AdrockRadioGroup2", doc, "CAMPO_LIVRE", "Tipo DOC/TED",
                    "C (Outra Titularidade)=C|D (Mesma Titularidade)=D", Quebra, 0, 200}
      << Componente{"TAdrockDBRadioGroup", "AdrockDBRadioGroup1", doc, "TIPO_CONTA", "Tipo Conta",
                    "Conta Corrente Individual=01|Conta Poupança Individual=02|Cota Depósito judicial/Dep. consignação Individual=03|"
                    "Conta Corrente Conjunta=11|Conta Poupança Conjunta=12|Conta depósito judicial/Dep. consignação conjunta=13",
                    Colunas2, 0, 520}
      << Componente{"TAdrockDBRadioGroup", "AdrockRadioGroup3", doc, "FINALIDADE_DOC", "Finalidade",
                    "Crédito em Conta Corrente=1|Pagamento de Aluguel/Condomínios=2|Pagamento de Duplicatas/Títulos=3|"
                    "Pagamento de Dividendos=4|Pagamento de Mensalidades Escolares=5|Pagamento de Salários=6|"
                    "Pagamento de Fornec/Honor.=7|Operações de Câmbio/Fundos/Bolsa Valores=8|Repasse Arrec./Pagto Tributos=9|"
                    "Transferência Internac. em Reais=10|DOC/TED para Poupança=11|DOC/TED para Depósito Judicial=12|"
                    "Pensão Alimentícia=13|Restituição de Imposto de Renda=14|Outros=99",
                    Colunas3 | Quebra, 0, 720}
      << Componente{"TAdrockDBRadioGroup", "AdrockRadioGroup4", doc, "FINALIDADE_DOC", "Finalidade",
                    "Crédito em Conta Corrente=1|DOC para Depósito Judicial=12", FonteTitulo | Oculto | Quebra, 0, 260};
    // The sixteen slots are matched by position, beginning with the parent page. The names are
    // alike in type, so swapping two of them compiles and gives controls each other's names.
    t << BlocoBoleto({terceiro, "ed_Codigo_Barra", "rg_Linha_Barra", "lb_Linha_Barra", "dbtTipoCodBar", "psqTipoCodBar",
                      "lblTipoCodBar", "edBanco", "B_Banco_Pagfor", "lbbanco", "DBCtrlGrid1", "dbeCampoBoletoBrd",
                      "SpeedButton1", "SpeedButton5", "ComLed1", "lblCodBarBrd"});
    // TIPO_CONTA takes 1 or 2 on the DDA page but two-digit codes such as 01 and 11 on the DOC
    // page, so the two lists have no code in common as written. CAMPO_LIVRE is likewise a plain
    // edit in Panel14 and a choice of C or D on the DOC page. The edits in Panel14 have no hiding
    // flag of their own; they appear and vanish with the panel.
    t << Componente{"TDBEdit", "Edit1", cheque, "INSTRUCAO", "Instrução", {}, 0, 40, 400}
      // DDA tracking
      << Componente{"TDBEdit", "DBEdit115", dda, "CODIGO_BANCO_FORNECEDOR", "Banco do Fornecedor", {}, 0, 0, 50}
      << Componente{"TSpeedButton", "SpeedButton4", dda, {}, "...", {}, 0, 0, 0, "Pesquisa Banco (F3)"}
      << Componente{"TDBEdit", {}, dda, "CODIGO_RASTREAMENTO", "Código Rastreamento", {}, 0, 0, 200}
      << Componente{"TcxDBRadioGroup", "cxDBRadioGroup10", dda, "TIPO_CONTA", "Tipo Conta", "1 - Conta Corrente=1|2 - Poupança=2",
                    Quebra, 0, 160}
      << Componente{"TcxDBRadioGroup", "cxDBRadioGroup18", dda, "TIPO_DOCUMENTO", "Tipo Documento",
                    "01- Nota Fiscal / Fatura=01|02 - Fatura=02|03 - Nota Fiscal=03|04 - Duplicata=04|05 - Outros=05", Colunas3,
                    0, 480}
      << Componente{"TPanel", "Panel14", dda, {}, {}, {}, Quebra | Oculto}
      << Componente{"TDBEdit", {}, "Panel14", "MOEDA", "Moeda", {}, 0, 1, 40}
      << Componente{"TDBEdit", {}, "Panel14", "CAMPO_LIVRE", "Campo Livre", {}, 0, 25, 220}
      << Componente{"TDBEdit", {}, "Panel14", "DIGITO_CODIGO_BARRA", "Dígito Código Barra", {}, 0, 1, 40}
      << Componente{"TDBEdit", {}, "Panel14", "RECONHECIMENTO_DIVIDA", "Reconhecimento Dívida", {}, 0, 1, 40}
      << Componente{"TDBEdit", {}, "Panel14", "CODIGO_MOTIVO_ALEGACAO", "Código Motivo Alegação", {}, 0, 2, 40};
    return t;
}

} // namespace modalidade
