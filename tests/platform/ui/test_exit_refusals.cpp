// A value an exit handler refuses never stays in the row, whichever control
// wrote it; a save started while a control holds it is refused with the
// handler's own message. Amounts of money a double cannot hold to the cent
// are refused by the field and by the numeric edits alike.
#include "DbFixture.h"

#include "platform/db/UpdateSQL.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBControls.h"
#include "support/Teclado.h"

#include <QApplication>
#include <functional>

using namespace ui;

namespace {

class ExitRefusals : public uitest::DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        FillTitles(2);
        q = Open("select CODIGO, NOME, ATIVO, VALOR, VENCIMENTO, TIPO from TITULO order by CODIGO");
        upd.ModifySQL.SetText(QStringLiteral("update TITULO set NOME = :NOME, VALOR = :VALOR where CODIGO = :OLD_CODIGO"));
        q->UpdateObject = &upd;
        ds.SetDataSet(q.get());
        form = new TForm(nullptr, "F_Titulo");
        form->resize(400, 300);
        // The tool bar's save: a speed button, which takes no focus.
        grava = new TSpeedButton(form, "B_Grava");
        grava->SetBounds(300, 250, 80, 26);
        grava->OnClick = [this](QObject *) {
            if (q->State() == db::dsEdit || q->State() == db::dsInsert)
                q->Post();
            q->ApplyUpdates();
            q->CommitUpdates();
        };
    }
    void TearDown() override
    {
        form->Free();
        DbFixture::TearDown();
    }
    // Focus, the whole text replaced by what is typed, then Tab.
    static void TypeAndTab(QWidget *w, const QString &text)
    {
        AsControl(w)->SetFocus();
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->selectAll();
        else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
            m->selectAll();
        testsupport::Digita(w, text);
        testsupport::Tecla(w, Qt::Key_Tab);
    }
    QVariant Stored(const char *column)
    {
        auto check = Open(QStringLiteral("select %1 from TITULO where CODIGO = 1").arg(QLatin1String(column)));
        return check->FieldByName(QLatin1String(column)).Value();
    }
    // The next case starts from the row as it was, on a hidden form without the case's controls.
    void NextCase(const char *column, const QVariant &original, const QList<QWidget *> &controls)
    {
        if (q->State() != db::dsBrowse)
            q->Cancel();
        q->Edit();
        q->FieldByName(QLatin1String(column)).SetValue(original);
        q->Post();
        q->ApplyUpdates();
        q->CommitUpdates();
        form->Hide();
        qDeleteAll(controls);
        script.Take();
        errors.clear();
    }
    db::TUpdateSQL upd;
    TForm *form = nullptr;
    TSpeedButton *grava = nullptr;
};

QString ShownText(QWidget *w)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        return m->toPlainText();
    return {};
}

} // namespace

