/*
 * Feeds Oracle SQL to the dialect and checks what comes back, from the rows of a long table of
 * statements to field names, parameters, caching and the limit on nesting. The DbTest tests mostly
 * make a query over the fixture's data, bind by name, open it and compare its rows as one text; an
 * error of the translation or of the engine arrives as an exception. The StatementKinds tests run
 * nothing: they read the steps of a translation and put plain texts to the classifiers. The table
 * has external linkage through its header, so other test sources can go through the same rows.
 */
#include "DialectCases.h"
#include "Fixture.h"

#include "platform/db/Dialect.h"
#include "platform/rtl/Currency.h"

using namespace dbtest;

namespace dbtest {

// In the expected text ~ is NULL, and an empty text means no row at all: ROWNUM = 2 never holds,
// as the first candidate is always number 1. An empty string counts as NULL, so nvl('', 'vazio')
// gives vazio and an empty bind compared with = matches 0 rows. Rounding goes by the decimal
// digits: round(1.005, 2) is 1.01, although the nearest binary double lies below 1.005. ADD_MONTHS
// stops at the end of a shorter month: 29/02/2024 plus 12 months is 28/02/2025.
const std::vector<Case> kCases = {
    // names, DUAL, schemas in any case, bare table names of qualified sources
    {"select dummy from dual", {}, "X"},
    {"SELECT * FROM tolva.dual", {}, "X"},
    {"SELECt Nome FROM Tolva_Fin.Fornecedor F WHERE F.CODIGO = 3", {}, "Gama"},
    {"SELECT TOLVA_FIN.FORNECEDOR.NOME FROM TOLVA_FIN.FORNECEDOR WHERE CODIGO = 3", {}, "Gama"},
    {"select fornecedor.nome from tolva_fin.fornecedor where fornecedor.codigo = 2", {}, "beta"},
    {"select v.numero_titulo from tolva_fin.v_titulo v where v.sequencial = 12", {}, "X"},
    {"select tolva_fin.fornecedor.* from tolva_fin.fornecedor where codigo = 2", {}, "2|beta|~"},
    // binds: text against a numeric key, numeric names, one value at several places
    {"select nome from tolva_fin.fornecedor where codigo = :1", {{"1", QStringLiteral("2")}}, "beta"},
    {"select count(*) from tolva_fin.titulo_pagar where codigo_fornecedor = :F or sequencial = :f + 11", {{"F", 1}}, "3"},
    {"select /*PRG #6018 */ * from (select codigo \"Código\", nome from tolva_fin.fornecedor) where \"Código\" = :codigo_filial",
     {{"codigo_filial", 3}}, "3|Gama"},
    {"SELECT t.numero_titulo --PRG# 3467 :nao\nFROM tolva_fin.titulo_pagar t WHERE t.sequencial = 10", {}, "NF-123"},
    {"select x.\"A\"\"B\" from (select 1 \"A\"\"B\" from dual) x", {}, "1"},
    {"select '/*DESCRICAO_CAMPO*/' DESCRICAO_CAMPO, ':x' from dual", {}, "/*DESCRICAO_CAMPO*/|:x"},
    {"delete /*PRG#4043*/ from TOLVA.CLAUSULA_IN where 1 = 0", {}, "ERR:does not return a result set"},
    // pseudo-columns and routines
    {"SELECT TO_CHAR(SYSDATE, 'DD/MM/YYYY HH24:MI:SS') \"Data\" FROM DUAL", {}, "15/03/2024 14:30:00"},
    {"select user \"USER\", uid - uid z from dual where 'ANA' = TRIM(USER)", {}, "ANA|0"},
    {"SELECT NVL(tolva.pkg_tolva.get_empresa,0) EMPRESA from DUAL", {}, "0"},
    {"select tolva_fin.pkg_titulo_pagar.valor_aberto(:s) v from dual", {{"s", 10}}, "1000.5"},
    {"select TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(10, TRUNC(SYSDATE)) from dual", {}, "-1"},
    {"select sequencial from tolva_fin.titulo_pagar where TOLVA.PERMISSAO_EMPRESA(codigo_fornecedor) = 1 order by 1", {}, "10;11"},
    {"select codigo from tolva_fin.fornecedor where codigo in (select codigo_fornecedor from tolva_fin.titulo_pagar) "
     "and not exists (select 1 from dual where 1 = 0) order by 1", {}, "1;2"},
    {"SELECT TOLVA_FIN.SQ_NAO_EXISTE.NEXTVAL FROM DUAL", {}, "ERR:ORA-02289"},
    {"select tolva.pkg_nao.existe(1) from dual", {}, "ERR:ORA-00904"},
    // functions and Oracle semantics
    {"select decode(null, null, 'nulo', 'outro'), decode(2, 1, 'um', 2, 'dois'), decode(3, 1, 'um', 'x'), decode(4, 1, 'um') from dual",
     {}, "nulo|dois|x|~"},
    {"SELECT DECODE(C.MASCARA_CNPJ,null,'',C.MASCARA_CNPJ || ';0') M FROM TOLVA.CONFIG_TOLVA C", {}, "00.000.000/0000-00;0"},
    {"select 'NF: ' || null || ' Serie: ' || 1 || nvl2(null, 'a', 'b'), null || null from dual", {}, "NF:  Serie: 1b|~"},
    {"select nvl('', 'vazio'), case when '' is null then 1 else 0 end, nvl(:n, 'nulo') from dual", {{"n", QString()}}, "vazio|1|nulo"},
    {"select count(*) from tolva_fin.titulo_pagar where numero_titulo = :n", {{"n", QStringLiteral("")}}, "0"},
    {"select trunc(data_vencimento) - trunc(to_date('01/03/2024')) dias from tolva_fin.titulo_pagar where sequencial = 11", {}, "14"},
    {"select to_char(data_vencimento, 'DD/MM/YYYY HH24:MI:SS') from tolva_fin.titulo_pagar where sequencial = 11", {}, "15/03/2024 18:00:00"},
    {"select to_char(to_date('15/03/2024'), 'FMMonth \"de\" YYYY'), to_char(to_date('15/03/2024'), 'MONTH') || '|' from dual", {},
     "Março de 2024|MARÇO    |"},
    {"select to_char(1,'09'), to_char(1234567.891, 'fm9G999G999G999D99'), to_char(0.5, 'FM9990D000'), to_char(123456, '99'), "
     "to_char(-12.5, 'FM9990D00') from dual", {}, " 01|1.234.567,89|0,500|###|-12,50"},
    {"select round(2.675, 2), round(-2.5), round(1.005, 2), trunc(2.679, 2) from dual", {}, "2.68|-3|1.01|2.67"},
    {"select to_char(add_months(to_date('31/01/2024'), 1), 'DD/MM/YYYY'), to_char(add_months(to_date('29/02/2024'), 12), 'DD/MM/YYYY'), "
     "to_char(add_months(to_date('15/01/2024'), 1), 'DD/MM/YYYY') from dual", {}, "29/02/2024|28/02/2025|15/02/2024"},
    {"select count(*) from tolva_fin.titulo_pagar where data_vencimento > TO_DATE('01/01/1500')", {}, "3"},
    {"select count(*) from tolva_fin.titulo_pagar where data_vencimento between :ini and :fim",
     {{"ini", QDate(2024, 3, 15)}, {"fim", QDate(2024, 3, 15)}}, "1"},
    {"select nvl(trim('  '), 'vazio'), replace('abc', 'b'), ltrim('xxa', 'x'), trunc(sysdate) || ' - ' from dual", {},
     "vazio|ac|a|15/03/2024 - "},
    {"select to_number('1,5') * 2, 10 / 4, 7 / :d, :c * 2 from dual",
     {{"d", 2}, {"c", QVariant::fromValue(rtl::Currency::FromDouble(1.25))}}, "3|2.5|3.5|2.5"},
    {"select 1 / (codigo - 1) from tolva_fin.fornecedor where codigo = 1", {}, "ERR:ORA-01476"},
    {"select valor / :v from tolva_fin.titulo_pagar", {{"v", 0}}, "ERR:ORA-01476"},
    {"SELECT SUBSTR(NUMERO_TITULO, INSTR(NUMERO_TITULO, '-')+1, LENGTH(NUMERO_TITULO)), INSTR(NUMERO_TITULO, '/'), "
     "LPAD(SEQUENCIAL, 5, '0'), RPAD('a', 3, '*'), SUBSTR('abc', 0, 2) FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL = 10", {},
     "123|0|00010|a**|ab"},
    {"select nome from tolva_fin.fornecedor where Upper(nome) like 'AÇÕES%' or lower(nome) = 'gama' order by 1", {}, "Ações Ômega;Gama"},
    {"select count(*) from tolva_fin.fornecedor where nome like :w", {{"w", QStringLiteral("B%")}}, "0"},
    {"select count(*) from tolva_fin.fornecedor where nome like '*BDE*%' or nome like 'b%'", {}, "1"},
    {"select NVL(ROUND(DBMS_LOB.GETLENGTH(arquivo)/1024/1024,0),0) TAMANHO from tolva_fin.titulo_pagar where sequencial = 10", {}, "0"},
    // ROWNUM, analytic sums, unions, MINUS
    {"select sequencial from (select sequencial from tolva_fin.titulo_pagar order by sequencial desc) where rownum = 1", {}, "12"},
    {"select sequencial from tolva_fin.titulo_pagar where sequencial > 0 and rownum <= :n", {{"n", 2}}, "10;11"},
    {"select sequencial from tolva_fin.titulo_pagar where rownum = 2", {}, ""},
    {"select sequencial, sum(valor) over() total from tolva_fin.titulo_pagar where sequencial < 12 order by 1", {}, "10|1500.6;11|1500.6"},
    {"select cidade from tolva_fin.fornecedor order by cidade", {}, "Rio;São Paulo;~"},
    {"select codigo, cidade from tolva_fin.fornecedor order by cidade desc, codigo", {}, "2|~;1|São Paulo;3|Rio"},
    {"select codigo, max(cidade) over (order by cidade) from tolva_fin.fornecedor order by 1", {}, "1|São Paulo;2|São Paulo;3|Rio"},
    {"select to_char(trunc(1234.5678, 2), 'FM9999999999999990.00'), to_char(0, 'FM9990.00') from dual", {}, "1234.56|0.00"},
    {"select 'b' \"Tipo documento\" from dual union all select 'a' from dual order by \"Tipo documento\"", {}, "a;b"},
    {"select codigo from tolva_fin.fornecedor minus select codigo_fornecedor from tolva_fin.titulo_pagar", {}, "3"},
    {"select sum(case when sequencial = 10 then 0 else valor end) from tolva_fin.titulo_pagar", {}, "2.775"},
    // what is not covered fails and names the construct
    {"select f.nome, t.sequencial from tolva_fin.fornecedor f, tolva_fin.titulo_pagar t "
     "where t.codigo_fornecedor(+) = f.codigo and f.codigo >= 2 order by f.codigo", {}, "beta|12;Gama|~"},
    {"select f.nome, t.sequencial from tolva_fin.fornecedor f, tolva_fin.titulo_pagar t where f.codigo = t.codigo_fornecedor(+) "
     "and t.valor(+) > 1 order by 1, 2", {}, "Ações Ômega|10;Gama|~;beta|12"},
    {"select count(*) from (select f.codigo from tolva_fin.fornecedor f, tolva_fin.titulo_pagar t "
     "where f.codigo = t.codigo_fornecedor (+)) x", {}, "4"},
    {"select f.nome from tolva_fin.fornecedor f, tolva_fin.titulo_pagar t where f.codigo = t.codigo_fornecedor(+) or 1 = 1", {},
     "ERR:(+) outer join with OR"},
    {"select codigo from tolva_fin.fornecedor start with codigo = 1 connect by prior codigo = codigo", {}, "ERR:CONNECT"},
    {"select sequencial into :x from tolva_fin.titulo_pagar", {}, "ERR:SELECT INTO"},
    {"select sequencial from tolva_fin.titulo_pagar where rownum = 1 order by 1", {}, "ERR:ROWNUM with ORDER BY"},
    {"select rownum from tolva_fin.titulo_pagar", {}, "ERR:ROWNUM outside"},
    {"select 1 from dual order by \"MISSING\"", {}, "ERR:ORA-00904"},
    {"select x from tolva_fin.nao_existe", {}, "ERR:ORA-00942"},
    {"select nao_existe from dual", {}, "ERR:ORA-00904"},
    {"select TOLVA_FIN.SQ_TITULO_PAGAR.CURRVAL from dual", {}, "ERR:CURRVAL"},
    {"select 1 from dual; select 2 from dual", {}, "ERR:several statements"},
    // row locks: the file's write transaction holds the whole database, a server locks the rows
    {"select nome from tolva_fin.fornecedor where codigo = :c for update", {{"c", 2}}, "beta"},
    {"select f.nome from tolva_fin.fornecedor f where f.codigo in (select codigo_fornecedor from tolva_fin.titulo_pagar) "
     "order by 1 FOR UPDATE NOWAIT", {}, "Ações Ômega;beta"},
    {"select nome from tolva_fin.fornecedor for update of nome", {}, "ERR:FOR UPDATE other than"},
};

} // namespace dbtest

