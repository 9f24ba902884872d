// Barcode and typeable line for a million titles spread over every bank,
// against a loop that only formats 44 digits (the floor of any such work).
#include "boleto/boCobranca.h"

#include "platform/rtl/DateTime.h"

#include <benchmark/benchmark.h>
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
        bo::TboContaBancaria &c = t->Cedente.ContaBancaria;
        c.Banco.SetCodigo(banco);
        c.CodigoAgencia = "1234";
        c.DigitoAgencia = "5";
        c.NumeroConta = "123456";
        c.DigitoConta = "7";
        c.PostoAgencia = "05";
        c.TipoContrato = "12";
        c.NumeroContrato = "1234567";
        c.DigitoContrato = "8";
        t->Cedente.CodigoCedente = "1234567";
        t->Cedente.DigitoCodigoCedente = "8";
        t->Cedente.CodigoConvenio = "1234567";
        t->Cedente.CodigoEmpresaBanco = "12345678";
        t->Carteira = "109";
        t->Parcela = "1";
        t->DataJuliana = "0645";
        t->DataVencimento = rtl::EncodeDate(2025, 3, 5);
        titulos.push_back(std::move(t));
    }
    return titulos;
}

void CodigoELinha(benchmark::State &state)
{
    auto titulos = Titulos();
    std::int64_t i = 0;
    for (auto _ : state) {
        bo::TboTitulo &t = *titulos[i % titulos.size()];
        t.NossoNumero = QString::number(10000000 + i % 89999999);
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

} // namespace

BENCHMARK(CodigoELinha)->Iterations(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(SoFormatar44Digitos)->Iterations(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
