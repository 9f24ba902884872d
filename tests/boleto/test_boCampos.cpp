// The compact fields of the title model: text fields that share Qt's string
// blocks, and blocks of fields shared between titles until one is changed.
#include "boleto/boCobranca.h"

#include <gtest/gtest.h>
#include <utility>

using namespace bo;

namespace {

TEST(Campos, TextReadsBackAsWrittenAtEveryLength)
{
    const QString longo = QString(300, QLatin1Char('x')) + QStringLiteral("ção");
    const QString casos[] = {
        QString(),
        QStringLiteral("1"),
        QStringLiteral("341"),
        QStringLiteral("José da Silva Importações"),
        QStringLiteral("com\0zero no meio"),
        QString(QChar(u'\0')),
        longo,
    };
    for (const QString &caso : casos) {
        const TTexto campo(caso);
        EXPECT_EQ(campo.size(), caso.size()) << caso.toStdString();
        EXPECT_EQ(campo.toString(), caso) << caso.toStdString();
        EXPECT_EQ(campo.Vista(), caso) << caso.toStdString();
        EXPECT_EQ(campo.isEmpty(), caso.isEmpty()) << caso.toStdString();
        EXPECT_TRUE(campo == caso);
        // The string read holds its own terminating zero, as Qt's do.
        if (!caso.isEmpty()) EXPECT_EQ(campo.toString().constData()[caso.size()], QChar(u'\0'));
    }
}

TEST(Campos, TextsReadOrCopiedStayAsTheyWereWhenEitherSideChanges)
{
    TTexto campo(QStringLiteral("12345678"));
    TTexto copia = campo;
    EXPECT_EQ(copia.Vista().data(), campo.Vista().data());  // one block for both

    QString lida = campo;
    lida.append(QLatin1Char('9'));
    EXPECT_EQ(campo, "12345678");
    EXPECT_EQ(lida, "123456789");

    const QString guardada = campo;
    campo = QStringLiteral("outro");
    EXPECT_EQ(guardada, "12345678");
    EXPECT_EQ(copia, "12345678");
    campo.clear();
    EXPECT_TRUE(campo.isEmpty());
    EXPECT_EQ(copia, "12345678");

    // A string read from a field that is then dropped is the string's alone,
    // and can grow in place.
    QString sozinha;
    {
        const TTexto breve(QStringLiteral("ab"));
        sozinha = breve;
    }
    sozinha += QStringLiteral("cdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(sozinha, "abcdefghijklmnopqrstuvwxyz");
}

TEST(Campos, TextJoinsWithBuiltStrings)
{
    const TTexto agencia(QStringLiteral("0057")), conta(QStringLiteral("12345"));
    const QString junto = agencia % u'/' % conta % QStringLiteral("-0");
    EXPECT_EQ(junto, "0057/12345-0");
    EXPECT_EQ(QString(agencia + conta), "005712345");
}

TEST(Campos, ABlockNeverWrittenCostsNothingAndReadsItsDefaults)
{
    const TboTitulo t;
    EXPECT_FALSE(t.SacadoAvalista.Existe());
    EXPECT_FALSE(t.EmissaoQrCode.Existe());
    EXPECT_TRUE(t.SacadoAvalista->Nome.isEmpty());
    EXPECT_EQ(t.EmissaoQrCode->Gerar, 0);
    EXPECT_EQ(t.Sacado->TipoInscricao, tiPessoaFisica);
    EXPECT_FALSE(t.SacadoAvalista.Existe());  // reading made none

    TboTitulo escrito;
    escrito.SacadoAvalista->Nome = "Avalista";
    EXPECT_TRUE(escrito.SacadoAvalista.Existe());
}

TEST(Campos, CopiedTitlesShareTheirPeopleUntilOneIsChanged)
{
    TboTitulo origem;
    origem.Cedente->Nome = "Empresa";
    origem.Cedente->ContaBancaria.Banco.SetCodigo("341");
    origem.Sacado->Nome = "Pagador";
    TboTitulo a, b;
    a.Assign(origem);
    b.Assign(origem);
    EXPECT_EQ(&*std::as_const(a).Cedente, &*std::as_const(origem).Cedente);
    EXPECT_EQ(&*std::as_const(b).Sacado, &*std::as_const(origem).Sacado);

    a.Sacado->Nome = "Outro";
    EXPECT_EQ(std::as_const(a).Sacado->Nome, "Outro");
    EXPECT_EQ(std::as_const(b).Sacado->Nome, "Pagador");
    EXPECT_EQ(std::as_const(origem).Sacado->Nome, "Pagador");
    EXPECT_EQ(&*std::as_const(a).Cedente, &*std::as_const(origem).Cedente);  // the other block stays shared

    // A target whose own fields Assign keeps holds its own block.
    TboTitulo proprio;
    proprio.Cedente->IdentificacaoEmpresa = "proprio";
    proprio.Assign(origem);
    EXPECT_NE(&*std::as_const(proprio).Cedente, &*std::as_const(origem).Cedente);
    EXPECT_EQ(std::as_const(proprio).Cedente->Nome, "Empresa");
    EXPECT_EQ(std::as_const(proprio).Cedente->IdentificacaoEmpresa, "proprio");

    // Equal blocks found apart are joined; different ones are left.
    TboTitulo c, d;
    c.Sacado->Nome = "Pagador";
    d.Sacado->Nome = "Pagador";
    d.Cedente->Nome = "Diferente";
    c.CompartilharBlocos(origem);
    d.CompartilharBlocos(origem);
    EXPECT_EQ(&*std::as_const(c).Sacado, &*std::as_const(origem).Sacado);
    EXPECT_NE(&*std::as_const(d).Cedente, &*std::as_const(origem).Cedente);
    EXPECT_EQ(std::as_const(d).Cedente->Nome, "Diferente");
}

} // namespace
