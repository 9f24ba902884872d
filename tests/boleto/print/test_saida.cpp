// Output of the printed boletos: the PDF file, its name and its text, the
// barcode read back from rendered pages, the page images, printing and the
// preview.
#include "BoletoTeste.h"

#include "platform/report/PreviewWindow.h"
#include "platform/report/Printing.h"
#include "platform/rtl/Environment.h"
#include "platform/rtl/Exceptions.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

using namespace bo;
using teste::Titulo;

namespace {

// Stands in for the system's printers and records what it is asked to print. Tests read its
// counters after GerarPDF or Imprimir, and change its names to try other printer lists.
class Impressoras : public report::PrinterSystem {
public:
    QStringList Printers() const override { return nomes; }
    // Adds up pages rather than jobs, so a two-page report counts as 2 in paginas while it leaves
    // a single entry in indices.
    void Print(const report::PreparedReport &r, const report::PrintSettings &s) override
    {
        paginas += r.PageCount();
        indices << s.PrinterIndex;
    }
    // The order matters: the first name containing PDF is at index 1, and a second one at index 2
    // shows that the search stops at the first match.
    QStringList nomes{"HP LaserJet 400", "Microsoft Print to PDF", "Outro PDF"};
    int paginas = 0;
    // The printer index of each job, in call order; -1 means that no printer was chosen for the
    // report.
    QList<int> indices;
};

// A temporary folder of the test's own, printers that print nowhere and a
// fixed clock.
class Saida : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        antigo = qgetenv("TMPDIR");
        // rtl::TempDirectory() follows TMPDIR, so from here on the PDFs land in this test's folder
        // and a count of its files is exact.
        qputenv("TMPDIR", pasta.path().toUtf8());
        report::PrinterSystem::SetCurrent(&impressoras);
    }
    void TearDown() override
    {
        // The system holds a bare pointer to a member of this fixture, so it must be taken back
        // before the fixture is destroyed.
        report::PrinterSystem::SetCurrent(nullptr);
        qputenv("TMPDIR", antigo);
    }

    // Answers the next preview: notes its title and size, then closes it.
    void FecharVisualizacao()
    {
        // The zero timer fires once an event loop runs, so this must be called before the call
        // that opens the preview. It is good for one preview; a second one needs a second call.
        QTimer::singleShot(0, [this] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<report::PreviewWindow *>(w); p && p->isVisible()) {
                    // The window's state is read while it is still open; reject() comes last
                    // because it ends the dialog.
                    visualizacoes << p->windowTitle();
                    zooms << p->Model().Zoom();
                    alturas << p->height();
                    p->reject();
                }
        });
    }

    // Renders one page, counted from 1, to a grey image. With -singlefile the tool adds no page
    // number to the name, so each call writes over the same pagina.png; the returned image is
    // already loaded and does not depend on the file afterwards.
    QImage Rasterizar(const QString &pdf, int dpi, int pagina = 1)
    {
        const QString base = pasta.filePath(QStringLiteral("pagina"));
        const auto r = report::test::RunTool("pdftoppm", {"-r", QString::number(dpi), "-gray", "-png", "-f",
                                                          QString::number(pagina), "-singlefile", pdf, base});
        EXPECT_EQ(r.exitCode, 0);
        return QImage(base + QStringLiteral(".png"));
    }

    QTemporaryDir pasta;
    QByteArray antigo;
    Impressoras impressoras;
    // Fixes the time stamp in the file names: 14/12/2026 14:05:09 becomes 14122026140509. It also
    // lets a test work out a name beforehand and have GerarPDF arrive at the same one.
    rtl::ClockOverride relogio{rtl::EncodeDateTime(2026, 12, 14, 14, 5, 9)};
    QStringList visualizacoes;
    QList<report::ZoomMode> zooms;
    QList<int> alturas;
};

} // namespace