// Each case gets a fresh query, so no bind or result carries over from the one before, and a
// failed expectation still lets the remaining cases run.
TEST_F(DbTest, TranslatorTable)
{
    for (const Case &c : kCases) {
        // All cases fail on the same source lines, so the trace is what tells which statement went
        // wrong.
        SCOPED_TRACE(c.sql);
        auto q = Query(QString::fromUtf8(c.sql));
        // Binding stays outside the try: an unknown name throws, and here that ends the test
        // instead of passing for the error a case expects.
        for (const auto &[name, value] : c.binds)
            q->ParamByName(QString::fromUtf8(name)).SetValue(value);
        const QString expected = QString::fromUtf8(c.expected);
        try {
            q->Open();
            // An ERR: case that opens without an error fails here as well, since its rows are
            // compared with the ERR: text itself.
            EXPECT_EQ(Rows(*q), expected) << q->TranslatedSQL().toStdString();
        } catch (const rtl::Exception &e) {
            // mid(4) drops the four characters of ERR:, so ERR:ORA-02289 asks for ORA-02289
            // anywhere in the message. The prefix has to be tested too: a case expecting the row X
            // would leave an empty part after mid(4), which every message contains, and its
            // failure would pass.
            EXPECT_TRUE(expected.startsWith(QLatin1String("ERR:")) && e.Message().contains(expected.mid(4)))
                << e.Message().toStdString() << "\n" << q->TranslatedSQL().toStdString();
        }
    }
}

