/*
 * Runs the database routines of U_TOLVA against the test database that the HostDbTest fixture
 * opens, with host as the raw connection and database as the program's own access to it.
 * Configuration and company parameters are read as whole rows and kept until the clerk's action
 * ends, so a test that changes them through host or a second connection must call FimDaAcao before
 * it reads again. Changes sent by the program itself are seen at once. The AlternaTrechosSQL tests
 * mostly work on the query text alone and need no connection.
 */
#include "FrameFixture.h"
#include "frame/common/U_TOLVA.h"

#include "platform/db/Routines.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/Exceptions.h"
#include "support/SqlTeste.h"

#include "platform/db/PgConnection.h"

#include <QBuffer>
#include <QCoreApplication>
#include <sqlite3.h>

using namespace U_TOLVA;
using frametest::HostDbTest;

namespace {

class UTolvaDb : public HostDbTest {};

QString SqlOf(db::TQuery &q) { return q.SQL().Text(); }

// The clerk's action ends where the program returns to its event loop.
void FimDaAcao() { QCoreApplication::processEvents(); }

} // namespace

TEST_F(UTolvaDb, BuscaCampoReadsOneValueOrNull)
{
    EXPECT_EQ(BuscaCampo("TOLVA_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", 1).toString(), "TOLVA ALIMENTOS S.A.");
    // No matching row gives Null, not an error, so a caller cannot tell it from a column that is
    // Null.
    EXPECT_TRUE(BuscaCampo("TOLVA_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", 99).isNull());
    // A Null key is bound as '' and so matches no row.
    EXPECT_TRUE(BuscaCampo("TOLVA_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", QVariant()).isNull());
    // The extra condition is its own line "AND (...)" and may refer to bound values.
    EXPECT_TRUE(BuscaCampo("TOLVA_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "UF = :uf", 1, {{"uf", "SP"}}).isNull());
    // Key and extra condition must both hold: company 2 is in MS and is found, while company 1
    // with SP above is not.
    EXPECT_EQ(BuscaCampo("TOLVA_FIS.EMPRESA", "CIDADE", "CODIGO_EMPRESA", "UF = :uf", 2, {{"uf", "MS"}}).toString(), "DOURADOS");
    // A value holding quotes stays a value.
    EXPECT_TRUE(BuscaCampo("TOLVA_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "UF = :uf", 1,
                           {{"uf", "MS' OR '1'='1"}}).isNull());
}

TEST_F(UTolvaDb, BuscaCamposGivesTheRowAsTextParameters)
{
    // Empties one column, to show that a Null arrives as empty text while the parameter still
    // exists under its name.
    host->Execute("UPDATE \"TOLVA_FIS.EMPRESA\" SET FONE = NULL WHERE CODIGO_EMPRESA = 2");
    auto row = BuscaCampos("TOLVA_FIS.EMPRESA", "CODIGO_EMPRESA, RAZAO_SOCIAL, FONE", "CODIGO_EMPRESA", "", 2);
    // The result is empty when no row matches, as for company 7 below, so it has to be tested
    // before it is dereferenced.
    ASSERT_TRUE(row);
    ASSERT_EQ(row->Count(), 3);
    EXPECT_EQ((*row)[0].Name(), "CODIGO_EMPRESA");
    EXPECT_EQ((*row)[0].AsString(), "2");
    EXPECT_EQ((*row)[1].AsString(), "TOLVA ALIMENTOS S.A. - FILIAL DOURADOS");
    EXPECT_EQ((*row)[2].Name(), "FONE");
    // The parameters are text whatever the column holds; the numeric company code above is read as
    // "2".
    EXPECT_EQ((*row)[2].DataType(), db::ftString);
    EXPECT_EQ((*row)[2].AsString(), "");
    EXPECT_EQ((*row)[2].ParamType(), db::ptInputOutput);
    EXPECT_FALSE(BuscaCampos("TOLVA_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", 7));
}

TEST_F(UTolvaDb, SessionCompanyUserAndConfiguration)
{
    host->SetState("EMPRESA", 2);
    EXPECT_EQ(RetornaEmpresaSessao().toInt(), 2);
    // A session without a company counts as company 0 instead of giving Null.
    host->SetState("EMPRESA", QVariant());
    EXPECT_EQ(RetornaEmpresaSessao().toInt(), 0);
    EXPECT_EQ(RetornaNomeEmpresa(1), "TOLVA ALIMENTOS S.A.");
    EXPECT_EQ(RetornaNomeEmpresa(42), "");
    EXPECT_EQ(RetornaUsuarioBanco(), "TOLVA");
    // Besides checking the value, this read makes the program keep the configuration row, so the
    // DELETE below goes unnoticed until the action ends.
    EXPECT_EQ(BuscaConfiguracao("MOEDA_NACIONAL").toInt(), 1);
    host->Execute("DELETE FROM \"TOLVA.CONFIG_TOLVA\"");
    // The host's own statement is as a DBA's: the clerk's next action sees it.
    FimDaAcao();
    EXPECT_TRUE(BuscaConfiguracao("MOEDA_NACIONAL").isNull());
}

namespace {

// What a column's own statement gives, as each column was always read: the
// value, or the failure's text.
struct Leitura {
    // Null both when the read gave Null and when it failed; falha tells the two apart.
    QVariant valor;
    QString falha;
};

// Turns an exception into its text, so a failing read can be compared with another failing read
// instead of ending the test.
template <class Read>
Leitura Le(Read &&read)
{
    try {
        return {read(), QString()};
    } catch (const std::exception &e) {
        return {QVariant(), QString::fromUtf8(e.what())};
    }
}

// The yardstick for the kept rows: a new query for one column on each call, with nothing
// remembered. porNome takes the value by field name, otherwise the first field is used; the two
// ways can fail differently for expressions, so each caller picks the one its routine must match.
Leitura PorColuna(const QString &sql, const QString &campo, const Binds &binds, bool porNome)
{
    return Le([&] {
        db::TQuery q(QStringLiteral("Data_Base"));
        q.SQL().SetText(sql);
        for (auto it = binds.begin(); it != binds.end(); ++it)
            q.ParamByName(it.key()).SetValue(it.value());
        q.Open();
        return q.IsEmpty() ? QVariant() : porNome ? q.FieldByName(campo).Value() : q.Fields(0).Value();
    });
}

void EsperaIgual(const Leitura &lida, const Leitura &porColuna, const QString &caso)
{
    // Adds the case to every failure message below; without it a mismatch inside the nested loops
    // would not say which column or state it belongs to.
    SCOPED_TRACE(caso.toStdString());
    EXPECT_EQ(lida.falha, porColuna.falha);
    EXPECT_EQ(lida.valor.isNull(), porColuna.valor.isNull());
    // Compared apart from the value because QVariant treats numbers of different types as equal:
    // an int 1 and a double 1.0 would pass the next check.
    EXPECT_EQ(lida.valor.typeId(), porColuna.valor.typeId());
    EXPECT_EQ(lida.valor, porColuna.valor);
}

// The statements this program sends meanwhile, on the file or the server.
class Enviados {
public:
    // Counting starts here and stops in the destructor, so the object's scope sets what is
    // counted. The engine decides the means: SQLite has a trace callback, the server connection a
    // statement hook.
    explicit Enviados(db::Connection &c) : m_servidor(c.Kind() != db::Engine::Sqlite)
    {
        if (m_servidor) {
            // The hook keeps this object's address, so the object must stay where it is and the
            // hook must be taken off before it goes.
            db::SetServerStatementHook([this](const QByteArray &, const std::vector<std::optional<QByteArray>> &) { ++m_n; });
        } else {
            m_db = db::SqliteHandle(c);
            sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &Enviados::Conta, this);
        }
    }
    ~Enviados()
    {
        // Has to undo exactly what the constructor installed; a later statement would otherwise
        // count into a destroyed object.
        if (m_servidor)
            db::SetServerStatementHook(nullptr);
        else
            sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
    }
    int Statements() const { return m_n; }

private:
    // Static because SQLite calls it through a plain C function pointer; the counter comes back as
    // the second argument, which is the pointer registered with the trace.
    static int Conta(unsigned, void *self, void *, void *)
    {
        ++static_cast<Enviados *>(self)->m_n;
        return 0;
    }
    bool m_servidor;
    // Borrowed from the connection and never closed here; stays null on the server engine.
    sqlite3 *m_db = nullptr;
    int m_n = 0;
};

// Real columns first, then spellings that a lookup in a kept row could get wrong: other letter
// case, a missing column, an expression and a leading blank.
const QStringList kColunasConfiguracao = {
    "PLANO_CONTAS_UNIFICADO", "MOEDA_NACIONAL", "MOEDA_ESTRANGEIRA1", "MOEDA_ESTRANGEIRA2", "CONTA_MOEDA_INTERNACIONAL",
    "APROVACAO_PAGAMENTO", "UTILIZA_ACADEMICO", "UTILIZA_REPLICACAO_DADOS", "ATIVA_LOG_AUDITORIA", "RECIBO_TITULO_PAGAR",
    "IMPRIME_RECIBO_PAGAR", "CALCULO_FATURAMENTO", "MASCARA_CNPJ", "MASCARA_CPF", "VALIDAR_CNPJ_CPF",
    "DATA_SISTEMA_CUSTO_NE",
    // Spelled as callers spell them, a column the table lacks, expressions.
    "plano_contas_unificado", "Data_Sistema_Custo_NE", "COLUNA_QUE_NAO_HA", "NVL(MOEDA_ESTRANGEIRA2, 7)",
    " MOEDA_NACIONAL"};
const QStringList kColunasParametros = {
    "ID_PARAMETRO", "CODIGO_EMPRESA", "PRODUTO_FINANCEIRO_COD_INDICE", "ALTERA_TITULO_PAGAR",
    "CODIGO_EMPRESA_LOCAL_TIT_PAGAR", "DIAS_VENCIMENTO_FUTURO_PAGAR", "dias_minimo_vencimento",
    "QTDE_APROVACAO_FINANCEIRA", "OCORRENCIA_ADIANTAMENTO", "COLUNA_QUE_NAO_HA", "NVL(DIAS_MINIMO_VENCIMENTO, -1)"};

} // namespace

// A read answered from the action's row gives what the column's own
// statement gives: the value and its type, Null for a Null and for no row,
// the same failure for a column the table lacks.
TEST_F(UTolvaDb, ConfigurationAndParametersAnswerAsEachColumnRead)
{
    struct Estado {
        const char *nome;
        const char *mudanca;   // plain SQL, or none
    };
    // The changes add up, since nothing is restored between states. The deletion therefore comes
    // last: after it, no configuration row is left to set to Null.
    const Estado estados[] = {
        {"as the demo has it", nullptr},
        {"with Nulls", "UPDATE \"TOLVA.CONFIG_TOLVA\" SET MOEDA_ESTRANGEIRA2 = NULL, CALCULO_FATURAMENTO = NULL, "
                       "DATA_SISTEMA_CUSTO_NE = NULL"},
        {"parameters with Nulls", "UPDATE \"TOLVA_FIN.PARAMETROS\" SET ALTERA_TITULO_PAGAR = NULL, "
                                  "DIAS_MINIMO_VENCIMENTO = NULL WHERE CODIGO_EMPRESA = 1"},
        {"without rows", "DELETE FROM \"TOLVA.CONFIG_TOLVA\""},
    };
    // Company 1 comes as a number and as text, 2 as a double, 99 has no parameters and the last is
    // Null. Rows kept per company must not mix these up or change what a direct read would give.
    const QVariant empresas[] = {1, 2.0, QStringLiteral("1"), 99, QVariant()};
    const QString parametros = QStringLiteral("SELECT %1 FROM TOLVA_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :EMPRESA");
    for (const Estado &estado : estados) {
        if (estado.mudanca)
            host->Execute(QString::fromUtf8(estado.mudanca));
        // Each column both first and later in its action.
        for (bool primeira : {true, false}) {
            FimDaAcao();
            if (!primeira) {
                // Loads the configuration and each company's parameters beforehand, so the reads
                // below meet rows that are already kept.
                BuscaConfiguracao(QStringLiteral("MASCARA_CPF"));
                for (const QVariant &empresa : empresas)
                    BuscaParametro(QStringLiteral("ID_PARAMETRO"), empresa);
            }
            for (const QString &campo : kColunasConfiguracao) {
                const QString caso = QStringLiteral("%1, %2, %3").arg(estado.nome, campo, primeira ? "first" : "later");
                // Both sides go through the same kind of wrapper, so for COLUNA_QUE_NAO_HA the two
                // error texts are compared instead of two values.
                EsperaIgual(Le([&] { return BuscaConfiguracao(campo); }),
                            PorColuna(QStringLiteral("SELECT %1 FROM TOLVA.CONFIG_TOLVA").arg(campo), campo, {}, true), caso);
            }
            for (const QVariant &empresa : empresas)
                for (const QString &campo : kColunasParametros) {
                    // The type name is part of the label because the number 1 and the text "1"
                    // would otherwise print alike.
                    const QString caso = QStringLiteral("%1, %2 of %3 (%4), %5")
                                             .arg(estado.nome, campo, empresa.toString(), empresa.typeName(),
                                                  primeira ? "first" : "later");
                    EsperaIgual(Le([&] { return BuscaParametro(campo, empresa); }),
                                PorColuna(parametros.arg(campo), campo, {{"EMPRESA", empresa}}, false), caso);
                }
        }
    }
}

TEST_F(UTolvaDb, OneActionReadsTheConfigurationAndACompanysParametersOnce)
{
    // Starts a fresh action; the two reads after it fetch the rows, and from then on no statement
    // may be sent.
    FimDaAcao();
    EXPECT_EQ(BuscaConfiguracao("MOEDA_NACIONAL").toInt(), 1);
    EXPECT_EQ(BuscaParametro("ALTERA_TITULO_PAGAR", 1).toInt(), 0);
    {
        // The inner block ends this counter before the next one starts. A connection has one trace
        // callback, so an overlapping counter would replace this one, and this one's destructor
        // would then switch the other off.
        Enviados enviados(*host);
        EXPECT_EQ(BuscaConfiguracao("MOEDA_ESTRANGEIRA1").toInt(), 2);
        EXPECT_EQ(BuscaConfiguracao("calculo_faturamento").toString(), "METODO_A");
        EXPECT_EQ(BuscaConfiguracao("MOEDA_NACIONAL").toInt(), 1);
        EXPECT_EQ(BuscaParametro("CODIGO_EMPRESA_LOCAL_TIT_PAGAR", 1).toInt(), 1);
        QList<std::pair<QString, Binds>> antecipadas;
        // These calls list the statements worth sending ahead. With both rows already kept there
        // is nothing to fetch, so the list stays empty.
        AntecipaConfiguracao(antecipadas);
        AntecipaParametros(antecipadas, 1);
        EXPECT_TRUE(antecipadas.isEmpty());
        EXPECT_EQ(enviados.Statements(), 0);
    }
    // Another company's are its own row.
    Enviados enviados(*host);
    // Company 1's row cannot answer for company 2, so at least one statement has to go out.
    EXPECT_EQ(BuscaParametro("CODIGO_EMPRESA_LOCAL_TIT_PAGAR", 2).toInt(), 2);
    EXPECT_GT(enviados.Statements(), 0);
}

// Another clerk or a DBA may change the configuration between two of the
// clerk's actions; a change this program writes is seen at once.
TEST_F(UTolvaDb, ConfigurationChangedBetweenActionsIsSeenByTheNext)
{
    // A connection of its own to the same database, so its updates bypass the program just as
    // another user's would.
    const auto dba = db::Connection::Open(host->Location(), QStringLiteral("TOLVA"));
    FimDaAcao();
    // Reads the old values first, so that rows are kept; without this the next reads would go to
    // the database anyway and prove nothing.
    EXPECT_EQ(BuscaConfiguracao("APROVACAO_PAGAMENTO").toInt(), 0);
    EXPECT_EQ(BuscaParametro("DIAS_VENCIMENTO_FUTURO_PAGAR", 1).toInt(), 0);
    dba->Execute("UPDATE \"TOLVA.CONFIG_TOLVA\" SET APROVACAO_PAGAMENTO = 1");
    dba->Execute("UPDATE \"TOLVA_FIN.PARAMETROS\" SET DIAS_VENCIMENTO_FUTURO_PAGAR = 30 WHERE CODIGO_EMPRESA = 1");
    FimDaAcao();
    EXPECT_EQ(BuscaConfiguracao("APROVACAO_PAGAMENTO").toInt(), 1);
    EXPECT_EQ(BuscaParametro("DIAS_VENCIMENTO_FUTURO_PAGAR", 1).toInt(), 30);

    QList<std::pair<QString, Binds>> antecipadas;
    // Sent through the program's own access, so the kept rows must be dropped at once: no
    // FimDaAcao stands between these updates and the reads.
    sqlteste::Executa("UPDATE TOLVA.CONFIG_TOLVA SET APROVACAO_PAGAMENTO = 0");
    sqlteste::Executa("UPDATE TOLVA_FIN.PARAMETROS SET DIAS_VENCIMENTO_FUTURO_PAGAR = 45 WHERE CODIGO_EMPRESA = 1");
    EXPECT_EQ(BuscaConfiguracao("APROVACAO_PAGAMENTO").toInt(), 0);
    EXPECT_EQ(BuscaParametro("DIAS_VENCIMENTO_FUTURO_PAGAR", 1).toInt(), 45);
    // Within a transaction that may yet go either way.
    database->StartTransaction();
    sqlteste::Executa("UPDATE TOLVA.CONFIG_TOLVA SET APROVACAO_PAGAMENTO = 1");
    EXPECT_EQ(BuscaConfiguracao("APROVACAO_PAGAMENTO").toInt(), 1);
    // The row read inside the transaction holds 1. The rollback must discard that row too, or the
    // next read would report a change that never took place.
    database->Rollback();
    EXPECT_EQ(BuscaConfiguracao("APROVACAO_PAGAMENTO").toInt(), 0);
}

TEST_F(UTolvaDb, AllCompaniesNeedNoDatabase)
{
    // Without a handle and with a path that cannot be opened, any attempt to reach the database
    // would fail. Zero and negative codes must be answered before that.
    database->SetHandle(nullptr);
    database->SetParams({"SERVER NAME=/nonexistent/dir/none.db"});
    EXPECT_EQ(RetornaNomeEmpresa(0), "<Todas>");
    EXPECT_EQ(RetornaNomeEmpresa(-3), "<Todas>");
}

TEST_F(UTolvaDb, SequencesByTrimmedName)
{
    // Both spellings must reach the same sequence: the blanks are trimmed, and the second call
    // gives the number right after the first.
    const double first = ProximoValorSequence("  TOLVA_FIN.SQ_CONTRATO_CAMBIO ");
    EXPECT_EQ(ProximoValorSequence("TOLVA_FIN.SQ_CONTRATO_CAMBIO"), first + 1);
    try {
        ProximoValorSequence("  TOLVA_FIN.SQ_NADA  ");
        FAIL();
    } catch (const rtl::Exception &e) {
        // The message names the sequence without the blanks it was asked with.
        EXPECT_EQ(e.Message(), "Sequence TOLVA_FIN.SQ_NADA não existe!");
    }
}

TEST_F(UTolvaDb, ServerClockIsTheDatabases)
{
    const double fixed = rtl::EncodeDateTime(2026, 5, 4, 10, 20, 30);
    db::SetServerClock([fixed] { return fixed; });
    const double read = DataHoraServidor();
    // Taken off before the check, so the clock no longer depends on this test whatever the
    // outcome.
    db::SetServerClock(nullptr);
    // One millionth of a day is about 0.09 s, which allows for rounding in the conversion but not
    // for a wrong second.
    EXPECT_NEAR(read, fixed, 1e-6);
}

TEST_F(UTolvaDb, KeyListsByValueType)
{
    // The type of the value picks the column: numbers go to NUMERO, dates to DATA, text to
    // CARACTER. One key may mix them, as key 5 does here with six rows.
    GravaClausulaIn(5, 12);
    GravaClausulaIn(5, 1234.5);
    GravaClausulaIn(5, QVariant::fromValue(rtl::Currency::FromString("7,25")));
    GravaClausulaIn(5, rtl::VarFromDateTime(rtl::EncodeDate(2026, 3, 15)));
    GravaClausulaIn(5, rtl::VarFromDateTime(rtl::EncodeDateTime(2026, 3, 15, 8, 30, 0)));
    GravaClausulaIn(5, QStringLiteral("ABC"));
    // A row under another key, so that the deletion at the end can be seen to spare it.
    GravaClausulaIn(6, 1);
    // Numbers typed with the session's decimal comma are stored as numbers.
    EXPECT_EQ(sqlteste::Lista(*host, "SELECT NUMERO FROM \"TOLVA.CLAUSULA_IN\" WHERE CHAVE = 5 AND NUMERO IS NOT NULL ORDER BY NUMERO", "|"),
              "7.25|12|1234.5");
    // Both dates fall on the same day: the smaller is the bare date, and the larger shows that the
    // time of day is stored as well.
    EXPECT_NEAR(Value("SELECT MIN(DATA) FROM \"TOLVA.CLAUSULA_IN\" WHERE CHAVE = 5").toDouble(), rtl::EncodeDate(2026, 3, 15), 1e-6);
    EXPECT_NEAR(Value("SELECT MAX(DATA) FROM \"TOLVA.CLAUSULA_IN\" WHERE CHAVE = 5").toDouble(),
                rtl::EncodeDateTime(2026, 3, 15, 8, 30, 0), 1e-6);
    EXPECT_EQ(Value("SELECT CARACTER FROM \"TOLVA.CLAUSULA_IN\" WHERE CHAVE = 5 AND CARACTER IS NOT NULL").toString(), "ABC");

    // A boolean, a Null and a 64-bit integer are refused, although the last is a number: the
    // accepted types are a fixed set.
    for (const QVariant &bad : {QVariant(true), QVariant(), QVariant(qlonglong(1))}) {
        try {
            GravaClausulaIn(5, bad);
            ADD_FAILURE() << bad.typeName();
        } catch (const rtl::Exception &e) {
            EXPECT_EQ(e.Message(), "Tipo de dado inválido!");
        }
    }
    // Still the six rows from above, so a refused value writes nothing.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM \"TOLVA.CLAUSULA_IN\" WHERE CHAVE = 5").toInt(), 6);
    ApagaClausulaIn(5);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM \"TOLVA.CLAUSULA_IN\"").toInt(), 1);
}