TEST_F(Saida, PdfInTheTemporaryFolderWithTheTitlesTexts)
{
    auto t = Titulo();
    t->NossoNumero = QStringLiteral("123");
    rtl::TStringList mensagem;
    // An entry from before the call, which must be gone afterwards: GerarPDF replaces the contents
    // of the list instead of adding to them.
    mensagem.Add(QStringLiteral("linha de antes"));
    const QString caminho = GerarPDF(*t, QString(), QString(), mensagem);
    // The name is Tit, the NossoNumero 123, the document number NF10 and the time stamp
    // 14122026140509, joined without separators.
    EXPECT_EQ(caminho, rtl::TempDirectory() + "Tit123NF1014122026140509.pdf");
    EXPECT_EQ(rtl::ExtractFilePath(caminho), QDir(pasta.path()).path() + "/");
    ASSERT_TRUE(rtl::FileExists(caminho));
    EXPECT_EQ(mensagem.List(), QStringList({"Não receber após 30 dias do vencimento."}));
    // An empty operation only writes the file, so nothing may reach the printers or the preview.
    EXPECT_EQ(impressoras.paginas, 0);
    EXPECT_TRUE(visualizacoes.isEmpty());

    // The final dash sends the text to standard output, and -layout keeps words printed side by
    // side on one line, so that whole phrases can be searched for.
    const auto texto = report::test::RunTool("pdftotext", {"-layout", caminho, "-"});
    ASSERT_EQ(texto.exitCode, 0);
    const QString linha = t->CodigoBarra()->LinhaDigitavel();
    for (const QString &esperado : {linha, QStringLiteral("1.234,56"), QStringLiteral("CÂMBIO EXPORTADORA LTDA"),
                                    QStringLiteral("JOÃO DA SILVA IMPORTAÇÕES"), QStringLiteral("CPF: 123.456.789-09"),
                                    QStringLiteral("Recibo do Pagador"), QStringLiteral("05/03/2025"),
                                    QStringLiteral("Autenticação mecânica - Ficha de Compensação")})
        EXPECT_TRUE(texto.out.contains(esperado)) << esperado.toStdString();

    // Within the same second the same title gets the same name again.
    EXPECT_EQ(GerarPDF(*t, QString(), QString(), mensagem), caminho);
}

// A tab or a zero-width space pasted into the payer's data is drawn as a
// blank or as nothing by the engine's own writer, not by Qt's.
TEST_F(Saida, TabOrZeroWidthSpaceInThePayerKeepsTheOwnPdfWriter)
{
    auto t = Titulo();
    // The tab is the only gap between the two words, so it must come out as a blank. The
    // zero-width space in the street below follows a real blank and must vanish. The expected
    // texts are in capitals because the form prints them so.
    t->Sacado->Nome = QStringLiteral("João da\tSilva Importações");
    t->Sacado->Endereco.Rua = QStringLiteral("Avenida \u200BPaulista");
    rtl::TStringList mensagem;
    const QString caminho = GerarPDF(*t, QString(), QString(), mensagem);
    const QString info = report::test::RunTool("pdfinfo", {caminho}).out;
    // Qt's PDF writer names itself with its version among the document's properties, which pdfinfo
    // lists; finding no such name shows that the engine's own writer made the file.
    EXPECT_FALSE(info.contains(QStringLiteral("Qt "))) << info.toStdString();
    const QString texto = report::test::RunTool("pdftotext", {"-layout", caminho, "-"}).out;
    EXPECT_TRUE(texto.contains(QStringLiteral("JOÃO DA SILVA IMPORTAÇÕES"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("AVENIDA PAULISTA"))) << texto.toStdString();
}

TEST_F(Saida, NoFieldCanPointThePdfOutsideTheTemporaryFolder)
{
    auto t = Titulo();
    // Holds path separators, characters that file names may not contain on Windows, and a line
    // break.
    t->NumeroDocumento = QStringLiteral("../../../etc/x:y*\"<>|\\z\n");
    rtl::TStringList mensagem;
    const QString caminho = GerarPDF(*t, QString(), QString(), mensagem);
    EXPECT_EQ(rtl::ExtractFilePath(caminho), rtl::TempDirectory());
    // Each unwanted character becomes one underscore and dots stay: the six characters between y
    // and z give six underscores, and the line break gives the one after z. Without slashes the
    // double dots no longer lead to a parent folder.
    EXPECT_EQ(rtl::ExtractFileName(caminho), "Tit12345678.._.._.._etc_x_y______z_14122026140509.pdf");
    EXPECT_TRUE(rtl::FileExists(caminho));
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(Saida, APlantedLinkAtThePdfNameIsReplacedNotFollowed)
{
    const QString vitima = pasta.filePath("vitima.txt");
    rtl::WriteFileBytes(vitima, "intacto");
    auto t = Titulo();
    // The name can be known before the PDF exists because the clock stands still; with a running
    // clock the link could miss the name GerarPDF picks.
    const QString caminho = rtl::TempDirectory() + NomeArquivoPDF(*t);
    ASSERT_TRUE(QFile::link(vitima, caminho));
    rtl::TStringList mensagem;
    EXPECT_EQ(GerarPDF(*t, QString(), QString(), mensagem), caminho);
    EXPECT_EQ(rtl::ReadFileBytes(vitima), "intacto");
    // The link itself must have given way to a regular file. Had the PDF been written through it,
    // the path would still be a link and the target would hold the PDF.
    EXPECT_FALSE(QFileInfo(caminho).isSymLink());
    EXPECT_TRUE(rtl::ReadFileBytes(caminho).startsWith("%PDF"));
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files).size(), 2) << "no partial file left behind";
}

