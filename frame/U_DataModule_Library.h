#pragma once
// The shared data module: the database "Data_Base" every query of the module
// runs on, the languages of the translation dispatcher, the grid pack's
// localizer and the grid styles.
#include "platform/db/Database.h"
#include "platform/ui/Translation.h"
#include "platform/ui/Types.h"

#include <QFont>
#include <QHash>
#include <QObject>
#include <QStringList>

namespace frame {

// Grid texts loaded from an optional translation file of the grid pack.
class TcxLocalizer {
public:
    QString FileName;
    int LanguageIndex = 0;
    bool Active = false;
    // Reads "section/key=text" pairs; rtl::EInOutError when it cannot be read.
    void LoadFromFile(const QString &fileName);
    // The translation of a grid text, or the text itself.
    QString Translate(const QString &text) const;
    int Count() const { return int(m_texts.size()); }
private:
    QHash<QString, QString> m_texts;
};

struct TcxStyle {
    QString Name;
    ui::TColor Color = ui::clWhite;
    ui::TColor TextColor = ui::clBlack;
    QFont Font;
};

struct TcxStyleSheet {
    QString Name;
    QString Caption;
    bool Banded = false;
    // Style names by element: Content, ContentEven, Selection, Inactive, Header, Footer, Indicator, Group, BandHeader.
    QHash<QString, QString> Styles;
};

class TcxStyleRepository {
public:
    TcxStyleRepository();
    QList<TcxStyle> Styles;
    QList<TcxStyleSheet> StyleSheets;
    const TcxStyle *Style(const QString &name) const;
    const TcxStyleSheet *StyleSheet(const QString &name) const;
};

class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    explicit TDataModule_Library(QObject *owner = nullptr);
    ~TDataModule_Library() override;

    db::TDatabase Database1;
    // The module's one translation dispatcher (DispatcherPrincipal), which
    // every translator of the base screens follows.
    ui::TsiLangDispatcher *siLangDispatcher_Main;
    int ActiveLanguage() const { return siLangDispatcher_Main->ActiveLanguage(); }
    // 1 Portuguese, 2 Spanish, 3 English; anything else is Portuguese.
    void SetActiveLanguage(int language);
    TcxLocalizer cxLocalizer;
    TcxStyleRepository Main_StyleRepository;

    // The design-time parameter list, used only when Database1 logs in by itself.
    static QStringList DesignParams();

    void DataModuleCreate(QObject *Sender);
    void Database1AfterConnect(db::TDatabase &Sender);
    void SetEmpresa(double codigo_empresa);
};

extern TDataModule_Library *DataModule_Library;

// The hand-over rows of the session table as name=value lines; the rows are
// deleted. Runs on "Data_Base".
QString LeParametrosSessaoBDE();

// The password of the role a self-connected session enables: a setting of
// the installation (environment TOLVA_ROLE_PASSWORD, else the setting
// "Database/RolePassword" of the module's settings file).
QString SenhaPapelInstalacao();

} // namespace frame
