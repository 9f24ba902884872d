// Output operations of a title's boleto: preview, print, PDF and images.
#include "boleto/print/boImpressaoBoleto.h"
#include "boleto/print/boLeiauteBoleto.h"
#include "platform/report/Printing.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Environment.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/NumberFormat.h"

#include <QFile>
#include <QTemporaryFile>
#include <cstdio>

namespace bo {

namespace {

TModeloBoleto ModeloDoTitulo(const TboTitulo &ATitulo)
{
    // Bank 399 gets the SemRegistro form only when the title has no registration; a registered one
    // falls through to the standard form. Banks 104 and 021 are picked by code alone.
    const QString banco = ATitulo.Cedente->ContaBancaria.Banco.Codigo();
    if (banco == QLatin1String("399") && ATitulo.CobrancaRegistrada == 0) return TModeloBoleto::SemRegistro;
    if (banco == QLatin1String("104")) return TModeloBoleto::Caixa;
    if (banco == QLatin1String("021")) return TModeloBoleto::Banestes;
    return TModeloBoleto::Padrao;
}

std::unique_ptr<TFormBoleto> NovoFormulario(TModeloBoleto AModelo)
{
    // The standard form is the default branch, so a model without a case of its own also gets it.
    switch (AModelo) {
    case TModeloBoleto::SemRegistro: return std::make_unique<TBoletoSemRegistro>();
    case TModeloBoleto::Caixa: return std::make_unique<TBoleto104>();
    case TModeloBoleto::Banestes: return std::make_unique<TBoleto021>();
    default: return std::make_unique<TBoleto>();
    }
}

report::PreviewOptions OpcoesVisualizacao(const TFormBoleto &AForm)
{
    // The SemRegistro form previews with the default options. The others open in a 500 by 500
    // window with the whole page in view.
    if (AForm.Modelo() == TModeloBoleto::SemRegistro) return {};
    return report::PreviewOptions{QRect(0, 0, 500, 500), report::ZoomMode::WholePage};
}

} // namespace

std::unique_ptr<TFormBoleto> CriarBoleto(TboTitulo &ATitulo)
{
    // The caller owns the form. If the fill throws, for instance on an empty Nosso Número, the
    // form is destroyed and nothing is returned.
    auto form = NovoFormulario(ModeloDoTitulo(ATitulo));
    PreencherFormulario(ATitulo, *form);
    return form;
}

TLoteBoletos::TLoteBoletos() = default;
TLoteBoletos::~TLoteBoletos() = default;

TFormBoleto &TLoteBoletos::Preencher(TboTitulo &ATitulo)
{
    // One form is kept per model and reused for later titles. The reference returned stays with
    // the batch, and the next title of the same model overwrites its contents, so use it before
    // calling again.
    const TModeloBoleto modelo = ModeloDoTitulo(ATitulo);
    std::unique_ptr<TFormBoleto> &form = FFormularios[int(modelo)];
    if (!form) {
        form = NovoFormulario(modelo);
        // The layout is stored before the first fill and restored before each later one. The fill
        // changes fonts, positions and captions only for certain banks, and without this they
        // would carry over to the next title.
        form->KeepLayout();
    } else {
        form->RestoreLayout();
    }
    PreencherFormulario(ATitulo, *form);
    return *form;
}

void Visualizar(TboTitulo &ATitulo)
{
    const std::unique_ptr<TFormBoleto> form = CriarBoleto(ATitulo);
    form->Preview(OpcoesVisualizacao(*form));
}

void Imprimir(TboTitulo &ATitulo)
{
    // The temporary form lives until the end of the statement, so it outlasts the print call.
    CriarBoleto(ATitulo)->Print();
}

QString NomeArquivoPDF(const TboTitulo &ATitulo)
{
    // The clock is read once, so the date and the time in the name belong to the same moment.
    const rtl::TDateTime agora = rtl::Now();
    const QString momento = rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy"), agora) + QLatin1Char(' ')
                            + rtl::FormatDateTime(rtl::Settings().LongTimeFormat, agora);
    // Only the digits are kept: slashes, spaces and colons drop out, and the date and time run
    // together as one number.
    QString digitos;
    for (QChar c : momento)
        if (c >= u'0' && c <= u'9') digitos += c;
    // The title's fields are outside input: no separator or reserved
    // character of theirs may reach the path.
    return rtl::CleanFileName(QStringLiteral("Tit") + ATitulo.NossoNumero + ATitulo.NumeroDocumento + digitos
                              + QStringLiteral(".pdf"));
}

void SelecionarImpressoraPDF(report::Report &ARelatorio)
{
    // A negative index means that no printer matched "PDF"; the report then keeps its printer. The
    // setting is written only when it would change.
    const int indice = report::FindPrinter(report::PrinterSystem::Current().Printers(), QStringLiteral("PDF"));
    if (indice >= 0 && ARelatorio.PrinterSettings().PrinterIndex != indice)
        ARelatorio.PrinterSettings().PrinterIndex = indice;
}

void ExportarPDF(report::Report &ARelatorio, const QString &AArquivo, const QString &OrigemGeracao)
{
    // Origin "A" leaves the report's printer as it is.
    if (OrigemGeracao != QLatin1String("A")) SelecionarImpressoraPDF(ARelatorio);
    // The name is predictable and the folder shared: the file is written
    // under a fresh private name and then renamed over the final one, which
    // replaces whatever stands there (a link included) without following it.
    QTemporaryFile parcial(AArquivo + QStringLiteral(".XXXXXX"));
    if (!parcial.open()) throw rtl::EInOutError(QStringLiteral("Não foi possível criar o arquivo ") + AArquivo);
    // Closing keeps the file and its name, so the export can write to it by that name.
    parcial.close();
    ARelatorio.ExportPdf(parcial.fileName());
    // The partial name is the final path plus a suffix, so both lie in the same folder and the
    // rename need not cross file systems. If it fails, the exception leaves the partial file to be
    // removed by its owner object.
    if (std::rename(QFile::encodeName(parcial.fileName()).constData(), QFile::encodeName(AArquivo).constData()) != 0)
        throw rtl::EInOutError(QStringLiteral("Não foi possível gravar o arquivo ") + AArquivo);
    // Switched off only after the rename, so that a failure in any earlier step still cleans up.
    parcial.setAutoRemove(false);
}

QString GerarPDF(TboTitulo &ATitulo, const QString &Operacao, const QString &OrigemGeracao,
                 rtl::TStringList &MensagemInstrucao)
{
    const QString arquivo = rtl::TempDirectory() + NomeArquivoPDF(ATitulo);
    const std::unique_ptr<TFormBoleto> form = CriarBoleto(ATitulo);
    // The caller's list is replaced, not extended. It gets the lines from the filled receipt, that
    // is, the title's instructions together with the automatic ones.
    MensagemInstrucao.Clear();
    if (auto *memo = form->Controle<report::Memo>(QStringLiteral("txtInstrucoes"), TSecaoBoleto::Recibo))
        MensagemInstrucao.AddStrings(memo->Lines());
    ExportarPDF(*form, arquivo, OrigemGeracao);
    // The file is written first, whatever the operation. A text starting with a capital "I" then
    // prints, one with "V" previews, and any other only leaves the file.
    if (Operacao.startsWith(QLatin1Char('I'))) form->Print();
    else if (Operacao.startsWith(QLatin1Char('V'))) form->Preview(OpcoesVisualizacao(*form));
    return arquivo;
}

QImage ImagemBoleto(TboTitulo &ATitulo)
{
    // The standard form is used whatever the title's bank, and only the first page becomes an
    // image.
    TBoleto form;
    PrepararBoleto(ATitulo, form);
    return form.Prepare().PageImage(0, report::kDesignDpi, true);
}

QImage ImagemFichaCompensacao(TboTitulo &ATitulo)
{
    TBoleto form;
    PrepararBoleto(ATitulo, form);
    const report::PreparedReport paginas = form.Prepare();
    // The compensation form starts where its bank code box starts, less the
    // code's own offset in the band.
    const QString marca = TFormBoleto::NomeControle(QStringLiteral("txtCodigoBanco"), TSecaoBoleto::Compensacao);
    // Position of the bank code box inside its own band, which leads from the box on the page back
    // to the top of the band.
    const double deslocamento = form.Find(marca)->Top();
    for (int p = 0; p < paginas.PageCount(); ++p) {
        const QRectF r = paginas.Page(p).RectOf(marca);
        // A page without the box does not hold the compensation slip, so the search goes on.
        if (r.isEmpty()) continue;
        const QImage pagina = paginas.PageImage(p, report::kDesignDpi, true);
        // With the box at 640 and an offset of 10, the cut starts at 625, five above the band. On
        // a page 1000 high that leaves 375; the strip is 727 wide and is stretched to the page's
        // width and a height of 376.
        const int topo = int(std::lround(r.top() - deslocamento)) - 5;
        const int altura = pagina.height() - topo;
        return pagina.copy(35, topo, 762 - 35, altura)
            .scaled(pagina.width(), altura + 1, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    // Reached when no page shows the box: the caller gets a null image.
    return QImage();
}

QString ModuloHsbc(const QString &Valor1, const QString &Valor2, const QString &Valor3)
{
    // The three numbers are added as values, not joined as text: "10", "20" and "3" give "33".
    const long double soma = (long double)rtl::StrToFloat(Valor1) + rtl::StrToFloat(Valor2) + rtl::StrToFloat(Valor3);
    return rtl::FloatToStr(double(soma));
}

} // namespace bo
