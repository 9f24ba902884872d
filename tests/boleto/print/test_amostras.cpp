// Writes sample pages of each form as PNG and PDF when BOLETO_AMOSTRAS names
// a folder, for looking at the result; otherwise does nothing.
#include "BoletoTeste.h"

#include <QDir>

using namespace bo;

// Makes one title per listed bank code, turns on the options that bring out that bank's form, and
// saves the result to disk. Nothing is asserted, as the output is meant for the eye. Filling and
// page layout go through teste::Impresso, so an exception from either ends the test at that bank.
TEST(BoletoAmostras, PaginasParaOlhar)
{
    const QString pasta = qEnvironmentVariable("BOLETO_AMOSTRAS");
    if (pasta.isEmpty()) GTEST_SKIP() << "BOLETO_AMOSTRAS not set";
    QDir().mkpath(pasta);
    const char *const bancos[] = {"341", "104", "021", "399", "237", "001", "033", "422", "594", "707"};
    for (const char *b : bancos) {
        auto t = teste::Titulo(QString::fromLatin1(b));
        // QLatin1String on one side makes == compare the text; two plain char pointers would
        // compare addresses.
        t->ImprimeComprovanteEntrega = b == QLatin1String("237") || b == QLatin1String("707") ? aSim : aNao;
        t->ImprimeFichaRegistro = b == QLatin1String("001") ? tSim : tNao;
        t->Cedente->LinhaDigitavelRecibPagador = QStringLiteral("1");
        if (b == QLatin1String("399")) t->CobrancaRegistrada = 0;
        if (b == QLatin1String("341")) {
            t->EmissaoQrCode->Gerar = 1;
            t->QRCodePix->QrCode = QStringLiteral("00020101021226830014br.gov.bcb.pix2561qrpix.example.com/v2/cobv/9d36b84fc70b478fb95c12729b90ca25");
            t->SacadoAvalista->Nome = QStringLiteral("Avalista Garantias SA");
            t->SacadoAvalista->NumeroCPFCGC = QStringLiteral("11222333000181");
            t->GeraObsevacaoPadraoVariaveis = 1;
            t->ValorAbatimento = rtl::Currency::FromCents(1250);
            t->ValorMoraJuros = rtl::Currency::FromCents(41);
            t->DataMoraJuros = teste::Data(2025, 3, 6);
        }
        teste::Impresso imp(*t);
        // Page numbers in the file names start at 0, so the first page of bank 341 is
        // boleto_341_0.png.
        for (int p = 0; p < imp.paginas.PageCount(); ++p)
            imp.paginas.PageImage(p, 96, false).save(pasta + QStringLiteral("/boleto_%1_%2.png").arg(b).arg(p));
        imp.paginas.ExportPdf(pasta + QStringLiteral("/boleto_%1.pdf").arg(b));
    }
}