// Each kind of text control, each way a handler refuses: the field keeps what
// it held, the control what was typed; Grava is refused with the message
// told again (a dialog of the handler's own, or its error), nothing reaches
// the database; the value corrected is saved.
TEST_F(ExitRefusals, ARefusedValueNeverStaysInTheRowNorIsSaved)
{
    enum class Kind { Edit, Memo, CalcEdit };
    struct Case {
        Kind kind;
        const char *column, *bad, *good;
        bool dialog;  // the handler's own message dialog and the silent abort, or an error raised
    };
    const Case cases[] = {
        {Kind::Edit, "NOME", "Recusado", "Aceito", true},
        {Kind::Edit, "NOME", "Recusado", "Aceito", false},
        {Kind::Memo, "NOME", "Recusado", "Aceito", true},
        {Kind::Memo, "NOME", "Recusado", "Aceito", false},
        {Kind::CalcEdit, "VALOR", "13", "14", true},
    };
    const QString message = QStringLiteral("O valor informado não é aceito!");
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(int(c.kind)).arg(QLatin1String(c.column)).arg(c.dialog).toStdString());
        q->First();
        const QVariant original = q->FieldByName(c.column).Value();
        QWidget *w = nullptr;
        switch (c.kind) {
        case Kind::Edit: w = new TDBEdit(form, "Campo", &ds, c.column); break;
        case Kind::Memo: w = new TDBMemo(form, "Campo", &ds, c.column); break;
        case Kind::CalcEdit: w = new TcxDBCalcEdit(form, "Campo", &ds, c.column); break;
        }
        w->setGeometry(10, 10, 200, 24);
        auto *other = new TEdit(form, "Outro");
        other->setGeometry(10, 50, 200, 24);
        const bool dialog = c.dialog;
        const QString bad = QString::fromLatin1(c.bad);
        AsControl(w)->OnExit = [w, dialog, bad, message](QObject *) {
            if (!ShownText(w).startsWith(bad))
                return;
            if (!dialog)
                throw rtl::Exception(message);
            MessageDlg(message, mtError, mbOK);
            rtl::Abort();
        };
        form->Show();

        TypeAndTab(w, bad);
        EXPECT_EQ(form->ActiveControl(), w) << "the refusal keeps the focus";
        EXPECT_EQ(q->FieldByName(c.column).Value(), original) << "the field keeps what it held";
        EXPECT_EQ(ShownText(w), bad) << "the control keeps what was typed, for correction";
        EXPECT_TRUE(dynamic_cast<TDataAware *>(w)->Refused());
        const QStringList told = dialog ? script.Texts() : errors;
        ASSERT_FALSE(told.isEmpty());
        EXPECT_EQ(told.last(), message);

        const int before = int((dialog ? script.Texts() : errors).size());
        testsupport::Clica(grava);
        const QStringList after = dialog ? script.Texts() : errors;
        ASSERT_EQ(after.size(), before + 1) << "the save is refused with the control's message";
        EXPECT_EQ(after.last(), message);
        EXPECT_EQ(q->State(), db::dsEdit);
        EXPECT_EQ(Stored(c.column), original);

        // Tab again runs the handler again on what is shown.
        TypeAndTab(w, bad);
        EXPECT_EQ(q->FieldByName(c.column).Value(), original);

        TypeAndTab(w, QString::fromLatin1(c.good));
        EXPECT_EQ(form->ActiveControl(), other);
        EXPECT_FALSE(dynamic_cast<TDataAware *>(w)->Refused());
        testsupport::Clica(grava);
        EXPECT_EQ(q->State(), db::dsBrowse);
        EXPECT_EQ(Stored(c.column).toString(), QString::fromLatin1(c.good));

        NextCase(c.column, original, {w, other});
    }
}

// What ends the refusal: the clerk changing the value, the record cancelled,
// code writing the field (a clear button); and a handler run apart from the
// exit, after the exit wrote the field without it (a save running the
// focused edit's handler itself).
TEST_F(ExitRefusals, WhatEndsARefusalAndAHandlerRunApartFromTheExit)
{
    auto *nome = new TDBEdit(form, "DBEdit1", &ds, "NOME");
    nome->setGeometry(10, 10, 200, 24);
    auto *other = new TEdit(form, "Outro");
    other->setGeometry(10, 50, 200, 24);
    // The focus given back to the edit before the refusal, as handlers do.
    auto recusa = [nome](QObject *) {
        if (nome->Text().startsWith("Recusado")) {
            MessageDlg("Não!", mtError, mbOK);
            nome->SetFocus();
            rtl::Abort();
        }
    };
    nome->OnExit = recusa;
    form->Show();
    const QString original = q->FieldByName("NOME").AsString();

    TypeAndTab(nome, "Recusado");
    ASSERT_TRUE(nome->Refused());
    q->Cancel();
    EXPECT_FALSE(nome->Refused());
    EXPECT_EQ(nome->Text(), original);

    TypeAndTab(nome, "Recusado");
    ASSERT_TRUE(nome->Refused());
    testsupport::Digita(nome, "!");
    EXPECT_FALSE(nome->Refused()) << "a change lifts the refusal; the next exit checks it";
    testsupport::Tecla(nome, Qt::Key_Tab);
    EXPECT_TRUE(nome->Refused());
    EXPECT_EQ(q->FieldByName("NOME").AsString(), original);

    // A clear button: the edit emptied and the field cleared by code.
    nome->SetText({});
    q->FieldByName("NOME").Clear();
    EXPECT_FALSE(nome->Refused());
    testsupport::Clica(grava);
    EXPECT_EQ(q->State(), db::dsBrowse);
    EXPECT_TRUE(Stored("NOME").isNull());

    // The handler taken off for the exit and run after it.
    nome->SetFocus();
    nome->selectAll();
    testsupport::Digita(nome, "Recusado");
    nome->OnExit = nullptr;
    ASSERT_TRUE(form->SetActiveControl(nullptr));
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "Recusado");
    EXPECT_THROW(nome->CheckExit([&] { recusa(nome); }), rtl::EAbort);
    EXPECT_TRUE(q->FieldByName("NOME").IsNull());
    EXPECT_TRUE(nome->Refused());
    script.Take();
    testsupport::Clica(grava);
    EXPECT_EQ(script.Texts(), QStringList{"Não!"});
    EXPECT_TRUE(Stored("NOME").isNull());
}

