#pragma once
// Bank marks of the printed boletos. The banks' own artwork is not ours to
// ship, so each mark is a neutral picture drawn here: the bank's code in a
// dark square and its short name beside it, in a box of 132 x 30 design
// pixels.
#include <QImage>
#include <QString>
#include <array>
#include <vector>

namespace bo {

// A bank with a mark on the standard form: its code, the name its mark
// shows, and the mark's image control in each section (delivery receipt,
// payer's receipt, registration form, compensation form; empty where the
// section has none).
struct TLogotipoBanco {
    const char *Banco;
    const char *Nome;
    std::array<const char *, 4> Controles;
};

const std::vector<TLogotipoBanco> &LogotiposPadrao();
// The entry of a bank, nullptr when the bank has no mark on the standard form.
const TLogotipoBanco *LogotipoDoBanco(const QString &ACodigo);

// The neutral mark of a bank (cached; the same picture on every call).
QImage LogotipoBanco(const QString &ACodigo, const QString &ANome);

inline constexpr int kLogoLargura = 132;
inline constexpr int kLogoAltura = 30;

} // namespace bo
