/*
 * Holds the module's database object, grid styles, grid texts and language switch, and the SQL
 * that prepares a session. The constructor sets up the database with design-time parameters, hooks
 * Database1AfterConnect and then tries to load the optional grid translations. Once the hook runs,
 * it enables the role, sets the NLS parameters and selects the company, in that order. Statements
 * without a result set go through Executa on "Data_Base". LeParametrosSessaoBDE works separately:
 * it collects the parameters handed over in a session table and removes them.
 */
#include "frame/U_DataModule_Library.h"

#include "frame/common/U_TOLVA.h"
#include "platform/db/Query.h"
#include "platform/rtl/Environment.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"

#include <QSettings>
#include <QStandardPaths>
#include <cstdio>

#include "frame/forms/C_Global_Form.h"

namespace frame {

TDataModule_Library *DataModule_Library = nullptr;

// ---------------------------------------------------------------- localizer

void TcxLocalizer::LoadFromFile(const QString &fileName)
{
    // QSettings reports no error for a file that doesn't exist, so absence has to be tested
    // separately.
    if (!rtl::FileExists(fileName))
        throw rtl::EInOutError(QStringLiteral("Cannot open file \"%1\"").arg(fileName));
    QSettings ini(fileName, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw rtl::EInOutError(QStringLiteral("Cannot read file \"%1\"").arg(fileName));
    // Old texts are dropped only after both checks pass, so a failed load keeps what was there.
    m_texts.clear();
    // Only the part after the last slash becomes the key: "Grid/Filter" is stored as "Filter".
    // When two sections share a key, the one listed later wins.
    for (const QString &key : ini.allKeys())
        m_texts.insert(key.section(QLatin1Char('/'), -1), ini.value(key).toString());
    FileName = fileName;
}

QString TcxLocalizer::Translate(const QString &text) const
{
    // Until Active is set, texts come back unchanged even if some are loaded. An unknown text also
    // comes back as it is.
    return Active ? m_texts.value(text, text) : text;
}

// ---------------------------------------------------------------- styles

TcxStyleRepository::TcxStyleRepository()
{
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPointSize(8);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(10);
    const ui::TColor even = 15593713, selection = 6956042, header = 12377822, footer = 13160660;
    // Content, even rows, selection, inactive, header, footer, indicator and group per sheet.
    struct Linha { const char *name; ui::TColor color; ui::TColor text; bool band; };
    // The order matters, because the sheets below pick their styles by position: the first eight
    // rows serve the plain sheet, the next eight the banded one, and the seventeenth the band
    // header. A new row belongs at the end. The last field selects the larger Tahoma font.
    const Linha linhas[] = {
        {"cxStyle1", ui::clWhite, ui::clBlack, false},   {"cxStyle2", even, ui::clBlack, false},
        {"cxStyle3", selection, ui::clWhite, false},     {"cxStyle4", selection, ui::clWhite, false},
        {"cxStyle5", header, ui::clBlack, false},        {"cxStyle6", footer, ui::clBlack, false},
        {"cxStyle7", footer, ui::clBlack, false},        {"cxStyle8", ui::clSilver, ui::clBlack, false},
        {"cxStyle9", ui::clWhite, ui::clBlack, false},   {"cxStyle10", even, ui::clBlack, false},
        {"cxStyle11", selection, ui::clWhite, false},    {"cxStyle12", selection, ui::clWhite, false},
        {"cxStyle13", header, ui::clBlack, false},       {"cxStyle14", footer, ui::clBlack, false},
        {"cxStyle15", footer, ui::clBlack, false},       {"cxStyle16", ui::clSilver, ui::clBlack, false},
        {"cxStyle17", header, ui::clBlack, true},        {"cxStyle18", header, ui::clBlack, false},
        {"cxStyle19", ui::clWhite, ui::clBlack, false},  {"cxStyle20", ui::clGray, ui::clWhite, false},
        {"cxStyle21", ui::clWhite, ui::clBlack, false},  {"cxStyle22", ui::clWhite, ui::clNavy, false},
        {"cxStyle23", ui::clWhite, ui::clBlack, false},
    };
    for (const Linha &l : linhas)
        Styles.append({QString::fromLatin1(l.name), l.color, l.text, l.band ? tahoma : verdana});
    const char *elements[] = {"Content", "ContentEven", "Selection", "Inactive", "Header", "Footer", "Indicator", "Group"};
    TcxStyleSheet table{QStringLiteral("Default"), QStringLiteral("Windows Standard"), false, {}};
    TcxStyleSheet banded{QStringLiteral("Default2"), QStringLiteral("Windows Standard"), true, {}};
    // For i = 2, "Selection" becomes cxStyle3 in the plain sheet and cxStyle11 in the banded one.
    // Sheets keep style names, which Style() resolves.
    for (int i = 0; i < 8; ++i) {
        table.Styles.insert(QString::fromLatin1(elements[i]), Styles[i].Name);
        banded.Styles.insert(QString::fromLatin1(elements[i]), Styles[8 + i].Name);
    }
    banded.Styles.insert(QStringLiteral("BandHeader"), Styles[16].Name);
    StyleSheets = {table, banded};
}

// Ignores case and gives null for an unknown name. The pointer leads into the Styles list, so it
// must not be kept across a change to that list.
const TcxStyle *TcxStyleRepository::Style(const QString &name) const
{
    for (const TcxStyle &s : Styles)
        if (s.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

// Same contract as Style(): case is ignored, null means not found, and the pointer lasts only
// while StyleSheets is unchanged.
const TcxStyleSheet *TcxStyleRepository::StyleSheet(const QString &name) const
{
    for (const TcxStyleSheet &s : StyleSheets)
        if (s.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

// ---------------------------------------------------------------- data module

QStringList TDataModule_Library::DesignParams()
{
    // DEFAULT COMPANY is read back by EmpresaPadrao after a connect; removing it would leave that
    // function on its own fallback of 1.
    return {QStringLiteral("NET PROTOCOL=TNS"), QStringLiteral("OPEN MODE=READ/WRITE"),
            QStringLiteral("SCHEMA CACHE SIZE=8"), QStringLiteral("LANGDRIVER=BLLT1PT0"),
            QStringLiteral("SQLQRYMODE=SERVER"), QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
            QStringLiteral("SCHEMA CACHE TIME=-1"), QStringLiteral("MAX ROWS=-1"), QStringLiteral("BATCH COUNT=200"),
            QStringLiteral("ENABLE SCHEMA CACHE=FALSE"), QStringLiteral("SCHEMA CACHE DIR="),
            QStringLiteral("ENABLE BCD=FALSE"), QStringLiteral("ENABLE INTEGERS=FALSE"),
            QStringLiteral("LIST SYNONYMS=NONE"), QStringLiteral("ROWSET SIZE=20"), QStringLiteral("BLOBS TO CACHE=6144"),
            QStringLiteral("BLOB SIZE=8192"), QStringLiteral("DEFAULT COMPANY=1")};
}

TDataModule_Library::TDataModule_Library(QObject *owner)
    : QObject(owner), Database1(QStringLiteral("Data_Base")),
      siLangDispatcher_Main(&DispatcherPrincipal())
{
    setObjectName(QStringLiteral("DataModule_Library"));
    Database1.Name = QStringLiteral("Database1");
    Database1.DriverName = QStringLiteral("ORACLE");
    Database1.LoginPrompt = false;
    Database1.SessionName = QStringLiteral("Default");
    Database1.SetParams(DesignParams());
    // The hook captures this, which is why the destructor detaches it before the members are
    // destroyed.
    Database1.AfterConnect = [this](db::TDatabase &d) { Database1AfterConnect(d); };
    DataModuleCreate(this);
}

TDataModule_Library::~TDataModule_Library()
{
    Database1.AfterConnect = nullptr;
}

void TDataModule_Library::SetActiveLanguage(int language)
{
    // Keeps 2 and 3 and turns everything else into 1, so 0, 7 or a negative number never reaches
    // the dispatcher.
    const int idioma = (language == 2 || language == 3) ? language : 1;
    siLangDispatcher_Main->SetActiveLanguage(idioma);
}

void TDataModule_Library::DataModuleCreate(QObject *)
{
    // Looked up beside the host's executable. Without the file the localizer stays inactive and
    // Translate returns its input.
    const QString path = rtl::ExeDirectory() + QStringLiteral("traducaodevexpress.ini");
    if (!rtl::FileExists(path))
        return;
    // The grid texts are optional: a file that cannot be read leaves them in
    // Portuguese instead of failing the module's load inside the host.
    try {
        cxLocalizer.LoadFromFile(path);
    } catch (const rtl::Exception &e) {
        std::fprintf(stderr, "%s\n", e.Message().toLocal8Bit().constData());
        return;
    }
    // Reached only after a successful load, so a file that could not be read never activates the
    // localizer.
    cxLocalizer.LanguageIndex = 1;
    cxLocalizer.Active = true;
}

namespace {

// Blanks around the value are ignored: " 5 " gives 5. A missing, empty or non-numeric parameter
// gives company 1.
double EmpresaPadrao(const db::TDatabase &d)
{
    bool ok = false;
    const double empresa = d.ParamValue(QStringLiteral("DEFAULT COMPANY")).trimmed().toDouble(&ok);
    return ok ? empresa : 1;
}

// Runs one statement that returns no rows. The bind callback is called after the text is added,
// because the parameters it looks up by name come from that text. Errors propagate to the caller.
void Executa(const QString &sql, const std::function<void(db::TQuery &)> &bind = {})
{
    db::TQuery q(QStringLiteral("Data_Base"));
    q.SQL().Add(sql);
    if (bind)
        bind(q);
    q.ExecSQL();
}

// An Oracle quoted identifier: inner quotes doubled.
QString ComoIdentificador(const QString &s)
{
    // SET ROLE takes no bind variable for the password, so it becomes part of the statement text.
    // Doubling keeps an inner quote from ending the identifier: a"b becomes "a""b".
    return QLatin1Char('"') + QString(s).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

// A non-empty environment variable wins over the settings file. With neither present the result is
// an empty string and no error is raised here.
QString SenhaPapelInstalacao()
{
    const QString env = rtl::GetEnvironmentVariable(QStringLiteral("TOLVA_ROLE_PASSWORD"));
    if (!env.isEmpty())
        return env;
    const QString file = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/cambio.ini");
    return QSettings(file, QSettings::IniFormat).value(QStringLiteral("Database/RolePassword")).toString();
}

// Each step throws on failure and so skips those after it: without the role, neither the NLS
// parameters nor the company are set.
void TDataModule_Library::Database1AfterConnect(db::TDatabase &)
{
    // The statement carries a secret: it is run, never logged or shown.
    Executa(QStringLiteral("SET ROLE TOLVA_USER IDENTIFIED BY ") + ComoIdentificador(SenhaPapelInstalacao()));
    Executa(QStringLiteral("BEGIN TOLVA.SET_NLS_PARAMETERS; END;"));
    const double empresa = EmpresaPadrao(Database1);
    Executa(QStringLiteral("BEGIN TOLVA.PKG_TOLVA.SET_EMPRESA(:empresa); END;"),
            [empresa](db::TQuery &q) { q.ParamByName(QStringLiteral("empresa")).SetAsFloat(empresa); });
}

void TDataModule_Library::SetEmpresa(double codigo_empresa)
{
    // Makes the same call as the connect hook, so a running session can change company without
    // reconnecting. The DEFAULT COMPANY parameter keeps its old value.
    Executa(QStringLiteral("BEGIN TOLVA.PKG_TOLVA.SET_EMPRESA(:empresa); END;"),
            [codigo_empresa](db::TQuery &q) { q.ParamByName(QStringLiteral("empresa")).SetAsFloat(codigo_empresa); });
}

// Can be read once per hand-over, since the rows are deleted afterwards; a second call finds none
// and returns no lines. If the read throws, the delete is not reached and the rows remain.
QString LeParametrosSessaoBDE()
{
    rtl::TStringList linhas;
    {
        // The inner block destroys the query, and with it the open cursor, before the delete runs
        // on the same table. In LIKE only the percent sign is a wildcard here; the asterisks are
        // literal. A row named *BDE*LANGUAGE with c_value 2 yields the line LANGUAGE=2, the form
        // DBSync looks up by name.
        db::TQuery q(QStringLiteral("data_base"));
        q.SQL().Add(QStringLiteral("select * from tolva.tolva_session where name like '*BDE*%' order by n_value"));
        U_TOLVA::AbreConsultaSegura(q);
        for (q.First(); !q.Eof(); q.Next())
            linhas.Add(q.FieldByName(QStringLiteral("name")).AsString().remove(QStringLiteral("*BDE*")) +
                       QLatin1Char('=') + q.FieldByName(QStringLiteral("c_value")).AsString());
    }
    Executa(QStringLiteral("delete tolva.tolva_session where name like '*BDE*%'"));
    return linhas.Text();
}

} // namespace frame
