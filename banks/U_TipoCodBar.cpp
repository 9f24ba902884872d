/*
 * Edits one barcode type together with the rows that map its fields. The type row belongs to the
 * caller's data source and MainTable, while the map is read through a query owned by this form and
 * shown in a read-only grid grouped by kind. The three buttons share ChamaCadastroConfigBoleto,
 * which hands the work to the global F_Config_Boleto editor bound to the same query. The query's
 * events number new rows and refuse bad column names, so FormCreate has to make that editor before
 * a button is used, and FormShow has to load the rows.
 */
#include "banks/U_TipoCodBar.h"

#include "banks/BancoRotinas.h"
#include "banks/U_Config_Boleto.h"

#include "frame/common/U_TOLVA.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"

TF_TipoCodBar *F_TipoCodBar = nullptr;

TF_TipoCodBar::TF_TipoCodBar(QWidget *owner, db::TDataSource *dsTipo)
    : TF_DetailGrid2(owner, QStringLiteral("F_TipoCodBar")), m_dsTipo(dsTipo)
{
    SetCaption(QStringLiteral("Tipo de CodBar"));
    resize(640, 460);
    Panel1 = new ui::TPanel(this, QStringLiteral("Panel1"));
    Panel1->SetAlign(ui::alClient);
    DBEdit1 = bancos::CampoComRotulo<ui::TDBEdit>(Panel1, "DBEdit1", "Código", dsTipo, "ID_TIPO_CODBAR", 10, 8, 70);
    // The id is for display only, so it is read-only, greyed and left out of the tab order.
    DBEdit1->SetReadOnly(true);
    DBEdit1->SetColor(ui::clMenu);
    DBEdit1->SetTabStop(false);
    dbDescricaoTipo = bancos::CampoComRotulo<ui::TDBEdit>(Panel1, "dbDescricaoTipo", "Descrição", dsTipo, "DESCRICAO", 90, 8, 400);
    Chk_Padrao = new ui::TDBCheckBox(Panel1, QStringLiteral("Chk_Padrao"), dsTipo, QStringLiteral("CODIGO_BARRA_PADRAO"),
                                     QStringLiteral("Padrão"));
    Chk_Padrao->ValueChecked = QStringLiteral("1");
    Chk_Padrao->ValueUnchecked = QStringLiteral("0");
    Chk_Padrao->SetBounds(510, 26, 100, 20);

    Q_Config_Boleto.Name = QStringLiteral("Q_Config_Boleto");
    Q_Config_Boleto.SQL().SetText(QStringLiteral("Select /*PRG# 3467*/ *\n"
                                                 "  From tolva_fin.V_Config_Boleto\n"
                                                 " Where Id_Tipo_CodBar = :ID_TIPO_CODBAR\n"
                                                 " Order by Tipo, Ordem"));
    // The rows come from a view, so changes are cached and written through the update object to
    // the CONFIG_BOLETO table instead.
    Q_Config_Boleto.SetCachedUpdates(true);
    Upd_Config_Boleto.Name = QStringLiteral("Upd_Config_Boleto");
    // SEQUENCIAL_CONFIG_BOLETO is the key that finds the row to change. The grid also shows
    // DESCRICAO_TIPO, which is absent from this list and so is never written.
    bancos::MontaAtualizacao(Upd_Config_Boleto, QStringLiteral("TOLVA_FIN.CONFIG_BOLETO"),
                             {"CODIGO_BANCO", "SEQUENCIAL_CONFIG_BOLETO", "ID_TIPO_CODBAR", "ORDEM", "DESCRICAO",
                              "NOME_CAMPO", "POSICAO", "TAMANHO", "TIPO"},
                             QStringLiteral("SEQUENCIAL_CONFIG_BOLETO"), QStringLiteral("--PRG# 3467"));
    Q_Config_Boleto.UpdateObject = &Upd_Config_Boleto;
    // The handlers hang on the query itself, so rows inserted or posted through the separate
    // editor pass through them too.
    Q_Config_Boleto.AfterInsert = [this](db::TDataSet &d) { Q_Config_BoletoAfterInsert(d); };
    Q_Config_Boleto.BeforePost = [this](db::TDataSet &d) { Q_Config_BoletoBeforePost(d); };
    DS_Config_Boleto.Name = QStringLiteral("DS_Config_Boleto");
    DS_Config_Boleto.SetDataSet(&Q_Config_Boleto);

    grdCfgBoleto = new ui::TcxGrid(Panel1, QStringLiteral("grdCfgBoleto"));
    grdCfgBoleto->SetBounds(10, 56, 510, 330);
    DBTVCfgBoleto = grdCfgBoleto->CreateView<ui::TcxGridDBBandedTableView>(QStringLiteral("DBTVCfgBoleto"));
    DBTVCfgBoleto->AddBand(QStringLiteral("Campos do Tipo"));
    struct Coluna {
        const char *name, *field, *caption;
        int width;
    };
    static const Coluna grade[] = {
        {"DBTVCfgBoletoORDEM", "ORDEM", "Ordem", 50},
        {"DBTVCfgBoletoNOME_CAMPO", "NOME_CAMPO", "Campo", 170},
        {"DBTVCfgBoletoDESCRICAO", "DESCRICAO", "Descrição Campo", 150},
        {"DBTVCfgBoletoPOSICAO", "POSICAO", "Posição", 60},
        {"DBTVCfgBoletoTAMANHO", "TAMANHO", "Tamanho", 60},
        {"DBTVCfgBoletoDESCRICAO_TIPO", "DESCRICAO_TIPO", "Tipo", 100},
    };
    for (const Coluna &c : grade) {
        ui::TcxGridDBColumn *col = DBTVCfgBoleto->CreateColumn(QString::fromLatin1(c.name), QString::fromLatin1(c.field),
                                                               QString::fromUtf8(c.caption), c.width);
        col->ReadOnly = true;
        // The kind's description becomes the group heading instead of a column. The query sorts by
        // Tipo first, which keeps the rows of a group together.
        if (QLatin1String(c.field) == QLatin1String("DESCRICAO_TIPO")) {
            col->SetVisible(false);
            col->GroupIndex = 0;
        }
    }
    DBTVCfgBoleto->SetDataSource(&DS_Config_Boleto);

    auto botao = [this](const char *name, const char *caption, int y) {
        auto *b = new ui::TSpeedButton(Panel1, QString::fromLatin1(name));
        b->SetCaption(QString::fromUtf8(caption));
        b->SetBounds(530, y, 90, 25);
        // One handler serves all three buttons and tells them apart by Sender.
        b->OnClick = [this](QObject *s) { ChamaCadastroConfigBoleto(s); };
        return b;
    };
    bt_Adiciona = botao("bt_Adiciona", "Adiciona", 56);
    bt_Modifica = botao("bt_Modifica", "Modifica", 86);
    bt_Excluir = botao("bt_Excluir", "Exclui", 116);
    FirstTabField = dbDescricaoTipo;
}

