// One thousand boletos of distinct titles, of mixed banks and forms, into
// one PDF; one thousand PDFs of one boleto each; and the fill-in with page
// preparation alone, to tell the layout's cost from the writer's.
#include "boleto/print/boImpressaoBoleto.h"

#include "platform/report/PreparedReport.h"
#include "platform/rtl/DateTime.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

namespace {

constexpr int kBoletos = 1000;

// Standard form banks with marks and without, and the three variants.
const char *const Bancos[] = {"341", "237", "001", "033", "104", "021", "399", "422", "756", "748"};

// A thousand distinct titles, as a real batch has them: every number,
// name, address, amount and date differs, over the banks and both variants.
std::vector<std::unique_ptr<bo::TboTitulo>> Titulos()
{
    static const char *const Ruas[] = {"Avenida Paulista", "Rua XV de Novembro", "Rua das Palmeiras", "Alameda Santos"};
    static const char *const Nomes[] = {"João da Silva Importações", "Maria Souza Comércio", "Pedro Álvares Ltda",
                                        "Ana Paula Têxtil", "Comércio São José"};
    std::vector<std::unique_ptr<bo::TboTitulo>> titulos;
    for (int i = 0; i < kBoletos; ++i) {
        const char *banco = Bancos[i % std::size(Bancos)];
        auto t = std::make_unique<bo::TboTitulo>();
        bo::TboContaBancaria &c = t->Cedente->ContaBancaria;
        c.Banco.SetCodigo(banco);
        c.CodigoAgencia = QString::number(1000 + i % 97);
        c.NumeroConta = QString::number(10000 + i % 89);
        c.DigitoConta = QString::number(i % 10);
        t->Cedente->Nome = "Câmbio Exportadora Ltda";
        t->Cedente->CodigoCedente = QString::number(1234567 + i % 13);
        t->Cedente->EnderecoCedente = "Rua das Flores, 100 - Centro - Curitiba/PR";
        t->Sacado->Nome = QStringLiteral("%1 %2").arg(QString::fromUtf8(Nomes[i % std::size(Nomes)])).arg(i);
        t->Sacado->NumeroCPFCGC = QStringLiteral("%1").arg(12345678000LL + i * 7919LL, 11, 10, QLatin1Char('0'));
        t->Sacado->Endereco.Rua = QStringLiteral("%1, %2").arg(QString::fromUtf8(Ruas[i % std::size(Ruas)])).arg(10 + i);
        t->Sacado->Endereco.CEP = QStringLiteral("%1").arg(1310100 + i, 8, 10, QLatin1Char('0'));
        t->NossoNumero = QString::number(12345678 + i * 31);
        t->NumeroDocumento = "NF" + QString::number(5000 + i);
        t->Carteira = "109";
        t->CobrancaRegistrada = (i / int(std::size(Bancos))) % 2;
        t->DataDocumento = rtl::EncodeDate(2025, 2, 20) - i % 30;
        t->DataVencimento = rtl::EncodeDate(2025, 3, 5) + i % 60;
        t->ValorDocumento = rtl::Currency::FromCents(100000 + 37 * i);
        t->Instrucoes.Add(QStringLiteral("Não receber após %1 dias do vencimento.").arg(10 + i % 50));
        t->Cedente->LinhaDigitavelRecibPagador = i % 2 ? "1" : "";
        titulos.push_back(std::move(t));
    }
    return titulos;
}

// A batch: each form built once and refilled per title.
report::PreparedReport Lote(std::vector<std::unique_ptr<bo::TboTitulo>> &titulos)
{
    bo::TLoteBoletos formularios;
    report::PreparedReport lote;
    for (int i = 0; i < kBoletos; ++i)
        lote.Append(formularios.Preencher(*titulos[size_t(i)]).Prepare());
    return lote;
}

void BM_MilBoletosEmUmPdf(benchmark::State &state)
{
    auto titulos = Titulos();
    QTemporaryDir pasta;
    for (auto _ : state) {
        const report::PreparedReport lote = Lote(titulos);
        lote.ExportPdf(pasta.filePath("lote.pdf"));
    }
    state.counters["boletos/s"] = benchmark::Counter(double(kBoletos) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// One file per boleto, as the title screens write them: each file carries
// its own fonts.
void BM_MilBoletosUmPdfCada(benchmark::State &state)
{
    auto titulos = Titulos();
    QTemporaryDir pasta;
    for (auto _ : state) {
        for (int i = 0; i < kBoletos; ++i)
            bo::CriarBoleto(*titulos[size_t(i)])
                ->Prepare()
                .ExportPdf(pasta.filePath(QStringLiteral("boleto%1.pdf").arg(i % 20)));
    }
    state.counters["boletos/s"] = benchmark::Counter(double(kBoletos) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MilBoletosPreparados(benchmark::State &state)
{
    auto titulos = Titulos();
    for (auto _ : state) benchmark::DoNotOptimize(Lote(titulos).PageCount());
    state.counters["boletos/s"] = benchmark::Counter(double(kBoletos) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The writer alone, over the same pages prepared once.
void BM_MilBoletosEscritos(benchmark::State &state)
{
    auto titulos = Titulos();
    const report::PreparedReport lote = Lote(titulos);
    QTemporaryDir pasta;
    for (auto _ : state) lote.ExportPdf(pasta.filePath("lote.pdf"));
    state.counters["boletos/s"] = benchmark::Counter(double(kBoletos) * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_MilBoletosEmUmPdf)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MilBoletosUmPdfCada)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MilBoletosPreparados)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MilBoletosEscritos)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
