/*
 * Holds the table of banks with a mark on the standard form and draws those marks. The layout
 * takes control names from the table by section, while LogotipoBanco turns a code and a name into
 * a picture without consulting the table, so it also serves banks that have no row there. Finished
 * pictures stay in a cache guarded by a mutex, which makes the drawing function the only one here
 * with state that changes.
 */
#include "boleto/print/boLogotipos.h"

#include "platform/report/Fonts.h"

#include <QHash>
#include <QMutex>
#include <QPainter>

namespace bo {

const std::vector<TLogotipoBanco> &LogotiposPadrao()
{
    // Control names are matched as text, so irregular spellings such as imgNomeBanco03 and
    // imgNomebancoFibra2 are part of the data. The table must not change once built, because other
    // tables keep pointers to its rows.
    static const std::vector<TLogotipoBanco> tabela = {
        {"399", "HSBC", {"imgNomeBancoEntrega", "imgNomeBanco", "imgNomeBanco2", "imgNomeBanco03"}},
        {"356", "Real", {"imgNomeBancoEntregaReal", "imgNomeBancoReal", "imgNomeBancoReal2", "imgNomeBancoReal3"}},
        {"748", "Sicredi", {"imgNomeBancoEntregaSicredi", "imgNomeBancoSicredi", "imgNomeBancoSicredi2", "imgNomeBancoSicredi3"}},
        {"341", "Itaú", {"imgNomeBancoEntregaItau", "imgNomeBancoItau", "imgNomeBancoItau2", "imgNomeBancoItau3"}},
        {"653", "Voiter", {"imgNomeBancoEntregaVoiter", "imgNomeBancoVoiter", "imgNomeBancoVoiter2", "imgNomeBancoVoiter3"}},
        {"033", "Santander", {"imgNomeBancoEntregaSantander", "imgNomeBancoSantander", "imgNomeBancoSantander2", "imgNomeBancoSantander3"}},
        {"246", "ABC Brasil", {"imgNomeBancoEntregaABC", "imgNomeBancoABC", "imgNomeBancoABC2", "imgNomeBancoABC3"}},
        {"756", "Sicoob", {"imgNomeBancoEntregaSicoob", "imgNomeBancoSicoob", "imgNomeBancoSicoob2", "imgNomeBancoSicoob3"}},
        {"707", "Daycoval", {"", "imgNomeBancoDaycoval1", "imgNomeBancoDaycoval2", "imgNomeBancoDaycoval3"}},
        {"224", "Fibra", {"", "imgNomeBancoFibra1", "imgNomebancoFibra2", "imgNomeBancoFibra3"}},
        {"212", "Original", {"imgNomeBancoEntregaOriginal", "imgNomeBancoOriginal", "imgNomeBancoOriginal2", "imgNomeBancoOriginal3"}},
        {"643", "Pine", {"imgNomeBancoEntregaPine", "imgNomeBancoPine1", "imgNomeBancoPine2", "imgNomeBancoPine3"}},
        {"329", "QI SCD", {"imgNomeBancoEntregaQI", "imgNomeBancoQI", "imgNomeBancoQI2", "imgNomeBancoQI3"}},
        {"604", "Industrial", {"imgNomeBancoEntregaIndustrial", "imgNomeBancoIndustrial", "imgNomeBancoIndustrial2", "imgNomeBancoIndustrial3"}},
        {"457", "UY3", {"imgNomeBancoEntregaUY3", "imgNomeBancoUY3", "imgNomeBancoUY32", "imgNomeBancoUY33"}},
        {"094", "Finaxis", {"imgNomeBancoEntregaFinaxis", "imgNomeBancoFinaxis", "imgNomeBancoFinaxis2", "imgNomeBancoFinaxis3"}},
        {"274", "BMP", {"imgNomeBancoEntregaBMP", "imgNomeBancoBMP", "imgNomeBancoBMP2", "imgNomeBancoBMP3"}},
        {"133", "Cresol", {"imgNomeBancoEntregaCresol", "imgNomeBancoCresol", "imgNomeBancoCresol2", "imgNomeBancoCresol3"}},
        {"336", "C6 Bank", {"imgNomeBancoEntregaC6Bank", "imgNomeBancoC6Bank", "imgNomeBancoC6Bank2", "imgNomeBancoC6Bank3"}},
        {"208", "BTG Pactual", {"imgNomeBancoEntregaBTG", "imgNomeBancoBTG1", "imgNomeBancoBTG2", "imgNomeBancoBTG3"}},
        {"637", "Sofisa", {"imgNomeBancoEntregaSofisa", "imgNomeBancoSofisa1", "imgNomeBancoSofisa2", "imgNomeBancoSofisa3"}},
    };
    return tabela;
}

// Scans for an exact text match, so "033" finds its row and "33" does not. The pointer stays valid
// for the whole run.
const TLogotipoBanco *LogotipoDoBanco(const QString &ACodigo)
{
    for (const TLogotipoBanco &l : LogotiposPadrao())
        if (ACodigo == QLatin1String(l.Banco)) return &l;
    return nullptr;
}

QImage LogotipoBanco(const QString &ACodigo, const QString &ANome)
{
    // Pictures are shared between sections and boletos; drawing text is the
    // costly part of a boleto, so each mark is drawn once.
    static QMutex guarda;
    static QHash<QString, QImage> cache;
    // The name is part of the key, as in "399|HSBC", so one code under two names gets two
    // pictures.
    const QString chave = ACodigo + QLatin1Char('|') + ANome;
    // Held until the return, drawing included, so two threads that want the same mark cannot both
    // draw it; requests for other marks wait meanwhile.
    QMutexLocker trava(&guarda);
    auto it = cache.constFind(chave);
    if (it != cache.constEnd()) return *it;

    // Drawn at twice the design resolution, so it stays sharp in the PDF.
    QImage img(kLogoLargura * 2, kLogoAltura * 2, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and the mark does not cover the whole box.
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // From here on coordinates are design pixels: the 132 x 30 box fills the 264 x 60 image.
    p.scale(2, 2);
    const QRectF quadro(1, 1, kLogoAltura - 2, kLogoAltura - 2);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(quadro, 4, 4);
    p.setPen(Qt::white);
    p.setFont(report::ReportFont(QStringLiteral("Arial"), 8, true));
    p.drawText(quadro, Qt::AlignCenter, ACodigo);
    p.setPen(Qt::black);
    QFont nome = report::ReportFont(QStringLiteral("Arial"), 12, true);
    // Starts at x = 34, past the square, and is 132 - 30 - 5 = 97 wide, which leaves one pixel
    // free at the right edge.
    const QRectF texto(kLogoAltura + 4, 0, kLogoLargura - kLogoAltura - 5, kLogoAltura);
    // Long names shrink to fit the box.
    for (double pt = 12; pt > 6; pt -= 0.5) {
        nome.setPointSizeF(pt);
        // Width and box are both in unscaled units, so the doubling does not affect the test. The
        // last size tried is 6.5, and a name too wide even then keeps that size.
        if (QFontMetricsF(nome, &img).horizontalAdvance(ANome) <= texto.width()) break;
    }
    p.setFont(nome);
    p.drawText(texto, Qt::AlignLeft | Qt::AlignVCenter, ANome);
    // Painting must be over before the image is copied into the cache and returned, so that both
    // can share the same pixels.
    p.end();
    cache.insert(chave, img);
    return img;
}

} // namespace bo