TEST_F(Saida, OperationLetterPrintsOrPreviewsAfterWriting)
{
    struct Caso {
        const char *operacao;
        int impressas, visualizadas;
    };
    const Caso casos[] = {{"I", 1, 0}, {"Imprimir", 1, 0}, {"V", 0, 1}, {"P", 0, 0}, {"v", 0, 0}, {"", 0, 0}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.operacao);
        impressoras.paginas = 0;
        visualizacoes.clear();
        auto t = Titulo();
        rtl::TStringList mensagem;
        // Set up only where a preview is expected, since an unused timer would stay pending and
        // could act in a later event loop.
        if (c.visualizadas) FecharVisualizacao();
        const QString caminho = GerarPDF(*t, QLatin1String(c.operacao), QString(), mensagem);
        EXPECT_TRUE(rtl::FileExists(caminho));
        EXPECT_EQ(impressoras.paginas, c.impressas);
        EXPECT_EQ(visualizacoes.size(), c.visualizadas);
    }
}

TEST_F(Saida, PdfExportChoosesTheFirstPdfPrinterUnlessAutomatic)
{
    // Only a capital A leaves the printer unchosen, giving -1. A small a, an empty text and
    // another letter all select index 1, the first PDF printer in the list.
    const std::pair<const char *, int> casos[] = {{"A", -1}, {"a", 1}, {"", 1}, {"M", 1}};
    for (const auto &[origem, indice] : casos) {
        impressoras.indices.clear();
        auto t = Titulo();
        rtl::TStringList mensagem;
        GerarPDF(*t, QStringLiteral("I"), QLatin1String(origem), mensagem);
        // Stops the test here if nothing was printed, before the list is read at index 0.
        ASSERT_EQ(impressoras.indices.size(), 1);
        EXPECT_EQ(impressoras.indices[0], indice) << origem;
    }
    impressoras.nomes = {"HP LaserJet 400"};
    impressoras.indices.clear();
    auto t = Titulo();
    rtl::TStringList mensagem;
    GerarPDF(*t, QStringLiteral("I"), QString(), mensagem);
    // value(0) gives 0 for an empty list, so a job that was never printed fails this check too
    // instead of passing for -1.
    EXPECT_EQ(impressoras.indices.value(0), -1) << "without a PDF printer the report keeps its own";
}

