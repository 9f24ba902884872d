#pragma once
// Shared fixtures of the printed-boleto tests: a filled title per bank and
// readers of the prepared pages.
#include "boleto/boCobranca.h"
#include "boleto/boTesteBoleto.h"
#include "boleto/print/boImpressaoBoleto.h"
#include "platform/report/Fixtures.h"
#include "platform/report/PreparedReport.h"
#include "platform/rtl/Clock.h"

#include <QStandardPaths>
#include <gtest/gtest.h>
#include <memory>

namespace teste {

// A title every supported bank can compute: a branch, an account, a
// beneficiary code and a nosso número of plain digits.
inline std::unique_ptr<bo::TboTitulo> Titulo(const QString &banco = QStringLiteral("341"))
{
    auto t = std::make_unique<bo::TboTitulo>();
    bo::TboContaBancaria &cb = t->Cedente->ContaBancaria;
    cb.Banco.SetCodigo(banco);
    cb.CodigoAgencia = QStringLiteral("1234");
    cb.NumeroConta = QStringLiteral("12345");
    cb.DigitoConta = QStringLiteral("6");
    t->Cedente->Nome = QStringLiteral("Câmbio Exportadora Ltda");
    t->Cedente->NumeroCPFCGC = QStringLiteral("12345678000195");
    t->Cedente->RazaoSocial = QStringLiteral("Câmbio Exportadora Ltda");
    t->Cedente->CodigoCedente = QStringLiteral("1234567");
    t->Cedente->DigitoCodigoCedente = QStringLiteral("8");
    t->Cedente->CodigoConvenio = QStringLiteral("1234567");
    t->Cedente->EnderecoCedente = QStringLiteral("Rua das Flores, 100 - Centro - Curitiba/PR");
    t->Sacado->Nome = QStringLiteral("João da Silva Importações");
    t->Sacado->TipoInscricao = bo::tiPessoaFisica;
    t->Sacado->NumeroCPFCGC = QStringLiteral("12345678909");
    t->Sacado->Endereco.Rua = QStringLiteral("Avenida Paulista");
    t->Sacado->Endereco.Numero = QStringLiteral("1000");
    t->Sacado->Endereco.Complemento = QStringLiteral("sala 12");
    t->Sacado->Endereco.Bairro = QStringLiteral("Bela Vista");
    t->Sacado->Endereco.Cidade = QStringLiteral("São Paulo");
    t->Sacado->Endereco.Estado = QStringLiteral("SP");
    t->Sacado->Endereco.CEP = QStringLiteral("01310100");
    t->NossoNumero = QStringLiteral("12345678");
    t->NumeroDocumento = QStringLiteral("NF10");
    t->Carteira = QStringLiteral("109");
    t->DataDocumento = Data(2025, 2, 20);
    t->DataVencimento = Data(2025, 3, 5);
    t->ValorDocumento = rtl::Currency::FromCents(123456);
    t->Instrucoes.Add(QStringLiteral("Não receber após 30 dias do vencimento."));
    return t;
}

// Fills the form the output operations would choose and prepares its pages.
struct Impresso {
    explicit Impresso(bo::TboTitulo &t) : form(bo::CriarBoleto(t)), paginas(form->Prepare()) {}
    std::unique_ptr<bo::TFormBoleto> form;
    report::PreparedReport paginas;

    const report::PreparedPage &Pagina(int i = 0) const { return paginas.Page(i); }
    QString Texto(const QString &item, int pagina = 0) const { return Pagina(pagina).TextOf(item); }
    bool Tem(const QString &item, int pagina = 0) const { return Pagina(pagina).Has(item); }
};

// Reads an interleaved 2 of 5 barcode along one row of a page image: a run
// of alternating bars and spaces starting with the narrow bar of the start
// pattern, each width classified as wide when over twice that bar's, so it
// reads at any resolution where a module spans a pixel or more. "?" when no
// code reads.
inline QString LerCodigoDeBarras(const QImage &pagina, int linha)
{
    std::vector<int> larguras;
    std::vector<bool> pretos;
    int x = 0;
    const int w = pagina.width();
    auto escuro = [&](int px) { return qGray(pagina.pixel(px, linha)) < 128; };
    while (x < w) {
        const bool p = escuro(x);
        int n = 0;
        while (x < w && escuro(x) == p) ++x, ++n;
        larguras.push_back(n);
        pretos.push_back(p);
    }
    // The code is the stretch between white runs wider than ten narrow bars.
    for (size_t i = 0; i < larguras.size(); ++i) {
        if (!pretos[i]) continue;
        const int estreita = larguras[i];
        QString elementos;
        size_t j = i;
        for (; j < larguras.size(); ++j) {
            if (!pretos[j] && larguras[j] > 8 * estreita) break;
            elementos += larguras[j] > 2 * estreita ? u'1' : u'0';
        }
        if (elementos.size() > 20) {
            const QString lido = LerIntercalado2de5(elementos);
            if (lido != QLatin1String("?")) return lido;
        }
        i = j;
    }
    return QStringLiteral("?");
}

// The first row, from the top, where a 44-digit code reads.
inline QString LerCodigoDaPagina(const QImage &pagina, int deLinha = 0)
{
    for (int y = deLinha; y < pagina.height(); ++y) {
        const QString lido = LerCodigoDeBarras(pagina, y);
        if (lido.size() == 44) return lido;
    }
    return QStringLiteral("?");
}

} // namespace teste
