// The supplier write-back: the favoured bank data, or the PIX key for the
// banks that pay PIX to a key, copied into the title's supplier.
#include "ModalidadeFixture.h"

#include "hostdb/HostDb.h"
#include "platform/rtl/Exceptions.h"
#include "support/FalhaInjetada.h"

using namespace modalidadetest;

namespace {

// Clicks the form's supplier update button and reads the FORNECEDOR row back to see what changed.
// Restaura gives the supplier known values, Preenche fills the instruction, and the answer to the
// question is queued before Clica. Cadastro then returns the row as one text, which is compared
// along with the messages shown. The tests cover bank data against PIX key, the cases that change
// nothing, and an UPDATE that fails.
const QString Pergunta = QStringLiteral("Confirma a atualização dos dados referente \r a banco, agência e conta-corrente no cadastro do "
                                        "fornecedor?");

class FornecedorTest : public ModalidadeTest {
protected:
    // The base SetUp comes first because the supplier's code is read through the form. A missing
    // code reads as 0 and stops the test here, before Restaura updates by it.
    void SetUp() override
    {
        ModalidadeTest::SetUp();
        fornecedor = form->CampoTitulo(QStringLiteral("codigo_fornecedor")).toLongLong();
        ASSERT_GT(fornecedor, 0);
        Restaura();
    }
    // Each value differs from what Preenche enters, so Cadastro shows column by column whether the
    // click wrote it.
    void Restaura()
    {
        Executa(QStringLiteral("UPDATE TOLVA_MAT.FORNECEDOR SET CODIGO_BANCO = 399, CODIGO_AGENCIA = 1, DIGITO_AGENCIA = '0',"
                               " CONTA_CORRENTE_FORNECEDOR = 2, DIGITO_CONTA_CORRENTE = '0', TIPO_CHAVE = '01', CHAVE_PIX = '+551100'"
                               " WHERE CODIGO_FORNECEDOR = :F"),
                {{"F", fornecedor}});
    }
    // Fills the bank fields and the PIX key together, so the same input shows which of the two a
    // bank and type send to the supplier.
    void Preenche(double banco, const QString &tipo)
    {
        NovaInstrucao(banco, tipo);
        form->Poe(QStringLiteral("CODIGO_BANCO_FORNECEDOR"), 1);
        form->Poe(QStringLiteral("CODIGO_AGENCIA_FORNECEDOR"), QStringLiteral("0012"));
        form->Poe(QStringLiteral("DIGITO_AGENCIA_FORNECEDOR"), QStringLiteral("X"));
        form->Poe(QStringLiteral("CONTA_CORRENTE_FORNECEDOR"), QStringLiteral("000345"));
        form->Poe(QStringLiteral("DIGITO_CONTA_FORNECEDOR"), QStringLiteral("9"));
        form->Poe(QStringLiteral("TIPO_CHAVE"), QStringLiteral("02"));
        form->Poe(QStringLiteral("CHAVE_PIX"), QStringLiteral("fulano@exemplo.com"));
    }
    // Joins the seven columns in SELECT order. Antes, dados and chave use that order, so a new
    // column has to be added to them and to the loop's limit.
    QString Cadastro()
    {
        db::TQuery q(QStringLiteral("Data_Base"));
        q.SQL().SetText(QStringLiteral("SELECT CODIGO_BANCO, CODIGO_AGENCIA, DIGITO_AGENCIA, CONTA_CORRENTE_FORNECEDOR,"
                                       " DIGITO_CONTA_CORRENTE, TIPO_CHAVE, CHAVE_PIX FROM TOLVA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :F"));
        q.ParamByName(QStringLiteral("F")).SetAsInteger(fornecedor);
        q.Open();
        QStringList s;
        for (int i = 0; i < 7; ++i)
            s << q.Fields(i).AsString();
        return s.join('|');
    }
    void Clica() { form->B_AtualizaCadForn->OnClick(form->B_AtualizaCadForn); }
    qint64 fornecedor = 0;
};

// This is the row as Restaura leaves it; the two must change together.
const QString Antes = QStringLiteral("399|1|0|2|0|01|+551100");

} // namespace

