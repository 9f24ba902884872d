#pragma once
// What the browses need of the shared filter and listing dialogs. The
// dialogs install their factories here; the browses know only these
// interfaces, so they build and test before (and without) the dialogs.
#include "platform/db/Fields.h"

#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace db {
class TDataSet;
class TQuery;
}
namespace ui {
class TDBGrid;
class TcxGridDBTableView;
}

namespace frame {

// Filter-and-sort dialog of the older browses (TF_FiltroGlobal).
class IFiltroGlobal {
public:
    virtual ~IFiltroGlobal() = default;
    virtual void SetSQL_MAINTABLE(const QString &sql) = 0;
    virtual void SetMemoWhere(const QString &texto) = 0;
    virtual QString MemoWhere() const = 0;
    virtual void SetCONDICAO_EXTRA(const QString &condicao) = 0;
    virtual QString CONDICAO_EXTRA() const = 0;
    // Comma text of the chosen order list.
    virtual void SetOrdem(const QString &commaText) = 0;
    virtual QString Ordem() const = 0;
    // Shown unless Oculto; returns the new SQL text of the query.
    virtual QString Filtro(db::TQuery &query, bool Oculto) = 0;
    // The parameters that text uses: name, data type and value.
    virtual QList<db::TParam> ParametersValues() const = 0;
};

// Criteria dialog of the newer browses (TF_FiltroGlobal2).
class IFiltroGlobal2 {
public:
    virtual ~IFiltroGlobal2() = default;
    // The dialog's criteria table: conector, campo, operador, valor1, valor2.
    virtual db::TDataSet &Criterios() = 0;
    // Rewrites and reopens the main query; True when the user confirmed.
    virtual bool Filtro(db::TQuery &mainTable) = 0;
};

// Listing report of a browse's grid (TF_Listagem and TF_Listagem5).
class IListagem {
public:
    virtual ~IListagem() = default;
    virtual void SetTitulo(const QString &titulo) = 0;  // QRLabel1
    virtual void Preview() = 0;
};

using TFiltroGlobalFactory = std::function<std::unique_ptr<IFiltroGlobal>(QWidget *owner)>;
using TFiltroGlobal2Factory = std::function<std::unique_ptr<IFiltroGlobal2>(QWidget *owner)>;
// TF_Listagem builds from a data grid; TF_Listagem5 from a data grid or a
// DevExpress view (exactly one of the two is given).
using TListagemFactory = std::function<std::unique_ptr<IListagem>(ui::TDBGrid &grid)>;
using TListagem5Factory = std::function<std::unique_ptr<IListagem>(ui::TDBGrid *grid, ui::TcxGridDBTableView *view)>;

struct TDialogosBrowse {
    TFiltroGlobalFactory FiltroGlobal;
    TFiltroGlobal2Factory FiltroGlobal2;
    TListagemFactory Listagem;
    TListagem5Factory Listagem5;
};
// Installed by the dialogs' unit (or a test).
TDialogosBrowse &DialogosBrowse();
// The factory, or an error naming the dialog when none is installed.
template <class F> const F &Dialogo(const F &factory, const char *nome);

} // namespace frame

#include "platform/rtl/Exceptions.h"
template <class F> const F &frame::Dialogo(const F &factory, const char *nome)
{
    if (!factory)
        throw rtl::Exception(QStringLiteral("Diálogo %1 não disponível.").arg(QLatin1String(nome)));
    return factory;
}