TEST_F(Saida, AFailedFillInWritesNoFile)
{
    auto t = Titulo();
    t->NossoNumero.clear();
    rtl::TStringList mensagem;
    mensagem.Add(QStringLiteral("mantida"));
    EXPECT_THROW(GerarPDF(*t, QStringLiteral("I"), QString(), mensagem), rtl::Exception);
    EXPECT_TRUE(QDir(pasta.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(impressoras.paginas, 0);
}

TEST_F(Saida, PreviewAndPrintOfEachForm)
{
    for (const char *banco : {"341", "104", "021"}) {
        auto t = Titulo(QLatin1String(banco));
        FecharVisualizacao();
        Visualizar(*t);
        Imprimir(*t);
    }
    auto hsbc = Titulo(QStringLiteral("399"));
    // Selects the unregistered form, whose title and preview settings differ from those of the
    // three titles above.
    hsbc->CobrancaRegistrada = 0;
    FecharVisualizacao();
    Visualizar(*hsbc);
    // Guards the indexed reads below: three previews from the loop and one from the unregistered
    // form.
    ASSERT_EQ(visualizacoes.size(), 4);
    // The leading blank and the double blank after the document number are part of the title and
    // are compared exactly.
    EXPECT_EQ(visualizacoes[0], " Cobrança - NF10  Banco Itaú S.A. - Sacado: João da Silva Importações");
    EXPECT_EQ(visualizacoes[3], "Cobrança - NF10 - HSBC - Sacado: João da Silva Importações");
    // A 500-pixel window with the whole page, except on the unregistered
    // form, which keeps the report's defaults.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(zooms[i], report::ZoomMode::WholePage) << i;
        EXPECT_EQ(alturas[i], 500) << i;
    }
    EXPECT_EQ(zooms[3], report::ZoomMode::PageWidth);
    // One page from each of the three titles in the loop; the fourth is previewed but not printed,
    // and previewing alone adds no pages.
    EXPECT_EQ(impressoras.paginas, 3);
}

TEST_F(Saida, BarcodeReadsBackFromThePageImageOfEveryForm)
{
    for (const char *banco : {"341", "237", "001", "033", "104", "021", "399", "422", "756"}) {
        SCOPED_TRACE(banco);
        auto t = Titulo(QLatin1String(banco));
        const QString codigo = t->CodigoBarra()->Codigo;
        const QImage imagem = ImagemBoleto(*t);
        // An A4 page at 96 dots per inch: 210 mm is 793.7 pixels and 297 mm is 1122.5, rounded to
        // 794 by 1123.
        EXPECT_EQ(imagem.size(), QSize(794, 1123));
        EXPECT_EQ(teste::LerCodigoDaPagina(imagem, 600), codigo);
    }
}

TEST_F(Saida, BarcodeAndPixQrReadBackFromThePdf)
{
    auto t = Titulo(QStringLiteral("104"));
    t->NossoNumero = QStringLiteral("14000000000000001");
    t->Cedente->CodigoCedente = QStringLiteral("123456");
    t->ImprimeComprovanteEntrega = aSim;
    t->ImprimeFichaRegistro = tSim;
    rtl::TStringList mensagem;
    const QString pdf = GerarPDF(*t, QString(), QString(), mensagem);
    const QString codigo = t->CodigoBarra()->Codigo;
    // The Caixa form, both optional sections on: the compensation form is on
    // the second page.
    const auto texto = report::test::RunTool("pdftotext", {"-f", "2", "-l", "2", pdf, "-"});
    EXPECT_TRUE(texto.out.contains(t->CodigoBarra()->LinhaDigitavel()));
    EXPECT_TRUE(report::test::RunTool("pdftotext", {"-l", "1", pdf, "-"}).out.contains("SAC CAIXA: 0800 726 0101"));
    EXPECT_EQ(teste::LerCodigoDaPagina(Rasterizar(pdf, 200, 2)), codigo);
    // The same page at less than half the resolution, where the bars are only a few pixels wide
    // and uneven rounding of their widths would spoil the reading.
    EXPECT_EQ(teste::LerCodigoDaPagina(Rasterizar(pdf, 96, 2)), codigo);

    const QString zbarimg = QStandardPaths::findExecutable("zbarimg");
    // Skipping returns from the test, so the checks that need no zbarimg come first and have
    // already run.
    if (zbarimg.isEmpty()) GTEST_SKIP() << "zbarimg not installed";
    auto itau = Titulo();
    itau->EmissaoQrCode->Gerar = 1;
    itau->QRCodePix->QrCode = QStringLiteral(
        "00020101021226900014br.gov.bcb.pix2568qrcodes.example.com.br/qr/v2/cobv/9d36b84fc70b478fb95c12729b90ca25"
        "5204000053039865802BR5913CAMBIO EXPORT6008CURITIBA62070503***6304ABCD");
    const QString pdfItau = GerarPDF(*itau, QString(), QString(), mensagem);
    Rasterizar(pdfItau, 200).save(pasta.filePath("itau.png"));
    // Interleaved 2 of 5, the barcode's symbology, is switched on explicitly. Each symbol found is
    // printed on a line of its own as type, colon and content, which the comparisons below rely
    // on.
    const auto lido = report::test::RunTool(zbarimg, {"-q", "-Si25.enable", pasta.filePath("itau.png")});
    const QStringList simbolos = lido.out.split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(simbolos.contains("I2/5:" + itau->CodigoBarra()->Codigo)) << lido.out.toStdString();
    // The payload exactly, without a byte-order mark before "000201", in the
    // receipt and in the compensation form.
    EXPECT_EQ(simbolos.count("QR-Code:" + itau->QRCodePix->QrCode), 2) << lido.out.toStdString();
}

TEST_F(Saida, CompensationFormImageStartsAtTheFormWhereverItPrints)
{
    struct Caso {
        TImprimeComprovanteEntrega entrega;
        TImprimeFichaRegistro ficha;
        // Expected height in pixels, from the cut to the foot of the 1123-row page. With both
        // sections the cut is at 14: the 5 mm margin is about 19 pixels, less 5. Stacked on one
        // page the form would start at 381 + 338 + 187 = 906, leaving 217 rows, so it opens a new
        // page instead.
        int altura;
    };
    // Top of the form: the 5 mm margin plus the sections before it, less 5.
    const Caso casos[] = {{aNao, tSim, 1123 - 719}, {aNao, tNao, 1123 - 381 + 1}, {aSim, tSim, 1123 - 14 + 1},
                          {aSim, tNao, 1123 - 568 + 1}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.altura);
        auto t = Titulo();
        t->ImprimeComprovanteEntrega = c.entrega;
        t->ImprimeFichaRegistro = c.ficha;
        const QImage ficha = ImagemFichaCompensacao(*t);
        ASSERT_EQ(ficha.size(), QSize(794, c.altura));
        // Counts the pixels in row y that are darker than mid-grey, so faint smoothing around
        // letters and lines is ignored.
        auto escuros = [&](int y) {
            int n = 0;
            for (int x = 0; x < ficha.width(); ++x) n += qGray(ficha.pixel(x, y)) < 128;
            return n;
        };
        EXPECT_EQ(escuros(0) + escuros(1) + escuros(2), 0) << "the cut starts above the form";
        // Stays -1 when none of the first 60 rows is dark enough, which then fails the comparison
        // below. The loop ends at the first row with more than 714 of its 794 pixels dark, so text
        // and short lines do not count.
        int regua = -1;
        for (int y = 0; y < 60 && regua < 0; ++y)
            if (escuros(y) > ficha.width() * 9 / 10) regua = y;
        EXPECT_NEAR(regua, 5 + 6 + 30, 2) << "the rule under the bank header";
    }
}