TEST_F(DbTest, ResultNamesAndFieldKinds)
{
    // One statement mixes the sources a field's kind can come from: table columns, SYSDATE, a
    // number out of an inline view, RPAD with a fixed length, and an NVL whose kind is declared by
    // hand.
    auto q = Query(QStringLiteral("select juros_moeda, t.valor, nome \"Razão Social\", data_vencimento, sysdate \"Data\", "
                                  "rpad(' ', 30) campo, nvl(observacao, 'x') obs from tolva_fin.titulo_pagar t, "
                                  "(select 1 juros_moeda, nome from tolva_fin.fornecedor where codigo = 1) where t.sequencial = 10"));
    // Declared before Open, so that the fields are built with it. The name is the upper-case one
    // the result will carry, because obs is not quoted.
    q->DeclareFieldType(QStringLiteral("OBS"), db::ftMemo);
    q->Open();
    // Unquoted names and aliases come out in upper case, campo as CAMPO, while a quoted alias
    // keeps its letters: Data stays Data. The qualifier of t.valor is dropped.
    EXPECT_EQ(q->FieldNames(), QStringList({"JUROS_MOEDA", "VALOR", "Razão Social", "DATA_VENCIMENTO", "Data", "CAMPO", "OBS"}));
    EXPECT_EQ(q->FieldByName(QStringLiteral("valor")).DataType(), db::ftFloat);
    // Lookup by name ignores case, so Juros_Moeda finds JUROS_MOEDA. The constant 1 of the inline
    // view is a float, like the numeric column above.
    EXPECT_EQ(q->FieldByName(QStringLiteral("Juros_Moeda")).DataType(), db::ftFloat);
    EXPECT_EQ(q->FieldByName(QStringLiteral("DATA_VENCIMENTO")).DataType(), db::ftDateTime);
    EXPECT_EQ(q->FieldByName(QStringLiteral("Data")).DataType(), db::ftDateTime);
    EXPECT_EQ(q->FieldByName(QStringLiteral("CAMPO")).DataType(), db::ftString);
    // The size is RPAD's length argument, which is how a text gives a computed column a width.
    EXPECT_EQ(q->FieldByName(QStringLiteral("CAMPO")).Size(), 30);
    EXPECT_EQ(q->FieldByName(QStringLiteral("OBS")).DataType(), db::ftMemo);
    // An unknown name throws; callers get no null or empty field to test for.
    EXPECT_THROW(q->FieldByName(QStringLiteral("NAO_EXISTE")), db::EDatabaseError);

    // Both columns would be called CODIGO. The later one gets a numbered suffix, so each can still
    // be reached by name.
    auto twice = Query(QStringLiteral("select f.codigo, t.codigo_fornecedor codigo from tolva_fin.fornecedor f, tolva_fin.titulo_pagar t "
                                      "where t.codigo_fornecedor = f.codigo and t.sequencial = 12"));
    twice->Open();
    EXPECT_EQ(twice->FieldNames(), QStringList({"CODIGO", "CODIGO_1"}));

    // A column without an alias is named by its own text, in upper case and without blanks:
    // nvl(null, -1) becomes NVL(NULL,-1).
    auto unnamed = Query(QStringLiteral("select nvl(null, -1), count(*) from dual"));
    unnamed->Open();
    EXPECT_EQ(unnamed->FieldNames(), QStringList({"NVL(NULL,-1)", "COUNT(*)"}));

    // A typed empty table: RPAD columns over DUAL where 1 = 0.
    auto empty = Query(QStringLiteral("select rpad(' ', 2) conector, rpad(' ', 40) as valor1 from dual where 1 = 0"));
    empty->Open();
    EXPECT_TRUE(empty->IsEmpty());
    // With no row to measure, the sizes 40 and 2 can only come from the RPAD calls in the text.
    // The alias is found with AS and without it.
    EXPECT_EQ(empty->FieldByName(QStringLiteral("VALOR1")).Size(), 40);
    EXPECT_EQ(empty->FieldByName(QStringLiteral("CONECTOR")).Size(), 2);
}