TEST_F(FornecedorTest, GravaOsDadosBancariosOuAChavePixConformeBancoETipo)
{
    struct Caso {
        double banco;
        const char *tipo;
        QString fica;
        QStringList mensagens;
    };
    // The key pair keeps Restaura's values, while 0012 and 000345 come back as 12 and 345.
    const QString dados = QStringLiteral("1|12|X|345|9|01|+551100");
    // The bank columns keep Restaura's values, and the key entered in lower case is stored in
    // upper case.
    const QString chave = QStringLiteral("399|1|0|2|0|02|FULANO@EXEMPLO.COM");
    // Neither bank nor type decides alone: type 45 writes the key for 237 but the bank data for
    // 33, and bank 341 writes the key for 47 but the bank data for 01. The key cases show the
    // question and no success message.
    const Caso casos[] = {
        {33, "45", dados, {Pergunta, "Dados atualizados!"}},
        {1, "01", dados, {Pergunta, "Dados atualizados!"}},
        {341, "47", chave, {Pergunta}},
        {237, "45", chave, {Pergunta}},
        {41, "45", chave, {Pergunta}},
        {637, "47", chave, {Pergunta}},
        {341, "01", dados, {Pergunta, "Dados atualizados!"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.banco).arg(c.tipo).toStdString());
        Restaura();
        Preenche(c.banco, QString::fromLatin1(c.tipo));
        script->Answer(ui::mrYes);
        Clica();
        EXPECT_EQ(Cadastro(), c.fica);
        EXPECT_EQ(script->Texts(), c.mensagens);
        script->Take();
        Instrucoes().Cancel();
    }
}

TEST_F(FornecedorTest, NaoMudaNadaComNaoSemDireitoOuComChaveRecusada)
{
    Preenche(33, QStringLiteral("01"));
    script->Answer(ui::mrNo);
    Clica();
    EXPECT_EQ(Cadastro(), Antes);

    // The rights change while the form is open and Clica calls the handler directly, so the
    // handler itself has to check them. It does so before asking, as the permission message is the
    // only text.
    hostdb::SetSessionRights(*conn, 0, 1, 0);
    script->Take();
    EXPECT_THROW(Clica(), rtl::EAbort);
    EXPECT_EQ(script->Texts(), QStringList{"Usuário sem permissão para alterar registros."});
    EXPECT_EQ(Cadastro(), Antes);
    hostdb::SetSessionRights(*conn, 0, 0, 0);
    Instrucoes().Cancel();

    // Without the right the button is also off when the form shows.
    hostdb::SetSessionRights(*conn, 0, 1, 0);
    NovaInstrucao(33, QStringLiteral("01"));
    EXPECT_FALSE(form->B_AtualizaCadForn->Enabled());
    hostdb::SetSessionRights(*conn, 0, 0, 0);
    Instrucoes().Cancel();

    // A key the check refuses: its message only; no statement.
    Preenche(341, QStringLiteral("45"));
    // Type 03 needs 11 or 14 characters and "123" has 3. The question is still asked and answered
    // first; the check then aborts with the row unchanged.
    form->Poe(QStringLiteral("TIPO_CHAVE"), QStringLiteral("03"));
    form->Poe(QStringLiteral("CHAVE_PIX"), QStringLiteral("123"));
    script->Take();
    script->Answer(ui::mrYes);
    EXPECT_THROW(Clica(), rtl::EAbort);
    EXPECT_EQ(script->Texts(), (QStringList{Pergunta, "Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!\r\nFavor verificar."}));
    EXPECT_EQ(Cadastro(), Antes);
    Instrucoes().Cancel();
}

TEST_F(FornecedorTest, UmaAtualizacaoQueFalhaMostraOErroENaoOSucesso)
{
    // Declared after SetUp has run Restaura, so that UPDATE still works and only the one made by
    // the click is made to fail.
    const testsupport::FalhaInjetada recusa(*conn, QStringLiteral("TOLVA_MAT.FORNECEDOR"), QStringLiteral("UPDATE"),
                                            QStringLiteral("cadastro bloqueado"));
    Preenche(33, QStringLiteral("01"));
    script->Answer(ui::mrYes);
    // Unlike the refusals, which raise EAbort, a database error stays inside the handler and is
    // shown as the second message.
    EXPECT_NO_THROW(Clica());
    const QStringList t = script->Texts();
    // Must be an ASSERT, since t[1] would be out of range with fewer messages.
    ASSERT_EQ(t.size(), 2);
    EXPECT_TRUE(t[1].startsWith(QStringLiteral("Erro ao atualizar os dados do fornecedor. ("))) << t[1].toStdString();
    EXPECT_TRUE(t[1].contains(QStringLiteral("cadastro bloqueado")));
    EXPECT_FALSE(t.contains(QStringLiteral("Dados atualizados!")));
    EXPECT_EQ(Cadastro(), Antes);
    Instrucoes().Cancel();
}