TEST_F(UTolvaDb, LogoOnlyFromABitmap)
{
    host->SetState("EMPRESA", 1);
    EXPECT_TRUE(RetornaLogotipoEmpresa().isNull());
    // Builds a small bitmap in memory; its uneven size of 4 by 3 would show up swapped sides when
    // it is read back.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    host->Execute("UPDATE \"TOLVA_FIS.EMPRESA\" SET LOGOTIPO = ? WHERE CODIGO_EMPRESA = 1", {bmp});
    EXPECT_EQ(RetornaLogotipoEmpresa().size(), QSize(4, 3));
    // Data that starts with a GIF signature gives a null image, just like an empty column, and
    // raises no error.
    host->Execute("UPDATE \"TOLVA_FIS.EMPRESA\" SET LOGOTIPO = ? WHERE CODIGO_EMPRESA = 1", {QByteArray("GIF89a....")});
    EXPECT_TRUE(RetornaLogotipoEmpresa().isNull());
}

TEST_F(UTolvaDb, AbreConsultaOpensWithBoundValues)
{
    std::unique_ptr<db::TQuery> q;
    // The query is created into q, which owns it; the returned pointer is the same object, for
    // direct use, and must not be deleted.
    db::TQuery *opened = AbreConsulta(q, "select RAZAO_SOCIAL from tolva_fis.empresa where codigo_empresa = :e", {{"e", 2}});
    ASSERT_EQ(opened, q.get());
    EXPECT_TRUE(q->Active());
    EXPECT_EQ(q->Fields(0).AsString(), "TOLVA ALIMENTOS S.A. - FILIAL DOURADOS");
    EXPECT_EQ(EntidadeAtiva(1), 1);
    EXPECT_EQ(EntidadeAtiva(999), 0);
}