TF_TipoCodBar::~TF_TipoCodBar()
{
    // Cleared only when it still points at this form, so destroying an older instance does not
    // lose a newer one.
    if (F_TipoCodBar == this)
        F_TipoCodBar = nullptr;
    // The query and data source are members and die before the base class removes the child
    // controls, so the controls are detached first.
    bancos::DesligaDados(this);
    DS_Config_Boleto.SetDataSet(nullptr);
}

void TF_TipoCodBar::FormCreate(QObject *Sender)
{
    TF_DetailGrid2::FormCreate(Sender);
    // The field editor is a single global tied to one form's data source. A leftover one is freed
    // and a new one bound to this form's map.
    if (F_Config_Boleto)
        F_Config_Boleto->Free();
    F_Config_Boleto = ui::TForm::Create<TF_Config_Boleto>(this, &DS_Config_Boleto);
}

void TF_TipoCodBar::FormDestroy(QObject *)
{
    if (TF_Config_Boleto *f = F_Config_Boleto) {
        // The global is emptied before the editor is freed, so nothing can reach a half-destroyed
        // form through it.
        F_Config_Boleto = nullptr;
        f->Free();
    }
    Q_Config_Boleto.Close();
}

void TF_TipoCodBar::FormShow(QObject *Sender)
{
    FirstTabField = dbDescricaoTipo;
    TF_DetailGrid2::FormShow(Sender);
    Q_Config_Boleto.Close();
    // The parameter is taken from the current type row at each showing, hence the close before and
    // the open after.
    Q_Config_Boleto.ParamByName("ID_TIPO_CODBAR").SetValue(MainTable->FieldByName("ID_TIPO_CODBAR").Value());
    Q_Config_Boleto.Open();
    // The grid shows every group expanded.
}

