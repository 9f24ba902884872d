// Writes the golden outputs into a folder: the text outputs of Saidas.h and
// printed boletos as PDF (one file of many boletos, and single ones), whose
// text and bars scripts/golden-outputs.sh reads back with the PDF tools.
#include "golden/Saidas.h"

#include "boleto/print/boImpressaoBoleto.h"
#include "platform/report/PreparedReport.h"
#include "platform/rtl/Clock.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {

// Banks of every printed form, registered and not.
const char *const BancosImpressos[] = {"341", "237", "001", "033", "104", "021", "399", "422", "756", "748"};

// Here i runs on across banks, from 0 to 39, so every printed boleto has its own number, document
// and amount.
void PreencherImpresso(bo::TboTitulo &t, const char *banco, int i)
{
    bo::TboContaBancaria &c = t.Cedente->ContaBancaria;
    c.Banco.SetCodigo(banco);
    c.CodigoAgencia = "1234";
    c.NumeroConta = "12345";
    c.DigitoConta = "6";
    t.Cedente->Nome = "Câmbio Exportadora Ltda";
    t.Cedente->CodigoCedente = "1234567";
    t.Cedente->EnderecoCedente = "Rua das Flores, 100 - Centro - Curitiba/PR";
    t.Sacado->Nome = "João da Silva Importações";
    t.Sacado->NumeroCPFCGC = "12345678909";
    t.Sacado->Endereco.Rua = "Avenida Paulista";
    t.Sacado->Endereco.CEP = "01310100";
    t.NossoNumero = QString::number(12345678 + i);
    t.NumeroDocumento = "NF" + QString::number(i);
    t.Carteira = "109";
    // With four boletos per bank, i % 2 here and i % 4 > 1 below give each bank all four pairs of
    // registered or not and payer-receipt line set or empty.
    t.CobrancaRegistrada = i % 2;
    t.DataDocumento = rtl::EncodeDate(2025, 2, 20);
    t.DataVencimento = rtl::EncodeDate(2025, 3, 5);
    t.ValorDocumento = rtl::Currency::FromCents(100000 + 37 * i);
    t.Instrucoes.Add("Não receber após 30 dias do vencimento.");
    t.Cedente->LinhaDigitavelRecibPagador = i % 4 > 1 ? "1" : "";
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin when built. A value already
    // set is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "uso: gerar_saidas <pasta>\n");
        return 2;
    }
    const QDir pasta(QString::fromLocal8Bit(argv[1]));
    pasta.mkpath(QStringLiteral("."));
    // Noon of 20 February 2025, held until main ends, so it covers both the texts and the printed
    // boletos.
    rtl::ClockOverride relogio(rtl::EncodeDate(2025, 2, 20) + 0.5);
    // Todas has finished before the first write. Cnab left remittance and return files under these
    // same names, and opening for writing replaces each with its text, which starts with the
    // call's result.
    for (const auto &[nome, texto] : saidas::Todas(pasta)) {
        QFile f(pasta.filePath(nome));
        if (!f.open(QIODevice::WriteOnly) || f.write(texto) != texto.size()) return 1;
    }
    report::PreparedReport lote;
    int i = 0;
    for (const char *banco : BancosImpressos)
        for (int k = 0; k < 4; ++k, ++i) {
            bo::TboTitulo t;
            PreencherImpresso(t, banco, i);
            const report::PreparedReport boleto = bo::CriarBoleto(t)->Prepare();
            lote.Append(boleto);
            // The first boleto of each bank also gets its own file, which makes ten single PDFs
            // beside the forty in lote.pdf.
            if (k == 0) boleto.ExportPdf(pasta.filePath(QStringLiteral("boleto%1.pdf").arg(QLatin1String(banco))));
        }
    lote.ExportPdf(pasta.filePath(QStringLiteral("lote.pdf")));
    return 0;
}