TEST_F(UTolvaDb, SubstituiTextoSQLWorksLineByLine)
{
    db::TQuery q("Data_Base");
    q.SQL().Add("select a");
    q.SQL().Add("from x /* Clausula WHERE */");
    SubstituiTextoSQL(q, "/* Clausula WHERE */", "where a = :a");
    EXPECT_EQ(SqlOf(q), "select a\nfrom x where a = :a");
    // The searched text exists only across the line break between "select a" and "from x". Each
    // line is searched on its own, so nothing is replaced.
    SubstituiTextoSQL(q, "a\nfrom", "zz");  // no text spans two lines
    EXPECT_EQ(SqlOf(q), "select a\nfrom x where a = :a");
}

// ---- optional sections

namespace {

QString Alterna(const QString &text, const QStringList &names, bool on)
{
    // The query is never opened and serves only as a holder of text, so no database has to exist
    // under this name.
    db::TQuery q("Data_Base");
    q.SQL().SetText(text);
    AlternaTrechosSQL(q, names, on);
    return q.SQL().Text();
}

} // namespace

TEST(AlternaTrechosSQL, SwitchesSectionsByName)
{
    const QString live = "select * from t\nwhere 1 = 1\n/*EMP(I)*/ and empresa = :empresa /*EMP(F)*/\n"
                         "/*DATA(I)*/and data >= :d/*DATA(F)*/ order by 1\n/*EMP(I)*/ and x = ':a' /*EMP(F)*/";
    // The begin and end marks merge into one comment marked (R). Colons inside are doubled,
    // :empresa to ::empresa, so the query sees no parameter there. Both EMP sections change, while
    // DATA stays live.
    const QString off = Alterna(live, {"EMP"}, false);
    EXPECT_EQ(off, "select * from t\nwhere 1 = 1\n/*EMP(R) and empresa = ::empresa EMP(R)*/\n"
                   "/*DATA(I)*/and data >= :d/*DATA(F)*/ order by 1\n/*EMP(R) and x = '::a' EMP(R)*/");
    // Round trips, one name or several.
    EXPECT_EQ(Alterna(off, {"EMP"}, true), live);
    const QString bothOff = Alterna(live, {"EMP", "DATA"}, false);
    EXPECT_FALSE(bothOff.contains("(I)"));
    // The names are given in the other order here, which must make no difference to the restored
    // text.
    EXPECT_EQ(Alterna(bothOff, {"DATA", "EMP"}, true), live);

    // Already in the requested state, or unknown names: nothing changes.
    EXPECT_EQ(Alterna(live, {"EMP", "OUTRO"}, true), live);
    EXPECT_EQ(Alterna(off, {"EMP"}, false), off);
    // A literal colon of a live section survives the trip.
    const QString colon = "/*H(I)*/ and hora = '10::30' /*H(F)*/";
    // The doubled colon is there before any switching, so switching back on must undo only the
    // doubling that switching off added.
    EXPECT_EQ(Alterna(Alterna(colon, {"H"}, false), {"H"}, true), colon);
    // A longer name ending in the same letters is another section.
    const QString names = "/*AB(R) x = :a AB(R)*/ /*B(R) y = :b B(R)*/";
    // "AB(R)" contains "B(R)", so a plain text search for the mark would also hit the wrong
    // section.
    EXPECT_EQ(Alterna(names, {"B"}, true), "/*AB(R) x = :a AB(R)*/ /*B(I)*/ y = :b /*B(F)*/");
}

