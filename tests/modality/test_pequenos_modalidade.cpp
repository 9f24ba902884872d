// The small handlers: clear buttons, and the defaults that leaving a field
// gives the person type, the DOC/TED kind and the HSBC payment purpose.
#include "ModalidadeFixture.h"

using namespace modalidadetest;

namespace {
// Calls the exit handler directly, without moving the focus. A control with no handler fails the
// check instead of being passed over.
void Sai(QWidget *w)
{
    ui::TControl *c = ui::AsControl(w);
    ASSERT_TRUE(c && c->OnExit);
    c->OnExit(w);
}
} // namespace

TEST_F(ModalidadeTest, SairDeUmCampoDaOValorPadraoSoAColunaVazia)
{
    // A null texto leaves the edit alone, for handlers that look only at the column; antes and
    // depois are the column's value around the exit.
    struct Caso {
        const char *campo, *coluna;
        QVariant antes;
        const char *texto;
        QVariant depois;
    };
    const QVariant nulo;
    // What counts as empty differs by column. CAMPO_LIVRE keeps "D" but turns "X" into "C", as it
    // does a null, while the person type stays null when the favoured name is blank.
    const Caso casos[] = {
        {"DBEdit32", "TIPO_PESSOA_FAVORECIDO", nulo, "FULANO", "F"},
        {"edtSofisaFavorecido", "TIPO_PESSOA_FAVORECIDO", "J", "ACME LTDA", "J"},
        {"edtBanrisulFavorecido", "TIPO_PESSOA_FAVORECIDO", nulo, "", nulo},
        {"edtSafraFavorecido", "TIPO_PESSOA_FAVORECIDO", nulo, "FULANO", "F"},
        {"DBEdit4", "TIPO_PESSOA_FAVORECIDO", "J", "ACME LTDA", "J"},
        {"EdtSicrediFavorecido", "TIPO_PESSOA_FAVORECIDO", nulo, "FULANO", "F"},
        {"AdrockDBDateTimeEdit4", "CAMPO_LIVRE", nulo, nullptr, "C"},
        {"AdrockDBDateTimeEdit4", "CAMPO_LIVRE", "D", nullptr, "D"},
        {"AdrockDBDateTimeEdit4", "CAMPO_LIVRE", "X", nullptr, "C"},
        {"DBEdit5", "FINALIDADE_DOC", nulo, nullptr, "20"},
        {"DBEdit5", "FINALIDADE_DOC", "05", nullptr, "05"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.campo);
        NovaInstrucao(237, {}, QStringLiteral("PAGFOR"));
        const QString coluna = QString::fromLatin1(c.coluna);
        // The new instruction may bring values of its own, so the starting value is set after it.
        form->Poe(coluna, c.antes);
        QWidget *w = F(c.campo);
        if (c.texto)
            form->C<ui::TCustomEdit>(QString::fromLatin1(c.campo))->SetText(QString::fromUtf8(c.texto));
        Sai(w);
        // Compared as text, so a null and an empty string count as equal.
        EXPECT_EQ(form->Valor(coluna).toString(), c.depois.toString());
        Instrucoes().Cancel();
    }
}

TEST_F(ModalidadeTest, OsBotoesDeLimparEsvaziamSoOCodigoDeBarra)
{
    const std::pair<const char *, const char *> botoes[] = {
        {"SpeedButton1", "ed_Codigo_Barra"},     {"SpeedButton12", "edtCodBarHSBC"}, {"SpeedButton16", "edtCodBarReal"},
        {"SpeedButton18", "edtCodBarUnb"},       {"SpeedButton20", "edtCodBarCtb"},  {"SpeedButton22", "edtCodBarItau"},
        {"SpeedButton23", "edtCodBarSantander"}, {"SpeedButton26", "edtCodBarBradesco"},
    };
    NovaInstrucao(341);
    // The row's own barcode differs from the text put in the edits, which shows that a button
    // clears its edit and leaves the column alone.
    form->Poe(QStringLiteral("CODIGO_BARRA_BOLETO"), QStringLiteral("237"));
    for (const auto &[botao, edit] : botoes) {
        SCOPED_TRACE(botao);
        auto *e = F<ui::TCustomEdit>(edit);
        e->SetText(QStringLiteral("23790000"));
        // The sender is null, so each button must know its edit without it.
        F<ui::TSpeedButton>(botao)->OnClick(nullptr);
        EXPECT_TRUE(e->Text().isEmpty());
        EXPECT_EQ(form->Valor(QStringLiteral("CODIGO_BARRA_BOLETO")).toString(), "237");
    }
    Instrucoes().Cancel();
}
