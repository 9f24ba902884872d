// CNAB 400 files of 100,000 titles: the remittance written to disk, a return
// read back into titles, against the same number of 400-byte lines written
// with plain buffered output.
#include "boleto/cnab/boArquivoCobranca.h"
#include "boleto/cnab/boArquivosBanco.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StringList.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

using namespace bo;

namespace {

constexpr int Titulos = 100000;

QString Caminho(const char *nome)
{
    static QTemporaryDir dir;
    return dir.filePath(QLatin1String(nome));
}

void Preencher(TboCobranca &cob)
{
    cob.NomeArquivo = Caminho("remessa.txt");
    cob.DataArquivo = rtl::EncodeDate(2025, 2, 10);
    TboTitulo t;
    t.Cedente.TipoInscricao = tiPessoaJuridica;
    t.Cedente.NumeroCPFCGC = "12345678000190";
    t.Cedente.Nome = "Empresa Exemplo Ltda";
    t.Cedente.ContaBancaria.Banco.SetCodigo("341");
    t.Cedente.ContaBancaria.CodigoAgencia = "1234";
    t.Cedente.ContaBancaria.NumeroConta = "56789";
    t.Cedente.ContaBancaria.DigitoConta = "0";
    t.Sacado.NumeroCPFCGC = "12345678901";
    t.Sacado.Nome = "José da Silva";
    t.Sacado.Endereco.Rua = "Rua das Flores";
    t.Sacado.Endereco.Numero = "100";
    t.Sacado.Endereco.Bairro = "Centro";
    t.Sacado.Endereco.CEP = "01310100";
    t.Sacado.Endereco.Cidade = "São Paulo";
    t.Sacado.Endereco.Estado = "SP";
    t.Carteira = "109";
    t.DataVencimento = rtl::EncodeDate(2025, 3, 5);
    t.DataDocumento = rtl::EncodeDate(2025, 2, 1);
    for (int i = 0; i < Titulos; ++i) {
        t.NossoNumero = QString::number(10000000 + i);
        t.SeuNumero = QStringLiteral("SN%1").arg(i);
        t.ValorDocumento = rtl::Currency::FromCents(1000 + i);
        cob.Titulos().Add(t);
    }
}

// A return of the same titles, written once.
QString Retorno()
{
    const QString arquivo = Caminho("retorno.txt");
    rtl::TStringList l;
    QString header(400, QLatin1Char(' '));
    header.replace(0, 19, QLatin1String("02RETORNO01COBRANCA"));
    header.replace(76, 3, QLatin1String("341"));
    header.replace(94, 6, QLatin1String("100225"));
    l.Add(header);
    for (int i = 0; i < Titulos; ++i) {
        QString d(400, QLatin1Char('0'));
        d[0] = QLatin1Char('1');
        d.replace(37, 25, QStringLiteral("SN%1").arg(i).leftJustified(25));
        d.replace(62, 8, QString::number(10000000 + i));
        d.replace(108, 2, QLatin1String("06"));
        d.replace(295, 6, QLatin1String("070325"));
        d.replace(324, 30, QStringLiteral("JOSE DA SILVA").leftJustified(30));
        l.Add(d);
    }
    l.Add(QString(QLatin1Char('9')).leftJustified(400));
    l.SaveToFile(arquivo);
    return arquivo;
}

void BM_LinhasSimples(benchmark::State &state)
{
    const std::string linha = std::string(400, 'X') + "\r\n";
    const std::string arquivo = Caminho("simples.txt").toStdString();
    for (auto _ : state) {
        FILE *f = std::fopen(arquivo.c_str(), "wb");
        for (int i = 0; i < Titulos + 2; ++i) std::fwrite(linha.data(), 1, linha.size(), f);
        std::fclose(f);
    }
}
BENCHMARK(BM_LinhasSimples)->Unit(benchmark::kMillisecond);

// The platform's string-list save of the same lines: the floor under a remittance.
void BM_SalvarLinhas(benchmark::State &state)
{
    rtl::TStringList linhas;
    for (int i = 0; i < Titulos + 2; ++i) linhas.Add(QString(400, QLatin1Char('X')));
    const QString arquivo = Caminho("salvo.txt");
    for (auto _ : state) linhas.SaveToFile(arquivo);
}
BENCHMARK(BM_SalvarLinhas)->Unit(benchmark::kMillisecond);

void BM_GerarRemessa400(benchmark::State &state)
{
    TboCobranca cob;
    Preencher(cob);
    for (auto _ : state) benchmark::DoNotOptimize(cob.GerarRemessa());
}
BENCHMARK(BM_GerarRemessa400)->Unit(benchmark::kMillisecond);

// The records alone, without the file.
void BM_RegistrosRemessa400(benchmark::State &state)
{
    TboCobranca cob;
    Preencher(cob);
    rtl::TStringList linhas;
    for (auto _ : state) benchmark::DoNotOptimize(cnab::GerarRemessa341(cob, linhas));
}
BENCHMARK(BM_RegistrosRemessa400)->Unit(benchmark::kMillisecond);

void BM_LerRetorno400(benchmark::State &state)
{
    TboCobranca cob;
    cob.NomeArquivo = Retorno();
    for (auto _ : state) {
        benchmark::DoNotOptimize(cob.LerRetorno());
        if (cob.Titulos().Count() != Titulos) state.SkipWithError("wrong title count");
    }
}
BENCHMARK(BM_LerRetorno400)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
