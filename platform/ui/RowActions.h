#pragma once
// The buttons that act on the current row of a list (change it, delete it)
// are disabled while the list has no row. The state the screen gives them
// is kept meanwhile, and comes back as soon as the list has rows: a screen
// that enables them over an empty list leaves them disabled until then.
// Menu items that click such a button follow it.
#include "platform/db/DataSource.h"

#include <QObject>
#include <QPointer>
#include <initializer_list>
#include <vector>

class QWidget;

namespace ui {

class TRowActions : public QObject, private db::TDataLink {
public:
    // Owned by `owner`; follows the rows of `source`'s dataset.
    TRowActions(QObject *owner, db::TDataSource *source, std::initializer_list<QWidget *> actions);
    ~TRowActions() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ActiveChanged() override { Apply(); }
    void DataSetChanged() override { Apply(); }
    void DataSetScrolled() override { Apply(); }
    void RecordChanged(db::TField *) override { Apply(); }
    void StateChanged() override { Apply(); }
    bool HasRows() const;
    void Apply();

    struct Action {
        QPointer<QWidget> widget;
        bool wanted;
    };
    std::vector<Action> m_actions;
    bool m_applying = false;
};

} // namespace ui
