/*
 * Sets up what a bank test runs on: a test database connection handed to the "Data_Base"
 * component, a script that stands in for the user at dialogs, and the browse form F_Banco, open.
 * Exceptions that reach the application are collected in errors, and teardown fails the test if
 * some are left there or if scripted steps are still pending. The helpers run handlers through the
 * application's dispatch, prepare the detail form without a modal loop, and turn query rows into
 * text a test can compare.
 */
#include "BancosFixture.h"

#include "frame/forms/U_PesquisaGlobal.h"
#include "frame/forms/U_PesquisaGlobal5.h"

#include "platform/ui/Application.h"
#include "platform/ui/Render.h"

#include <QDir>
#include "support/TestDir.h"

namespace bancostest {

void BancosTest::SetUp()
{
    hostdb::Install();
    conn = hostdb::OpenTestDatabase(QStringLiteral("TOLVA"), true);
    base = std::make_unique<db::TDatabase>(QStringLiteral("Data_Base"));
    base->SetHandle(conn.get());
    Direitos(0, 0, 0);
    script = std::make_unique<ui::ScriptedInteraction>();
    ui::Application()->OnException = [this](QObject *, const std::exception &e) { errors << QString::fromUtf8(e.what()); };
    // The two search forms are created only when missing and teardown leaves them alone; F_Banco
    // is made anew for each test.
    if (!F_PesquisaGlobal)
        ui::Application()->CreateForm(F_PesquisaGlobal);
    if (!F_PesquisaGlobal5)
        ui::Application()->CreateForm(F_PesquisaGlobal5);
    ui::Application()->CreateForm(F_Banco);
    F_Banco->Show();
}

void BancosTest::TearDown()
{
    // The form goes first, while the database behind its queries still exists; base goes before
    // conn, whose raw pointer it holds.
    if (F_Banco)
        F_Banco->Free();
    ui::Application()->OnException = nullptr;
    EXPECT_TRUE(script->Problems().isEmpty()) << script->Problems().join("; ").toStdString();
    EXPECT_EQ(script->Pending(), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    script.reset();
    base.reset();
    conn.reset();
}

void BancosTest::Direitos(int noInsert, int noUpdate, int noDelete)
{
    hostdb::SetSessionRights(*conn, noInsert, noUpdate, noDelete);
}

bool BancosTest::Handler(const std::function<void()> &f) { return ui::Application()->Dispatch(F_Banco, f); }

TF_Banco_Detalhe &BancosTest::Detalhe(int codigoBanco)
{
    // An EXPECT, because the fatal ASSERT macros need a function that returns void.
    EXPECT_TRUE(F_Banco->Q_Banco.Locate("CODIGO_BANCO", codigoBanco));
    F_Banco_Detalhe->MainTable = &F_Banco->Q_Banco;
    F_Banco_Detalhe->FormShow(F_Banco_Detalhe);
    return *F_Banco_Detalhe;
}

QString BancosTest::Linhas(const QString &sql)
{
    // Rows (1, NULL) and (2, 'A') come out as "1|null;2|A", so a NULL can be told from an empty
    // string.
    QStringList out;
    for (const QVariantList &r : conn->SelectRows(sql)) {
        QStringList campos;
        for (const QVariant &v : r)
            campos << (v.isNull() ? QStringLiteral("null") : v.toString());
        out << campos.join('|');
    }
    return out.join(';');
}

QString BancosTest::Render(QWidget *w, const QString &nome)
{
    const QString dir = testsupport::TestFile(QStringLiteral("render/banks/"));
    QDir().mkpath(dir);
    const QString path = dir + '/' + nome + QStringLiteral(".png");
    EXPECT_TRUE(ui::RenderToPng(w, path));
    return path;
}

} // namespace bancostest
