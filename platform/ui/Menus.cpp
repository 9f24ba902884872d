/*
 * Keeps menus as trees of QObject children under a root item and runs their clicks. A shortcut is
 * looked up in the tree and a pick comes from a QMenu built from it, but both end in Trigger
 * inside Application()->Dispatch, which checks the item before Click fires its handler.
 */
#include "platform/ui/Menus.h"

#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"

#include <QCursor>
#include <QMenu>

namespace ui {

TMenuItem::TMenuItem(QObject *parent, const QString &name, const QString &caption, TShortCut shortCut)
    : QObject(parent), ShortCut(shortCut), m_caption(caption)
{
    setObjectName(name);
}

void TMenuItem::Click()
{
    if (OnClick)
        Application()->Fire(this, [this] { OnClick(this); });
}

bool TMenuItem::Trigger()
{
    if (!Enabled)
        return false;
    // isHidden() asks about the button itself, so one on a page that is merely not showing still
    // lets the item run.
    if (Button && (!Button->isEnabled() || Button->isHidden()))
        return false;
    Click();
    return true;
}

QList<TMenuItem *> TMenuItem::Items() const
{
    QList<TMenuItem *> out;
    for (QObject *o : children())
        if (auto *i = qobject_cast<TMenuItem *>(o))
            out.append(i);
    return out;
}

TMenuItem *TMenuItem::Add(const QString &name, const QString &caption, TShortCut shortCut)
{
    return new TMenuItem(this, name, caption, shortCut);
}

// Searches depth first and returns the first match, enabled or not. Zero would match any item
// without a shortcut, which is why IsShortCut turns it away.
TMenuItem *TMenuItem::FindShortCut(TShortCut sc) const
{
    for (TMenuItem *i : Items()) {
        if (i->ShortCut == sc)
            return i;
        if (TMenuItem *sub = i->FindShortCut(sc))
            return sub;
    }
    return nullptr;
}

TMenu::TMenu(QObject *parent, const QString &name) : QObject(parent), m_root(new TMenuItem(this))
{
    setObjectName(name);
}

bool TMenu::IsShortCut(TShortCut sc)
{
    if (!sc)
        return false;
    TMenuItem *item = m_root->FindShortCut(sc);
    if (!item)
        return false;
    Application()->Dispatch(item, [item] { item->Trigger(); });
    // True means an item is bound to the key, even if Trigger declined to run it.
    return true;
}

QMenu *TMenu::BuildQMenu(QWidget *parent) const
{
    std::function<void(QMenu *, const TMenuItem *)> fill = [&](QMenu *menu, const TMenuItem *from) {
        for (TMenuItem *i : from->Items()) {
            if (!i->Visible)
                continue;
            if (i->IsSeparator()) {
                menu->addSeparator();
                continue;
            }
            if (!i->Items().isEmpty()) {
                fill(menu->addMenu(i->Caption()), i);
                continue;
            }
            QAction *a = menu->addAction(i->Caption());
            a->setEnabled(i->Enabled);
            a->setCheckable(i->Checked);
            a->setChecked(i->Checked);
            a->setShortcut(QKeySequence(ShortCutToText(i->ShortCut)));
            // With the item as context the connection ends when the item is deleted.
            QObject::connect(a, &QAction::triggered, i, [i] { Application()->Dispatch(i, [i] { i->Trigger(); }); });
        }
    };
    auto *menu = new QMenu(parent);
    fill(menu, m_root);
    return menu;
}

void TPopupMenu::Popup(int x, int y)
{
    // Runs before the menu is built, so changes the handler makes to the items show up in it.
    if (OnPopup)
        Application()->Fire(this, [this] { OnPopup(this); });
    QMenu *menu = BuildQMenu(nullptr);
    // The menu has no parent to delete it, and popup() returns at once.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(QPoint(x, y));
}

} // namespace ui