TEST_F(DbTest, ParametersFromTheText)
{
    // Only a colon outside literals and comments opens a parameter, which leaves :WordSearch,
    // :wordsearch and :1. The first two are one name, whatever their case, hence the count of 2.
    auto q = Query(QStringLiteral("select :WordSearch a, :wordsearch b, ':nao' c, /* :nem */ :1 d, 'a::b' e\n"
                                  "from dual where 1 = 1 -- :tampouco\n"));
    // An assertion that ends the test, because the next two lines index the list.
    ASSERT_EQ(q->ParamCount(), 2);
    // The list follows the order of first appearance and keeps the spelling of the first place.
    EXPECT_EQ(q->Params()[0].Name(), QStringLiteral("WordSearch"));
    EXPECT_EQ(q->Params()[1].Name(), QStringLiteral("1"));
    // Set once, under a third spelling, the value has to reach both places; the rows begin with
    // x|x for that reason.
    q->ParamByName(QStringLiteral("WORDSEARCH")).SetAsString(QStringLiteral("x"));
    q->ParamByName(QStringLiteral("1")).SetAsFloat(2.5);
    q->Open();
    EXPECT_EQ(Rows(*q), QStringLiteral("x|x|:nao|2.5|a::b"));
    EXPECT_THROW(q->ParamByName(QStringLiteral("NEM")), db::EDatabaseError);

    // Values stay by name while the text is rewritten line by line.
    q->SQL().Clear();
    // WORDSEARCH is not set again: the x given above must outlast the cleared text and meet this
    // place.
    q->SQL().Add(QStringLiteral("select :wordsearch x,"));
    q->SQL().Add(QStringLiteral("  :Outro y from dual"));
    // Outro exists only since the line just added, so finding it shows that the parameters follow
    // the text without waiting for an Open.
    q->ParamByName(QStringLiteral("Outro")).SetAsInteger(7);
    // Changing the text has closed the earlier result, so the next Open runs the new statement.
    EXPECT_FALSE(q->Active());
    q->Open();
    EXPECT_EQ(Rows(*q), QStringLiteral("x|7"));
}

