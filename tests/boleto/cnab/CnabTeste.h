#pragma once
// Helpers of the collection-file tests: a small fixed-width parser that checks
// a record field by field against a hand-written list covering every
// position, builders of return lines, and a filled title per bank.
#include "boleto/boCobranca.h"
#include "boleto/cnab/boArquivoCobranca.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace cnabteste {

struct Esperado {
    int Inicio;
    int Tamanho;
    QString Valor;
};

// The record must have exactly `tamanho` characters and the expected fields
// must cover 1..tamanho without gap or overlap; every field is compared.
inline void ConfereRegistro(const QString &registro, int tamanho, const std::vector<Esperado> &campos)
{
    ASSERT_EQ(registro.size(), tamanho) << registro.toStdString();
    int proximo = 1;
    for (const Esperado &c : campos) {
        ASSERT_EQ(c.Inicio, proximo) << "expected list has a gap or overlap at " << c.Inicio;
        ASSERT_EQ(c.Valor.size(), c.Tamanho) << "expected value of the wrong width at " << c.Inicio;
        EXPECT_EQ(registro.mid(c.Inicio - 1, c.Tamanho), c.Valor)
            << "positions " << c.Inicio << "-" << (c.Inicio + c.Tamanho - 1);
        proximo = c.Inicio + c.Tamanho;
    }
    ASSERT_EQ(proximo, tamanho + 1) << "expected list does not reach the end of the record";
}

inline QString Bs(int n) { return QString(n, QLatin1Char(' ')); }
inline QString Zs(int n) { return QString(n, QLatin1Char('0')); }
inline QString Esq(const QString &s, int n) { return s.leftJustified(n, QLatin1Char(' '), true); }
inline QString Num(const QString &s, int n) { return s.rightJustified(n, QLatin1Char('0'), true); }
inline QString Num(qint64 v, int n) { return Num(QString::number(v), n); }

inline rtl::TDateTime Dia(int ano, int mes, int dia) { return rtl::EncodeDate(ano, mes, dia); }

// A line of blanks with values placed at 1-based positions.
inline QString Linha(int tamanho, std::initializer_list<std::pair<int, QString>> valores)
{
    QString s(tamanho, QLatin1Char(' '));
    for (const auto &[inicio, valor] : valores) s.replace(inicio - 1, valor.size(), valor);
    return s;
}

// The message of the rtl::Exception a call raises; fails when none is raised.
inline QString Mensagem(const std::function<void()> &f)
{
    try {
        f();
    } catch (const rtl::Exception &e) {
        return e.Message();
    }
    ADD_FAILURE() << "no exception raised";
    return QString();
}

// A complete title of the given bank.
inline void PreencherTitulo(bo::TboTitulo &t, const QString &banco)
{
    t.Cedente->TipoInscricao = bo::tiPessoaJuridica;
    t.Cedente->NumeroCPFCGC = QStringLiteral("12345678000190");
    t.Cedente->Nome = QStringLiteral("Empresa Exemplo Ltda");
    t.Cedente->CodigoCedente = QStringLiteral("654321");
    t.Cedente->DigitoCodigoCedente = QStringLiteral("7");
    bo::TboContaBancaria &c = t.Cedente->ContaBancaria;
    c.Banco.SetCodigo(banco);
    c.CodigoAgencia = QStringLiteral("1234");
    c.DigitoAgencia = QStringLiteral("5");
    c.NumeroConta = QStringLiteral("56789");
    c.DigitoConta = QStringLiteral("0");
    t.Sacado->TipoInscricao = bo::tiPessoaFisica;
    t.Sacado->NumeroCPFCGC = QStringLiteral("12345678901");
    t.Sacado->Nome = QStringLiteral("José da Silva");
    t.Sacado->Endereco.Rua = QStringLiteral("Rua das Flores");
    t.Sacado->Endereco.Numero = QStringLiteral("100");
    t.Sacado->Endereco.Complemento = QStringLiteral("Apto 1");
    t.Sacado->Endereco.Bairro = QStringLiteral("Centro");
    t.Sacado->Endereco.CEP = QStringLiteral("01310100");
    t.Sacado->Endereco.Cidade = QStringLiteral("São Paulo");
    t.Sacado->Endereco.Estado = QStringLiteral("SP");
    t.SeuNumero = QStringLiteral("SN0001");
    t.NossoNumero = QStringLiteral("12345678");
    t.NumeroDocumento = QStringLiteral("DOC1");
    t.Carteira = QStringLiteral("109");
    t.TipoOcorrencia = bo::toRemessaRegistrar;
    t.DataVencimento = Dia(2025, 3, 5);
    t.ValorDocumento = rtl::Currency::FromCents(15000);
    t.EspecieDocumento = bo::edDuplicataMercantil;
    t.AceiteDocumento = bo::adSim;
    t.DataDocumento = Dia(2025, 2, 1);
    t.ValorMoraJuros = rtl::Currency::FromCents(50);
    t.DataMoraJuros = Dia(2025, 3, 6);
    t.DataDesconto = Dia(2025, 3, 1);
    t.ValorDesconto = rtl::Currency::FromCents(500);
    t.ValorAbatimento = rtl::Currency::FromCents(125);
}

// A collection holding one copy of the title.
inline void Colecao(bo::TboCobranca &cob, const bo::TboTitulo &t)
{
    cob.DataArquivo = Dia(2025, 2, 10);
    cob.NumeroArquivo = 42;
    cob.Titulos().Add(t);
}

} // namespace cnabteste
