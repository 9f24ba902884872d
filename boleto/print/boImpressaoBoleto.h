#pragma once
// Printed boletos of a title: the fill-in of each form, and the output
// operations (preview, print, PDF, images). Each operation creates the form
// that suits the title, fills it, hands it on and frees it, also after an
// exception.
#include "boleto/boCobranca.h"
#include "boleto/print/boBoleto021.h"
#include "boleto/print/boBoleto104.h"
#include "boleto/print/boBoleto5.h"
#include "boleto/print/boBoleto5SemRegistro.h"
#include "platform/rtl/StringList.h"

#include <QImage>
#include <QString>
#include <memory>

namespace bo {

// Fill-ins: write one title into a freshly created form. They raise on an
// empty or zero nosso número, for a bank without rules and on the barcode's
// errors, leaving the form partly filled; the title changes only as reading
// its barcode changes it.
void PrepararBoleto(TboTitulo &ATitulo, TBoleto &ABoleto);
void PrepararBoletoSemRegistro(TboTitulo &ATitulo, TBoletoSemRegistro &ABoleto);
void PrepararBoleto104(TboTitulo &ATitulo, TBoleto104 &ABoleto);
void PrepararBoleto021(TboTitulo &ATitulo, TBoleto021 &ABoleto);

// The form that suits the title (unregistered HSBC, Caixa, Banestes or the
// standard one), filled.
std::unique_ptr<TFormBoleto> CriarBoleto(TboTitulo &ATitulo);

// Boletos of many titles, as a batch writes them: each form is built once
// and refilled for every title that takes it.
class TLoteBoletos {
public:
    TLoteBoletos();
    ~TLoteBoletos();
    TLoteBoletos(const TLoteBoletos &) = delete;
    TLoteBoletos &operator=(const TLoteBoletos &) = delete;

    // The form that suits the title, filled as CriarBoleto fills a new one;
    // the next call refills it. Raises as the fill-ins do.
    TFormBoleto &Preencher(TboTitulo &ATitulo);

private:
    std::unique_ptr<TFormBoleto> FFormularios[4];  // by TModeloBoleto
};

// Opens the preview and returns when it is closed.
void Visualizar(TboTitulo &ATitulo);
// Prints on the form's printer (one copy).
void Imprimir(TboTitulo &ATitulo);
// Writes the boleto as PDF into the temporary folder and returns the path;
// then "I..." prints and "V..." previews it. MensagemInstrucao receives the
// instruction lines of the payer's receipt. Unless OrigemGeracao is "A" the
// first printer named like "PDF" becomes the form's printer first.
QString GerarPDF(TboTitulo &ATitulo, const QString &Operacao, const QString &OrigemGeracao,
                 rtl::TStringList &MensagemInstrucao);
// The first page of the standard form, monochrome, 96 dpi.
QImage ImagemBoleto(TboTitulo &ATitulo);
// The compensation form cut from its page, from 5 pixels above its top.
QImage ImagemFichaCompensacao(TboTitulo &ATitulo);

// "Tit" + nosso número + document number + the digits of the current date
// and time + ".pdf", with every character that is unsafe in a file name
// replaced by "_".
QString NomeArquivoPDF(const TboTitulo &ATitulo);
// Points the report at the first installed printer whose name contains "PDF".
void SelecionarImpressoraPDF(report::Report &ARelatorio);
void ExportarPDF(report::Report &ARelatorio, const QString &AArquivo, const QString &OrigemGeracao);

// The sum of three decimal texts in the general 15-digit format.
QString ModuloHsbc(const QString &Valor1, const QString &Valor2, const QString &Valor3);

} // namespace bo
