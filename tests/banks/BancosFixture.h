#pragma once
// The bank register over the stand-in host database with its demo banks,
// "Data_Base" attached, the session rights and a dialog script.
#include "banks/U_Banco.h"
#include "banks/U_Banco_Detalhe.h"

#include "hostdb/HostDb.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"

#include "support/Teclado.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace bancostest {

using testsupport::Digita;

class BancosTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void Direitos(int noInsert, int noUpdate, int noDelete);
    // Runs a handler as a click would: false when it ended in an exception.
    bool Handler(const std::function<void()> &f);
    // The bank detail on a stored bank, with its lists open, not shown.
    TF_Banco_Detalhe &Detalhe(int codigoBanco);
    QVariant Valor(const QString &sql) { return conn->SelectValue(sql); }
    QString Linhas(const QString &sql);
    QString Render(QWidget *w, const QString &nome);

    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<db::TDatabase> base;
    std::unique_ptr<ui::ScriptedInteraction> script;
    QStringList errors;
};

} // namespace bancostest

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE
