// From the title detail's Add, a credit and a PIX transfer entered on each
// bank tab as a clerk enters them, saved, and read back from the database.
#include "ModalidadeFixture.h"
#include "support/Teclado.h"

#include <QRadioButton>

using namespace modalidadetest;

using testsupport::Digita;

namespace {

// Typed into the field, then left: what the clerk typed reaches the row and the exit runs.
void Preenche(QWidget *w, const QString &texto)
{
    // The exit handler is called directly, so the step does not depend on the window system moving
    // the focus. In an edit the old text is selected first, so that typing replaces it instead of
    // adding to it.
    auto *c = ui::AsControl(w);
    ASSERT_NE(c, nullptr);
    if (auto *e = qobject_cast<ui::TCustomEdit *>(w))
        e->selectAll();
    Digita(w, texto);
    c->DoExit();
}

// One bank tab and the names of the controls the test drives on it. A null grupoPix makes the test
// skip the PIX round for that tab.
struct Aba {
    double banco;
    const char *leiaute;
    const char *tipo;       // the credit type
    const char *codigo;     // the favoured bank's code edit
    const char *grupoPix;   // empty: the tab takes no PIX to a key
    const char *chavePix;
};
// Bank 237 appears twice, once per layout, because each layout has its own tab with its own
// controls.
const Aba Abas[] = {
    {1, "CNAB 240", "01", "dbeCodBancoForn", nullptr, nullptr},
    {33, "CNAB 240", "03", "dbeCodBancoFornSantander", nullptr, nullptr},
    {41, "CNAB 240", "01", "edtBanrisulBancoFornecedor", "ckb_Banrisul_tipo_chave_pix", "edt_Banrisul_chave_pix"},
    {237, "PAGFOR", "01", "DBEdit19", nullptr, nullptr},
    {237, "CNAB 240", "01", "dbeCodBancoFornBradesco", "cxDBRG_tipo_chave_pix", "DBM_chave_pix"},
    {341, "CNAB 240", "01", "dbeCodBancoFornItau", "cxTipoChave", "memoChave"},
    {356, "CNAB 240", "01", "dbeCodBancoFornReal", nullptr, nullptr},
    {399, "CNAB 240", "03", "DBEdit6", nullptr, nullptr},
    {409, "CNAB 240", "01", "dbeCodBancoFornUnb", nullptr, nullptr},
    {745, "CNAB 240", "071", "dbeCodBancoFornCtb", nullptr, nullptr},
    {637, "CNAB 240", "01", "edtSofisaBancoFornecedor", "ckb_Sofisa_tipo_chave_pix", "edt_Sofisa_chave_pix"},
    {756, "CNAB 240", "01", "DBEdit156", nullptr, nullptr},
    {422, "CNAB 240", "CC", "edtSafraBancoFornecedor", nullptr, nullptr},
    {748, "CNAB 240", "01", "Edt_CredioBancoFornecedorSicredi", nullptr, nullptr},
};

} // namespace

TEST_F(ModalidadeTest, CadaAbaGravaOCreditoEOPixComoDigitados)
{
    db::TQuery &titulo = browse->Q_TituloPagar;
    Reabre();
    // Adds one instruction from the detail's button to the save. The script handler is registered
    // before the click because the form is modal, and it captures by reference, so it has to run
    // before this lambda returns.
    auto adiciona = [&](const Aba &a, const QString &tipo, const std::function<void()> &digita) {
        if (a.banco == 237)
            LeiauteBradesco(QString::fromLatin1(a.leiaute));
        // The title may still be in edit from the previous round, and then Edit is not called
        // again.
        if (titulo.State() == db::dsBrowse)
            titulo.Edit();
        script->OnModal([&](ui::TForm &) {
            db::TQuery &q = Instrucoes();
            q.FieldByName(QStringLiteral("CODIGO_BANCO_MODALIDADE")).SetAsFloat(a.banco);
            // The exit reads the layout of the bank just set and shows its tab. Without it, the
            // second 237 row would still be on the PAGFOR tab.
            form->DBEdit2Exit(form->DBEdit2);
            q.FieldByName(QStringLiteral("MODALIDADE_PAGAMENTO")).SetAsString(tipo);
            // The type is written to the row and not picked from the list, so the form has to be
            // told to adjust its fields to it.
            form->AjustaCamposModalidade();
            q.FieldByName(QStringLiteral("VALOR")).SetAsFloat(12.34);
            digita();
            form->B_GravaClick(form->B_Grava);
        });
        // An exception is recorded with the bank, the type and the messages shown, and the loop
        // goes on to the remaining tabs.
        try {
            Detalhe().SpeedButton1Click(nullptr);
        } catch (const std::exception &e) {
            ADD_FAILURE() << a.banco << " " << tipo.toStdString() << ": " << e.what() << ": "
                          << script->Texts().join(" | ").toStdString();
        }
    };
    // Rows stay in the table between rounds, and both 237 layouts save type 01. Descending order
    // puts the newest row first, so the second layout is not checked against the first one's row.
    auto salvo = [&](const Aba &a, const QString &tipo, const QString &colunas) {
        return Valor(QStringLiteral("SELECT ") + colunas +
                         QStringLiteral(" FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = 8"
                                        " AND CODIGO_BANCO_MODALIDADE = :B AND MODALIDADE_PAGAMENTO = :T"
                                        " ORDER BY ID_TITULO_PAGAR_MODALIDADE DESC"),
                     {{"B", a.banco}, {"T", tipo}})
            .toString();
    };
    for (const Aba &a : Abas) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(a.banco).arg(QString::fromLatin1(a.leiaute)).toStdString());
        const QString credito = QString::fromLatin1(a.tipo);
        QString nome;
        // The field is enabled and made writable by hand, since the form may lock it for this
        // type. The bank name is read before saving, while the row is still the current one, and
        // proves that the exit looked up bank 341.
        adiciona(a, credito, [&] {
            QWidget *codigo = F(a.codigo);
            ui::AsControl(codigo)->SetEnabled(true);
            qobject_cast<ui::TCustomEdit *>(codigo)->SetReadOnly(false);
            Preenche(codigo, QStringLiteral("341"));
            nome = form->Valor(QStringLiteral("BANCO_CREDITO")).toString();
        });
        EXPECT_EQ(nome, "ITAU UNIBANCO S.A.");
        EXPECT_EQ(salvo(a, credito, QStringLiteral("CODIGO_BANCO_FORNECEDOR")), "341") << script->Texts().join(" | ").toStdString();
        // Multiplying in the database turns 12.34 into 1234, which compares exactly.
        EXPECT_EQ(salvo(a, credito, QStringLiteral("VALOR * 100")).toDouble(), 1234);
        script->Take();
        if (!a.grupoPix)
            continue;
        // Type 45 is the PIX transfer, entered in a second instruction of the same title.
        adiciona(a, QStringLiteral("45"), [&] {
            auto *grupo = F<ui::TCustomRadioGroup>(a.grupoPix);
            QWidget *chave = F(a.chavePix);
            grupo->SetEnabled(true);
            if (auto *memo = qobject_cast<ui::TMemo *>(chave))
                memo->SetReadOnly(false);
            else
                qobject_cast<ui::TCustomEdit *>(chave)->SetReadOnly(false);
            grupo->findChildren<QRadioButton *>().at(1)->click();
            Preenche(chave, QStringLiteral("fulano@exemplo.com"));
        });
        EXPECT_EQ(salvo(a, QStringLiteral("45"), QStringLiteral("TIPO_CHAVE || '|' || CHAVE_PIX")), "02|FULANO@EXEMPLO.COM")
            << script->Texts().join(" | ").toStdString();
        script->Take();
    }
}
