#pragma once
// The rule classes of the supported banks and the short names their rules
// are written with: F(x, n) is FormatarCampo right-aligned with zeros, Ag the
// account's branch, NN the nosso número, and so on.
#include "boleto/boBancoRegra.h"
#include "boleto/boCobranca.h"

#include <QString>
#include <algorithm>
#include <vector>

namespace bo {

// Every supported bank's rule class, in the order they are registered.
std::vector<TboClasseBanco> ClassesBancoSuportadas();

// Banks sharing the branch-portfolio-agreement layout, and the Bradesco
// layout with its twins.
std::vector<TboClasseBanco> ClassesLayoutAgencia();
std::vector<TboClasseBanco> ClassesLayoutBradesco();

TboClasseBanco ClasseTboBanco001();
TboClasseBanco ClasseTboBanco004();
TboClasseBanco ClasseTboBanco021();
TboClasseBanco ClasseTboBanco033();
TboClasseBanco ClasseTboBanco104();
TboClasseBanco ClasseTboBanco275();
TboClasseBanco ClasseTboBanco341();
TboClasseBanco ClasseTboBanco347();
TboClasseBanco ClasseTboBanco356();
TboClasseBanco ClasseTboBanco399();
TboClasseBanco ClasseTboBanco409();
TboClasseBanco ClasseTboBanco422();
TboClasseBanco ClasseTboBanco453();
TboClasseBanco ClasseTboBanco479();
TboClasseBanco ClasseTboBanco653();
TboClasseBanco ClasseTboBanco745();
TboClasseBanco ClasseTboBanco748();
TboClasseBanco ClasseTboBanco756();

namespace regra {

// The data a rule reads, under the short names the banks' layouts use.
struct TDados {
    explicit TDados(const TboTitulo &ATitulo);
    const TboTitulo &T;
    const TboContaBancaria &ContaBancaria;
    const TTexto &NN, &Cart, &Ag, &DigAg, &Conta, &DigConta, &Posto, &Corresp;
    const TTexto &Ced, &DigCed, &Conv;
    int w;  // the beneficiary code shown with at least 7 digits
};

// The five texts a printed boleto asks the bank to shape.
struct TTextos {
    QString &AgenciaCodigoCedente;
    QString &NossoNumero;
    QString &Carteira;
    QString &EspecieDocumento;
    QString &UsoBanco;
};

inline QString F(const QString &x, int n) { return FormatarCampo(x, n); }
// Left-aligned, blank-filled; right-aligned, blank-filled.
inline QString FEsq(const QString &x, int n) { return FormatarCampo(x, n, true, QLatin1Char(' ')); }
inline QString FDir(const QString &x, int n) { return FormatarCampo(x, n, false, QLatin1Char(' ')); }
// The first k characters (F drops the start of a long text, this its end).
QString Primeiros(const QString &s, int k);

// How a bank shows the account's bank-use text.
enum TUsoBanco { ubComoEsta, ubAparado, ub7SeDado };
void AplicarUsoBanco(TUsoBanco AUso, const TDados &d, QString &AUsoBanco);

// Digits and free fields are written in place (TTextoCampo) and handed out
// as texts only where an operation publishes them.
using TRegraTexto = void (*)(const TDados &, TTextoCampo &);

template <void (*Fn)(const TDados &, TTextoCampo &)>
QString Texto(const TDados &d)
{
    TTextoCampo t;
    Fn(d, t);
    return t.Texto();
}

// The common modulo-11 digit: remainders 0 and 1 give 0.
inline int Mod11(QStringView ATexto, int ABase = 9)
{
    const int r = SomaPesosModulo11(ATexto, ABase) % 11;
    return r <= 1 ? 0 : 11 - r;
}
// Safra's: remainder 0 gives 1, 1 gives 0.
inline int Mod11Safra(QStringView ATexto)
{
    const int r = SomaPesosModulo11(ATexto, 9) % 11;
    return r == 0 ? 1 : r == 1 ? 0 : 11 - r;
}
// The first k characters of a text, none for k <= 0.
inline QStringView Inicio(QStringView ATexto, qsizetype k)
{
    return ATexto.first(std::clamp<qsizetype>(k, 0, ATexto.size()));
}

// The Bradesco digit: modulo 11 base 7, remainder 1 shown as "P".
void DigitoBradesco(QStringView ATexto, TTextoCampo &ADigito);
// The nosso-número digit shared by banks 275 and 356.
void DigitoBancoReal(const TDados &d, TTextoCampo &ADigito);

// Adapters from the rules' short-name form to the published signatures.
template <void (*Fn)(const TDados &, TTextoCampo &)>
QString OperacaoTitulo(const TboTitulo &ATitulo)
{
    return Texto<Fn>(TDados(ATitulo));
}

template <void (*Fn)(const TDados &, TTextoCampo &)>
void OperacaoEscrever(const TboTitulo &ATitulo, TTextoCampo &ACampo)
{
    Fn(TDados(ATitulo), ACampo);
}

template <void (*Fn)(const TDados &, TTextos &)>
void OperacaoFormatar(const TboTitulo &ATitulo, QString &AAgenciaCodigoCedente, QString &ANossoNumero,
                      QString &ACarteira, QString &AEspecieDocumento, QString &AUsoBanco)
{
    TTextos textos{AAgenciaCodigoCedente, ANossoNumero, ACarteira, AEspecieDocumento, AUsoBanco};
    Fn(TDados(ATitulo), textos);
}

// A rule class with the four boleto operations.
TboClasseBanco ClasseBoleto(const char *ACodigo, TGetNomeBanco ANome, TCalcularDigitoNossoNumero ADigito,
                            TGetCampoLivreCodigoBarra ACampoLivre, TEscreverCampoLivre AEscreverCampoLivre,
                            TFormatarBoleto AFormatar);

template <void (*Digito)(const TDados &, TTextoCampo &), void (*CampoLivre)(const TDados &, TTextoCampo &),
          void (*Formatar)(const TDados &, TTextos &)>
TboClasseBanco ClasseBoleto(const char *ACodigo, TGetNomeBanco ANome)
{
    return ClasseBoleto(ACodigo, ANome, &OperacaoTitulo<Digito>, &OperacaoTitulo<CampoLivre>,
                        &OperacaoEscrever<CampoLivre>, &OperacaoFormatar<Formatar>);
}

} // namespace regra
} // namespace bo
