#pragma once
// A combo's item picked as the clerk picks it: the list dropped and the item
// clicked with the mouse.
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QMouseEvent>

namespace modalidadetest {

// False when the combo has no item of that caption (blanks around it aside).
inline bool EscolheItem(QComboBox *c, const QString &item)
{
    int i = c->count() - 1;
    while (i >= 0 && c->itemText(i).trimmed() != item)
        --i;
    if (i < 0)
        return false;
    c->showPopup();
    QAbstractItemView *v = c->view();
    const QModelIndex idx = v->model()->index(i, c->modelColumn(), v->rootIndex());
    v->scrollTo(idx);
    const QPointF p = v->visualRect(idx).center();
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(t, p, v->viewport()->mapToGlobal(p), Qt::LeftButton,
                      t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(v->viewport(), &e);
    }
    return c->currentIndex() == i;
}

} // namespace modalidadetest
