#pragma once
// The modality form driven as a clerk drives it: fields typed and left with
// Tab, payment types picked from the tab's list with the mouse.
#include "ModalidadeFixture.h"
#include "support/Campos.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace telateste {

// Typed into the field, then left with Tab.
inline void Preenche(QWidget *w, const QString &texto) { ASSERT_TRUE(testsupport::Preenche(w, texto)); }

using testsupport::CampoDaPagina;

// The payment-type list of each bank tab.
inline QString ComboDoBanco(double banco, const QString &leiaute)
{
    static const QList<QPair<double, const char *>> combos{
        {1, "dbFormaLancamento"},          {33, "dbFormaLancamentoSantander"}, {41, "cmbBanrisulModalidade"},
        {341, "dbFormaLancamentoItau"},    {356, "dbFormaLancamentoReal"},     {399, "DBComboBox2"},
        {409, "dbFormaLancamentoUnb"},     {745, "dbFormaLancamentoCtb"},      {637, "cmbSofisaModalidade"},
        {756, "DBLkC_ModalidadeSicoob"},   {422, "cmbSafraModalidade"},        {748, "LkCSicrediModalidade"}};
    if (banco == 237)
        return leiaute == QLatin1String("CNAB 240") ? QStringLiteral("DBCBFormaLancamentoBradesco") : QStringLiteral("DBComboBox1");
    for (const auto &[b, c] : combos)
        if (b == banco)
            return QString::fromLatin1(c);
    return {};
}

// The item whose caption reads `legenda` (blanks around it aside) picked
// from the list with the mouse; false when the list has no such item or the
// pick did not take.
inline bool EscolheLegenda(QComboBox *c, const QString &legenda)
{
    for (int i = 0; i < c->count(); ++i)
        if (const QString item = c->itemText(i); item.trimmed() == legenda.trimmed())
            return testsupport::Escolhe(c, item) && c->currentIndex() == i;
    return false;
}

// The paying bank typed, then the type whose caption reads `legenda` picked from the tab's list.
inline void BancoETipo(TF_Titulo_Pagar_Detalhe_Modalidade *form, double banco, const QString &leiaute, const QString &legenda)
{
    Preenche(form->DBEdit2, QString::number(banco));
    auto *c = form->C<ui::TComboBox>(ComboDoBanco(banco, leiaute));
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->isVisible());
    ASSERT_TRUE(EscolheLegenda(c, legenda)) << c->Items().join(" | ").toStdString();
}

// Instructions of title 8 added from its detail as the clerk adds them.
class TelaTest : public modalidadetest::ModalidadeTest {
protected:
    // The title detail's Add; on the modality form the paying bank typed, the
    // type picked, then the clerk's own steps (the form is closed unsaved when
    // they leave it open).
    void Adiciona(double banco, const char *leiaute, const char *legenda, const std::function<void()> &passos)
    {
        if (banco == 237)
            LeiauteBradesco(QString::fromLatin1(leiaute));
        db::TQuery &titulo = browse->Q_TituloPagar;
        if (titulo.State() == db::dsBrowse)
            titulo.Edit();
        script->OnModal([=, this](ui::TForm &) {
            BancoETipo(form, banco, QString::fromLatin1(leiaute), QString::fromUtf8(legenda));
            if (!::testing::Test::HasFatalFailure())
                passos();
            if (form->Visible()) {
                Instrucoes().Cancel();
                form->Close();
            }
        });
        Detalhe().SpeedButton1->click();
    }
    void Grava() { testsupport::Clica(form->B_Grava); }
    // VALOR of the title's instructions as stored, in the order they were added.
    QList<double> Gravados()
    {
        QList<double> v;
        db::TQuery q(QStringLiteral("Data_Base"));
        q.SQL().SetText(QStringLiteral("SELECT VALOR FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = 8"
                                       " ORDER BY ID_TITULO_PAGAR_MODALIDADE"));
        for (q.Open(); !q.Eof(); q.Next())
            v << q.FieldByName(QStringLiteral("VALOR")).AsFloat();
        return v;
    }
    // The next case starts from a title without instructions.
    void Limpa()
    {
        Executa(QStringLiteral("DELETE FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = 8"));
        Reabre();
        script->Take();
    }
};

} // namespace telateste
