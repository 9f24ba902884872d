// Barcode and typeable line for a million titles spread over every bank,
// against a loop that only formats 44 digits (the floor of any such work).
#include "boleto/boCobranca.h"

#include "platform/rtl/DateTime.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const char *const Bancos[] = {"001", "004", "021", "033", "094", "104", "133", "208", "212", "224", "237", "246",
                              "274", "275", "329", "336", "341", "347", "356", "399", "409", "422", "453", "457",
                              "479", "594", "604", "637", "643", "653", "707", "745", "748", "756"};

std::vector<std::unique_ptr<bo::TboTitulo>> Titulos()
{
    std::vector<std::unique_ptr<bo::TboTitulo>> titulos;
    for (const char *banco : Bancos) {
        auto t = std::make_unique<bo::TboTitulo>();
        bo::TboContaBancaria &c = t->Cedente->ContaBancaria;
        c.Banco.SetCodigo(banco);
        c.CodigoAgencia = "1234";
        c.DigitoAgencia = "5";
        c.NumeroConta = "123456";
        c.DigitoConta = "7";
        c.PostoAgencia = "05";
        c.TipoContrato = "12";
        c.NumeroContrato = "1234567";
        c.DigitoContrato = "8";
        t->Cedente->CodigoCedente = "1234567";
        t->Cedente->DigitoCodigoCedente = "8";
        t->Cedente->CodigoConvenio = "1234567";
        t->Cedente->CodigoEmpresaBanco = "12345678";
        t->Carteira = "109";
        t->Parcela = "1";
        t->DataJuliana = "0645";
        t->DataVencimento = rtl::EncodeDate(2025, 3, 5);
        titulos.push_back(std::move(t));
    }
    return titulos;
}

// Nosso números of the titles, made before the timing: turning numbers into
// text is the caller's work, not the barcode's.
constexpr int QuantosNN = 9973;
std::vector<QString> NossosNumeros()
{
    std::vector<QString> nn;
    for (int k = 0; k < QuantosNN; ++k) nn.push_back(QString::number(10000000 + 7919 * k));
    return nn;
}

void CodigoELinha(benchmark::State &state)
{
    auto titulos = Titulos();
    const std::vector<QString> nn = NossosNumeros();
    std::int64_t i = 0;
    // The titles and numbers are picked with the baseline's constant
    // divisors, so the loop itself costs both the same.
    for (auto _ : state) {
        bo::TboTitulo &t = *titulos[size_t(i % std::ssize(Bancos))];
        t.NossoNumero = nn[size_t(i % QuantosNN)];
        t.ValorDocumento = rtl::Currency::FromCents(100 + i % 100000);
        const auto cb = t.CodigoBarra();
        benchmark::DoNotOptimize(cb->LinhaDigitavel());
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void SoFormatar44Digitos(benchmark::State &state)
{
    std::int64_t i = 0;
    for (auto _ : state) {
        const QString nn = QString::number(10000000 + i % 89999999);
        const QString codigo = QStringLiteral("%1%2%3%4%5")
                                   .arg(QLatin1String(Bancos[i % std::size(Bancos)]))
                                   .arg(QLatin1String("91011"))
                                   .arg(100 + i % 100000, 10, 10, QLatin1Char('0'))
                                   .arg(nn, 25, QLatin1Char('0'))
                                   .arg(QString());
        benchmark::DoNotOptimize(codigo);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

// The floor of the work: the 44 digits of the same titles composed in a char
// buffer from their fields, the general check digit and the line's three
// field digits; nothing else.
void BaseCodigoEDigitos(benchmark::State &state)
{
    auto poeNumero = [](char *fim, std::int64_t v, int n) {
        for (int k = 0; k < n; ++k, v /= 10) *--fim = char('0' + v % 10);
    };
    auto mod10 = [](const char *p, int n) {
        int soma = 0;
        for (int k = n - 1, peso = 2; k >= 0; --k, peso = 3 - peso) {
            const int x = (p[k] - '0') * peso;
            soma += x / 10 + x % 10;
        }
        return (10 - soma % 10) % 10;
    };
    std::int64_t i = 0;
    char codigo[44], campos[3];
    for (auto _ : state) {
        std::memcpy(codigo, Bancos[i % std::size(Bancos)], 3);
        codigo[3] = '9';
        std::memcpy(codigo + 5, "1011", 4);
        poeNumero(codigo + 19, 100 + i % 100000, 10);
        std::memcpy(codigo + 19, "109", 3);
        poeNumero(codigo + 30, 10000000 + 7919 * (i % QuantosNN), 8);
        std::memcpy(codigo + 30, "1234123456", 10);
        poeNumero(codigo + 44, i % 10000, 4);
        int soma = 0;
        for (int k = 43, peso = 2; k >= 0; --k) {
            if (k == 4) continue;
            soma += (codigo[k] - '0') * peso;
            peso = peso == 9 ? 2 : peso + 1;
        }
        const int r = soma % 11;
        codigo[4] = char('0' + (r <= 1 || r == 10 ? 1 : 11 - r));
        char c1[9];
        std::memcpy(c1, codigo, 4);
        std::memcpy(c1 + 4, codigo + 19, 5);
        campos[0] = char('0' + mod10(c1, 9));
        campos[1] = char('0' + mod10(codigo + 24, 10));
        campos[2] = char('0' + mod10(codigo + 34, 10));
        benchmark::DoNotOptimize(codigo);
        benchmark::DoNotOptimize(campos);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BaseCodigoEDigitos)->Iterations(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(CodigoELinha)->Iterations(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(SoFormatar44Digitos)->Iterations(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
