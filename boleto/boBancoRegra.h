#pragma once
// Bank rule classes: one class "TboBanco" + three-digit code per bank, found
// by name, each publishing its operations by name. The engine asks for an
// operation by its name only, so adding a bank is adding one rule unit and
// one line of the class table (boleto/banks/boBancos.cpp).
#include "boleto/boCobranca.h"
#include "platform/rtl/ClassRegistry.h"
#include "platform/rtl/Exceptions.h"

#include <QString>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace bo {

class TboCobranca;  // the remittance and return file of boleto/cnab

// Signatures of the published operations; rule classes hold no state, so the
// operations are plain functions.
using TGetNomeBanco = QString (*)();
using TCalcularDigitoNossoNumero = QString (*)(const TboTitulo &ATitulo);
using TGetCampoLivreCodigoBarra = QString (*)(const TboTitulo &ATitulo);
using TFormatarBoleto = void (*)(const TboTitulo &ATitulo, QString &AAgenciaCodigoCedente,
                                 QString &ANossoNumero, QString &ACarteira,
                                 QString &AEspecieDocumento, QString &AUsoBanco);
using TGerarRemessa = bool (*)(TboCobranca &ACobranca, rtl::TStringList &Remessa);
using TLerRetorno = bool (*)(TboCobranca &ACobranca, rtl::TStringList &Retorno);
using TDataJuliano = int (*)(rtl::TDateTime DT);
// The free field written in place of its text: what the barcode asks of the
// bank's own rules, which publish the same field as GetCampoLivreCodigoBarra.
using TEscreverCampoLivre = void (*)(const TboTitulo &ATitulo, TTextoCampo &ACampo);

// Operations of equal signature share one alternative; the name tells them apart.
static_assert(std::is_same_v<TCalcularDigitoNossoNumero, TGetCampoLivreCodigoBarra>);
static_assert(std::is_same_v<TGerarRemessa, TLerRetorno>);
using TMetodoPublicado = std::variant<TGetNomeBanco, TCalcularDigitoNossoNumero, TFormatarBoleto,
                                      TGerarRemessa, TDataJuliano>;

struct TMetodo {
    const char *Nome;
    TMetodoPublicado Endereco;
};

// A rule class: its name and its published-method table.
struct TboClasseBanco {
    QString ClassName;
    std::vector<TMetodo> Metodos;
    // The published free field's in-place form; a class without it has its
    // GetCampoLivreCodigoBarra asked.
    TEscreverCampoLivre EscreverCampoLivre = nullptr;

    // nullptr when the class does not publish an operation of that exact
    // name and signature.
    template <class Fn>
    Fn Operacao(const QString &ANome) const
    {
        for (const TMetodo &m : Metodos)
            if (const Fn *fn = std::get_if<Fn>(&m.Endereco))
                if (ANome == QLatin1String(m.Nome)) return *fn;
        return nullptr;
    }
};

// An instance of a rule class, as the registry creates it; the dispatch
// reads the class's table directly (RegrasDoBanco) and creates none.
class TboRegraBanco {
public:
    explicit TboRegraBanco(std::shared_ptr<const TboClasseBanco> AClasse);
    ~TboRegraBanco();
    TboRegraBanco(const TboRegraBanco &) = delete;
    TboRegraBanco &operator=(const TboRegraBanco &) = delete;

    const QString &ClassName() const { return FClasse->ClassName; }
    // nullptr when the class does not publish an operation of that exact name
    // and signature.
    template <class Fn>
    Fn MethodAddress(const QString &ANome) const
    {
        return FClasse->template Operacao<Fn>(ANome);
    }

    // Instances alive at this moment (the dispatch leaves none behind).
    static int InstanciasVivas();

private:
    std::shared_ptr<const TboClasseBanco> FClasse;
};

using TRegistroClassesBanco = rtl::TClassRegistry<TboRegraBanco>;

// The registry, filled with the rule classes of every supported bank on
// first use and unchanged after, except by RegistrarClasseBanco.
TRegistroClassesBanco &ClassesBanco();
// Registers a further class, replacing one of the same name; tests use it to
// reach the messages of a class that lacks an operation.
void RegistrarClasseBanco(TboClasseBanco AClasse);
void RemoverClasseBanco(const QString &AClassName);

