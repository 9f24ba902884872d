/*
 * Gathers the rule classes of the supported banks into one list and holds the helpers their rules
 * share. The two layout groups come first, then the individual banks, and a last pass adds
 * fallback file operations to classes that publish none. In regra, TDados exposes a title's fields
 * by reference, and ClasseBoleto ties a bank's functions to the names under which its method table
 * lists them.
 */
#include "boleto/banks/boBancos.h"

#include "boleto/cnab/boArquivosBanco.h"
#include "platform/rtl/Text.h"

#include <algorithm>

namespace bo {

namespace {

// Banks whose file operations answer False (no file, no titles) instead of
// refusing with a message; 104, 341 and 653 publish real files of their own.
const char *const kBancosSemArquivos[] = {"094", "133", "208", "224", "237", "274",
                                          "329", "336", "457", "707", "748", "756"};

// Compares the names as text, since equal literals from different sources need not share an
// address.
bool Publica(const TboClasseBanco &classe, const char *nome)
{
    return std::any_of(classe.Metodos.begin(), classe.Metodos.end(),
                       [nome](const TMetodo &m) { return qstrcmp(m.Nome, nome) == 0; });
}

void PublicarArquivos(TboClasseBanco &classe)
{
    // One of the two names is enough to leave the class untouched, so a bank with its own files
    // has to add both operations itself.
    if (Publica(classe, "GerarRemessa") || Publica(classe, "LerRetorno"))
        return;
    // Relies on the class name ending in the three-digit code, as ClasseBoleto builds it:
    // "TboBanco237" gives "237", which is in the list and gets SemArquivos, while "001" is not and
    // gets the Indisponivel pair.
    const QString codigo = classe.ClassName.right(3);
    const bool semArquivos = std::any_of(std::begin(kBancosSemArquivos), std::end(kBancosSemArquivos),
                                         [&codigo](const char *c) { return codigo == QLatin1String(c); });
    classe.Metodos.push_back({"GerarRemessa", semArquivos ? &cnab::SemArquivos : &cnab::RemessaIndisponivel});
    classe.Metodos.push_back({"LerRetorno", semArquivos ? &cnab::SemArquivos : &cnab::RetornoIndisponivel});
}

} // namespace

std::vector<TboClasseBanco> ClassesBancoSuportadas()
{
    std::vector<TboClasseBanco> classes = ClassesLayoutAgencia();
    for (TboClasseBanco &c : ClassesLayoutBradesco()) classes.push_back(std::move(c));
    // The order here is the order of the resulting list. A new bank with its own function needs an
    // entry here as well as its declaration.
    for (TboClasseBanco (*classe)() :
         {ClasseTboBanco001, ClasseTboBanco004, ClasseTboBanco021, ClasseTboBanco033, ClasseTboBanco104,
          ClasseTboBanco275, ClasseTboBanco341, ClasseTboBanco347, ClasseTboBanco356, ClasseTboBanco399,
          ClasseTboBanco409, ClasseTboBanco422, ClasseTboBanco453, ClasseTboBanco479, ClasseTboBanco653,
          ClasseTboBanco745, ClasseTboBanco748, ClasseTboBanco756})
        classes.push_back(classe());
    // Runs after the list is complete, so the layout groups get their fallbacks too.
    for (TboClasseBanco &c : classes) PublicarArquivos(c);
    return classes;
}

namespace regra {

// The members refer into the title and its Cedente, so both must outlive this object and Cedente
// must not be null. Ag and the other account fields are bound through the ContaBancaria member,
// which therefore has to stay declared before them. w is 7 for a 5-digit code and 9 for a 9-digit
// one.
TDados::TDados(const TboTitulo &ATitulo)
    : T(ATitulo),
      ContaBancaria(ATitulo.Cedente->ContaBancaria),
      NN(ATitulo.NossoNumero),
      Cart(ATitulo.Carteira),
      Ag(ContaBancaria.CodigoAgencia),
      DigAg(ContaBancaria.DigitoAgencia),
      Conta(ContaBancaria.NumeroConta),
      DigConta(ContaBancaria.DigitoConta),
      Posto(ContaBancaria.PostoAgencia),
      Corresp(ContaBancaria.BancoCorrespondente),
      Ced(ATitulo.Cedente->CodigoCedente),
      DigCed(ATitulo.Cedente->DigitoCodigoCedente),
      Conv(ATitulo.Cedente->CodigoConvenio),
      w(std::max<int>(7, int(ATitulo.Cedente->CodigoCedente.size())))
{
}

QString Primeiros(const QString &s, int k)
{
    return rtl::Copy(s, 1, k);
}

// With ub7SeDado a blank text leaves AUsoBanco as the caller passed it; the other two modes always
// assign it.
void AplicarUsoBanco(TUsoBanco AUso, const TDados &d, QString &AUsoBanco)
{
    const QString &uso = d.ContaBancaria.UsoBanco;
    switch (AUso) {
    case ubComoEsta: AUsoBanco = uso; break;
    case ubAparado: AUsoBanco = rtl::Trim(uso); break;
    case ub7SeDado:
        if (!rtl::Trim(uso).isEmpty()) AUsoBanco = F(uso, 7);
        break;
    }
}

void DigitoBradesco(QStringView ATexto, TTextoCampo &ADigito)
{
    // Remainder 0 gives 0, 2 gives 9 and 10 gives 1. Remainder 1 would give 10, which is not a
    // single digit, hence the letter.
    const int r = SomaPesosModulo11(ATexto, 7) % 11;
    if (r == 1)
        ADigito << u'P';
    else
        ADigito.Digito(r == 0 ? 0 : 11 - r);
}

TboClasseBanco ClasseBoleto(const char *ACodigo, TGetNomeBanco ANome, TCalcularDigitoNossoNumero ADigito,
                            TGetCampoLivreCodigoBarra ACampoLivre, TEscreverCampoLivre AEscreverCampoLivre,
                            TFormatarBoleto AFormatar)
{
    // The code "001" becomes the name "TboBanco001". The in-place writer of the free field is
    // stored beside the method table, not under a name in it.
    return {QLatin1String("TboBanco") + QLatin1String(ACodigo),
            {{"GetNomeBanco", ANome},
             {"CalcularDigitoNossoNumero", ADigito},
             {"GetCampoLivreCodigoBarra", ACampoLivre},
             {"FormatarBoleto", AFormatar}},
            AEscreverCampoLivre};
}

} // namespace regra
} // namespace bo