TEST(AlternaTrechosSQL, SwitchedOffSectionIsOneCommentTheDatabaseSkips)
{
    hostdb::Install();
    // Declared before the database and the query that use it, so it is destroyed after both.
    auto host = hostdb::OpenTestDatabase();
    db::TDatabase database("Data_Base");
    database.SetHandle(host.get());
    db::TQuery q("Data_Base");
    q.SQL().SetText("select codigo_empresa from tolva_fis.empresa where 1 = 1\n"
                    "/*E(I)*/ and codigo_empresa = :empresa /*E(F)*/");
    // Must come before Open: a live section would leave :empresa in the statement with no value
    // bound to it.
    AlternaTrechosSQL(q, {"E"}, false);
    q.Open();  // no parameter left to bind
    EXPECT_EQ(q.ParamCount(), 0);
}

TEST(AlternaTrechosSQL, MalformedMarkersLeaveTheTextAlone)
{
    const QString cases[][2] = {
        // end before begin
        {"a /*N(F)*/ b /*N(I)*/ c /*N(F)*/", "off"},
        {"a /*N(I)*/ b", "off"},              // begin without end
        {"a /*N(R) b", "on"},                  // begin without end
        {"/*M(I)*/ m /*M(F)*/ a /*N(F)*/ b /*N(I)*/", "off"},  // a good name before a bad one: no partial change
    };
    for (const auto &c : cases) {
        // Every case is run with both names, M and N. In the last one M is well formed and N is
        // not, and M must not be switched either: the change is made for all names or for none.
        const bool on = c[1] == QLatin1String("on");
        EXPECT_EQ(Alterna(c[0], {"M", "N"}, on), c[0]) << c[0].toStdString();
    }
}

