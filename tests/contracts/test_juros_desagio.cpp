// Interest of a contract's invoice links by the formula of its financial
// product's routine, and the product in force for a contract.
#include "test_invoices_fixture.h"

#include "contracts/U_ContratoCambioDesagio.h"
#include "platform/rtl/Environment.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Render.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <sys/stat.h>

using namespace abascontratotest;

namespace {

// A test stores its formula and data first, opens a contract with Abre, runs CalculaJuros, then
// reads the interest with Juros and the dialogs with Mensagens. Changes to the tables belong
// before Abre, so that the contract opens on them.
class JurosTest : public AbasContratoTest {
protected:
    // The extra half day shows that the period counts whole days: with both dates truncated, 10.5
    // days give a period of 10. The other interest figures for contract 3 rest on that 10.
    void SetUp() override
    {
        AbasContratoTest::SetUp();
        // Movement 2 of contract 3 liquidated 10 days after the credit release.
        Executa("UPDATE TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO SET DATA_LIQUIDACAO = "
                "(SELECT DATA_CREDITO + 10.5 FROM TOLVA_FIN.CONTRATO_CAMBIO WHERE ID_CONTRATO_CAMBIO = 3) "
                "WHERE ID_MOVIMENTO_CONTRATO_CAMBIO = 2");
    }
    void TearDown() override
    {
        // This reverses the setup: the panel the tab was built on goes first, then the page passed
        // in ctx.Detalhe, and the base fixture last.
        painel.reset();
        aba.reset();
        AbasContratoTest::TearDown();
    }
    // A test may call this several times. Each call opens the contract again and replaces the
    // widgets and the tab, so don't keep a returned reference past the next call. With
    // arquivoDoTeste false the tab keeps the workbook path it chose itself, which the private
    // folder test relies on.
    TContratoCambioDesagio &Abre(int idContrato, bool arquivoDoTeste = true)
    {
        AbreContrato(idContrato);
        aba = std::make_unique<QWidget>();
        aba->resize(760, 240);
        painel = std::make_unique<QWidget>();
        contratos::TContratoCambioContexto ctx;
        ctx.Detalhe = aba.get();
        ctx.Contrato = contrato.get();
        ctx.DS_Contrato = &dsContrato;
        // The data source is connected before the tab is built, so the tab's constructor already
        // finds the contract behind ctx.DS_Contrato.
        dsContrato.SetDataSet(contrato.get());
        tab = new TContratoCambioDesagio(painel.get(), aba.get(), ctx);
        if (arquivoDoTeste)
            tab->NomeArquivoXls = dir.filePath("calculos_juros_ACC_ACE.xls");
        return *tab;
    }
    // Rewrites routine 1 in place, so the last call wins. The text travels as a bound parameter,
    // so line breaks and double quotes inside a formula reach the table unchanged.
    void Formula(const QString &formula, const char *valida = "S")
    {
        Executa("UPDATE TOLVA_FIN.ROTINA_CALCULO SET FORMULA = :F, FORMULA_VALIDA = :V WHERE ID_ROTINA_CALCULO = 1",
                {{"F", formula}, {"V", valida}});
    }
    // Walks the whole query in its own row order, giving one value per link, and leaves the cursor
    // at the end. Comparing the full list therefore also checks how many links there are.
    QList<double> Juros(const char *campo = "JUROS_MOEDA")
    {
        QList<double> j;
        db::TQuery &q = tab->Q_Desagio;
        for (q.First(); !q.Eof(); q.Next())
            j << q.FieldValues(campo).toDouble();
        return j;
    }
    // A second link of contract 3, on invoice 5, not liquidated.
    void SegundoVinculo()
    {
        // DATA_LIQUIDACAO is left out, which gives this link period 0. Having two links lets a
        // test tell a failure that stops the loop from one that affects a single row.
        Executa("INSERT INTO TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO (ID_MOVIMENTO_CONTRATO_CAMBIO, ID_CONTRATO_CAMBIO, ID_INVOICE, "
                "CODIGO_EMPRESA, DATA_MOVIMENTO, VALOR, ADIANTAMENTO, VALOR_MOEDA_CONTRATO) VALUES (50, 3, 5, 1, SYSDATE, 1000, 0, 1000)");
    }
    // Adds a name to the list of variables that the calculation defines in the workbook, so that a
    // formula can refer to it.
    void Variavel(const QString &nome)
    {
        Executa("INSERT INTO TOLVA_FIN.V_VARIAVEIS_CALCULO_CUSTO (OPERACAO, NOME) VALUES ('ACE_ACC_CP', :N)", {{"N", nome}});
    }
    // Taking the dialogs also empties the script's list, so each call returns only what was shown
    // since the previous one. The loops below depend on this to check each case by itself.
    QStringList Mensagens()
    {
        QStringList m;
        for (const ui::ShownDialog &d : script->Take())
            m << d.text;
        return m;
    }
    QTemporaryDir dir;
    db::TDataSource dsContrato;
    std::unique_ptr<QWidget> aba, painel;
    // Null until Abre runs. Juros reads through this pointer, so a contract must be open before it
    // is called.
    TContratoCambioDesagio *tab = nullptr;
};

TEST_F(JurosTest, FormulaOverSeveralLinesIsEvaluatedPerLink)
{
    // The simple interest is 100000 x 10 x 1 / 100 = 10000, so the formula gives 10000 x 2 + 10 =
    // 20010. The line break inside the formula and the one at its end must not disturb the
    // parsing.
    Formula("JUROS_MOEDA * 2\n   + PERIODO\n");
    Abre(3).CalculaJuros();
    // The query's simple interest: 100000 x 10 days x TAC 360/360 / 100.
    EXPECT_EQ(Juros(), QList<double>({20010}));
    // The amount in reais is the formula's result converted, 20010 x 5.3480 = 107013.48, and not
    // the query's original interest. The tolerance absorbs the rounding of the double product.
    EXPECT_NEAR(Juros("JUROS_REAIS").value(0), 20010 * 5.3480, 1e-6);
    EXPECT_TRUE(Mensagens().isEmpty());
    EXPECT_TRUE(QFile::exists(tab->NomeArquivoXls));
    EXPECT_EQ(tab->xls.Sheet(0).AsString(0, 0), "RESULTADO_FORMULA:");
    EXPECT_EQ(tab->xls.Sheet(0).FontColor(0, 2), QColor(Qt::blue));
    // Cells are addressed column first and from 0, while names use sheet notation: (0, 2) above is
    // A3, beside the PERIODO value in B3, and (1, 5) below is B6.
    EXPECT_EQ(tab->xls.NameDefinition("PERIODO"), tab->xls.Sheet(0).Name() + "!$B$3");
    // A variable without a column of the row leaves its cell empty.
    EXPECT_TRUE(tab->xls.Sheet(0).CellValue(1, 5).IsEmpty());
    EXPECT_TRUE(ui::RenderToPng(aba.get(), DirPng() + "tabDesagio.png", 760, 240));
}

TEST_F(JurosTest, ContractWithoutRoutineShowsZeroWithoutMessages)
{
    // Contract 1's product has no routine; its link is liquidated.
    Abre(1).CalculaJuros();
    EXPECT_EQ(Juros(), QList<double>({0}));
    EXPECT_TRUE(Mensagens().isEmpty());
    // An open link has period 0.
    Abre(5).AbreDesagio();
    // AbreDesagio runs without CalculaJuros here, so this period is the query's own and owes
    // nothing to a formula.
    EXPECT_EQ(tab->Q_Desagio.FieldValues("PERIODO").toDouble(), 0);
}

TEST_F(JurosTest, InvalidFormulaStopsBeforeAnyRowChanges)
{
    Formula("JUROS_MOEDA * 2", "N");
    Abre(3);
    // The user sees a single dialog, and EAbort then leaves the calculation.
    EXPECT_THROW(tab->CalculaJuros(), rtl::EAbort);
    EXPECT_EQ(Mensagens(), QStringList({"Fórmula 1 - DESAGIO ACC/ACE está com erros. Por favor, acessar o cadastro de "
                                        "fórmulas e corrigir o problema"}));
    // 10000 is still the query's simple interest, 100000 x 10 x 1 / 100. Had the formula run, it
    // would be 20000.
    EXPECT_EQ(Juros(), QList<double>({10000}));
}

TEST_F(JurosTest, MissingIndexIsReportedOnceAndGivesZero)
{
    Formula("JUROS_MOEDA * 2");
    // With two links lacking the same index, a report made per link would show two messages. The
    // test expects one message and a zero in both rows.
    SegundoVinculo();
    Executa("DELETE FROM TOLVA_FIN.MOVIMENTO_INDICE WHERE CODIGO_INDICE = 4");
    Abre(3).CalculaJuros();
    EXPECT_EQ(Juros(), QList<double>({0, 0}));
    const QStringList m = Mensagens();
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(m[0].startsWith("É Necessário informar a movimentação do indice na data ("));
    // Only the shape of the date is checked, two digits, two digits and four digits in
    // parentheses, and nothing may follow it.
    EXPECT_TRUE(m[0].contains(QRegularExpression("\\(\\d\\d/\\d\\d/\\d{4}\\)$"))) << m[0].toStdString();
}

TEST_F(JurosTest, FormulasTheWorkbookRefusesGiveZeroAndTheLoopGoesOn)
{
    SegundoVinculo();
    // The value would be a plain 1, so only the 500 levels of parentheses can cause the refusal.
    // Among the other cases, "JUROS_MOEDA *" has 13 characters, which puts the missing operand at
    // position 14, and "A1" is a valid reference whose cell holds the label text, so it fails only
    // when the result is read as a number.
    const QString fundo = QString("(").repeated(500) + "1" + QString(")").repeated(500);
    // Each refusal names what failed: the function or name, or the syntax.
    const struct { QString formula, motivo; } casos[] = {
        {"JUROS_MOEDA *", "Unexpected end of formula at position 14"},
        {"1/0", "#DIV/0!"},
        {"NAO_EXISTE + 1", "#NAME? (unknown name NAO_EXISTE)"},
        {"ARRED(PERIODO, 2)", "#NAME? (unknown function ARRED)"},
        {"DATEDIF(PERIODO + 1, 0, \"D\") + 1", "#NUM! (in DATEDIF)"},
        {"EDATE(PERIODO, 1E9)", "#NUM! (in EDATE)"},
        {fundo, "Formula nested too deeply (more than 64 levels)"},
        {"A1", "'RESULTADO_FORMULA:' is not a valid floating point value"},
    };
    // Each formula is stored before the contract is opened again, so every case starts from
    // freshly queried rows and not from the zeros of the case before.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.formula.left(40).toStdString());
        Formula(c.formula);
        Abre(3).CalculaJuros();
        EXPECT_EQ(Juros(), QList<double>({0, 0}));
        const QStringList m = Mensagens();
        // One message for each of the two links: the second proves that the first failure did not
        // end the loop.
        ASSERT_EQ(m.size(), 2);
        for (const QString &t : m)
            EXPECT_TRUE(t.startsWith("Falha ao Calcular os Juros -> " + c.motivo)) << t.toStdString();
    }
}

