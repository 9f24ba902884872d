// One thousand boletos of mixed banks and forms into one PDF, one thousand
// PDFs of one boleto each, and the fill-in with page preparation alone, to
// tell the layout's cost from the writer's.
#include "boleto/print/boImpressaoBoleto.h"

#include "platform/report/PreparedReport.h"
#include "platform/rtl/DateTime.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kBoletos = 1000;

// Standard form banks with marks and without, and the three variants.
const char *const Bancos[] = {"341", "237", "001", "033", "104", "021", "399", "422", "756", "748"};

std::vector<std::unique_ptr<bo::TboTitulo>> Titulos()
{
    std::vector<std::unique_ptr<bo::TboTitulo>> titulos;
    int i = 0;
    for (const char *banco : Bancos) {
        for (int registrada = 0; registrada < 2; ++registrada) {
            auto t = std::make_unique<bo::TboTitulo>();
            bo::TboContaBancaria &c = t->Cedente.ContaBancaria;
            c.Banco.SetCodigo(banco);
            c.CodigoAgencia = "1234";
            c.NumeroConta = "12345";
            c.DigitoConta = "6";
            t->Cedente.Nome = "Câmbio Exportadora Ltda";
            t->Cedente.CodigoCedente = "1234567";
            t->Cedente.EnderecoCedente = "Rua das Flores, 100 - Centro - Curitiba/PR";
            t->Sacado.Nome = "João da Silva Importações";
            t->Sacado.NumeroCPFCGC = "12345678909";
            t->Sacado.Endereco.Rua = "Avenida Paulista";
            t->Sacado.Endereco.CEP = "01310100";
            t->NossoNumero = QString::number(12345678 + ++i);
            t->NumeroDocumento = "NF" + QString::number(i);
            t->Carteira = "109";
            t->CobrancaRegistrada = registrada;
            t->DataDocumento = rtl::EncodeDate(2025, 2, 20);
            t->DataVencimento = rtl::EncodeDate(2025, 3, 5);
            t->ValorDocumento = rtl::Currency::FromCents(100000 + 37 * i);
            t->Instrucoes.Add("Não receber após 30 dias do vencimento.");
            t->Cedente.LinhaDigitavelRecibPagador = i % 2 ? "1" : "";
            titulos.push_back(std::move(t));
        }
    }
    return titulos;
}

// A batch: each form built once and refilled per title.
report::PreparedReport Lote(std::vector<std::unique_ptr<bo::TboTitulo>> &titulos)
{
    bo::TLoteBoletos formularios;
    report::PreparedReport lote;
    for (int i = 0; i < kBoletos; ++i)
        lote.Append(formularios.Preencher(*titulos[size_t(i) % titulos.size()]).Prepare());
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
            bo::CriarBoleto(*titulos[size_t(i) % titulos.size()])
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

BENCHMARK(BM_MilBoletosEmUmPdf)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MilBoletosUmPdfCada)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MilBoletosPreparados)->Unit(benchmark::kMillisecond)->Iterations(3);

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
