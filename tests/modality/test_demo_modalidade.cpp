// The demo database as a new user finds it: from the title detail's Add, each
// bank tab reached by typing its paying bank and saved with a credit picked
// from the tab's own payment-type list.
#include "ModalidadeFixture.h"
#include "TelaTeste.h"
#include "support/Teclado.h"

using namespace modalidadetest;

namespace {

// One row per bank and layout. The pagina and combo texts are object names looked up on the form,
// while credito is the caption the clerk sees, compared as text with what is saved.
struct Aba {
    double banco;
    const char *leiaute;   // the bank's layout in its register
    const char *pagina;
    const char *combo;     // the tab's payment-type list
    const char *credito;   // a credit item of that list
};
// Only credit types are listed, so the save needs no barcode. Bank 237 appears twice because its
// layout decides which of two tabs opens. Captions carry accents and are read with fromUtf8;
// fromLatin1 would garble them and no item would match.
const Aba Abas[] = {
    {1, "CNAB 240", "TabBrasil", "dbFormaLancamento", "Crédito em Conta Corrente"},
    {33, "CNAB 240", "TabSantander", "dbFormaLancamentoSantander", "Transferências para outros bancos (DOC, TED CIP e TED STR)"},
    {41, "CNAB 240", "tabBanrisul", "cmbBanrisulModalidade", "Crédito em Conta Corrente"},
    {237, "CNAB 500", "TabBradesco", "DBComboBox1", "Crédito Conta Corrente"},
    {237, "CNAB 240", "TabBradescoCNAB240", "DBCBFormaLancamentoBradesco", "Crédito em Conta Corrente"},
    {341, "CNAB 240", "TabItau", "dbFormaLancamentoItau", "CRÉDITO EM CONTA CORRENTE NO ITAÚ"},
    {356, "CNAB 240", "TabReal", "dbFormaLancamentoReal", "DOC / TED"},
    {399, "CNAB 240", "TabHSBC", "DBComboBox2", "DOC - Documento de Crédito"},
    {409, "CNAB 240", "TabUnibanco", "dbFormaLancamentoUnb", "Crédito em Conta Corrente de Outros Bancos (DOC / TED)"},
    {745, "CNAB 240", "TabCitibank", "dbFormaLancamentoCtb", "DOC COMPE"},
    {637, "CNAB 240", "tabSofisa", "cmbSofisaModalidade", "TED Outra Titularidade"},
    {756, "CNAB 240", "TbSSicoob", "DBLkC_ModalidadeSicoob", "DOC/TED"},
    {422, "CNAB 240", "tabSafra", "cmbSafraModalidade", "TED"},
    {748, "CNAB 240", "TabSicredi", "LkCSicrediModalidade", "Crédito em Conta Corrente"},
};

// Reads the captions for the failure message, so a wrong caption in the table shows up next to the
// real ones. The combo must not be null.
QStringList Itens(QComboBox *c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l << c->itemText(i);
    return l;
}

} // namespace

// Each round sets up the title, hands the clerk's steps to the modal hook, opens the form with Add
// and then checks the saved row. Results are carried out of the hook in local variables and judged
// after the form has closed.
TEST_F(ModalidadeTest, NoDemoCadaAbaSeAbrePeloBancoDigitadoEGravaUmCredito)
{
    db::TQuery &titulo = browse->Q_TituloPagar;
    Reabre();
    for (const Aba &a : Abas) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(a.banco).arg(QString::fromLatin1(a.leiaute)).toStdString());
        // The other banks have one row each, and for them the layout only labels the trace.
        if (a.banco == 237)
            LeiauteBradesco(QString::fromLatin1(a.leiaute));
        if (titulo.State() == db::dsBrowse)
            titulo.Edit();
        // Counted over the whole table and before the form opens, so that exactly one new row is
        // expected whatever the demo data already holds.
        const double antes = Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE")).toDouble();
        QStringList abas, itens;
        QString pagina;
        bool escolhido = false;
        // Has to be registered before SpeedButton1Click, since that call opens the form and the
        // steps run while it is up.
        script->OnModal([&](ui::TForm &) {
            form->DBEdit2->SetFocus();
            testsupport::Digita(form->DBEdit2, QString::number(a.banco));
            // Typing alone is not the whole entry: Tab leaves the edit, and the visible tabs are
            // read only after that.
            testsupport::Tecla(form->DBEdit2, Qt::Key_Tab);
            abas = AbasVisiveis();
            pagina = F<ui::TTabSheet>(a.pagina)->Caption();
            auto *combo = F<QComboBox>(a.combo);
            // Closes the form so that the round can end; escolhido stays false and the check below
            // reports the tab.
            if (!combo)
                return form->Close();
            itens = Itens(combo);
            escolhido = telateste::EscolheLegenda(combo, QString::fromUtf8(a.credito));
            form->B_Grava->click();
        });
        Detalhe().SpeedButton1Click(nullptr);
        // Compares the whole list, so a second visible tab fails as much as a missing one.
        EXPECT_EQ(abas, QStringList{pagina}) << script->Texts().join(" | ").toStdString();
        EXPECT_TRUE(escolhido) << itens.join(" | ").toStdString();
        // Reads one column of title 8, newest instruction first. The column name is put in by arg
        // because SQL cannot bind a name as a parameter.
        auto salvo = [](const char *coluna) {
            return sqlteste::Valor(QStringLiteral("SELECT %1 FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = 8"
                                                  " ORDER BY ID_TITULO_PAGAR_MODALIDADE DESC").arg(QLatin1String(coluna)));
        };
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE")).toDouble(), antes + 1)
            << script->Texts().join(" | ").toStdString();
        EXPECT_EQ(salvo("CODIGO_BANCO_MODALIDADE").toDouble(), a.banco);
        EXPECT_FALSE(salvo("MODALIDADE_PAGAMENTO").toString().isEmpty());
        EXPECT_EQ(salvo("DESCRICAO_MODALIDADE").toString().trimmed(), QString::fromUtf8(a.credito));
        EXPECT_GT(salvo("VALOR").toDouble(), 0);
        // The next tab starts from a title without instructions.
        Executa(QStringLiteral("DELETE FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = 8"));
        Reabre();
        // Drops the messages of this round so that a later failure prints only its own.
        script->Take();
    }
}
