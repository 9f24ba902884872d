#pragma once
// Browse base of generation 2: the main query and its grid are the
// descendant's; the base reads the rights at show time, filters through the
// filter-and-sort dialog with a remembered criterion, order and extra
// condition, toggles the title sort and refreshes one row from the database.
#include "frame/forms/C_EntryGrid5.h"

namespace frame {

class TF_EntryGrid2 : public TEntryGridBase {
    Q_OBJECT
public:
    explicit TF_EntryGrid2(QWidget *owner = nullptr, const QString &name = "F_EntryGrid2");

    ui::TMenuItem *Permisses1;

    db::TQuery *MainTable = nullptr;
    db::TQuery *MainTableFiltro = nullptr;
    QString SQL_INICIAL_Filtro;
    QString ULTIMO_CRITERIO_Filtro;
    QString ULTIMO_ORDER_BY_Filtro;
    QString ULTIMA_CONDICAO_EXTRA;

    QString GetSQLPrincipal() const { return SQL_INICIAL_Filtro; }
    QString GetCriterioFiltro() const { return ULTIMO_CRITERIO_Filtro; }
    void SetMaintableFiltro(db::TQuery *Query) { MainTableFiltro = Query; }
    // Re-runs the current filter with a new extra condition, unseen.
    void AplicaFiltro(const QString &Condicao);
    // Shows the database's values of the current row (key column
    // pChaveUnica) without reloading the browse and without writing anything.
    void AtualizaValueFields(const QString &pChaveUnica);
    void OnCliqueTitulo(ui::TGridColumn *Column);
    void OrdenaPorColuna(ui::TCustomGrid *Grade, ui::TGridColumn *Column);

    void FormCreate(QObject *Sender) override;
    void FormShow(QObject *Sender) override;
    void FormDestroy(QObject *Sender) override;
    void FormKeyPress(QObject *Sender, QChar &Key) override;
    void B_FiltroClick(QObject *Sender) override;
    void B_PrintClick(QObject *Sender) override;

private:
    void ExecutaFiltro(const QString &condicao, bool oculto);
    void Ordena(ui::TGridColumn *Column, bool alterna);
};

} // namespace frame