TEST_F(DbTest, TextRewrittenInBeforeOpenKeepsTheCallersValues)
{
    // The statement that runs is the one the handler writes during Open. This first text matters
    // because it gives EMPRESA a parameter that can be set beforehand.
    auto q = Query(QStringLiteral("select sequencial from tolva_fin.titulo_pagar where codigo_fornecedor = :EMPRESA"));
    q->ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
    q->BeforeOpen = [](db::TDataSet &d) {
        // The event passes the base class, which has to be cast to reach the query's text. The
        // cast is unchecked and holds because this handler is attached to a query.
        auto &self = static_cast<db::TQuery &>(d);
        self.SQL().Clear();
        self.SQL().Add(QStringLiteral("select sequencial from tolva_fin.titulo_pagar"));
        self.SQL().Add(QStringLiteral("where codigo_fornecedor = :EMPRESA and sequencial > :CHAVE order by 1"));
    };
    q->Open();
    EXPECT_TRUE(q->IsEmpty());  // CHAVE unset binds NULL: no row matches
    q->Close();
    // CHAVE came in with the rewrite of the first Open, so it can be set by name only now. The
    // second Open rewrites the text again and both values must outlast that: titles 10 and 11
    // belong to supplier 1, and only 11 is above 10.
    q->ParamByName(QStringLiteral("CHAVE")).SetAsInteger(10);
    q->Open();
    EXPECT_EQ(Rows(*q), QStringLiteral("11"));
}

