#pragma once
// Menus and pop-up menus with the platform's shortcuts. A shortcut fires the
// item's click while the item is enabled, from anywhere in the form.
#include "platform/ui/Types.h"

#include <QObject>
#include <QPointer>

class QMenu;

namespace ui {

class TControl;

class TMenuItem : public QObject {
    Q_OBJECT
public:
    explicit TMenuItem(QObject *parent = nullptr, const QString &name = {}, const QString &caption = {},
                       TShortCut shortCut = 0);
    QString Name() const { return objectName(); }
    QString ClassName() const { return ClassNameOf(this); }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &c) { m_caption = c; }
    bool IsSeparator() const { return m_caption == "-"; }
    TShortCut ShortCut = 0;
    bool Enabled = true;
    bool Visible = true;
    bool Checked = false;
    int Tag = 0;
    TNotifyEvent OnClick;
    // The button an item stands for: while the button is disabled or hidden,
    // the item's shortcut does nothing.
    QPointer<QWidget> Button;

    // Runs OnClick from code (also when disabled).
    void Click();
    // What a shortcut or a menu pick does: the click, only when enabled.
    bool Trigger();
    QList<TMenuItem *> Items() const;
    TMenuItem *Add(const QString &name, const QString &caption, TShortCut shortCut = 0);
    TMenuItem *FindShortCut(TShortCut sc) const;
private:
    QString m_caption;
};

class TMenu : public QObject {
    Q_OBJECT
public:
    explicit TMenu(QObject *parent = nullptr, const QString &name = {});
    QString Name() const { return objectName(); }
    QString ClassName() const { return ClassNameOf(this); }
    TMenuItem *Items() const { return m_root; }
    TMenuItem *Add(const QString &name, const QString &caption, TShortCut shortCut = 0)
    {
        return m_root->Add(name, caption, shortCut);
    }
    // Runs the enabled item bound to a shortcut; false when there is none.
    bool IsShortCut(TShortCut sc);
    // A Qt menu of the visible items, for showing.
    QMenu *BuildQMenu(QWidget *parent) const;
private:
    TMenuItem *m_root;
};

class TMainMenu : public TMenu {
    Q_OBJECT
public:
    using TMenu::TMenu;
};

class TPopupMenu : public TMenu {
    Q_OBJECT
public:
    using TMenu::TMenu;
    TNotifyEvent OnPopup;
    void Popup(int x, int y);
};

} // namespace ui