TEST(AlternaTrechosSQL, ASectionHoldingACommentEndIsRefused)
{
    const QString text = "select 1 /*N(I)*/ /*PRG #4043*/ from dual /*N(F)*/";
    db::TQuery q("Data_Base");
    q.SQL().SetText(text);
    try {
        AlternaTrechosSQL(q, {"N"}, false);
        FAIL();
    } catch (const rtl::Exception &e) {
        EXPECT_EQ(e.Message(), "O trecho \"N\" do SQL contém \"*/\" e não pode ser desligado.");
    }
    // The refusal comes before any change, so the caller still holds a usable statement.
    EXPECT_EQ(q.SQL().Text(), text);
}

TEST_F(UTolvaDb, DueDateReleaseAndUserId)
{
    const double due = rtl::EncodeDate(2026, 7, 1);
    host->Execute("INSERT INTO \"TOLVA_FIN.LIBERACAO_VENCIMENTO_PAGAR\" VALUES (1, (SELECT MIN(CODIGO_FORNECEDOR) FROM "
                  "\"TOLVA_MAT.FORNECEDOR\"), 'NF-9', 'TOLVA', ?)", {due});
    const double fornecedor = Value("SELECT MIN(CODIGO_FORNECEDOR) FROM \"TOLVA_MAT.FORNECEDOR\"").toDouble();
    // The user's name matches in any letter case and the due date by day only: due + 0.5 is noon
    // of the same day and counts as released, while due + 1 is the next day and gives 0.
    EXPECT_EQ(VerificaLiberacaoVencimentoPagar(1, fornecedor, "NF-9", "tolva", due + 0.5), 1);
    EXPECT_EQ(VerificaLiberacaoVencimentoPagar(1, fornecedor, "NF-9", "TOLVA", due + 1), 0);
    EXPECT_EQ(RetornaCodigoUsuarioBanco(), host->UserId());
}
