/*
 * Switches the language of open screens and relabels their components by name. TsiLangDispatcher
 * holds the current language and reinstalls an empty translator on a switch, so that Qt sends
 * LanguageChange to the widgets; the event filter that a TsiLang puts on its owner answers with
 * Translate. Translate finds the components, remembers the first caption seen under each name and
 * writes the chosen text through SetCaptionOf.
 */
#include "platform/ui/Translation.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PageControl.h"

#include <QCoreApplication>
#include <QEvent>
#include <utility>

namespace ui {

namespace {
// Carries no texts of its own: installing it is what makes Qt announce the change.
class LanguageSwitch : public QTranslator {
public:
    using QTranslator::QTranslator;
    // Qt sends no language-change event when an empty translator is installed, so this has to say
    // false although there are no texts.
    bool isEmpty() const override { return false; }
    // A null string means "not found here", so Qt goes on to the other installed translators and
    // finally the source text.
    QString translate(const char *, const char *, const char * = nullptr, int = -1) const override { return {}; }
};
} // namespace

TsiLangDispatcher::TsiLangDispatcher(QObject *parent, const QString &name, QStringList languages)
    : QObject(parent), m_languages(std::move(languages)), m_translator(new LanguageSwitch(this))
{
    setObjectName(name);
}

TsiLangDispatcher::~TsiLangDispatcher() { QCoreApplication::removeTranslator(m_translator); }

// Re-installing the translator makes Qt send its language-change event to
// every widget; the translators act on it. Delivered at once.
void TsiLangDispatcher::SetActiveLanguage(int language)
{
    // Numbers outside the list fall back to the first language: with three languages, 0 and 4 both
    // give 1.
    if (language < 1 || language > m_languages.size())
        language = 1;
    // Set before the translator is reinstalled, because the translators answering the event read
    // it through ActiveLanguage.
    m_active = language;
    QCoreApplication::removeTranslator(m_translator);
    QCoreApplication::installTranslator(m_translator);
    // Qt posts the event to the top-level windows, so the queue is flushed here to have the
    // captions changed before the method returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

namespace {
// The screen a component sits on: the nearest form at or above it.
QObject *ScreenOf(QObject *o)
{
    for (; o; o = o->parent())
        if (qobject_cast<TForm *>(o))
            return o;
    return nullptr;
}
} // namespace

TsiLang::TsiLang(QWidget *owner, const QString &name, TsiLangDispatcher *dispatcher)
    : QObject(owner), m_owner(owner), m_dispatcher(dispatcher)
{
    setObjectName(name);
    if (owner) owner->installEventFilter(this);
}

// Relabels at once instead of waiting for the new dispatcher's next switch; without a dispatcher,
// language 1 applies.
void TsiLang::SetDispatcher(TsiLangDispatcher *d)
{
    m_dispatcher = d;
    Translate();
}

// Translates at once, and that records the current caption of an existing component as its
// original. The component's own text therefore has to be set before this call.
void TsiLang::SetCaptions(const QString &component, const TLangTexts &texts)
{
    m_captions.insert(component, texts);
    Translate();
}

// Needs no Translate: GetText looks the string up when asked, in the language active at that
// moment.
void TsiLang::SetString(const QString &id, const TLangTexts &texts) { m_strings.insert(id, texts); }

// Tries the active language, then the original, then the first entry. With {"Sim", "", "Yes"} and
// original "Sim", language 3 reads entry 2 and gives "Yes", while language 2 finds an empty entry
// and gives "Sim". A list that is too short behaves as if its missing entries were empty.
QString TsiLang::Pick(const TLangTexts &texts, const QString &original) const
{
    const int i = ActiveLanguage() - 1;
    const QString t = texts.value(i);
    if (!t.isEmpty()) return t;
    return original.isEmpty() ? texts.value(0) : original;
}

QString TsiLang::GetText(const QString &id) const { return Pick(m_strings.value(id), {}); }

void TsiLang::Translate()
{
    if (!m_owner) return;
    for (auto it = m_captions.constBegin(); it != m_captions.constEnd(); ++it) {
        // Every component of that name on the owner's screen, also those a
        // descendant screen added; screens it holds have translators of their own.
        QList<QObject *> found = m_owner->findChildren<QObject *>(it.key());
        // findChildren returns descendants only, so the owner is added by hand when its own
        // caption is meant.
        if (m_owner->objectName() == it.key())
            found.prepend(m_owner.data());
        for (QObject *c : found) {
            if (ScreenOf(c) != ScreenOf(m_owner))
                continue;
            // Recorded once per name, before the first write; on later switches the caption on
            // screen may already be a translation. Components that share a name share the first
            // one's original.
            if (!m_originals.contains(it.key()))
                m_originals.insert(it.key(), CaptionOf(c).value_or(QString()));
            SetCaptionOf(c, Pick(it.value(), m_originals.value(it.key())));
        }
    }
    const int i = ActiveLanguage() - 1;
    // The dialog texts are one shared set, so the last translator to run decides them. One without
    // an entry for this language leaves the set as it is.
    if (i < m_dialogs.size()) {
        const DialogTexts &base = m_dialogs.value(0);
        // A copy, so that filling its empty fields from the first language leaves m_dialogs
        // unchanged.
        DialogTexts t = m_dialogs[i];
        auto keep = [](QString &v, const QString &fallback) { if (v.isEmpty()) v = fallback; };
        keep(t.confirm, base.confirm); keep(t.error, base.error); keep(t.information, base.information);
        keep(t.warning, base.warning); keep(t.yes, base.yes); keep(t.no, base.no); keep(t.cancel, base.cancel);
        keep(t.ok, base.ok);
        MessageDialogTexts() = t;
    }
}

// std::exchange sets m_shown on the first Show, so later shows do not translate again. The event
// is passed on either way.
bool TsiLang::eventFilter(QObject *watched, QEvent *event)
{
    // The screen is complete when first shown: what its descendants laid out
    // after the base's translator was made is translated then.
    if (watched == m_owner && (event->type() == QEvent::LanguageChange
                               || (event->type() == QEvent::Show && !std::exchange(m_shown, true))))
        Translate();
    return QObject::eventFilter(watched, event);
}

// An empty string is a caption that happens to be empty; nullopt means the type has none.
std::optional<QString> CaptionOf(QObject *c)
{
    if (auto *f = qobject_cast<TForm *>(c)) return f->Caption();
    if (auto *m = qobject_cast<TMenuItem *>(c)) return m->Caption();
    if (auto *s = qobject_cast<TTabSheet *>(c)) return s->Caption();
    if (auto *g = qobject_cast<TGridColumn *>(c)) return g->Caption();
    if (auto *p = qobject_cast<TPanel *>(c)) return p->Caption();
    if (auto *b = qobject_cast<QAbstractButton *>(c)) return b->text();
    if (auto *l = qobject_cast<QLabel *>(c)) return l->text();
    if (auto *g = qobject_cast<QGroupBox *>(c)) return g->title();
    return std::nullopt;
}

bool SetCaptionOf(QObject *c, const QString &caption)
{
    // The first cast that succeeds decides, so the order matters: TLabel is tried before QLabel so
    // that its own SetCaption is used rather than setText.
    if (auto *f = qobject_cast<TForm *>(c)) f->SetCaption(caption);
    else if (auto *m = qobject_cast<TMenuItem *>(c)) m->SetCaption(caption);
    else if (auto *s = qobject_cast<TTabSheet *>(c)) s->SetCaption(caption);
    else if (auto *g = qobject_cast<TGridColumn *>(c)) g->SetCaption(caption);
    else if (auto *p = qobject_cast<TPanel *>(c)) p->SetCaption(caption);
    else if (auto *l = qobject_cast<TLabel *>(c)) l->SetCaption(caption);
    else if (auto *b = qobject_cast<QAbstractButton *>(c)) b->setText(caption);
    else if (auto *l = qobject_cast<QLabel *>(c)) l->setText(caption);
    else if (auto *g = qobject_cast<QGroupBox *>(c)) g->setTitle(caption);
    else return false;
    return true;
}

} // namespace ui