TEST_F(DbTest, TranslationIsCachedPerText)
{
    const QString text = QStringLiteral("select nvl(tolva.pkg_tolva.get_empresa, 0) from dual");
    // Equal addresses mean one shared object, which is more than two translations that happen to
    // read the same.
    EXPECT_EQ(db::Translate(text).get(), db::Translate(text).get());
    // Both temporaries live until the comparison is done, so the uncached object cannot land on a
    // freed address and look equal by chance.
    EXPECT_NE(db::TranslateUncached(text).get(), db::Translate(text).get());
    // Each target keeps its own translation of the same text.
    EXPECT_EQ(db::Translate(text, db::Engine::Postgres).get(), db::Translate(text, db::Engine::Postgres).get());
    // The engine has to count in the cache's key, or one target would be handed SQL written for
    // the other.
    EXPECT_NE(db::Translate(text, db::Engine::Postgres).get(), db::Translate(text).get());
}

TEST_F(DbTest, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    // The text is before, then open repeated depth times, inner, close repeated as often, and
    // after. In the first row a depth of 2 would give SELECT ((1)) FROM DUAL.
    struct Nested {
        int depth;
        const char *before, *open, *inner, *close, *after;
        const char *expected;
    };
    // The limit of 200 holds whatever the nesting is made of: parentheses, concatenation, the
    // comparison of an outer join, function calls or the assignment in a block. The 201 NVL calls
    // are just one past it, while 40 parentheses must still give 1. At 3000 levels, a parser that
    // counted on only some of its recursive paths would go far past the limit on the others.
    const Nested cases[] = {
        {40, "SELECT ", "(", "1", ")", " FROM DUAL", "1"},
        {3000, "SELECT ", "(", "1", ")", " FROM DUAL", "ERR:nested deeper than 200"},
        {3000, "SELECT 'a' || ", "('b' || ", "'c'", ")", " FROM DUAL", "ERR:nested deeper than 200"},
        {3000, "SELECT * FROM DUAL D WHERE D.DUMMY(+) = ", "(", "'X'", ")", "", "ERR:nested deeper than 200"},
        {201, "SELECT ", "NVL(", "1", ", 0)", " FROM DUAL", "ERR:nested deeper than 200"},
        {3000, "BEGIN :x := ", "(", "1", ")", "; END;", "ERR:nested deeper than 200"},
    };
    for (const Nested &n : cases) {
        SCOPED_TRACE(n.depth);
        // Several rows share the depth 3000, so the start of the text is traced as well.
        SCOPED_TRACE(n.before);
        QString sql = QString::fromUtf8(n.before);
        for (int i = 0; i < n.depth; ++i)
            sql += QString::fromUtf8(n.open);
        sql += QString::fromUtf8(n.inner);
        for (int i = 0; i < n.depth; ++i)
            sql += QString::fromUtf8(n.close);
        sql += QString::fromUtf8(n.after);
        const QString expected = QString::fromUtf8(n.expected);
        try {
            // A block gives back no rows, so it runs through ExecSQL and its answer is read from
            // the parameter it assigns.
            if (sql.startsWith(QLatin1String("BEGIN"))) {
                auto q = Query(sql);
                q->ParamByName(QStringLiteral("x")).SetValue(0);
                q->ExecSQL();
                EXPECT_EQ(ValueText(q->ParamByName(QStringLiteral("x")).Value()), expected);
            } else {
                EXPECT_EQ(Select(sql), expected);
            }
        } catch (const rtl::Exception &e) {
            // Only an ordinary exception gets here. An exhausted stack would end the whole
            // process, with no later case run.
            EXPECT_TRUE(expected.startsWith(QLatin1String("ERR:")) && e.Message().contains(expected.mid(4))) << e.Message().toStdString();
        }
    }
}