// A money field (two decimal places in its format, or the edit's own) takes
// amounts to 9.999.999.999.999,99 and refuses beyond, on leaving, in
// Portuguese; more decimals are still rounded to the cent; a field of other
// places is no money field.
TEST_F(ExitRefusals, MoneyBeyondWhatADoubleHoldsToTheCentIsRefused)
{
    enum class Kind { Edit, CalcEdit, NumEdit };
    struct Case {
        Kind kind;
        const char *format;  // the field's display format
        const char *typed;
        std::optional<double> stored;  // none: refused
    };
    const Case cases[] = {
        {Kind::Edit, ",0.00", "99999999999999999999999", std::nullopt},
        {Kind::Edit, ",0.00", "10000000000000", std::nullopt},
        {Kind::Edit, ",0.00", "9999999999999,995", std::nullopt},
        {Kind::Edit, ",0.00", "-10.000.000.000.000", std::nullopt},
        {Kind::Edit, ",0.00", "1e20", std::nullopt},
        {Kind::Edit, ",0.00", "9.999.999.999.999,99", 9999999999999.99},
        {Kind::Edit, ",0.00", "1234,565", 1234.57},
        {Kind::Edit, "##,###,##0.00", "99999999999999999999999", std::nullopt},
        {Kind::Edit, ",0.0000", "99999999999999999999999", 1e23},
        {Kind::CalcEdit, "", "99999999999999999999999", std::nullopt},
        {Kind::CalcEdit, "", "9999999999999,99", 9999999999999.99},
        {Kind::NumEdit, "", "99999999999999999999999", std::nullopt},
        {Kind::NumEdit, "", "9999999999999,99", 9999999999999.99},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(int(c.kind)).arg(QLatin1String(c.format), QLatin1String(c.typed)).toStdString());
        q->First();
        q->FieldByName("VALOR").SetDisplayFormat(QLatin1String(c.format));
        const double original = q->FieldByName("VALOR").AsFloat();
        QWidget *w = nullptr;
        switch (c.kind) {
        case Kind::Edit: w = new TDBEdit(form, "Valor", &ds, "VALOR"); break;
        case Kind::CalcEdit: w = new TcxDBCalcEdit(form, "Valor", &ds, "VALOR"); break;
        case Kind::NumEdit: {
            auto *n = new TNumEdit(form, "Valor");
            n->Decimals = 2;
            w = n;
            break;
        }
        }
        w->setGeometry(10, 10, 200, 24);
        auto *other = new TEdit(form, "Outro");
        other->setGeometry(10, 50, 200, 24);
        form->Show();
        TypeAndTab(w, QString::fromLatin1(c.typed));
        const bool bound = c.kind != Kind::NumEdit;
        if (!c.stored) {
            EXPECT_EQ(form->ActiveControl(), w);
            ASSERT_EQ(errors.size(), 1);
            const QString typed = QString::fromLatin1(c.typed);
            EXPECT_EQ(errors[0], c.kind == Kind::Edit
                                     ? "'" + typed + "' é um valor grande demais para o campo VALOR: um valor em dinheiro vai até "
                                                     "9.999.999.999.999,99."
                                     : "'" + typed + "' é um valor grande demais: um valor em dinheiro vai até 9.999.999.999.999,99.");
            if (bound) {
                EXPECT_DOUBLE_EQ(q->FieldByName("VALOR").AsFloat(), original);
                testsupport::Clica(grava);
                EXPECT_EQ(errors.size(), 2) << "the save is refused too";
                EXPECT_DOUBLE_EQ(Stored("VALOR").toDouble(), original);
            }
        } else {
            EXPECT_EQ(form->ActiveControl(), other);
            EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
            if (bound) {
                testsupport::Clica(grava);
                EXPECT_DOUBLE_EQ(Stored("VALOR").toDouble(), *c.stored);
            }
        }
        NextCase("VALOR", original, {w, other});
    }
}
