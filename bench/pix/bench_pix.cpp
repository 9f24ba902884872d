// BR Code payloads and their QR bitmaps, as printed once per boleto section.
#include "boleto/pix/BrCode.h"
#include "boleto/pix/UQrCode.h"
#include <benchmark/benchmark.h>
#include <array>
#include <cstring>

namespace {

// Input is left raw, with accents, a hyphenated CEP and a URL with its scheme, so AsString starts
// from unprepared fields; BM_BaseBrCode holds its name, city and CEP already reduced.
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

// The static counterpart carries a key, a free text and an amount where the dynamic one carries a
// URL.
pix::TPxPIXQRCodeEstatico sampleStatic()
{
    pix::TPxPIXQRCodeEstatico qr;
    qr.NomeRecebedor = QStringLiteral("Comércio de Câmbio Exemplo Ltda");
    qr.CidadeRecebedor = QStringLiteral("São José dos Campos");
    qr.CEPRecebedor = QStringLiteral("12245-000");
    qr.ChavePix = QStringLiteral("123e4567-e89b-12d3-a456-426614174000");
    qr.infoAdicional = QStringLiteral("Pagamento do pedido 123");
    qr.TxId = QStringLiteral("PEDIDO123");
    // The amount is given in cents, so 123456 stands for 1234.56.
    qr.Valor = rtl::Currency::FromCents(123456);
    return qr;
}

// The floor under a payload: its TLV fields, already clean, written into a
// preallocated buffer and the CRC16/CCITT-FALSE taken with a 256-entry table.
void BM_BaseBrCode(benchmark::State &state)
{
    // Built once, on the first run and before the timed loop. Entry b is the CRC of that single
    // byte from a zero register: for b = 1, seven shifts take 0x0100 to 0x8000 and the eighth
    // gives 0x1021.
    static const std::array<quint16, 256> tabela = [] {
        std::array<quint16, 256> t{};
        for (int b = 0; b < 256; ++b) {
            quint16 c = quint16(b << 8);
            for (int k = 0; k < 8; ++k) c = (c & 0x8000) ? quint16((c << 1) ^ 0x1021) : quint16(c << 1);
            t[size_t(b)] = c;
        }
        return t;
    }();
    struct Campo { const char *id, *valor; };
    static const Campo campos[] = {{"00", "01"}, {"01", "12"},
                                   {"26", "0014br.gov.bcb.pix2557pix.example.com/qr/v2/cobv/9d36b84fc70b478fb95c12729b90ca25"},
                                   {"52", "0000"}, {"53", "986"}, {"58", "BR"}, {"59", "Comercio de Cambio Exempl"},
                                   {"60", "Sao Jose dos Ca"}, {"61", "12245000"}, {"62", "0503***"}};
    char buffer[512];
    for (auto _ : state) {
        char *p = buffer;
        for (const Campo &c : campos) {
            const size_t n = std::strlen(c.valor);
            std::memcpy(p, c.id, 2);
            // The length takes exactly two decimal digits, so a value must stay under 100 bytes;
            // the 25-byte name gives "5925" before its text.
            p[2] = char('0' + n / 10);
            p[3] = char('0' + n % 10);
            std::memcpy(p + 4, c.valor, n);
            p += 4 + n;
        }
        // The CRC field's own id and length go in before the sum is taken, because the checksum
        // covers them too.
        std::memcpy(p, "6304", 4);
        p += 4;
        quint16 crc = 0xFFFF;
        for (const char *q = buffer; q < p; ++q) crc = quint16((crc << 8) ^ tabela[((crc >> 8) ^ quint8(*q)) & 0xFF]);
        static const char hex[] = "0123456789ABCDEF";
        // Digits are filled from the right, lowest nibble first, so 0x1D3C reads "1D3C". No
        // terminator is written.
        for (int k = 3; k >= 0; --k, crc >>= 4) p[k] = hex[crc & 0xF];
        benchmark::DoNotOptimize(buffer);
    }
}
// The static and dynamic payloads run the same fixed count; the CRC and bitmap benchmarks let the
// library choose theirs.
BENCHMARK(BM_BaseBrCode)->Iterations(1000000);

void BM_StaticBrCode(benchmark::State &state)
{
    const pix::TPxPIXQRCodeEstatico qr = sampleStatic();
    for (auto _ : state)
        benchmark::DoNotOptimize(qr.AsString());
}
BENCHMARK(BM_StaticBrCode)->Iterations(1000000);

void BM_Crc16(benchmark::State &state)
{
    // Payload building and UTF-8 conversion stay outside the loop, leaving only the checksum
    // timed.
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
BENCHMARK(BM_DynamicBrCode)->Iterations(1000000);

void BM_QrBitmap(benchmark::State &state)
{
    const QString payload = sample().AsString();
    QImage img;
    for (auto _ : state) {
        pix::GerarQRCodePixBitmap(payload, img);
        // constBits reads the pixels without detaching, whereas bits could add a deep copy to the
        // timing.
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_QrBitmap);

} // namespace

BENCHMARK_MAIN();