// The connection is told what it runs: a server reads a query in batches
// through a cursor, takes a row lock's rows at once, and answers USER / UID
// itself. None of it may be fooled by comments, literals or subqueries.
TEST(StatementKinds, TheTranslationSaysWhatAStatementIs)
{
    FILE_RUN_ONLY("engine-free: the translation is read, not run");
    using db::StatementKind;
    // The session kinds are for a text that selects USER or UID alone from DUAL. A second column,
    // another table or even WHERE 1 = 1 makes it a plain query; an alias, a schema before DUAL and
    // the case of the letters change nothing.
    const struct {
        const char *oracle;
        StatementKind kind;
    } cases[] = {
        {"select user from dual", StatementKind::SessionUser},
        {"SELECT UID AS \"Id\" FROM TOLVA.DUAL", StatementKind::SessionUserId},
        {"select user u, uid from dual", StatementKind::Query},
        {"select user from tolva.config_tolva", StatementKind::Query},
        {"select user from dual where 1 = 1", StatementKind::Query},
        {"select nome from tolva_fin.fornecedor for update nowait", StatementKind::RowLock},
        {"select 'for update' /* for update */ from dual -- for update", StatementKind::Query},
        {"select * from (select nome from tolva_fin.fornecedor) x", StatementKind::Query},
        {"update tolva_fin.fornecedor set nome = 'for update'", StatementKind::Change},
        {"begin :x := user; end;", StatementKind::Query},
    };
    for (const auto &c : cases)
        for (db::Engine target : {db::Engine::Sqlite, db::Engine::Postgres}) {
            SCOPED_TRACE(c.oracle);
            // Translated afresh for each target, so that nothing cached by another test answers in
            // its place.
            const auto tr = db::TranslateUncached(QString::fromUtf8(c.oracle), target);
            // The translation carries its failure in error, and a failed one may have no step to
            // read, so both assertions come before steps[0].
            ASSERT_TRUE(tr->error.isEmpty()) << tr->error.toStdString();
            ASSERT_EQ(tr->steps.size(), 1u);
            EXPECT_EQ(tr->steps[0].Statement().kind, c.kind) << int(target);
            // The kind and the step's own flag must agree on whether rows come back. An Assign
            // step satisfies the right-hand side by itself: begin :x := user; end; is a Query to
            // the connection, whether or not the step is marked as returning rows.
            EXPECT_EQ(db::ReturnsRows(c.kind), tr->steps[0].returnsRows || tr->steps[0].kind == db::Step::Assign);
        }

    // Texts that never came through the translation, as a connection gets them.
    const struct {
        const char *sql;
        StatementKind kind;
    } plain[] = {
        {"BEGIN", StatementKind::Begin},
        {"begin transaction;", StatementKind::Begin},
        {"SAVEPOINT APPLY_UPDATES", StatementKind::Savepoint},
        {"release savepoint oracle_statement", StatementKind::Savepoint},
        {"RELEASE x", StatementKind::Savepoint},
        {"ROLLBACK TO SAVEPOINT x", StatementKind::TransactionEnd},
        {"COMMIT", StatementKind::TransactionEnd},
        {"SAVEPOINT a; SELECT 1", StatementKind::Change},
        {"WITH x AS (SELECT 1) SELECT * FROM x FOR NO KEY UPDATE", StatementKind::RowLock},
        {"SELECT 'for update' FROM t", StatementKind::Query},
        {"SELECT * FROM t WHERE k IN (SELECT k FROM u FOR UPDATE)", StatementKind::Query},
        {"-- BEGIN\nINSERT INTO t VALUES (1)", StatementKind::Change},
        {"", StatementKind::Change},
    };
    // Change is where a text lands that fits no other kind, such as the empty one or SAVEPOINT a;
    // SELECT 1, which is two statements. ROLLBACK TO SAVEPOINT counts as the end of a transaction
    // and not as a savepoint. A lock counts only at the outer level, so FOR UPDATE inside the IN
    // subquery leaves a Query.
    for (const auto &c : plain) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(db::ClassifyStatement(QString::fromUtf8(c.sql)), c.kind);
    }

    // A change of the schema at the head of any statement of a text; never
    // a word of a literal, a comment or a name.
    const struct {
        const char *sql;
        bool changes;
    } schema[] = {
        {"create table t(a int)", true},
        {"SET x = 1; DROP TABLE t", true},
        {"  LOCK TABLE t IN SHARE MODE", true},
        {"SELECT 'drop table t' FROM t", false},
        {"-- ALTER TABLE t\nSELECT 1", false},
        {"UPDATE t SET \"create\" = 1", false},
        {"SELECT create_date FROM t", false},
    };
    // The DROP after SET x = 1; is found because each statement of a text is looked at, not just
    // the first. LOCK TABLE counts here although it alters no table. The match is on whole words:
    // create_date is a name and does not start with CREATE for this purpose.
    for (const auto &c : schema) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(db::ChangesSchema(QString::fromUtf8(c.sql)), c.changes);
    }
}

