// CNAB 400 files of 100,000 titles: the remittance written to disk, a return
// read back into titles, against the same number of 400-byte lines written
// with plain buffered output. The round trips run as a user meets them: each
// alone in a fresh process, timed on its first pass, with the peak memory of
// that whole process (the titles included); the return files they read are
// written beforehand by the parent process.
#include "boleto/cnab/boArquivoCobranca.h"
#include "boleto/cnab/boArquivosBanco.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StringList.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace bo;

namespace {

constexpr int Titulos = 100000;

// The files of one run: a folder the parent made and handed down to the
// processes it starts, or one of this process's own.
constexpr const char *kPastaDaExecucao = "BENCH_CNAB_PASTA";
QString Caminho(const char *nome)
{
    static QTemporaryDir proprio;
    static const QString pasta = qEnvironmentVariableIsSet(kPastaDaExecucao) ? qEnvironmentVariable(kPastaDaExecucao) : proprio.path();
    return pasta + QLatin1Char('/') + QLatin1String(nome);
}

void Preencher(TboCobranca &cob, int titulos = Titulos)
{
    cob.NomeArquivo = Caminho("remessa.txt");
    cob.DataArquivo = rtl::EncodeDate(2025, 2, 10);
    TboTitulo t;
    t.Cedente->TipoInscricao = tiPessoaJuridica;
    t.Cedente->NumeroCPFCGC = "12345678000190";
    t.Cedente->Nome = "Empresa Exemplo Ltda";
    t.Cedente->ContaBancaria.Banco.SetCodigo("341");
    t.Cedente->ContaBancaria.CodigoAgencia = "1234";
    t.Cedente->ContaBancaria.NumeroConta = "56789";
    t.Cedente->ContaBancaria.DigitoConta = "0";
    t.Sacado->NumeroCPFCGC = "12345678901";
    t.Sacado->Nome = "José da Silva";
    t.Sacado->Endereco.Rua = "Rua das Flores";
    t.Sacado->Endereco.Numero = "100";
    t.Sacado->Endereco.Bairro = "Centro";
    t.Sacado->Endereco.CEP = "01310100";
    t.Sacado->Endereco.Cidade = "São Paulo";
    t.Sacado->Endereco.Estado = "SP";
    t.Carteira = "109";
    t.DataVencimento = rtl::EncodeDate(2025, 3, 5);
    t.DataDocumento = rtl::EncodeDate(2025, 2, 1);
    for (int i = 0; i < titulos; ++i) {
        t.NossoNumero = QString::number(10000000 + i);
        t.SeuNumero = QStringLiteral("SN%1").arg(i);
        t.ValorDocumento = rtl::Currency::FromCents(1000 + i);
        cob.Titulos().Add(t);
    }
}

// A return of the same titles, written once.
QString Retorno(int titulos = Titulos)
{
    const QString arquivo = Caminho(titulos == Titulos ? "retorno.txt" : "retorno_n.txt");
    if (QFile::exists(arquivo)) return arquivo;
    rtl::TStringList l;
    QString header(400, QLatin1Char(' '));
    header.replace(0, 19, QLatin1String("02RETORNO01COBRANCA"));
    header.replace(76, 3, QLatin1String("341"));
    header.replace(94, 6, QLatin1String("100225"));
    l.Add(header);
    for (int i = 0; i < titulos; ++i) {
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

// Resident memory in KB: "VmHWM" the peak since the last reset, "VmRSS" now.
long MemoriaKb(const char *campo)
{
    std::ifstream status("/proc/self/status");
    std::string linha;
    while (std::getline(status, linha))
        if (linha.rfind(campo, 0) == 0) return std::stol(linha.substr(std::strlen(campo) + 1));
    return 0;
}
long PicoKb() { return MemoriaKb("VmHWM"); }
// Freed memory the allocator still holds is handed back first: pages kept
// from an earlier step would hide what the next one takes.
long AtualKb()
{
    malloc_trim(0);
    return MemoriaKb("VmRSS");
}

// The floor of a round trip: the records of the same titles formatted into
// one buffer and written, then read back line by line with every field the
// return reads cut by position.
void BM_BaseIdaEVolta400(benchmark::State &state)
{
    const int titulos = int(state.range(0));
    const std::string arquivo = Caminho("base.txt").toStdString();
    auto poe = [](char *p, std::int64_t v, int n) {
        for (int k = n - 1; k >= 0; --k, v /= 10) p[k] = char('0' + v % 10);
    };
    for (auto _ : state) {
        std::string buffer((size_t(titulos) + 2) * 402, ' ');
        char *p = buffer.data();
        std::memcpy(p, "01REMESSA01COBRANCA", 19);
        p[400] = '\r';
        p[401] = '\n';
        p += 402;
        for (int i = 0; i < titulos; ++i, p += 402) {
            p[0] = '1';
            std::memcpy(p + 1, "0212345678000190123400567890", 28);
            std::memcpy(p + 37, "SN", 2);
            poe(p + 39, i, 8);
            poe(p + 62, 10000000 + i, 8);
            std::memcpy(p + 83, "109", 3);
            std::memcpy(p + 108, "01", 2);
            poe(p + 120, 50325, 6);
            poe(p + 126, 1000 + i, 13);
            std::memcpy(p + 139, "341", 3);
            std::memcpy(p + 147, "01N010225", 9);
            std::memcpy(p + 218, "0112345678901", 13);
            std::memcpy(p + 234, "JOSE DA SILVA", 13);
            std::memcpy(p + 274, "RUA DAS FLORES 100", 18);
            std::memcpy(p + 326, "01310100SAO PAULO", 17);
            std::memcpy(p + 348, "SP", 2);
            poe(p + 394, i + 2, 6);
            p[400] = '\r';
            p[401] = '\n';
        }
        p[0] = '9';
        p[400] = '\r';
        p[401] = '\n';
        FILE *f = std::fopen(arquivo.c_str(), "wb");
        std::fwrite(buffer.data(), 1, buffer.size(), f);
        std::fclose(f);

        struct Lido { std::int64_t nosso, valor; char seu[25], sacado[30]; int ocorrencia, data; };
        std::vector<Lido> lidos;
        lidos.reserve(size_t(titulos));
        auto num = [](const char *q, int n) {
            std::int64_t v = 0;
            for (int k = 0; k < n; ++k) v = v * 10 + (q[k] - '0');
            return v;
        };
        f = std::fopen(arquivo.c_str(), "rb");
        char linha[512];
        while (std::fgets(linha, sizeof linha, f)) {
            if (linha[0] != '1') continue;
            Lido l;
            std::memcpy(l.seu, linha + 37, 25);
            std::memcpy(l.sacado, linha + 234, 30);
            l.nosso = num(linha + 62, 8);
            l.valor = num(linha + 126, 13);
            l.ocorrencia = int(num(linha + 108, 2));
            l.data = int(num(linha + 120, 6));
            lidos.push_back(l);
        }
        std::fclose(f);
        if (int(lidos.size()) != titulos) state.SkipWithError("wrong title count");
        benchmark::DoNotOptimize(lidos.data());
    }
    state.counters["pico_MiB"] = double(PicoKb()) / 1024;
}
BENCHMARK(BM_BaseIdaEVolta400)->Arg(100000)->Arg(999997)->Unit(benchmark::kMillisecond)->Iterations(1);

// The remittance of N titles written, then a return of N titles read, once.
// "titulo_bytes" is what a title costs held in a list (the remittance's,
// filled before the pass); "pico_MiB" the peak of the whole process.
void BM_IdaEVolta400(benchmark::State &state)
{
    const int titulos = int(state.range(0));
    const long vazio = AtualKb();
    TboCobranca cob;
    Preencher(cob, titulos);
    const long cheio = AtualKb();
    TboCobranca retorno;
    retorno.NomeArquivo = Retorno(titulos);
    for (auto _ : state) {
        benchmark::DoNotOptimize(cob.GerarRemessa());
        benchmark::DoNotOptimize(retorno.LerRetorno());
        if (retorno.Titulos().Count() != titulos) state.SkipWithError("wrong title count");
    }
    state.counters["titulo_bytes"] = double(cheio - vazio) * 1024 / titulos;
    state.counters["pico_MiB"] = double(PicoKb()) / 1024;
}
BENCHMARK(BM_IdaEVolta400)->Arg(100000)->Arg(999997)->Unit(benchmark::kMillisecond)->Iterations(1);

const char *const kIdasEVoltas[] = {"BM_BaseIdaEVolta400/100000", "BM_IdaEVolta400/100000",
                                    "BM_BaseIdaEVolta400/999997", "BM_IdaEVolta400/999997"};

} // namespace

// The warm steps run here; each round trip runs in a process of its own
// (this program again, asked for that one benchmark), after this one wrote
// the return files they read.
int main(int argc, char **argv)
{
    std::vector<char *> args(argv, argv + argc);
    if (qEnvironmentVariableIsSet(kPastaDaExecucao)) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    QTemporaryDir pasta;
    qputenv(kPastaDaExecucao, pasta.path().toLocal8Bit());
    Retorno(Titulos);
    Retorno(999997);
    std::string passos = "--benchmark_filter=^BM_(LinhasSimples|SalvarLinhas|GerarRemessa400|RegistrosRemessa400|LerRetorno400)$";
    std::vector<char *> aqui = args;
    aqui.push_back(passos.data());
    int n = int(aqui.size());
    benchmark::Initialize(&n, aqui.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);
    for (const char *nome : kIdasEVoltas) {
        std::string filtro = std::string("--benchmark_filter=^") + nome + "/";
        std::vector<char *> filho = args;
        filho.push_back(filtro.data());
        filho.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            execv("/proc/self/exe", filho.data());
            _exit(127);
        }
        int estado = 0;
        waitpid(pid, &estado, 0);
    }
    return 0;
}
