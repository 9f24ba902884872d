// BR Code payloads and their QR bitmaps, as printed once per boleto section.
#include "boleto/pix/BrCode.h"
#include "boleto/pix/UQrCode.h"
#include <benchmark/benchmark.h>

namespace {

pix::TPxPIXQRCodeDinamico sample()
{
    pix::TPxPIXQRCodeDinamico qr;
    qr.NomeRecebedor = QStringLiteral("Comércio de Câmbio Exemplo Ltda");
    qr.CidadeRecebedor = QStringLiteral("São José dos Campos");
    qr.CEPRecebedor = QStringLiteral("12245-000");
    qr.URL = QStringLiteral("https://pix.example.com/qr/v2/cobv/9d36b84fc70b478fb95c12729b90ca25");
    qr.TxId = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    return qr;
}

void BM_Crc16(benchmark::State &state)
{
    const QByteArray data = sample().AsString().toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(pix::Crc16CcittFalse(data));
}
BENCHMARK(BM_Crc16);

void BM_DynamicBrCode(benchmark::State &state)
{
    const pix::TPxPIXQRCodeDinamico qr = sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(qr.AsString());
}
BENCHMARK(BM_DynamicBrCode);

void BM_QrBitmap(benchmark::State &state)
{
    const QString payload = sample().AsString();
    QImage img;
    for (auto _ : state) {
        pix::GerarQRCodePixBitmap(payload, img);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_QrBitmap);

} // namespace

BENCHMARK_MAIN();