// A server runs a statement that only draws a key where a number may be
// drawn and not used, and lets the answers read ahead of it stand: only a
// text that does nothing else, as the translation writes the module's
// draws, is one.
TEST(StatementKinds, ADrawFromASequenceIsOnlyATextThatDoesNothingElse)
{
    FILE_RUN_ONLY("engine-free: the translation is read, not run");
    // The module's draws as the translation writes them, and texts a
    // connection may be given as they are.
    const struct {
        const char *text;
        bool oracle;   // translated for the server first
        // The verdict on the final text, which for an Oracle row is the translated one.
        bool draws;
    } cases[] = {
        {"SELECT /*PRG #4043*/ TOLVA_FIN.SQ_TITULO_PAGAR.NEXTVAL SEQUENCIAL FROM DUAL", true, true},
        {"select tolva_fin.sq_titulo_pagar.nextval sequencial from dual", true, true},
        {"SELECT TOLVA_FIN.SQ_A.NEXTVAL A, TOLVA_FIN.SQ_B.NEXTVAL AS \"B\" FROM DUAL", true, true},
        {"SELECT TOLVA_FIN.SQ_A.NEXTVAL + 1 N FROM DUAL", true, false},
        {"SELECT TOLVA_FIN.SQ_A.NEXTVAL N FROM TOLVA_FIN.TITULO_PAGAR", true, false},
        {"SELECT TOLVA_FIN.SQ_A.NEXTVAL N FROM DUAL WHERE 1 = 0", true, false},
        {"SELECT TOLVA_FIN.SQ_A.NEXTVAL N, NOME FROM TOLVA_FIN.FORNECEDOR", true, false},
        {"INSERT INTO TOLVA_FIN.CUSTO_TITULO_PAGAR(ID_CUSTO_TITULO_PAGAR) VALUES (TOLVA_FIN.SQ_A.NEXTVAL)", true, false},
        {"SELECT nextval('s');", false, true},
        {"SELECT NEXTVAL('s') FROM ORACOMPAT.DUAL", false, true},
        {"SELECT nextval('s') n FROM dual", false, false},
        {"SELECT nextval($1::regclass)", false, false},
        {"SELECT nextval('s') UNION ALL SELECT nextval('s')", false, false},
        {"SELECT setval('s', 1)", false, false},
        {"SELECT tst.conta(1) FROM oracompat.dual -- nextval('s')", false, false},
        {"SELECT 'nextval(''s'')' FROM oracompat.dual", false, false},
        {"SELECT nextval('s'); DELETE FROM t", false, false},
    };
    // An Oracle row stops being a draw once something else hangs on it: + 1, a real table, a WHERE
    // or a column beside the number. Two sequences in one SELECT still count. Among the plain
    // texts, FROM ORACOMPAT.DUAL passes but an unqualified dual does not, and neither does a
    // sequence passed as $1.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QString sql = QString::fromUtf8(c.text);
        if (c.oracle) {
            // Only the PostgreSQL target is used, since the classifier is meant for the server's
            // SQL, where NEXTVAL has become a function call.
            const auto tr = db::TranslateUncached(sql, db::Engine::Postgres);
            ASSERT_TRUE(tr->error.isEmpty()) << tr->error.toStdString();
            ASSERT_EQ(tr->steps.size(), 1u);
            // From here on the translated text is judged, and it is also what a failure prints.
            sql = tr->steps[0].Statement().sql;
        }
        EXPECT_EQ(db::DrawsOnlyFromSequences(sql), c.draws) << sql.toStdString();
    }
}