// Spreadsheet date functions over the link's dates; the expected interest
// is the period the query computed.
TEST_F(JurosTest, DateFunctionsComputeOverTheLinkDates)
{
    Variavel("DATA_LIBERACAO");
    Variavel("DATA_LIQUIDACAO");
    // The first three terms, DAYS, DATEDIF and the rounded YEARFRAC x 365, each give 10, and the
    // others add 0. With period 10, CEILING and FLOOR to 5 are both 10 and MOD by 1 is 0. The 1/0
    // in the untaken branch of IF must not spoil the result, and the one inside IFERROR must turn
    // into 0. The total is 30.
    Formula("DAYS(DATA_LIQUIDACAO, DATA_LIBERACAO) + DATEDIF(DATA_LIBERACAO, DATA_LIQUIDACAO, \"d\")\n"
            " + ROUND(YEARFRAC(DATA_LIBERACAO, DATA_LIQUIDACAO, 3) * 365, 0)\n"
            " + IF(AND(YEAR(DATA_LIQUIDACAO) >= 2000, MONTH(EOMONTH(DATA_LIQUIDACAO, 0)) = MONTH(DATA_LIQUIDACAO)),"
            " NETWORKDAYS(DATA_LIQUIDACAO, DATA_LIQUIDACAO) * 0, 1/0)\n"
            " + MAX(0, MIN(CEILING(PERIODO, 5) - FLOOR(PERIODO, 5), INT(TRUNC(ABS(-PERIODO))) * 0)) + MOD(PERIODO, 1)\n"
            " + IFERROR(1/0, 0) * OR(NOT(TRUE), FALSE)");
    Abre(3).CalculaJuros();
    const double periodo = Valor("SELECT TRUNC(M.DATA_LIQUIDACAO) - TRUNC(C.DATA_CREDITO) FROM TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO M, "
                                 "TOLVA_FIN.CONTRATO_CAMBIO C WHERE C.ID_CONTRATO_CAMBIO = M.ID_CONTRATO_CAMBIO AND "
                                 "M.ID_MOVIMENTO_CONTRATO_CAMBIO = 2").toDouble();
    // A period of 0 would let the comparison below pass with formulas that compute nothing, so the
    // test stops here unless it is 10.
    ASSERT_EQ(periodo, 10);
    EXPECT_EQ(Juros(), QList<double>({3 * periodo}));
    EXPECT_TRUE(Mensagens().isEmpty());
}