namespace {

// Two preparations draw the same: operation by operation, with the same
// fonts, pictures and bars.
void EsperarIguais(const report::PreparedReport &a, const report::PreparedReport &b, const QString &caso)
{
    EXPECT_EQ(a.Title(), b.Title()) << caso.toStdString();
    // Fatal checks guard the indexing that follows. In a helper they leave only the helper, so the
    // calling test goes on to its next case.
    ASSERT_EQ(a.PageCount(), b.PageCount()) << caso.toStdString();
    for (int p = 0; p < a.PageCount(); ++p) {
        const auto &x = a.Page(p).Ops(), &y = b.Page(p).Ops();
        ASSERT_EQ(x.size(), y.size()) << caso.toStdString() << " page " << p;
        for (size_t i = 0; i < x.size(); ++i) {
            const report::PageOp &o = x[i], &q = y[i];
            const std::string onde = caso.toStdString() + " " + o.item.toStdString();
            // Must match before the rest is compared, because the kind decides whether resource is
            // looked up among the images or among the blobs.
            ASSERT_EQ(o.kind, q.kind) << onde;
            EXPECT_EQ(o.item, q.item) << onde;
            EXPECT_EQ(o.text, q.text) << onde;
            EXPECT_EQ(o.rect, q.rect) << onde;
            EXPECT_EQ(o.flags, q.flags) << onde;
            EXPECT_EQ(o.color, q.color) << onde;
            EXPECT_EQ(o.fill, q.fill) << onde;
            EXPECT_EQ(o.penWidth, q.penWidth) << onde;
            // Font and resource numbers belong to their own report and may differ between two
            // equal ones, so what they refer to is compared, not the numbers. A negative number
            // means that the operation has none.
            if (o.font >= 0) EXPECT_EQ(a.Font(o.font), b.Font(q.font)) << onde;
            if (o.kind == report::OpKind::Image) EXPECT_EQ(a.Image(o.resource), b.Image(q.resource)) << onde;
            else if (o.resource >= 0) EXPECT_EQ(a.Blob(o.resource), b.Blob(q.resource)) << onde;
        }
    }
}

} // namespace