// Deleting returns early; adding and modifying first save the type and afterwards reload the map.
void TF_TipoCodBar::ChamaCadastroConfigBoleto(QObject *Sender)
{
    db::TQuery &tipo = *MainTable;
    if (Sender == bt_Excluir) {
        F_Config_Boleto->ExcluiRegistro(Q_Config_Boleto);
        if (tipo.State() == db::dsBrowse && !tipo.IsEmpty())
            tipo.Edit();
        return;
    }
    // A type still being edited is saved first, so that its map rows refer to a type already
    // stored.
    if (bancos::EmEdicao(tipo))
        Grava();
    // Saving can leave the type row in browse state, so editing is resumed; an empty table has no
    // row to edit.
    if (tipo.State() == db::dsBrowse && !tipo.IsEmpty())
        tipo.Edit();
    // Taken before the editor opens, so after an addition the grid returns to the row that was
    // current earlier. With no rows it stays invalid and the Locate is skipped.
    const QVariant atual = Q_Config_Boleto.IsEmpty() ? QVariant() : Q_Config_Boleto.FieldByName("SEQUENCIAL_CONFIG_BOLETO").Value();
    // The reload sits in a destructor so that it also runs when the editor leaves by an exception,
    // such as the Abort in BeforePost.
    struct Reabre {
        TF_TipoCodBar *f;
        QVariant atual;
        ~Reabre()
        {
            f->Q_Config_Boleto.Close();
            f->Q_Config_Boleto.Open();
            if (atual.isValid())
                f->Q_Config_Boleto.Locate("SEQUENCIAL_CONFIG_BOLETO", atual);
        }
    } reabre{this, atual};
    if (Sender == bt_Adiciona)
        F_Config_Boleto->NovoRegistro(Q_Config_Boleto);
    else
        F_Config_Boleto->AlteraRegistro(Q_Config_Boleto);
}

void TF_TipoCodBar::Q_Config_BoletoAfterInsert(db::TDataSet &d)
{
    d.FieldByName("SEQUENCIAL_CONFIG_BOLETO").SetAsFloat(U_TOLVA::ProximoValorSequence("TOLVA_FIN.SQ_CONFIG_BOLETO"));
    d.FieldByName("ID_TIPO_CODBAR").SetValue(MainTable->FieldByName("ID_TIPO_CODBAR").Value());
    // The row's own kind, still empty: the order counts the barcode rows.
    const double tipo = d.FieldByName("TIPO").AsFloat();
    // An empty kind reads as 0 and is written back as 0, so the row holds the same kind the query
    // below counts.
    d.FieldByName("TIPO").SetAsFloat(tipo);
    db::TQuery q(QStringLiteral("Data_Base"));
    // The next order is one past the highest for this type and kind: 1, 2 and 5 give 6, gaps are
    // not refilled, and no rows give 1 through nvl. It reads the table, so rows still only cached
    // do not count.
    q.SQL().Add(QStringLiteral("select nvl(max(ordem),0)+1 from Tolva_Fin.Config_Boleto"));
    q.SQL().Add(QStringLiteral(" where id_tipo_codbar = :id_tipo_codbar and tipo = :tipo"));
    q.ParamByName("id_tipo_codbar").SetAsFloat(MainTable->FieldByName("ID_TIPO_CODBAR").AsFloat());
    q.ParamByName("tipo").SetAsFloat(tipo);
    q.Open();
    d.FieldByName("ORDEM").SetValue(q.Fields(0).Value());
}

void TF_TipoCodBar::Q_Config_BoletoBeforePost(db::TDataSet &d)
{
    if (!bancos::CampoModalidadeValido(d.FieldByName("NOME_CAMPO").AsString(), QStringLiteral("/*PRG# 3467*/"))) {
        ui::MessageDlg(QStringLiteral("Nome de Campo Inválido!"), ui::mtError, ui::mbOK);
        // Abort raises the silent exception: the post stops, and no second message follows the one
        // just shown.
        rtl::Abort();
    }
}
