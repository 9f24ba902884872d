/*
 * Edits a row that ties a column of TITULO_PAGAR_MODALIDADE to a position and length in a barcode
 * or its typed line. The column name can be typed, and is then checked on leaving the box, or
 * picked from a search. Both ways use one list of reserved columns, which the check rejects and
 * the search leaves out. A valid name also serves as the default description of a new row.
 */
#include "banks/U_Config_Boleto.h"

#include "banks/BancoRotinas.h"

#include "frame/common/U_TOLVA.h"
#include "frame/forms/U_PesquisaGlobal.h"

#include "platform/db/Query.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"

TF_Config_Boleto *F_Config_Boleto = nullptr;

namespace bancos {

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid.
const QStringList &ColunasReservadasModalidade()
{
    static const QStringList colunas{QStringLiteral("ID_TITULO_PAGAR_MODALIDADE"), QStringLiteral("SEQUENCIAL_TITULO_PAGAR"),
                                     QStringLiteral("ID_TIPO_CODBAR")};
    return colunas;
}

// Blanks around the name and letter case are ignored, so " id_tipo_codbar " is reserved too.
bool ColunaReservadaModalidade(const QString &coluna)
{
    return ColunasReservadasModalidade().contains(coluna.trimmed(), Qt::CaseInsensitive);
}

// A reserved name is rejected without a query; others must appear in the Oracle dictionary. That
// comparison is exact, and Oracle stores unquoted names in upper case, so a lower-case name
// normally finds no row. The tag is placed in the SQL text, so it must be an SQL comment or empty.
bool CampoModalidadeValido(const QString &nomeCampo, const QString &tag)
{
    if (ColunaReservadaModalidade(nomeCampo))
        return false;
    db::TQuery q(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("SELECT %1 1 FROM ALL_TAB_COLUMNS  WHERE OWNER       = 'TOLVA_FIN'    AND "
                               "TABLE_NAME  = 'TITULO_PAGAR_MODALIDADE'   AND COLUMN_NAME = :NOME_CAMPO").arg(tag));
    q.ParamByName("NOME_CAMPO").SetAsString(nomeCampo);
    try {
        q.Open();
    } catch (const rtl::EAbort &) {
        // An abort is passed on, so it keeps cancelling the caller's operation and is not mistaken
        // for an invalid name.
        throw;
    } catch (const std::exception &) {
        // Other query errors count as an invalid name, so the caller gets false and not an
        // exception.
        U_TOLVA::EsqueceConsultaFalha(q);
        return false;
    }
    return !q.IsEmpty();
}

} // namespace bancos

TF_Config_Boleto::TF_Config_Boleto(QWidget *owner, db::TDataSource *ds)
    : TF_DetailGrid2(owner, QStringLiteral("F_Config_Boleto"))
{
    SetCaption(QStringLiteral("Detalhes Pagamento Eletrônico"));
    resize(470, 230);
    Panel1 = new ui::TPanel(this, QStringLiteral("Panel1"));
    Panel1->SetAlign(ui::alClient);
    DBEdit1 = bancos::CampoComRotulo<ui::TDBEdit>(Panel1, "DBEdit1", "Ordem", ds, "ORDEM", 10, 8, 60);
    DBEdit2 = bancos::CampoComRotulo<ui::TDBEdit>(Panel1, "DBEdit2", "Campo", ds, "NOME_CAMPO", 80, 8, 250);
    DBEdit2->OnExit = [this](QObject *s) { DBEdit2Exit(s); };
    DBEdit2->OnKeyDown = [this](QObject *s, ui::Word &k, ui::TShiftState sh) { DBEdit2KeyDown(s, k, sh); };
    B_Campo = new ui::TSpeedButton(Panel1, QStringLiteral("B_Campo"));
    B_Campo->SetCaption(QStringLiteral("..."));
    B_Campo->SetHint(QStringLiteral("Pesquisa Proprietário"));
    B_Campo->SetBounds(334, 24, 24, 22);
    B_Campo->OnClick = [this](QObject *s) { B_CampoClick(s); };
    DBEdit3 = bancos::CampoComRotulo<ui::TDBEdit>(Panel1, "DBEdit3", "Descrição", ds, "DESCRICAO", 10, 52, 348);
    DBEdit4 = bancos::CampoComRotulo<ui::TDBEdit>(Panel1, "DBEdit4", "Posição", ds, "POSICAO", 10, 96, 80);
    DBEdit5 = bancos::CampoComRotulo<ui::TDBEdit>(Panel1, "DBEdit5", "Tamanho", ds, "TAMANHO", 100, 96, 80);
    DBRadioGroup1 = new ui::TDBRadioGroup(Panel1, QStringLiteral("DBRadioGroup1"), ds, QStringLiteral("TIPO"));
    DBRadioGroup1->SetCaption(QStringLiteral(" Tipo "));
    DBRadioGroup1->SetItems({QStringLiteral("Código Barra"), QStringLiteral("Linha Digitável")});
    // Paired with the items by position: "Código Barra" stores 0 and "Linha Digitável" stores 1.
    DBRadioGroup1->Values = {QStringLiteral("0"), QStringLiteral("1")};
    DBRadioGroup1->SetBounds(200, 94, 158, 64);
    FirstTabField = DBEdit2;
}