TEST_F(Saida, ARefilledFormPrintsWhatANewFormPrints)
{
    // Each title undoes what the one before it changed in the same form:
    // marks brought to the front, name fonts, optional sections, the QR
    // code, the guarantor, the typeable line of the receipt.
    const struct {
        const char *banco;
        bool registrada, secoes, pix, avalista, linhaRecibo;
    } casos[] = {
        {"594", true, true, true, true, true},   {"341", true, false, false, false, false},
        {"001", true, true, false, true, true},  {"341", false, false, true, false, false},
        {"399", false, true, false, true, true}, {"399", true, false, false, false, false},
        {"104", true, true, true, true, true},   {"104", true, false, false, false, false},
        {"021", true, true, false, true, true},  {"021", true, false, true, false, false},
        {"004", true, false, false, false, true}, {"237", true, true, false, false, false},
    };
    // Lives through all the cases, so that a bank's later title goes into the form its earlier one
    // already filled.
    TLoteBoletos lote;
    int n = 0;
    for (const auto &c : casos) {
        ++n;
        // Called twice per case so that each way of filling gets its own equal title, and nothing
        // one of them does to its title can reach the other.
        const auto titulo = [&] {
            auto t = Titulo(QLatin1String(c.banco));
            t->CobrancaRegistrada = c.registrada;
            // Differs from case to case, 12345679 in the first, so a number left over from the
            // title before shows up as a difference.
            t->NossoNumero = QString::number(12345678 + n);
            t->ImprimeComprovanteEntrega = c.secoes ? aSim : aNao;
            t->ImprimeFichaRegistro = c.secoes ? tSim : tNao;
            t->Cedente->LinhaDigitavelRecibPagador = c.linhaRecibo ? QStringLiteral("1") : QString();
            if (c.pix) {
                t->EmissaoQrCode->Gerar = 1;
                t->QRCodePix->QrCode = QStringLiteral("00020101021226830014br.gov.bcb.pix2561qrpix.example.com/v2/"
                                                     "cobv/9d36b84fc70b478fb95c12729b90ca25");
            }
            if (c.avalista) t->SacadoAvalista->Nome = QStringLiteral("Avalista Garantias SA");
            if (!c.registrada) t->Cedente->EnderecoCedente.clear();
            return t;
        };
        auto t = titulo(), copia = titulo();
        const report::PreparedReport novo = CriarBoleto(*t)->Prepare();
        const report::PreparedReport refeito = lote.Preencher(*copia).Prepare();
        EsperarIguais(novo, refeito, QStringLiteral("%1 #%2").arg(QLatin1String(c.banco)).arg(n));
    }

    // A failed fill-in leaves its form half filled; the next title starts
    // from the layout all the same.
    auto vazio = Titulo(QStringLiteral("341"));
    // An empty NossoNumero makes the fill-in throw; it goes through the same lote, so the form it
    // leaves unfinished is the one used next.
    vazio->NossoNumero.clear();
    EXPECT_THROW(lote.Preencher(*vazio), rtl::Exception);
    auto t = Titulo(QStringLiteral("341"));
    auto copia = Titulo(QStringLiteral("341"));
    EsperarIguais(CriarBoleto(*t)->Prepare(), lote.Preencher(*copia).Prepare(), QStringLiteral("after a failure"));
}
