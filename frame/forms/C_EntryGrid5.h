#pragma once
// Browse base of generation 5: lists the rows of its main query, keeps the
// buttons in step with the rights and the rows, filters through the
// criteria dialog, prints a listing and sorts by a clicked title.
#include "frame/forms/C_EntryGridDialogs.h"
#include "frame/forms/C_Global_Form.h"

#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/Grids.h"

#include <memory>

namespace frame {

// ---- shared by the browses and record editors

// A button of a toolbar table; an empty name is a divider.
struct TBotaoDef {
    const char *name;
    const char *caption;
    const char *hint;
};
QList<ui::TSpeedButton *> MontaBotoes(ui::TToolBar *bar, std::initializer_list<TBotaoDef> botoes);

// The field in double quotes (inner quotes doubled), and "ORDER BY" before it.
QString EntreAspas(const QString &campo);
QString OrderByCampo(const QString &campo);
// The title sort of the generation-5 screens on `query`: cut at the last
// ORDER BY marker, add the WHERE marker when `semWhere` says so, then the
// marker and the ORDER BY line (`sufixo` after the field). The hourglass is
// restored also when opening fails.
enum class TMarcaWhere { QuandoTextoSemWhere, QuandoSemOrderBy };
void OrdenaPorTitulo(db::TQuery &query, const QString &campo, const QString &sufixo, TMarcaWhere marca);
// The query behind a grid (its data source's dataset), or an error.
db::TQuery &QueryDaGrid(ui::TCustomGrid *grid);

// The listing word and the caption, one blank between them.
QString TituloListagem(const QString &palavra, const QString &caption);

// Copies every row of `origem` into `destino` (closed and reopened first),
// field by field by position.
void CopiaCriterios(db::TDataSet &origem, db::TDataSet &destino);

// What both browse generations share: the toolbar whose buttons the
// generation lists, the pop-up menu whose items click them, the rights, the
// grid or view to print, and the handlers (New, Alter and Delete are the
// descendant's; the base's do nothing).
class TEntryGridBase : public ui::TForm, public TToolbarStrip {
    Q_OBJECT
public:
    ui::TSpeedButton *B_Novo, *B_Altera, *B_Exclui, *B_Filtro, *B_Print, *B_Sair;
    ui::TPopupMenu *PopupMenu1;
    ui::TMenuItem *Novo1, *Altera1, *Exclui1, *Filtro1, *Imprime1, *Sair1;
    bool NO_Insert = false, NO_Update = false, NO_Delete = false;
    // The one that shows the main query, for printing.
    ui::TDBGrid *Grid = nullptr;
    ui::TcxGridDBTableView *cxGridTV = nullptr;
    ui::TcxGridDBBandedTableView *cxGridBandTV = nullptr;
    QString Log_Tolva;

    virtual void B_NovoClick(QObject *) {}
    virtual void B_AlteraClick(QObject *) {}
    virtual void B_ExcluiClick(QObject *) {}
    virtual void B_FiltroClick(QObject *) {}
    virtual void B_PrintClick(QObject *) {}
    virtual void B_SairClick(QObject *Sender);
    virtual void Novo1Click(QObject *Sender);
    virtual void Altera1Click(QObject *Sender);
    virtual void Exclui1Click(QObject *Sender);
    virtual void Filtro1Click(QObject *Sender);
    virtual void Imprime1Click(QObject *Sender);
    virtual void Sair1Click(QObject *Sender);

protected:
    // `stripParent` names a top panel the strip goes into (none: the form).
    TEntryGridBase(QWidget *owner, const QString &name, const QString &stripParent, int buttonWidth,
                   std::initializer_list<TBotaoDef> botoes);
    ui::TSpeedButton *Botao(const QString &name) const;
    void LeDireitosDoUsuario();
};

class TF_EntryGrid5 : public TEntryGridBase {
    Q_OBJECT
public:
    explicit TF_EntryGrid5(QWidget *owner = nullptr, const QString &name = "F_EntryGrid5");
    ~TF_EntryGrid5() override;

    ui::TPanel *Template_Panel1;
    ui::TSpeedButton *B_Localiza, *B_Pesquisa_Principal;
    ui::TsiLang *siLang_F_EntryGrid5;

    // The main query and its companions; the descendant gives the SQL.
    std::unique_ptr<db::TQuery> MainTable;
    db::TUpdateSQL UPD_MainTable;
    db::TDataSource DS_MainTable;
    // Criteria kept between filter runs, in memory only.
    std::unique_ptr<db::TQuery> Q_Criterio_Filtro2;
    db::TUpdateSQL Upd_Criterio;

    // The criteria dialog while it is open.
    IFiltroGlobal2 *F_FiltroGlobal2 = nullptr;

    void FormCreate(QObject *Sender) override;
    void FormShow(QObject *Sender) override;
    void FormClose(QObject *Sender, ui::TCloseAction &Action) override;
    void FormDestroy(QObject *Sender) override;
    void FormKeyPress(QObject *Sender, QChar &Key) override;
    virtual void B_LocalizaClick(QObject *Sender);
    void B_FiltroClick(QObject *Sender) override;
    void B_PrintClick(QObject *Sender) override;
    virtual void MainTableAfterOpen(db::TDataSet &DataSet);
    virtual void MainTableAfterPost(db::TDataSet &DataSet);
    virtual void MainTableAfterDelete(db::TDataSet &DataSet);

    // The reads of the show that wait for no other's answer (the
    // descendant's lookups and the criteria list's), sent together now:
    // the show, in this action, then opens each on its answer. Whoever
    // opens the browse may call it before reading what it reads first.
    void AntecipaAbertura();
    // The lookups the descendant's show opens before the list, added to
    // those sent ahead: queries of its own, closed, their binds set, and
    // the readings of the frame's routines (U_TOLVA::Antecipa...).
    virtual void LeiturasDaAbertura(QList<std::pair<QString, QVariantMap>> &, std::vector<db::TQuery *> &) {}

    void Ativa_Desativa_Botoes();
    // The grid or view that shows the main query, and giving it the focus
    // (remembered for the show while the browse is hidden).
    QWidget *Lista() const;
    void FocaLista();
    void CliqueTitulo(ui::TGridColumn *Column);
    void CliqueTituloCxGrid(ui::TcxGridDBTableView *pGrid, ui::TGridColumn *Column);
};

} // namespace frame