// The three-digit code under which a bank's rules are looked up.
QString CodigoRegraBanco(const QString &ACodigoBanco);

// Creates the rule object of a bank, nullptr when the bank has no rules.
std::unique_ptr<TboRegraBanco> CriarRegraBanco(const QString &ACodigoBanco);

// The rule class of a bank as the dispatch uses it: found once per bank
// code, its published operations looked up once, and kept until a class is
// registered or removed.
struct TRegrasBanco {
    std::shared_ptr<const TboClasseBanco> Classe;
    QString Codigo;  // the three-digit code
    TGetNomeBanco GetNomeBanco = nullptr;
    TCalcularDigitoNossoNumero CalcularDigitoNossoNumero = nullptr;
    TGetCampoLivreCodigoBarra GetCampoLivreCodigoBarra = nullptr;
    TFormatarBoleto FormatarBoleto = nullptr;
    TGerarRemessa GerarRemessa = nullptr;
    TLerRetorno LerRetorno = nullptr;
    TEscreverCampoLivre EscreverCampoLivre = nullptr;

    template <class Fn>
    Fn Operacao(const QString &ANome) const
    {
        return Classe->template Operacao<Fn>(ANome);
    }
};

// The rules of the bank, nullptr when the bank has none.
const TRegrasBanco *RegrasDoBanco(const QString &ACodigoBanco);

namespace detalhe {
[[noreturn]] void SemRegraBanco(const QString &AMensagem, const QString &ACodigo);
}

// Runs operation AOperacao of the bank's rules. Raises rtl::Exception with
// ASemClasse or ASemOperacao, "%s" replaced by the three-digit code, when the
// bank has no rules or the rules lack the operation.
template <class Fn, class... Args>
auto ChamarOperacaoBanco(const QString &ACodigoBanco, const QString &AOperacao,
                         const QString &ASemClasse, const QString &ASemOperacao, Args &&...AArgs)
{
    const TRegrasBanco *regras = RegrasDoBanco(ACodigoBanco);
    if (!regras) detalhe::SemRegraBanco(ASemClasse, CodigoRegraBanco(ACodigoBanco));
    Fn fn = regras->template Operacao<Fn>(AOperacao);
    if (!fn) detalhe::SemRegraBanco(ASemOperacao, regras->Codigo);
    return fn(std::forward<Args>(AArgs)...);
}

// An operation the rules hold already looked up, with the same messages.
template <class Fn>
Fn OperacaoBanco(const QString &ACodigoBanco, Fn TRegrasBanco::*AOperacao, const QString &ASemClasse,
                 const QString &ASemOperacao)
{
    const TRegrasBanco *regras = RegrasDoBanco(ACodigoBanco);
    if (!regras) detalhe::SemRegraBanco(ASemClasse, CodigoRegraBanco(ACodigoBanco));
    Fn fn = regras->*AOperacao;
    if (!fn) detalhe::SemRegraBanco(ASemOperacao, regras->Codigo);
    return fn;
}

// And run.
template <class Fn, class... Args>
auto ChamarOperacaoBanco(const QString &ACodigoBanco, Fn TRegrasBanco::*AOperacao,
                         const QString &ASemClasse, const QString &ASemOperacao, Args &&...AArgs)
{
    return OperacaoBanco(ACodigoBanco, AOperacao, ASemClasse, ASemOperacao)(std::forward<Args>(AArgs)...);
}

// The same, without messages: false when the bank has no rules or lacks the
// operation (the printed boleto then keeps its prepared texts).
template <class Fn, class... Args>
bool TentarOperacaoBanco(const QString &ACodigoBanco, const QString &AOperacao, Args &&...AArgs)
{
    const TRegrasBanco *regras = RegrasDoBanco(ACodigoBanco);
    if (!regras) return false;
    Fn fn = regras->template Operacao<Fn>(AOperacao);
    if (!fn) return false;
    fn(std::forward<Args>(AArgs)...);
    return true;
}

} // namespace bo
