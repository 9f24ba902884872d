/*
 * Disables a set of widgets while a dataset has no rows and remembers the state the screen wanted
 * for each. Data link notifications run Apply, which combines that wanted state with HasRows. An
 * event filter on the widgets records enable changes made elsewhere as the new wanted state.
 */
#include "platform/ui/RowActions.h"

#include "platform/db/DataSet.h"

#include <QEvent>
#include <QWidget>

namespace ui {

namespace {
// The widget's own flag, whatever its parents show.
bool OwnEnabled(const QWidget *w) { return !w->testAttribute(Qt::WA_ForceDisabled); }
} // namespace

TRowActions::TRowActions(QObject *owner, db::TDataSource *source, std::initializer_list<QWidget *> actions)
    : QObject(owner)
{
    for (QWidget *w : actions) {
        m_actions.push_back({w, OwnEnabled(w)});
        w->installEventFilter(this);
    }
    // Attached last, so the wanted states are recorded before a notification can run Apply.
    SetDataSource(source);
}

TRowActions::~TRowActions() { SetDataSource(nullptr); }

bool TRowActions::HasRows() const
{
    const db::TDataSet *d = DataSource() ? DataSource()->DataSet() : nullptr;
    return d && d->Active() && !d->IsEmpty();
}

void TRowActions::Apply()
{
    const bool rows = HasRows();
    // setEnabled sends EnabledChange at once; without this flag the filter would take a forced
    // disable for the screen's own choice.
    m_applying = true;
    for (const Action &a : m_actions)
        if (a.widget && OwnEnabled(a.widget) != (a.wanted && rows))
            a.widget->setEnabled(a.wanted && rows);
    m_applying = false;
}

bool TRowActions::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::EnabledChange && !m_applying) {
        for (Action &a : m_actions)
            if (a.widget == watched) {
                // The screen's own choice, applied as far as the rows allow.
                a.wanted = OwnEnabled(a.widget);
                // Only enabling over an empty list has to be undone; a disable already stands.
                if (a.wanted && !HasRows())
                    Apply();
            }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ui
