#pragma once
// The translation dispatcher and the per-screen translators. Switching the
// dispatcher's language goes through Qt's language-change event: every open
// screen whose translator follows that dispatcher relabels itself.
#include "platform/ui/Interaction.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTranslator>
#include <optional>

namespace ui {

class TsiLangDispatcher : public QObject {
    Q_OBJECT
public:
    explicit TsiLangDispatcher(QObject *parent = nullptr, const QString &name = {},
                               QStringList languages = {"Portuguese", "Spanish", "English"});
    ~TsiLangDispatcher() override;
    QString Name() const { return objectName(); }
    QStringList Languages() const { return m_languages; }
    // 1-based, as the platform counts.
    int ActiveLanguage() const { return m_active; }
    void SetActiveLanguage(int language);
    QString ActiveLanguageName() const { return m_languages.value(m_active - 1); }
private:
    QStringList m_languages;
    int m_active = 1;
    QTranslator *m_translator;
};

// Texts per language, in the dispatcher's order; an empty entry has no
// translation and shows the screen's own (first-language) text.
using TLangTexts = QStringList;

class TsiLang : public QObject {
    Q_OBJECT
public:
    TsiLang(QWidget *owner, const QString &name, TsiLangDispatcher *dispatcher);
    QString Name() const { return objectName(); }
    TsiLangDispatcher *Dispatcher() const { return m_dispatcher; }
    void SetDispatcher(TsiLangDispatcher *d);
    // Captions of the owner's components (buttons, labels, menu items,
    // sheets, columns, the form itself) by component name.
    void SetCaptions(const QString &component, const TLangTexts &texts);
    // Strings the screen asks for by id ("IDS_0").
    void SetString(const QString &id, const TLangTexts &texts);
    QString GetText(const QString &id) const;
    // Message dialog titles and buttons while this translator is applied.
    void SetDialogTexts(const QList<DialogTexts> &perLanguage) { m_dialogs = perLanguage; }
    int ActiveLanguage() const { return m_dispatcher ? m_dispatcher->ActiveLanguage() : 1; }
    // Applies the dispatcher's language to the owner (done on every language change).
    void Translate();
protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
private:
    QString Pick(const TLangTexts &texts, const QString &original) const;
    QPointer<QWidget> m_owner;
    QPointer<TsiLangDispatcher> m_dispatcher;
    QHash<QString, TLangTexts> m_captions, m_strings;
    QHash<QString, QString> m_originals;
    QList<DialogTexts> m_dialogs;
    bool m_shown = false;
};

// Caption of any component that has one; nullopt for others.
std::optional<QString> CaptionOf(QObject *component);
bool SetCaptionOf(QObject *component, const QString &caption);

} // namespace ui
