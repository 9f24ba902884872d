#include "boleto/boBancoRegra.h"

#include "boleto/banks/boBancos.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

namespace bo {

namespace {

std::atomic<int> instanciasVivas{0};

// The classes by upper-case name, beside the registry: the dispatch reads
// them without creating instances.
struct TClasses {
    std::mutex Trava;
    QHash<QString, std::shared_ptr<const TboClasseBanco>> PorNome;
    // The rules of each three-digit code, filled on first use of the code;
    // dropped whole when a class is registered or removed.
    std::array<std::atomic<const TRegrasBanco *>, 1000> PorCodigo{};
    std::vector<std::unique_ptr<TRegrasBanco>> Guardadas;  // what PorCodigo points at
    QHash<QString, const TRegrasBanco *> OutrosCodigos;   // codes that are not three digits
};

TClasses &Classes()
{
    static TClasses classes;
    return classes;
}

void Registrar(TRegistroClassesBanco &ARegistro, TboClasseBanco AClasse)
{
    auto classe = std::make_shared<const TboClasseBanco>(std::move(AClasse));
    ARegistro.RegisterClass(classe->ClassName, [classe] { return std::make_unique<TboRegraBanco>(classe); });
    TClasses &c = Classes();
    std::lock_guard trava(c.Trava);
    c.PorNome.insert(classe->ClassName.toUpper(), classe);
    // Rules found before stay valid for whoever holds them; only new
    // look-ups see the change.
    for (auto &r : c.PorCodigo) r.store(nullptr);
    c.OutrosCodigos.clear();
}

// The sentinel of a code looked up and found without rules.
const TRegrasBanco SemRegras;

const TRegrasBanco *Resolver(TClasses &c, const QString &ACodigo)
{
    const auto classe = c.PorNome.value((QLatin1String("TboBanco") + ACodigo).toUpper());
    if (!classe) return &SemRegras;
    auto regras = std::make_unique<TRegrasBanco>();
    regras->Classe = classe;
    regras->Codigo = ACodigo;
    regras->GetNomeBanco = regras->Operacao<TGetNomeBanco>(QStringLiteral("GetNomeBanco"));
    regras->CalcularDigitoNossoNumero =
        regras->Operacao<TCalcularDigitoNossoNumero>(QStringLiteral("CalcularDigitoNossoNumero"));
    regras->GetCampoLivreCodigoBarra =
        regras->Operacao<TGetCampoLivreCodigoBarra>(QStringLiteral("GetCampoLivreCodigoBarra"));
    regras->FormatarBoleto = regras->Operacao<TFormatarBoleto>(QStringLiteral("FormatarBoleto"));
    regras->GerarRemessa = regras->Operacao<TGerarRemessa>(QStringLiteral("GerarRemessa"));
    regras->LerRetorno = regras->Operacao<TLerRetorno>(QStringLiteral("LerRetorno"));
    regras->EscreverCampoLivre = classe->EscreverCampoLivre;
    c.Guardadas.push_back(std::move(regras));
    return c.Guardadas.back().get();
}

} // namespace

TboRegraBanco::TboRegraBanco(std::shared_ptr<const TboClasseBanco> AClasse) : FClasse(std::move(AClasse))
{
    ++instanciasVivas;
}

TboRegraBanco::~TboRegraBanco()
{
    --instanciasVivas;
}

int TboRegraBanco::InstanciasVivas()
{
    return instanciasVivas.load();
}

TRegistroClassesBanco &ClassesBanco()
{
    // Filled on first use, so the classes are there however the library is
    // linked (no reliance on static initialisers of unreferenced units).
    static TRegistroClassesBanco registro = [] {
        TRegistroClassesBanco r;
        for (TboClasseBanco &classe : ClassesBancoSuportadas()) Registrar(r, std::move(classe));
        return r;
    }();
    return registro;
}

void RegistrarClasseBanco(TboClasseBanco AClasse)
{
    Registrar(ClassesBanco(), std::move(AClasse));
}

void RemoverClasseBanco(const QString &AClassName)
{
    ClassesBanco().UnregisterClass(AClassName);
    TClasses &c = Classes();
    std::lock_guard trava(c.Trava);
    c.PorNome.remove(AClassName.toUpper());
    for (auto &r : c.PorCodigo) r.store(nullptr);
    c.OutrosCodigos.clear();
}

namespace {

bool TresDigitos(const QString &ACodigo)
{
    return ACodigo.size() == 3 && std::all_of(ACodigo.begin(), ACodigo.end(), [](QChar c) {
               return c.unicode() >= u'0' && c.unicode() <= u'9';
           });
}

} // namespace

QString CodigoRegraBanco(const QString &ACodigoBanco)
{
    // A stored bank code is already three digits.
    if (TresDigitos(ACodigoBanco)) return ACodigoBanco;
    return FormatarCampo(ACodigoBanco, 3);
}

namespace {

const TRegrasBanco *RegrasDeTresDigitos(TClasses &c, const QString &ACodigo)
{
    std::atomic<const TRegrasBanco *> &celula =
        c.PorCodigo[size_t((ACodigo[0].unicode() - u'0') * 100 + (ACodigo[1].unicode() - u'0') * 10 +
                           (ACodigo[2].unicode() - u'0'))];
    const TRegrasBanco *regras = celula.load(std::memory_order_acquire);
    if (!regras) {
        std::lock_guard trava(c.Trava);
        regras = Resolver(c, ACodigo);
        celula.store(regras, std::memory_order_release);
    }
    return regras;
}

} // namespace

const TRegrasBanco *RegrasDoBanco(const QString &ACodigoBanco)
{
    ClassesBanco();
    TClasses &c = Classes();
    const TRegrasBanco *regras;
    // A stored bank code is already three digits: no text is made for it.
    if (TresDigitos(ACodigoBanco)) {
        regras = RegrasDeTresDigitos(c, ACodigoBanco);
    } else {
        const QString codigo = FormatarCampo(ACodigoBanco, 3);
        if (TresDigitos(codigo)) {
            regras = RegrasDeTresDigitos(c, codigo);
        } else {
            std::lock_guard trava(c.Trava);
            regras = c.OutrosCodigos.value(codigo);
            if (!regras) regras = c.OutrosCodigos[codigo] = Resolver(c, codigo);
        }
    }
    return regras == &SemRegras ? nullptr : regras;
}

std::unique_ptr<TboRegraBanco> CriarRegraBanco(const QString &ACodigoBanco)
{
    return ClassesBanco().Create(QLatin1String("TboBanco") + CodigoRegraBanco(ACodigoBanco));
}

namespace detalhe {

void SemRegraBanco(const QString &AMensagem, const QString &ACodigo)
{
    throw rtl::Exception(QString(AMensagem).replace(QLatin1String("%s"), ACodigo));
}

} // namespace detalhe

} // namespace bo