// A variable name the workbook refuses is reported for each link; the
// others still take their values and every link is computed.
TEST_F(JurosTest, RefusedVariableNameIsReportedAndTheRestComputes)
{
    SegundoVinculo();
    Variavel("TAXA ANUAL");
    // The liquidated link gives 10 x 2 = 20 and the open one 0. VALOR_CDI x 0 adds nothing to the
    // sum, but it would fail as an unknown name if the refused variable had kept the others from
    // being defined.
    Formula("PERIODO * 2 + VALOR_CDI * 0");
    Abre(3).CalculaJuros();
    EXPECT_EQ(Juros(), QList<double>({20, 0}));
    EXPECT_EQ(Mensagens(), QStringList({"Falha ao Calcular os Juros -> 'TAXA ANUAL' is not a valid name",
                                        "Falha ao Calcular os Juros -> 'TAXA ANUAL' is not a valid name"}));
    EXPECT_EQ(tab->xls.NameDefinition("VALOR_MOEDA"), tab->xls.Sheet(0).Name() + "!$B$6");
    EXPECT_FALSE(tab->xls.HasName("TAXA ANUAL"));
}

// The workbook of the last calculation lands in the user's own folder under
// the temporary folder (here the test's), for the user only; a link planted
// at its name or in place of the folder is never written through.
TEST_F(JurosTest, WorkbookIsWrittenInTheUsersPrivateFolder)
{
    const QByteArray tmpdirAntes = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    // The destructor restores the variable even when a failed ASSERT returns early, so later tests
    // don't inherit the folder. A null value means that TMPDIR was not set, which differs from set
    // but empty, so it is unset again.
    struct Restaura {
        QByteArray v;
        ~Restaura() { v.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", v); }
    } restaura{tmpdirAntes};
    // lstat looks at the link itself and not at its target, so a link left in place cannot pass
    // for a regular file. The -1 for a missing path fails the type and permission checks too.
    auto modo = [](const QString &p) {
        struct stat st;
        return ::lstat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode) : -1;
    };
    const QString pasta = dir.path() + "/VELMORIA-" + rtl::UserName();
    const QString arquivo = pasta + "/calculos_juros_ACC_ACE.xls";
    // The target of the planted link. Its content is compared at the end, after all the
    // calculations, to show that nothing was written through the link.
    const QString alheio = dir.filePath("alheio.txt");
    {
        QFile f(alheio);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("de outro");
    }
    Formula("PERIODO");
    // The first pass starts with no folder and must create both folder and file. The second finds
    // the folder in place but a link at the file's name, and must end with a regular file there.
    for (int passo = 0; passo < 2; ++passo) {
        SCOPED_TRACE(passo);
        if (passo == 1) {  // a link at the file's name, left from before
            ASSERT_TRUE(QFile::remove(arquivo));
            ASSERT_TRUE(QFile::link(alheio, arquivo));
        }
        Abre(3, false).CalculaJuros();
        EXPECT_EQ(tab->NomeArquivoXls, arquivo);
        EXPECT_EQ(Juros(), QList<double>({10}));
        // The mask 07777 covers the special bits as well as the permissions, so the folder must
        // have exactly 0700 and the file exactly 0600.
        EXPECT_EQ(modo(pasta) & 07777, 0700);
        EXPECT_TRUE(S_ISDIR(modo(pasta)));
        EXPECT_TRUE(S_ISREG(modo(arquivo)));
        EXPECT_EQ(modo(arquivo) & 07777, 0600);
    }
    // The folder's name taken by a link elsewhere: no file is written there,
    // and the interest is still computed.
    QDir(pasta).removeRecursively();
    QTemporaryDir outra;
    ASSERT_TRUE(QFile::link(outra.path(), pasta));
    Abre(3, false).CalculaJuros();
    EXPECT_EQ(Juros(), QList<double>({10}));
    EXPECT_TRUE(QDir(outra.path()).isEmpty());
    QFile f(alheio);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("de outro"));
    // Nothing has emptied the list during this test, so it covers all three calculations: giving
    // up the workbook brings no message to the user.
    EXPECT_TRUE(Mensagens().isEmpty());
}