TF_Config_Boleto::~TF_Config_Boleto()
{
    if (F_Config_Boleto == this)
        F_Config_Boleto = nullptr;
    bancos::DesligaDados(this);
}

void TF_Config_Boleto::FormShow(QObject *Sender)
{
    // Set again on each showing, before the base class handles the event.
    FirstTabField = DBEdit2;
    TF_DetailGrid2::FormShow(Sender);
}

// Does nothing while no table is attached or the box is empty. An invalid name gets a message and
// the handler returns without aborting, so the description is not filled in.
void TF_Config_Boleto::DBEdit2Exit(QObject *)
{
    if (!MainTable || DBEdit2->Text().isEmpty())
        return;
    db::TField &campo = MainTable->FieldByName("NOME_CAMPO");
    if (!bancos::CampoModalidadeValido(campo.AsString(), QStringLiteral("/*PRG# 3496*/"))) {
        ui::MessageDlg(QStringLiteral("Nome de Campo Inválido!"), ui::mtError, ui::mbOK);
        return;
    }
    db::TField &descricao = MainTable->FieldByName("DESCRICAO");
    // Only a new row with an empty description takes the column name as its description. Text
    // already entered and rows being changed are kept as they are.
    if (MainTable->State() == db::dsInsert && descricao.AsString().isEmpty())
        descricao.SetAsString(campo.AsString());
}

void TF_Config_Boleto::DBEdit2KeyDown(QObject *, ui::Word &Key, ui::TShiftState)
{
    if (Key == ui::VK_F3)
        B_Campo->ClickIfEnabled();
}

void TF_Config_Boleto::B_CampoClick(QObject *)
{
    TF_PesquisaGlobal &p = *F_PesquisaGlobal;
    p.Query.Close();
    p.Query.SQL().Clear();
    p.Query.SQL().Add(QStringLiteral("SELECT /*PRG# 3496*/ COLUMN_NAME \"Nome do Campo\" FROM ALL_TAB_COLUMNS"));
    p.Query.SQL().Add(QStringLiteral(" WHERE OWNER = 'TOLVA_FIN' AND TABLE_NAME = 'TITULO_PAGAR_MODALIDADE'"));
    // The reserved columns are not offered.
    QStringList marcas;
    U_TOLVA::Binds binds;
    const QStringList &reservadas = bancos::ColunasReservadasModalidade();
    for (int i = 0; i < reservadas.size(); ++i) {
        // Each reserved name gets its own bind, numbered from 1. The three names give
        // ":pReservada1, :pReservada2, :pReservada3" in the SQL, while the bind keys omit the
        // colon. The reserved list must not be empty, since NOT IN () is not valid SQL.
        marcas << QStringLiteral(":pReservada%1").arg(i + 1);
        binds.insert(QStringLiteral("pReservada%1").arg(i + 1), reservadas[i]);
    }
    p.Query.SQL().Add(QStringLiteral("   AND COLUMN_NAME NOT IN (%1)").arg(marcas.join(", ")));
    p.ResultField = 1;
    // This SQL has no :WordSearch parameter, and the shared form may still hold the setting of an
    // earlier search.
    p.WordSearch = false;
    const QVariant nome = p.Open(binds);
    if (rtl::VarIsNull(nome))
        return;
    // The table is put into edit only after a column was picked, so cancelling leaves the row
    // unchanged.
    if (!bancos::EmEdicao(*MainTable))
        MainTable->Edit();
    // Writes the name alone; the default description is left to DBEdit2Exit.
    MainTable->FieldByName("NOME_CAMPO").SetValue(nome);
}
