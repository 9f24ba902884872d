// The small handlers: the boleto barcode clear buttons, the boleto-field
// value edits, and the defaults that leaving a field gives three columns.
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade.h"

namespace {

// Zero is not empty here, because its text is "0".
bool Vazio(const QVariant &v) { return !v.isValid() || v.isNull() || v.toString().isEmpty(); }

const std::pair<const char *, const char *> Limpezas[] = {
    {"SpeedButton1", "ed_Codigo_Barra"},     {"SpeedButton12", "edtCodBarHSBC"}, {"SpeedButton16", "edtCodBarReal"},
    {"SpeedButton18", "edtCodBarUnb"},       {"SpeedButton20", "edtCodBarCtb"},  {"SpeedButton22", "edtCodBarItau"},
    {"SpeedButton23", "edtCodBarSantander"}, {"SpeedButton26", "edtCodBarBradesco"},
};

const char *const NomesFavorecido[] = {"DBEdit32", "edtSofisaFavorecido", "edtBanrisulFavorecido",
                                       "edtSafraFavorecido", "DBEdit4",  "EdtSicrediFavorecido"};

// Attaches the handlers to one form, finding controls by name and passing over those it does not
// find. The handlers hold the form by reference, so it must outlive them.
void Liga(TF_Titulo_Pagar_Detalhe_Modalidade &f)
{
    for (const auto &[botao, edit] : Limpezas) {
        auto *b = f.C<ui::TSpeedButton>(QLatin1String(botao));
        auto *e = f.C<ui::TCustomEdit>(QLatin1String(edit));
        if (!b || !e)
            continue;
        // The edit pointer is copied into the handler, since the loop variable is gone by the time
        // of the click.
        b->OnClick = [e](QObject *) {
            e->SetText({});
            if (e->CanFocus())
                e->SetFocus();
        };
    }
    for (const char *n : {"DBEdit184", "DBEdit210"})
        if (auto *e = ui::AsControl(f.C(QLatin1String(n))))
            e->OnExit = [&f](QObject *) { f.SetaValorCampoBoleto(false); };
    // A person type chosen already stays: a company keeps its 'J'.
    for (const char *n : NomesFavorecido)
        if (auto *e = f.C<ui::TCustomEdit>(QLatin1String(n)))
            e->OnExit = [&f, e](QObject *) {
                // Only a filled name sets the default; leaving an empty name field does not mark
                // the payee as 'F'.
                if (!e->Text().isEmpty() && Vazio(f.Valor(QStringLiteral("TIPO_PESSOA_FAVORECIDO"))))
                    f.Poe(QStringLiteral("TIPO_PESSOA_FAVORECIDO"), QStringLiteral("F"));
            };
    if (auto *hora = ui::AsControl(f.C(QStringLiteral("AdrockDBDateTimeEdit4"))))
        hora->OnExit = [&f](QObject *) {
            // Anything but C or D, a null included, becomes C, so the column holds one of the two
            // before focus moves on to the radio group.
            const QString tipo = f.Valor(QStringLiteral("CAMPO_LIVRE")).toString();
            if (tipo != QLatin1String("C") && tipo != QLatin1String("D"))
                f.Poe(QStringLiteral("CAMPO_LIVRE"), QStringLiteral("C"));
            if (auto *g = ui::AsControl(f.C(QStringLiteral("AdrockRadioGroup2"))); g && g->CanFocus())
                g->SetFocus();
        };
    if (auto *cnpj = ui::AsControl(f.C(QStringLiteral("DBEdit5"))))
        cnpj->OnExit = [&f](QObject *) {
            // A purpose already chosen is kept; only an empty one becomes 20.
            if (Vazio(f.Valor(QStringLiteral("FINALIDADE_DOC"))))
                f.Poe(QStringLiteral("FINALIDADE_DOC"), QStringLiteral("20"));
        };
}

// The initialiser runs at program start, which registers Liga without any other code having to
// name it.
const bool registrada = RegistraFamiliaModalidade(QStringLiteral("Pequenos"), Liga);

} // namespace