// The product's validity starts on the contract date itself, so the test pins the lower limit as
// inclusive.
TEST_F(JurosTest, ProductInForceAcceptsTheSameDay)
{
    Executa("UPDATE TOLVA_FIN.PRODUTO_FINANCEIRO SET INICIO_VIGENCIA = "
            "(SELECT DATA_CONTRATO FROM TOLVA_FIN.CONTRATO_CAMBIO WHERE ID_CONTRATO_CAMBIO = 3) WHERE ID_PRODUTO_FINANCEIRO = 1");
    TContratoCambioDesagio &t = Abre(3);
    contrato->Edit();
    contrato->FieldByName("ID_PRODUTO_FINANCEIRO").Clear();
    t.alimentaInformacoesProduto();
    EXPECT_EQ(contrato->FieldValues("ID_PRODUTO_FINANCEIRO").toInt(), 1);
    EXPECT_EQ(contrato->FieldValues("PRODUTO_FINANCEIRO").toString(), "ACC BANCO DO BRASIL");
    // A product of another bank is refused and cleared.
    contrato->FieldByName("ID_PRODUTO_FINANCEIRO").SetAsInteger(4);
    // The exit handler is called directly because setting the field from code does not move the
    // focus.
    t.NumEditProdutoFinanceiroExit(nullptr);
    EXPECT_EQ(Mensagens(), QStringList({"Produto Financeiro não encontrado para esse Banco, Conta Corrente e Data Validade. "
                                        "Por favor Verifique!"}));
    EXPECT_TRUE(contrato->FieldByName("ID_PRODUTO_FINANCEIRO").IsNull());
}

TEST_F(JurosTest, ProductNeedsBankAccountAndDateFirst)
{
    TContratoCambioDesagio &t = Abre(3);
    contrato->Edit();
    const std::pair<const char *, QString> casos[] = {
        {"CODIGO_BANCO", "O Banco não foi informado. Por favor Verifique!"},
        {"SEQUENCIAL_CONTA_CORRENTE", "A Conta Corrente não foi informada. Por favor Verifique!"},
        {"DATA_CONTRATO", "A Data do Contrato não foi informada. Por favor Verifique!"},
    };
    for (const auto &[campo, mensagem] : casos) {
        contrato->FieldByName(campo).Clear();
        EXPECT_FALSE(t.ValidaPrenchimentoCamposProdutoFinanceiro());
        EXPECT_EQ(Mensagens(), QStringList({mensagem}));
        // Each field gets back the value it had before Edit, so the next case again lacks only
        // one. The final check, which expects true, confirms that all three were restored.
        contrato->FieldByName(campo).SetValue(contrato->FieldByName(campo).OldValue());
    }
    EXPECT_TRUE(t.ValidaPrenchimentoCamposProdutoFinanceiro());
}

} // namespace
