/*
 * Prints the payment receipt for chosen payable titles, on paper or in a preview, in a layout
 * picked by configuration. ImprimeRecibo drives it: it opens the company queries, maps the
 * configured layout to a prebuilt report, asks for a payment date where the layout needs one,
 * checks that something was paid and runs the report. The constructor gives each query its SQL and
 * builds the reports; as a row prints, the report's callback opens the payment queries for that
 * payee and fills the labels of each copy. The chosen titles, and any chosen transactions, are
 * read from CLAUSULA_IN under fixed keys, and v_lista_valor_liquidado decides whether the
 * transactions count.
 */
#include "payables/U_Titulo_Pagar_DataPagamento.h"

#include "frame/common/U_TOLVA.h"
#include "frame/forms/U_Preview.h"
#include "payables/TituloPagarComum.h"
#include "payables/U_Titulo_Pagar.h"
#include "platform/report/DbDataSource.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Documents.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/ui/Interaction.h"

#include <cmath>

ui::TLazyForm<TF_Titulo_Pagar_DataPagamento> F_Titulo_Pagar_DataPagamento;

using namespace titulopagar;

namespace {

const QString kBase = QStringLiteral("Data_Base");

// The titles chosen for the receipt, and the payee among them.
const char *const kEscolhidos = "T.SEQUENCIAL_TITULO_PAGAR IN (SELECT CI.NUMERO FROM TOLVA.CLAUSULA_IN CI WHERE CI.CHAVE = 0)";
// Kinds of settlement that count as paying.
const char *const kPagante = "TB.PAGAR = 1 AND TB.TIPO IN ('B', 'C', 'D')";

// "15 de MARÇO de 2026" of a date expression.
QString DataPorExtenso(const QString &data)
{
    // Builds the DECODE pairs from the program's own month list, so the month name does not depend
    // on the language of the Oracle session. Index 2 becomes the key '03' followed by the third
    // name, matching what TO_CHAR(..., 'MM') returns; the zero padding is needed for that match.
    QStringList meses;
    for (int i = 0; i < U_TOLVA::Meses.size(); ++i)
        meses << QStringLiteral("'%1', '%2'").arg(i + 1, 2, 10, QLatin1Char('0')).arg(U_TOLVA::Meses[i].toUpper());
    return QStringLiteral("TO_CHAR(%1, 'DD') || ' de ' || DECODE(TO_CHAR(%1, 'MM'), %2) || ' de ' || TO_CHAR(%1, 'YYYY')")
        .arg(data, meses.join(QStringLiteral(", ")));
}

// The payee of a title: the client when it has one, else the supplier.
QString Favorecido(const char *coluna, const char *colunaCliente = nullptr)
{
    // NVL2 tests CODIGO_CLIENTE, so a title that has both a client and a supplier shows the
    // client's data. Favorecido("UF") gives NVL2(T.CODIGO_CLIENTE, CL.UF, F.UF). The second
    // parameter is for a column named differently in the two tables. The query using it must carry
    // the aliases T, CL and F.
    return QStringLiteral("NVL2(T.CODIGO_CLIENTE, CL.%1, F.%2)")
        .arg(QString::fromLatin1(colunaCliente ? colunaCliente : coluna), QString::fromLatin1(coluna));
}

QString ColunasFavorecido()
{
    // The payee columns of both receipt queries, which therefore share the aliases the reports
    // read. The _FORNECEDOR names also carry client data when the title has a client. The bank
    // columns come out null for a client, as they are read from the supplier table only.
    return QStringLiteral("%1 TIPO_PESSOA, T.CODIGO_FORNECEDOR, %2 RAZAO_SOCIAL_FORNECEDOR,"
                          " NVL2(T.CODIGO_CLIENTE, CL.ENDERECO || ', ' || CL.NUMERO, F.ENDERECO || ', ' || F.NUMERO) ENDERECO_FORNECEDOR,"
                          " %3 UF, %4 CIDADE_FORNECEDOR, %5 CNPJ, %6 FONE,"
                          " NVL2(T.CODIGO_CLIENTE, NULL, F.CODIGO_BANCO) CODIGO_BANCO,"
                          " NVL2(T.CODIGO_CLIENTE, NULL, F.CODIGO_AGENCIA || '-' || F.DIGITO_AGENCIA) CODIGO_AGENCIA,"
                          " NVL2(T.CODIGO_CLIENTE, NULL, F.CONTA_CORRENTE_FORNECEDOR || '-' || F.DIGITO_CONTA_CORRENTE) CONTA_CORRENTE_FORNECEDOR,"
                          " EMP.RAZAO_SOCIAL RAZAO_SOCIAL_EMPRESA, EMP.CIDADE CIDADE_EMPRESA")
        .arg(Favorecido("TIPO_PESSOA"), Favorecido("RAZAO_SOCIAL"), Favorecido("UF"), Favorecido("CIDADE"), Favorecido("CGC"),
             Favorecido("FONE"));
}

// Client and supplier are outer joined, so a title that has just one of them still yields a row.
// The company is an inner join: a title without a matching EMPRESA row prints no receipt. The text
// opens with blanks because it is appended straight after a column list.
const char *const kJuncoesTitulo =
    "  FROM TOLVA_FIN.TITULO_PAGAR T"
    " INNER JOIN TOLVA_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = T.CODIGO_EMPRESA"
    "  LEFT JOIN TOLVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR"
    "  LEFT JOIN TOLVA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = T.CODIGO_CLIENTE";

// The CNPJ of a legal person, else the CPF.
QString CgcFormatado(const QString &tipo, const QString &documento)
{
    // Only type 'J' is formatted as CNPJ; any other type, null included, takes the DECODE default
    // and is formatted as CPF. Both arguments are SQL expressions, not values, so they may be
    // columns or a whole NVL2.
    return QStringLiteral("DECODE(%1, 'J', TOLVA.FORMATA_CNPJ(%2), TOLVA.FORMATA_CPF(%2))").arg(tipo, documento);
}

QString SqlEmpresa()
{
    // Several aliases differ from the columns behind them: FILIAL carries street and number,
    // ENDERECO carries city and CEP, and FAX carries the phone. CriaLayout reads these aliases for
    // the heading. CGC and INSCRICAO_ESTADUAL come both raw and formatted because layout F prints
    // the formatted forms and the others the raw ones.
    return QStringLiteral("SELECT /*PRG #4043*/ RAZAO_SOCIAL, UF, ENDERECO || ', ' || NUMERO FILIAL, CIDADE || '-' || CEP ENDERECO,"
                          " CIDADE, CIDADE || ' - ' || UF CIDADE_UF, FONE FAX, CGC, %1 CGC_FORMATADO, INSCRICAO_ESTADUAL,"
                          " TOLVA.FORMATA_RG_INSCRICAO(INSCRICAO_ESTADUAL) INSCRICAO_ESTADUAL_FORMATADO"
                          "  FROM TOLVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA")
        .arg(CgcFormatado(QStringLiteral("TIPO_PESSOA"), QStringLiteral("CGC")));
}

// One row per payee of the chosen titles. With a settled-values list the
// net value comes from the listed transactions.
QString SqlRecibo()
{
    // Late charges and early discounts are worked out up to the day of printing, not up to the
    // date the user picks. With MULTA 10, MORA_DIARIA 2, VALOR_JUROS 3 and an original due date
    // five days ago, ACRESCIMOS is 10 + 2 * 5 + 3 = 23. With the due date four days ahead,
    // DESCONTO_DIARIO 1.50, ABATIMENTO 5 and VALOR equal to the net value, DESCONTOS is 0 + 5 + 6
    // = 11.
    const QString hoje = QStringLiteral("TRUNC(SYSDATE)");
    // The inner query gives one row per title. Anything but 'N' in LISTA_VALOR_LIQUIDADO takes the
    // net value from the transactions listed under key 99. For LAYOUT_C and LAYOUT_D a title needs
    // a PAGAMENTO_TITULO row on the day of :data, so a null :data yields no rows there. The NVL on
    // the configuration matters: null NOT IN (...) is not true, and an unset layout would
    // otherwise be filtered by date as well. CONFIG_TOLVA is cross joined, so the sums rely on it
    // holding a single row.
    const QString titulo = QStringLiteral(
        "SELECT T.SEQUENCIAL_TITULO_PAGAR, T.CODIGO_EMPRESA, T.VALOR, T.DATA_BAIXA, %1,"
        "       CASE WHEN %2 > T.DATA_VENCIMENTO_ORIGINAL THEN NVL(T.MULTA, 0) ELSE 0 END"
        "     + CASE WHEN %2 > T.DATA_VENCIMENTO_ORIGINAL THEN NVL(T.MORA_DIARIA, 0) * (%2 - TRUNC(T.DATA_VENCIMENTO_ORIGINAL)) ELSE 0 END"
        "     + NVL(T.VALOR_JUROS, 0) ACRESCIMOS,"
        "       CASE WHEN T.VALOR <> TOLVA_FIN.VALOR_LIQUIDO_PAGAR(T.SEQUENCIAL_TITULO_PAGAR)"
        "            THEN ABS(TRUNC(NVL(T.DATA_BAIXA, SYSDATE)) - TRUNC(T.DATA_VENCIMENTO)) * NVL(T.DESCONTO, 0) ELSE 0 END"
        "     + NVL(T.ABATIMENTO, 0)"
        "     + CASE WHEN TRUNC(T.DATA_VENCIMENTO_ORIGINAL) > %2 THEN NVL(T.DESCONTO_DIARIO, 0) * (TRUNC(T.DATA_VENCIMENTO_ORIGINAL) - %2) ELSE 0 END DESCONTOS,"
        "       DECODE(:LISTA_VALOR_LIQUIDADO, 'N', TOLVA_FIN.VALOR_LIQUIDO_PAGAR(T.SEQUENCIAL_TITULO_PAGAR),"
        "              (SELECT SUM(TT.VALOR_LIQUIDO) FROM TOLVA_FIN.TEMP_TRANSACAO_TITULO_PAGAR TT"
        "                WHERE TT.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR"
        "                  AND TT.ID_TRANSACAO IN (SELECT CI.NUMERO FROM TOLVA.CLAUSULA_IN CI WHERE CI.CHAVE = 99))) VALOR_LIQUIDO"
        "%3"
        " CROSS JOIN TOLVA.CONFIG_TOLVA CFG"
        " WHERE %4"
        "   AND T.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM TOLVA.EMPRESAS_PERMITIDAS EP)"
        "   AND (NVL(CFG.IMPRIME_RECIBO_PAGAR, ' ') NOT IN ('LAYOUT_C', 'LAYOUT_D')"
        "        OR EXISTS (SELECT 1 FROM TOLVA_FIN.PAGAMENTO_TITULO P WHERE P.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR"
        "                      AND TRUNC(P.DATA) = TRUNC(:data)))")
                               .arg(ColunasFavorecido(), hoje, QString::fromLatin1(kJuncoesTitulo), QString::fromLatin1(kEscolhidos));
    // Used both in the SELECT and in the GROUP BY, which must name the same columns or Oracle
    // refuses the query. A payee column added to ColunasFavorecido has to be added here too before
    // the outer query can return it.
    const QString porFavorecido = QStringLiteral(
        "X.CODIGO_EMPRESA, X.TIPO_PESSOA, X.CODIGO_FORNECEDOR, X.RAZAO_SOCIAL_FORNECEDOR, X.ENDERECO_FORNECEDOR, X.UF,"
        " X.CIDADE_FORNECEDOR, X.CNPJ, X.FONE, X.CODIGO_BANCO, X.CODIGO_AGENCIA, X.CONTA_CORRENTE_FORNECEDOR,"
        " X.RAZAO_SOCIAL_EMPRESA, X.CIDADE_EMPRESA");
    // With 'N' the last grouping key is the constant 0, so the titles of a payee in one company
    // collapse into one row; otherwise it is the title's number and each title gets its own row.
    // BAIXA_LIQUIDADA is a minimum, so it is 1 only when every title in the group is settled:
    // flags 1, 0, 1 give 0, and layout F then leaves out the full discharge. The order by supplier
    // keeps the rows of a payee together for the report's group.
    return QStringLiteral(
               "SELECT /*PRG #4043*/ %1 ATUAL_EMISSAO, %2, SUM(X.VALOR_LIQUIDO) VALOR_LIQUIDO, %3 CGC,"
               "       SUM(X.ACRESCIMOS) ACRESCIMOS, SUM(X.DESCONTOS) DESCONTOS,"
               "       TOLVA_FIN.PKG_TITULO_PAGAR.CONCATENA_NUMERO_TITULO(X.CODIGO_FORNECEDOR, :data) NUMERO_TITULO,"
               "       TOLVA_FIN.PKG_TITULO_PAGAR.CONCATENA_DATA_EMISSAO(X.CODIGO_FORNECEDOR, :data) EMISSAO,"
               "       TOLVA_FIN.PKG_TITULO_PAGAR.CONCATENA_DATA_VENCIMENTO(X.CODIGO_FORNECEDOR, :data) VENCIMENTO,"
               "       TOLVA_FIN.PKG_TITULO_PAGAR.CONCATENA_OBS_TITULO_RECIBO(X.CODIGO_FORNECEDOR, :data) OBSERVACAO,"
               "       SUM(X.VALOR) VALOR_TOTAL,"
               "       DECODE(:LISTA_VALOR_LIQUIDADO, 'N', SUM(X.VALOR), SUM(X.VALOR_LIQUIDO)) VALOR_TITULO,"
               "       MIN(CASE WHEN X.DATA_BAIXA IS NULL THEN 0 ELSE 1 END) BAIXA_LIQUIDADA,"
               "       DECODE(:LISTA_VALOR_LIQUIDADO, 'N', 0, X.SEQUENCIAL_TITULO_PAGAR) SEQUENCIAL_TITULO_PAGAR"
               "  FROM (%4) X"
               " GROUP BY %2, DECODE(:LISTA_VALOR_LIQUIDADO, 'N', 0, X.SEQUENCIAL_TITULO_PAGAR)"
               " ORDER BY X.CODIGO_FORNECEDOR")
        .arg(DataPorExtenso(QStringLiteral("NVL(:data, SYSDATE)")), porFavorecido,
             CgcFormatado(QStringLiteral("X.TIPO_PESSOA"), QStringLiteral("X.CNPJ")), titulo);
}

// One row per chosen title, for the default layout.
QString SqlReciboLayoutA()
{
    // Days between the due date and the settlement, or today while the title is open. ABS makes
    // the count the same for early and late: settled three days before or three days after the due
    // date both give 3.
    const QString distancia = QStringLiteral("ABS(TRUNC(NVL(T.DATA_BAIXA, SYSDATE)) - TRUNC(T.DATA_VENCIMENTO))");
    // True when the net value differs from the face value. The MULTA and DESCONTO terms below are
    // counted only then.
    const QString difere = QStringLiteral("T.VALOR <> TOLVA_FIN.VALOR_LIQUIDO_PAGAR(T.SEQUENCIAL_TITULO_PAGAR)");
    // Interest for days past the original due date: ten days late at MORA_DIARIA 1.50 gives 15. It
    // and the early payment discount below test opposite sides of the same date, so at most one of
    // them is above zero, and both are zero on the due date itself.
    const QString mora = QStringLiteral(
        "CASE WHEN TRUNC(SYSDATE) > TRUNC(T.DATA_VENCIMENTO_ORIGINAL)"
        " THEN (TRUNC(SYSDATE) - TRUNC(T.DATA_VENCIMENTO_ORIGINAL)) * NVL(T.MORA_DIARIA, 0) ELSE 0 END");
    const QString multa = QStringLiteral("CASE WHEN %1 THEN %2 * NVL(T.MULTA, 0) ELSE 0 END").arg(difere, distancia);
    const QString desconto = QStringLiteral("CASE WHEN %1 THEN %2 * NVL(T.DESCONTO, 0) ELSE 0 END").arg(difere, distancia);
    const QString diario = QStringLiteral(
        "CASE WHEN TRUNC(T.DATA_VENCIMENTO_ORIGINAL) > TRUNC(SYSDATE)"
        " THEN NVL(T.DESCONTO_DIARIO, 0) * (TRUNC(T.DATA_VENCIMENTO_ORIGINAL) - TRUNC(SYSDATE)) ELSE 0 END");
    // The four amounts are inserted twice, once as columns of their own and once inside the
    // ACRESCIMOS and DESCONTOS totals, so a change to one of the expressions reaches both. All
    // strings go into a single arg call, which replaces the markers in one pass and does not
    // search the inserted SQL for further markers. Ordering by NUMERO_TITULO matches the group
    // field of the default layout.
    return QStringLiteral(
               "SELECT /*PRG #4043*/ T.SEQUENCIAL_TITULO_PAGAR, T.VALOR, T.NUMERO_TITULO, %1 VALOR_MORA, NVL(T.VALOR_JUROS, 0) VALOR_JUROS,"
               "       %2 VALOR_MULTA, %3 VALOR_DESCONTO, NVL(T.ABATIMENTO, 0) ABATIMENTO, %4 VALOR_DESCONTO_DIARIO,"
               "       T.DATA_VENCIMENTO, TOLVA_FIN.VALOR_LIQUIDO_PAGAR(T.SEQUENCIAL_TITULO_PAGAR) VALOR_LIQUIDO, %5,"
               "       UPPER(EMP.CIDADE) || ', ' || %6 DATA_VENCIMENTO_DESC,"
               "       'Recebemos de ' || UPPER(EMP.RAZAO_SOCIAL) RECEBEMOS_DE, %7 CGC,"
               "       %1 + NVL(T.VALOR_JUROS, 0) + %2 ACRESCIMOS, %3 + NVL(T.ABATIMENTO, 0) + %4 DESCONTOS"
               "%8"
               " WHERE %9 AND T.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM TOLVA.EMPRESAS_PERMITIDAS EP)"
               " ORDER BY T.NUMERO_TITULO, T.SEQUENCIAL_TITULO_PAGAR")
        .arg(mora, multa, desconto, diario, ColunasFavorecido(), DataPorExtenso(QStringLiteral("T.DATA_VENCIMENTO")),
             CgcFormatado(Favorecido("TIPO_PESSOA"), Favorecido("CGC")), QString::fromLatin1(kJuncoesTitulo),
             QString::fromLatin1(kEscolhidos));
}

// The payments of the chosen titles of one payee over the five sources:
// title payments, invoice payments, the reversed payment and its reversal
// (which cancel out), and the occurrences that count as paid.
struct TFontePagamento {
    // The first four are SQL expressions that take the place of the @...@ marks in a column list,
    // `de` is the FROM clause with its joins and `onde` is the source's own condition. Each `de`
    // has to supply the alias T, since FontesPagamento filters every source on the title and its
    // supplier.
    const char *valor, *data, *tipo, *documento, *de, *onde;
};
// The two reversal entries read the same rows with opposite signs, so a reversal of 200 adds 200
// and -200 to the sum while the list of payment forms shows both lines, each with the document of
// its own bank movement. When only listed transactions count, the first two sources are narrowed
// to key 12 and the occurrences drop out, as they carry no transaction. An occurrence keeps its
// amount as text in COMPLEMENTO, hence the TO_NUMBER.
const TFontePagamento kFontes[] = {
    {"P.VALOR_LIQUIDO", "P.DATA", "TB.DESCRICAO", "'(' || MB.CODIGO_ESPECIE_MOVIMENTO || ') ' || MB.DOCUMENTO",
     " FROM TOLVA_FIN.PAGAMENTO_TITULO P"
     " INNER JOIN TOLVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR"
     "  LEFT JOIN TOLVA_FIN.TIPO_BAIXA TB ON TB.CODIGO_TIPO_BAIXA = P.CODIGO_TIPO_BAIXA"
     "  LEFT JOIN TOLVA_FIN.MOVIMENTO_BANCARIO MB ON MB.SEQUENCIAL_MOVIMENTO_BANCARIO = P.SEQUENCIAL_MOVIMENTO_BANCARIO",
     "(:lista_valor_liquidado = 'N' OR P.ID_TRANSACAO_PAGAR_EFETUADA IN (SELECT CI.NUMERO FROM TOLVA.CLAUSULA_IN CI WHERE CI.CHAVE = 12))"},
    {"P.VALOR_LIQUIDO", "P.DATA", "TB.DESCRICAO", "'(' || E.CODIGO_ESPECIE || ') ' || T.NUMERO_TITULO",
     " FROM TOLVA_FIN.PAGAMENTO_FATURA P"
     " INNER JOIN TOLVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR"
     "  LEFT JOIN TOLVA_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO"
     "  LEFT JOIN TOLVA_FIN.TIPO_BAIXA TB ON TB.CODIGO_TIPO_BAIXA = P.CODIGO_TIPO_BAIXA",
     "(:lista_valor_liquidado = 'N' OR P.ID_TRANSACAO_PAGAR_EFETUADA IN (SELECT CI.NUMERO FROM TOLVA.CLAUSULA_IN CI WHERE CI.CHAVE = 12))"},
    {"EPT.VALOR_LIQUIDO", "EP.DATA", "TB.DESCRICAO", "'(' || MB.CODIGO_ESPECIE_MOVIMENTO || ') ' || MB.DOCUMENTO",
     " FROM TOLVA_FIN.ESTORNO_PAGAMENTO_TITULO EPT"
     " INNER JOIN TOLVA_FIN.ESTORNO_PAGAMENTO EP ON EP.ID_ESTORNO_PAGAMENTO = EPT.ID_ESTORNO_PAGAMENTO"
     " INNER JOIN TOLVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = EPT.SEQUENCIAL_TITULO_PAGAR"
     "  LEFT JOIN TOLVA_FIN.TIPO_BAIXA TB ON TB.CODIGO_TIPO_BAIXA = EP.CODIGO_TIPO_BAIXA"
     "  LEFT JOIN TOLVA_FIN.MOVIMENTO_BANCARIO MB ON MB.SEQUENCIAL_MOVIMENTO_BANCARIO = EP.ID_MOVIMENTO_ESTORNADO",
     "1 = 1"},
    {"-EPT.VALOR_LIQUIDO", "EP.DATA", "TB.DESCRICAO", "'(' || MB.CODIGO_ESPECIE_MOVIMENTO || ') ' || MB.DOCUMENTO",
     " FROM TOLVA_FIN.ESTORNO_PAGAMENTO_TITULO EPT"
     " INNER JOIN TOLVA_FIN.ESTORNO_PAGAMENTO EP ON EP.ID_ESTORNO_PAGAMENTO = EPT.ID_ESTORNO_PAGAMENTO"
     " INNER JOIN TOLVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = EPT.SEQUENCIAL_TITULO_PAGAR"
     "  LEFT JOIN TOLVA_FIN.TIPO_BAIXA TB ON TB.CODIGO_TIPO_BAIXA = EP.CODIGO_TIPO_BAIXA"
     "  LEFT JOIN TOLVA_FIN.MOVIMENTO_BANCARIO MB ON MB.SEQUENCIAL_MOVIMENTO_BANCARIO = EP.ID_MOVIMENTO_GERADO",
     "1 = 1"},
    {"TO_NUMBER(H.COMPLEMENTO)", "H.DATA", "O.DESCRICAO", "'(OCOR.)'",
     " FROM TOLVA_FIN.HISTORICO_OCORRENCIA H"
     " INNER JOIN TOLVA_FIN.OCORRENCIA_PAGAR O ON O.ID_OCORRENCIA_PAGAR = H.ID_OCORRENCIA_PAGAR"
     " INNER JOIN TOLVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = H.SEQUENCIAL_TITULO_PAGAR",
     "O.COMPLEMENTO = 1 AND O.TIPO_COMPLEMENTO = 'N' AND O.ATUALIZA_TITULO = 1 AND O.CAMPO_MODIFICACAO = 'A'"
     " AND :lista_valor_liquidado = 'N'"},
};

QString FontesPagamento(const char *colunas)
{
    // Writes one SELECT per source by putting the source's expressions in place of the marks. The
    // caller's column list serves all branches, so the column count and order agree as a union
    // requires. "@VALOR@ VALOR" becomes "P.VALOR_LIQUIDO VALOR" for the first source and
    // "-EPT.VALOR_LIQUIDO VALOR" for the fourth.
    QStringList ramos;
    for (const TFontePagamento &f : kFontes)
        ramos << QStringLiteral("SELECT %1%2 WHERE %3 AND T.CODIGO_FORNECEDOR = :codigo_fornecedor AND %4")
                     .arg(QString::fromLatin1(colunas)
                              .replace(QLatin1String("@VALOR@"), QLatin1String(f.valor))
                              .replace(QLatin1String("@DATA@"), QLatin1String(f.data))
                              .replace(QLatin1String("@TIPO@"), QLatin1String(f.tipo))
                              .replace(QLatin1String("@DOCUMENTO@"), QLatin1String(f.documento)),
                          QLatin1String(f.de), QLatin1String(kEscolhidos), QLatin1String(f.onde));
    // UNION ALL and not UNION: two payments with the same amount are identical rows in
    // SqlPagamento, and UNION would count them once.
    return ramos.join(QStringLiteral(" UNION ALL "));
}

QString SqlPagamento()
{
    // A SUM without GROUP BY returns exactly one row, and NVL turns the null of an empty set into
    // 0. That lets callers read VALOR_PAGO without testing for an empty query, also when no payee
    // is bound.
    return QStringLiteral("SELECT /*PRG #4043*/ NVL(SUM(X.VALOR), 0) VALOR_PAGO FROM (%1) X")
        .arg(FontesPagamento("@VALOR@ VALOR"));
}

QString SqlFormaPagamento()
{
    // Type and document are padded to 30 and 35 characters so that the joined line has pieces of
    // fixed length; the NVL is needed because RPAD of null is null. The order uses X.DATA, the
    // real date, and not the text alias DATA, which would sort by day of the month first. The
    // number mask has room for eight digits before the decimal mark, and its zero makes 0.5 print
    // with a leading 0.
    return QStringLiteral("SELECT /*PRG #4043*/ 'Tipo: ' || RPAD(NVL(X.TIPO, ' '), 30) TIPO,"
                          " 'Documento: ' || RPAD(NVL(X.DOCUMENTO, ' '), 35) DOCUMENTO,"
                          " 'Data: ' || TO_CHAR(X.DATA, 'DD/MM/YYYY') DATA,"
                          " 'Valor : ' || TO_CHAR(X.VALOR, 'FM99G999G990D00') VALOR"
                          "  FROM (%1) X ORDER BY X.DATA")
        .arg(FontesPagamento("@VALOR@ VALOR, @DATA@ DATA, @TIPO@ TIPO, @DOCUMENTO@ DOCUMENTO"));
}

// The paying payments on the date of the payee's chosen titles, with what
// the payment descriptions and the reference sentence need.
QString SqlHistoricoPagamento()
{
    // Counts all paying settlements of the title, from title and invoice payments alike and on any
    // date. CriaLayout uses this to tell a single payment from the last of several. The TB inside
    // each subquery is its own alias and hides the outer one, so kPagante can be reused as it
    // stands.
    const QString contagem = QStringLiteral(
        "(SELECT COUNT(*) FROM TOLVA_FIN.PAGAMENTO_TITULO P2 JOIN TOLVA_FIN.TIPO_BAIXA TB ON TB.CODIGO_TIPO_BAIXA = P2.CODIGO_TIPO_BAIXA"
        "  WHERE P2.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND %1)"
        " + (SELECT COUNT(*) FROM TOLVA_FIN.PAGAMENTO_FATURA P2 JOIN TOLVA_FIN.TIPO_BAIXA TB ON TB.CODIGO_TIPO_BAIXA = P2.CODIGO_TIPO_BAIXA"
        "  WHERE P2.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND %1)")
                                 .arg(QLatin1String(kPagante));
    // Counts only the title payments made on the chosen day. Above 1, each payment description has
    // to state its own amount, as the receipt's total no longer identifies it.
    const QString noDia = QStringLiteral(
        "(SELECT COUNT(*) FROM TOLVA_FIN.PAGAMENTO_TITULO P2 JOIN TOLVA_FIN.TIPO_BAIXA TB ON TB.CODIGO_TIPO_BAIXA = P2.CODIGO_TIPO_BAIXA"
        "  WHERE P2.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND %1 AND TRUNC(P2.DATA) = TRUNC(:Data))")
                              .arg(QLatin1String(kPagante));
    // Shared by both halves of the union so that they select by the same rule: chosen title, this
    // payee, a paying kind of settlement, and the chosen day whatever the time. It relies on the
    // aliases P, T and TB being present in both.
    const QString filtro = QStringLiteral("%1 AND T.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR AND %2 AND TRUNC(P.DATA) = TRUNC(:Data)")
                               .arg(QLatin1String(kEscolhidos), QLatin1String(kPagante));
    // This half comes first in the union and so names the columns for both. FATURA is 0 here and 1
    // in the invoice half, which is how the report tells the two apart once they are merged.
    const QString titulo = QStringLiteral(
        "SELECT P.DATA DATA_PAGAMENTO, T.DATA_BAIXA, %1 QTD_BAIXAS, TB.DESCRICAO, T.SEQUENCIAL_TITULO_PAGAR,"
        "       'Título No. ' || T.NUMERO_TITULO || ': ' NUMERO_TITULO, P.OBSERVACAO, P.CODIGO_TIPO_BAIXA,"
        "       MB.DOCUMENTO, AG.CODIGO_BANCO, BC.NOME NOME_BANCO, I.CIFRA, P.VALOR_LIQUIDO, 0 FATURA, %2 QTD_NO_DIA,"
        "       P.DATA_CRIACAO"
        "  FROM TOLVA_FIN.PAGAMENTO_TITULO P"
        " INNER JOIN TOLVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR"
        " INNER JOIN TOLVA_FIN.TIPO_BAIXA TB ON TB.CODIGO_TIPO_BAIXA = P.CODIGO_TIPO_BAIXA"
        "  LEFT JOIN TOLVA_FIN.MOVIMENTO_BANCARIO MB ON MB.SEQUENCIAL_MOVIMENTO_BANCARIO = P.SEQUENCIAL_MOVIMENTO_BANCARIO"
        "  LEFT JOIN TOLVA_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE = MB.SEQUENCIAL_CONTA_CORRENTE"
        "  LEFT JOIN TOLVA_FIN.AGENCIA AG ON AG.SEQUENCIAL_AGENCIA = CC.SEQUENCIAL_AGENCIA"
        "  LEFT JOIN TOLVA_FIN.BANCO BC ON BC.CODIGO_BANCO = AG.CODIGO_BANCO"
        "  LEFT JOIN TOLVA_FIN.INDICE I ON I.CODIGO_INDICE = P.MOEDA_PAGAMENTO"
        " WHERE %3")
                               .arg(contagem, noDia, filtro);
    // The columns must follow the order of the title half, as a union matches them by position and
    // ignores the names. Bank code and name are null because an invoice payment is joined to no
    // bank movement; the species and title number stand in for the document.
    const QString fatura = QStringLiteral(
        "SELECT P.DATA, T.DATA_BAIXA, %1, TB.DESCRICAO, T.SEQUENCIAL_TITULO_PAGAR,"
        "       'Título No. ' || T.NUMERO_TITULO || ': ', P.OBSERVACAO, P.CODIGO_TIPO_BAIXA,"
        "       '(' || E.CODIGO_ESPECIE || ') ' || T.NUMERO_TITULO, NULL, NULL, I.CIFRA, P.VALOR_LIQUIDO, 1, %2, P.DATA_CRIACAO"
        "  FROM TOLVA_FIN.PAGAMENTO_FATURA P"
        " INNER JOIN TOLVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR"
        " INNER JOIN TOLVA_FIN.TIPO_BAIXA TB ON TB.CODIGO_TIPO_BAIXA = P.CODIGO_TIPO_BAIXA"
        "  LEFT JOIN TOLVA_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO"
        "  LEFT JOIN TOLVA_FIN.INDICE I ON I.CODIGO_INDICE = T.CODIGO_INDICE"
        " WHERE %3")
                               .arg(contagem, noDia, filtro);
    // The union is written twice, once for the rows and once for their total, so
    // TOTAL_VALOR_LIQUIDO repeats on each row and can be read from the first. Rows of a title must
    // stay adjacent, because the report prints the title number only where the title changes.
    return QStringLiteral("SELECT /*PRG #4043*/ X.*, (SELECT SUM(Y.VALOR_LIQUIDO) FROM (%1 UNION ALL %2) Y) TOTAL_VALOR_LIQUIDO"
                          "  FROM (%1 UNION ALL %2) X ORDER BY X.SEQUENCIAL_TITULO_PAGAR, X.DATA_CRIACAO")
        .arg(titulo, fatura);
}

QString Dinheiro(double v) { return rtl::FormatFloat(QStringLiteral("#,##0.00"), v); }
QString Dia(const QVariant &v)
{
    return Vazio(v) ? QString() : rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy"), std::floor(Numero(v)));
}

} // namespace

namespace recibo {

// What sets one receipt layout apart from the others.
struct TLayout {
    // Matched by the constructor to choose the member that receives the report. A name it does not
    // test for ends up in ppRLayout_F.
    const char *nome;
    // Copies printed one below the other in the same detail band, which is made this many times
    // taller.
    int vias;
    bool juntos;       // a payee's receipt kept on one page
    bool porData;      // amount and reference of the payments on the chosen date
    int formas;        // payment descriptions per copy: 0 none, -1 all
    bool observacoes;  // the remarks of the payments on the date
    bool vencimentos;  // "Vencimento(s):"
    bool layoutF;      // formatted company data, "empresa", remark, payment forms, discharge by settlement
};

// In order these serve LAYOUT_B, C, D, E and F, as mapped in ImprimeRecibo. The two with porData
// must stay the same two that ask for a date there and that SqlRecibo filters by date (LAYOUT_C
// and LAYOUT_D); otherwise the amounts and the rows would follow different rules.
const TLayout kLayouts[] = {
    {"ppReport1", 2, true, false, 0, false, false, false},
    {"ppReport2", 2, true, true, 4, true, false, false},
    {"ppReport3", 1, true, true, -1, false, false, false},
    {"ppReport5", 2, true, false, 0, false, true, false},
    {"ppRLayout_F", 2, false, false, 0, false, false, true},
};

const QString kQuitacao = QStringLiteral(
    "Por ser verdade, firmo o presente recibo, dando ampla, geral e irrevogável quitação, nada mais tendo a receber. ");

// A receipt report: labels by key, one per copy ("_1", "_2"), filled as
// each row prints.
class TRecibo : public report::Report {
public:
    // The callbacks set here capture `this`, so the report has to stay at one address. It is held
    // by unique_ptr for that reason: moving the pointer into a form member leaves the object where
    // it is. The query is only referenced and must outlive the report.
    TRecibo(db::TQuery &dados, double alturaVia, int vias) : m_fonte(dados), m_vias(vias)
    {
        SetMargins(6.35, 6.35, 6.35, 6.35);
        SetSource(&m_fonte);
        // One band holds all the copies: two copies of 525 make a band of 1050, and Topo divides
        // it again to place each of them.
        Detalhe = AddBand(report::BandKind::Detail, QStringLiteral("ppDetailBand1"), alturaVia * vias);
        Detalhe->SetSource(&m_fonte);
        // AntesDaLinha is looked up at each row rather than captured, because it is assigned after
        // the constructor has run. It must fill the labels before the band is drawn, as they hold
        // fixed captions and are not bound to fields.
        Detalhe->BeforePrint = [this](report::Band &, bool &) {
            if (AntesDaLinha)
                AntesDaLinha(*this);
        };
        // The logo is fetched at the first print and not while the report is built, so making the
        // form does not load it for layouts that are never printed. The same picture then goes to
        // all copies.
        BeforePrint = [this](report::Report &) {
            if (m_logoCarregado)
                return;
            // Set before the attempt, so a failure is not retried at each print; only NovaLogo
            // makes the report ask for the logo again.
            m_logoCarregado = true;
            try {
                const QImage logo = U_TOLVA::RetornaLogotipoEmpresa();
                for (report::Image *i : m_logos)
                    i->SetPicture(logo);
            } catch (...) {
                // A receipt without the logo is still a receipt.
            }
        };
    }

    report::Band *Detalhe;
    std::function<void(TRecibo &)> AntesDaLinha;
    int Vias() const { return m_vias; }

    // Adds a label to one copy and files it under its key. Define takes the position in the list
    // as the copy number, so a key must be added once per copy, starting with copy 1. The y is
    // relative to the top of the copy. Height follows the font: 8 points give 18 units, enough for
    // a second line where word wrap is switched on by the caller.
    report::TextItem *Texto(const QString &chave, int via, double x, double y, double w, const QString &texto = {},
                            double pt = 8, bool negrito = false, report::Align a = report::Align::Left)
    {
        auto *l = Detalhe->Add<report::Label>(QStringLiteral("%1_%2").arg(chave).arg(via));
        l->SetCaption(texto);
        l->SetGeometry(x, y + Topo(via), w, pt * 2 + 2);
        l->SetFont(QFont(QStringLiteral("Liberation Sans"), 1));
        l->SetFontSize(pt);
        l->SetBold(negrito);
        l->SetAlignment(a);
        l->SetTransparent(true);
        m_itens[chave] << l;
        return l;
    }
    // The multi-line counterpart of Texto, kept in a map of its own and filled through
    // DefineLista. The same rule holds: one per key and copy, added in copy order.
    report::Memo *Lista(const QString &chave, int via, double x, double y, double w, double h)
    {
        auto *m = Detalhe->Add<report::Memo>(QStringLiteral("%1_%2").arg(chave).arg(via));
        m->SetGeometry(x, y + Topo(via), w, h);
        m->SetFont(QFont(QStringLiteral("Liberation Sans"), 8));
        m->SetTransparent(true);
        m_listas[chave] << m;
        return m;
    }
    // Only reserves the place; the picture is set when the report first prints. Images have to be
    // added before that moment to receive it.
    void Logo(int via, double x, double y, double w, double h)
    {
        auto *i = Detalhe->Add<report::Image>(QStringLiteral("ppImage%1").arg(via));
        i->SetGeometry(x, y + Topo(via), w, h);
        i->SetStretch(true);
        m_logos << i;
    }
    void Linha(const QString &nome, int via, double x, double y, double w)
    {
        auto *s = Detalhe->Add<report::Shape>(QStringLiteral("%1_%2").arg(nome).arg(via));
        s->SetKind(report::ShapeKind::HorLine);
        s->SetGeometry(x, y + Topo(via), w, 2);
    }
    // Sets the text of every copy of an item; per copy when `via` is given.
    void Define(const QString &chave, const QString &texto, int via = 0)
    {
        // A key the layout never created gives an empty list here, so the call does nothing. The
        // shared fill code depends on this: it sets "Vencimentos" or "Observacao" for every
        // layout, whether or not it shows them. The cast to Label holds because Texto is the only
        // method that adds to this map.
        const auto &itens = m_itens[chave];
        for (int i = 0; i < itens.size(); ++i)
            if (via == 0 || via == i + 1)
                static_cast<report::Label *>(itens[i])->SetCaption(texto);
    }
    void DefineLista(const QString &chave, const QStringList &linhas, int via = 0)
    {
        // As in Define, an unknown key has no effect, which is how a layout without a remarks list
        // passes through the same code as one that has it.
        const auto &listas = m_listas[chave];
        for (int i = 0; i < listas.size(); ++i)
            if (via == 0 || via == i + 1)
                listas[i]->SetLines(linhas);
    }
    // Top of a copy within the band, counting from 1. In a band of 1050 with two copies, copy 1
    // starts at 0 and copy 2 at 1050 / 2 = 525.
    double Topo(int via) const { return (via - 1) * (Detalhe->Height() / m_vias); }
    // Makes the next print fetch the logo again, for instance once the company has changed.
    void NovaLogo() { m_logoCarregado = false; }

private:
    report::DbDataSource m_fonte;
    int m_vias;
    bool m_logoCarregado = false;
    // Position in each list is the copy number less one. The report's band owns the drawing; these
    // maps only find the items again by key.
    QHash<QString, QList<report::TextItem *>> m_itens;
    QHash<QString, QList<report::Memo *>> m_listas;
    QList<report::Image *> m_logos;
};

} // namespace recibo

using recibo::TLayout;
using recibo::TRecibo;

namespace {

// The frame every layout B to F shares, with its differences from the table.
std::unique_ptr<TRecibo> CriaLayout(TF_Titulo_Pagar_DataPagamento &d, const TLayout &l)
{
    // Height of one copy. The lowest content, in the layout with both lists, ends at 510, just
    // above the cutting line at 519; anything that pushes the text further down needs a larger
    // value here.
    constexpr double kAltura = 525;
    auto r = std::make_unique<TRecibo>(d.Q_Recibo, kAltura, l.vias);
    r->ReportTitle = QStringLiteral("Recibo");
    // The header has no height and prints nothing. It exists to group the rows by payee and to
    // carry KeepTogether, which keeps a payee's receipt on one page in the layouts that ask for
    // it.
    auto *grupo = r->AddBand(report::BandKind::GroupHeader, QStringLiteral("ppGroupHeaderBand1"), 0);
    grupo->GroupField = QStringLiteral("CODIGO_FORNECEDOR");
    grupo->KeepTogether = l.juntos;
    const double w = r->PrintableWidth();
    for (int v = 1; v <= l.vias; ++v) {
        r->Logo(v, 0, 4, 130, 46);
        r->Texto(QStringLiteral("Empresa"), v, 140, 2, 420, {}, 10, true);
        r->Texto(QStringLiteral("Filial"), v, 140, 20, 300);
        r->Texto(QStringLiteral("Endereco"), v, 140, 34, 300);
        r->Texto(QStringLiteral("Fone"), v, 450, 20, w - 450);
        r->Texto(QStringLiteral("InscEst"), v, 450, 34, w - 450);
        r->Texto(QStringLiteral("Cnpj"), v, 450, 48, w - 450);
        r->Texto(QStringLiteral("Titulo"), v, 0, 70, 200, QStringLiteral("  Recibo"), 14, true);
        r->Texto(QStringLiteral("Via"), v, 220, 74, 80, v == 1 ? QStringLiteral("1ª Via") : QStringLiteral("2ª Via"), 8, true);
        r->Texto(QStringLiteral("LabelValorRecebido"), v, w - 240, 74, 100, QStringLiteral("Valor Recebido"), 9, true);
        r->Texto(QStringLiteral("LabelRS"), v, w - 136, 74, 20, QStringLiteral("R$"), 9, true);
        r->Texto(QStringLiteral("ValorRecebido"), v, w - 116, 74, 116, {}, 10, true, report::Align::Right);
        r->Linha(QStringLiteral("ppLine1"), v, 0, 96, w);
        // Only layout F says "empresa"; the name of the paying company follows in the "Firma"
        // label on the next line.
        r->Texto(QStringLiteral("Declaro"), v, 0, 104, w,
                 l.layoutF ? QStringLiteral("DECLARO, para os devidos fins de direito, ter recebido da empresa ")
                           : QStringLiteral("DECLARO, para os devidos fins de direito, ter recebido da firma"));
        r->Texto(QStringLiteral("Firma"), v, 0, 120, w, {}, 9, true);
        r->Texto(QStringLiteral("LabelImportancia"), v, 0, 138, 140, QStringLiteral("a importância líquida de R$"));
        r->Texto(QStringLiteral("Importancia"), v, 140, 138, 120, {}, 9, true);
        r->Texto(QStringLiteral("Extenso"), v, 0, 154, w, {}, 8, true)->SetWordWrap(true);
        r->Texto(QStringLiteral("Referente"), v, 0, 186, w, QStringLiteral("referente ao pagamento do(s):"));
        r->Texto(QStringLiteral("LabelTitulos"), v, 0, 202, 90, QStringLiteral("Título(s):"), 8, true);
        r->Texto(QStringLiteral("Titulos"), v, 90, 202, w - 90)->SetWordWrap(true);
        r->Texto(QStringLiteral("LabelEmissoes"), v, 0, 220, 90,
                 l.layoutF ? QStringLiteral("Data de Emissão:") : QStringLiteral("Emissão(ões):"), 8, true);
        r->Texto(QStringLiteral("Emissoes"), v, 90, 220, w - 90)->SetWordWrap(true);
        // From here down the position depends on which optional blocks the layout has, so each
        // block moves y by the room it took. ppReport2 goes 238, then 314 after the payment forms,
        // then 390 after the remarks.
        double y = 238;
        if (l.vencimentos) {
            r->Texto(QStringLiteral("LabelVencimentos"), v, 0, y, 90, QStringLiteral("Vencimento(s):"), 8, true);
            r->Texto(QStringLiteral("Vencimentos"), v, 90, y, w - 90)->SetWordWrap(true);
            y += 18;
        }
        if (l.layoutF) {
            r->Texto(QStringLiteral("LabelObservacao"), v, 0, y, 90, QStringLiteral("Observação:"), 8, true);
            r->Texto(QStringLiteral("Observacao"), v, 90, y, w - 90)->SetWordWrap(true);
            y += 18;
        }
        // The list is 58 high when remarks follow and 96 when it has the space to itself. The
        // steps of 76 and 114 are those heights plus 16 for the heading and a gap of 2.
        if (l.formas != 0 || l.layoutF) {
            r->Texto(QStringLiteral("LabelFormas"), v, 0, y, 250,
                     l.layoutF ? QStringLiteral("Através das formas de Pagamento:") : QStringLiteral("Através das formas de pagamento:"),
                     8, true);
            r->Lista(QStringLiteral("Formas"), v, 10, y + 16, w - 10, l.observacoes ? 58 : 96);
            y += l.observacoes ? 76 : 114;
        }
        if (l.observacoes) {
            r->Texto(QStringLiteral("LabelObservacoes"), v, 0, y, 250, QStringLiteral("Observações:"), 8, true);
            r->Lista(QStringLiteral("Observacoes"), v, 10, y + 16, w - 10, 58);
            y += 76;
        }
        // Short layouts still close at 350, so that their signatures sit at the same height:
        // ppReport1 has no optional block and would otherwise close at 238. Longer ones continue
        // from where they ended, such as 370 for layout F.
        y = std::max(y, 350.0);
        // Layout F leaves this empty here because its wording depends on whether the titles of the
        // row are settled; the others always give the full discharge.
        r->Texto(QStringLiteral("Fechamento"), v, 0, y, w, l.layoutF ? QString() : recibo::kQuitacao)->SetWordWrap(true);
        r->Texto(QStringLiteral("Cidade"), v, 0, y + 28, w, {}, 9);
        r->Linha(QStringLiteral("ppLineAssinatura"), v, w - 260, y + 70, 260);
        r->Texto(QStringLiteral("Assinatura"), v, w - 260, y + 74, 260, QStringLiteral("Assinatura"), 8, false, report::Align::Center);
        const char *rotulos[] = {"Nome", "Endereço", "Cidade", "CPF/CNPJ:"};
        const char *chaves[] = {"Nome", "EnderecoFavorecido", "CidadeFavorecido", "Cgc"};
        // The two arrays run in parallel: label text and item key. Values stop at w - 270, ten
        // units short of the signature line that starts at w - 260 beside them.
        for (int i = 0; i < 4; ++i) {
            r->Texto(QStringLiteral("Label") + QLatin1String(chaves[i]), v, 0, y + 54 + i * 16, 60, QString::fromUtf8(rotulos[i]), 8, true);
            r->Texto(QString::fromLatin1(chaves[i]), v, 60, y + 54 + i * 16, w - 330);
        }
        // The cutting line goes between copies, so the last one has none.
        if (v < l.vias)
            r->Linha(QStringLiteral("ppLineCorte"), v, 0, kAltura - 6, w);
    }

    // Runs once per row of Q_Recibo, before the band is drawn. The layout is copied into the
    // callback, while the form is held by reference: it owns both the report and the queries and
    // so must be alive whenever this runs. The payment queries are reopened here for each payee,
    // which is why their results must not be kept from one row to the next.
    r->AntesDaLinha = [&d, l](TRecibo &r) {
        const db::TQuery &q = d.Q_Recibo;
        auto campo = [&q](const char *n) { return q.FieldValues(QString::fromLatin1(n)); };
        const QVariant fornecedor = campo("CODIGO_FORNECEDOR");
        const db::TQuery &e = d.Q_Empresa_Report;
        // Gives an empty text when the company query is closed or found no row, so the heading
        // prints with blank values and the receipt still comes out.
        auto empresa = [&e](const char *n) { return e.Active() && !e.IsEmpty() ? Texto(e.FieldValues(QString::fromLatin1(n))) : QString(); };
        r.Define(QStringLiteral("Empresa"), empresa("RAZAO_SOCIAL"));
        r.Define(QStringLiteral("Filial"), QStringLiteral("Filial: ") + empresa("FILIAL"));
        r.Define(QStringLiteral("Endereco"), QStringLiteral("Endereço: ") + empresa("ENDERECO"));
        r.Define(QStringLiteral("Fone"), QStringLiteral("Fone/Fax: ") + empresa("FAX"));
        r.Define(QStringLiteral("InscEst"), l.layoutF ? QStringLiteral("Inscrição Estadual: ") + empresa("INSCRICAO_ESTADUAL_FORMATADO")
                                                       : QStringLiteral("Inscr. Est.: ") + empresa("INSCRICAO_ESTADUAL"));
        r.Define(QStringLiteral("Cnpj"), QStringLiteral("CNPJ: ") + (l.layoutF ? empresa("CGC_FORMATADO") : empresa("CGC")));
        const db::TQuery &f = d.Q_Firma;
        auto firma = [&f](const char *n) { return f.Active() && !f.IsEmpty() ? Texto(f.FieldValues(QString::fromLatin1(n))) : QString(); };
        r.Define(QStringLiteral("Firma"), firma("RAZAO_SOCIAL"));

        double valor = 0, extenso = 0;
        if (l.porData) {
            QStringList formas, observacoes;
            // Reset for each payee. If no payment is found on the date, the receipt shows zero and
            // not the amount of the payee before.
            d.v_valor_titulo = 0;
            d.AbreHistoricoPagamento(fornecedor);
            QString referente;
            db::TQuery &h = d.Q_HistoricoPagamento;
            if (!h.IsEmpty()) {
                h.First();
                d.v_valor_titulo = Numero(h.FieldValues(QStringLiteral("TOTAL_VALOR_LIQUIDO")));
                // True when the title was not settled by this payment: it has no settlement date,
                // or that date is another day than the payment. Both sides are cut to whole days
                // so that the time does not count. It is judged on the first row only and then
                // speaks for the whole receipt.
                const bool difere = std::floor(Numero(h.FieldValues(QStringLiteral("DATA_BAIXA")))) !=
                                        std::floor(Numero(h.FieldValues(QStringLiteral("DATA_PAGAMENTO")))) ||
                                    Vazio(h.FieldValues(QStringLiteral("DATA_BAIXA")));
                const int baixas = int(Numero(h.FieldValues(QStringLiteral("QTD_BAIXAS"))));
                // The wording comes from the number of payments and the test above. One payment on
                // the day of settlement is "total"; one payment on a title still open is
                // "parcial"; the third payment, made on the day of settlement, is "final". Without
                // any payment the sentence stays empty.
                if (baixas == 1)
                    referente = difere ? QStringLiteral("referente ao pagamento parcial do(s):")
                                       : QStringLiteral("referente ao pagamento total do(s):");
                else if (baixas > 1)
                    referente = difere ? QStringLiteral("referente ao pagamento parcial do(s):")
                                       : QStringLiteral("referente ao pagamento final do(s):");
                QVariant tituloAnterior;
                for (; !h.Eof(); h.Next()) {
                    auto hv = [&h](const char *n) { return h.FieldValues(QString::fromLatin1(n)); };
                    QString s = Texto(hv("DESCRICAO"));
                    // Settlement type 29 is described without a document number; the other types
                    // add it after the description.
                    if (Numero(hv("CODIGO_TIPO_BAIXA")) != 29)
                        s += QStringLiteral(" Nº ") + Texto(hv("DOCUMENTO"));
                    s += QStringLiteral(" do Banco ") + Texto(hv("CODIGO_BANCO")) + QStringLiteral(" - ") + Texto(hv("NOME_BANCO"));
                    // The amount is added only when the total does not already tell it: for
                    // invoice payments and for a title paid more than once that day. Two payments
                    // of 100 and 50 on one title give two lines, each with its own value.
                    if (Numero(hv("FATURA")) != 0 || Numero(hv("QTD_NO_DIA")) > 1)
                        s += QStringLiteral(" no valor de ") + Texto(hv("CIFRA")) +
                             rtl::FormatFloat(QStringLiteral("#,##0.00"), Numero(hv("VALOR_LIQUIDO")));
                    formas << s;
                    const QVariant tituloLinha = hv("SEQUENCIAL_TITULO_PAGAR");
                    // The title number leads only the first remark of each title. This works
                    // because the query sorts by title; the first row differs from the still empty
                    // previous value and so gets its heading too.
                    const QString cabeca = tituloLinha != tituloAnterior ? Texto(hv("NUMERO_TITULO")) : QString();
                    observacoes << cabeca + Texto(hv("OBSERVACAO"));
                    tituloAnterior = tituloLinha;
                }
            }
            // A positive limit cuts both lists to what the layout has room for; -1 keeps all the
            // lines. The amount is not affected, as it comes from the query's total and not from
            // the lines shown.
            if (l.formas > 0) {
                formas = formas.mid(0, l.formas);
                observacoes = observacoes.mid(0, 4);
            }
            r.DefineLista(QStringLiteral("Formas"), formas);
            r.DefineLista(QStringLiteral("Observacoes"), observacoes);
            r.Define(QStringLiteral("Referente"), referente);
            valor = extenso = d.v_valor_titulo;
        } else {
            // Without a date the amount is everything paid on the payee's chosen titles, net of
            // reversals. The query returns one row even when there is no payment, so it is read
            // without a test.
            d.AbrePagamento(fornecedor);
            valor = Numero(d.Q_Pagamento.FieldValues(QStringLiteral("VALOR_PAGO")));
            // The words spell the amount the receipt shows; the title's whole
            // value in words beside a partial payment would contradict it.
            extenso = valor;
            // Layout F lists the payments behind that sum, taken from the same five sources, so
            // the lines add up to the amount printed above them.
            if (l.layoutF) {
                d.AbreFormaPagamento(fornecedor);
                QStringList linhas;
                db::TQuery &fp = d.Q_FormaPagamento;
                for (fp.First(); !fp.Eof(); fp.Next())
                    linhas << QStringList{Texto(fp.FieldValues(QStringLiteral("TIPO"))), Texto(fp.FieldValues(QStringLiteral("DOCUMENTO"))),
                                          Texto(fp.FieldValues(QStringLiteral("DATA"))), Texto(fp.FieldValues(QStringLiteral("VALOR")))}
                                  .join(QStringLiteral("  "));
                r.DefineLista(QStringLiteral("Formas"), linhas);
            }
        }
        r.Define(QStringLiteral("ValorRecebido"), Dinheiro(valor));
        r.Define(QStringLiteral("Importancia"), Dinheiro(valor));
        r.Define(QStringLiteral("Extenso"), QStringLiteral("(") + TF_Titulo_Pagar_DataPagamento::Extenso1(extenso) + QStringLiteral(")"));
        r.Define(QStringLiteral("Titulos"), Texto(campo("NUMERO_TITULO")));
        r.Define(QStringLiteral("Emissoes"), Texto(campo("EMISSAO")));
        r.Define(QStringLiteral("Vencimentos"), Texto(campo("VENCIMENTO")));
        r.Define(QStringLiteral("Observacao"), Texto(campo("OBSERVACAO")));
        // The full discharge is given only if all titles of the row are settled; with one still
        // open the payee signs a plain confirmation. It has to be set on every row, or the wording
        // of the previous payee would remain.
        if (l.layoutF)
            r.Define(QStringLiteral("Fechamento"), Numero(campo("BAIXA_LIQUIDADA")) != 0 ? recibo::kQuitacao
                                                                                       : QStringLiteral("Por ser verdade, firmo o presente recibo. "));
        // Layout F prints city and state without a date. The others print the city and the date in
        // words, which is the chosen payment date, or today when none was bound.
        r.Define(QStringLiteral("Cidade"), l.layoutF ? firma("CIDADE_UF") : firma("CIDADE") + QStringLiteral(", ") + Texto(campo("ATUAL_EMISSAO")));
        r.Define(QStringLiteral("Nome"), Texto(campo("RAZAO_SOCIAL_FORNECEDOR")));
        r.Define(QStringLiteral("EnderecoFavorecido"), Texto(campo("ENDERECO_FORNECEDOR")));
        r.Define(QStringLiteral("CidadeFavorecido"), Texto(campo("CIDADE_FORNECEDOR")));
        r.Define(QStringLiteral("Cgc"), Texto(campo("CGC")));
    };
    return r;
}

// The default layout: one receipt per title with its amounts.
std::unique_ptr<TRecibo> CriaLayoutPadrao(TF_Titulo_Pagar_DataPagamento &d)
{
    // Reads its own query, with one row per title, and prints a single copy of 500 units. It does
    // not consult the payments, so it can also be printed for a title that has not been paid.
    auto r = std::make_unique<TRecibo>(d.Q_Recibo_layoutA, 500, 1);
    r->ReportTitle = QStringLiteral("Recibo");
    auto *grupo = r->AddBand(report::BandKind::GroupHeader, QStringLiteral("ppGroupHeaderBand1"), 0);
    // The query sorts by the same column, which keeps the rows of a title number together.
    grupo->GroupField = QStringLiteral("NUMERO_TITULO");
    const double w = r->PrintableWidth();
    using report::Align;
    r->Texto(QStringLiteral("Titulo"), 1, 0, 6, w, QStringLiteral("R E C I B O"), 16, true, Align::Center);
    const char *rotulos[] = {"VALOR .....................", "ACRÉSCIMOS..........", "DESCONTOS...........",
                             "LÍQUIDO..................."};
    // These are field names of the query and also the keys of the value labels, so the callback
    // can fill them by name in one loop. A new amount needs its name here and in that loop.
    const char *campos[] = {"VALOR", "ACRESCIMOS", "DESCONTOS", "VALOR_LIQUIDO"};
    for (int i = 0; i < 4; ++i) {
        r->Texto(QStringLiteral("Label%1").arg(QLatin1String(campos[i])), 1, w - 300, 50 + i * 18, 140, QString::fromUtf8(rotulos[i]), 9, true);
        r->Texto(QString::fromLatin1(campos[i]), 1, w - 150, 50 + i * 18, 150, {}, 9, false, Align::Right);
    }
    r->Texto(QStringLiteral("LabelRS"), 1, w - 300, 128, 20, QStringLiteral("R$"), 9, true);
    r->Texto(QStringLiteral("RecebemosDe"), 1, 0, 160, w, {}, 10, true);
    r->Texto(QStringLiteral("LabelImportancia"), 1, 0, 186, 110, QStringLiteral("A Importância de :"), 9, true);
    r->Texto(QStringLiteral("Extenso"), 1, 110, 186, w - 110, {}, 9)->SetWordWrap(true);
    r->Texto(QStringLiteral("LabelReferente"), 1, 0, 222, 110, QStringLiteral("Referente a:"), 9, true);
    r->Texto(QStringLiteral("Referente"), 1, 110, 222, w - 110, {}, 9);
    const char *banco[] = {"BANCO", "AGENCIA", "C/ CORRENTE"};
    // As above, field name and label key are the same. These columns are null when the payee is a
    // client, and the row of headings then stands over blanks.
    const char *camposBanco[] = {"CODIGO_BANCO", "CODIGO_AGENCIA", "CONTA_CORRENTE_FORNECEDOR"};
    for (int i = 0; i < 3; ++i) {
        r->Texto(QStringLiteral("Label%1").arg(QLatin1String(camposBanco[i])), 1, i * 160, 256, 150, QString::fromLatin1(banco[i]), 8, true);
        r->Texto(QString::fromLatin1(camposBanco[i]), 1, i * 160, 272, 150);
    }
    r->Texto(QStringLiteral("Nome"), 1, 0, 306, w, {}, 9, true);
    r->Texto(QStringLiteral("EnderecoFavorecido"), 1, 0, 322, w);
    r->Texto(QStringLiteral("CidadeFavorecido"), 1, 0, 338, 300);
    r->Texto(QStringLiteral("Uf"), 1, 300, 338, 60);
    r->Texto(QStringLiteral("LabelCnpj"), 1, 0, 354, 60, QStringLiteral("CNPJ/CPF:"), 8, true);
    r->Texto(QStringLiteral("Cgc"), 1, 60, 354, 200);
    r->Texto(QStringLiteral("LabelFone"), 1, 280, 354, 40, QStringLiteral("FONE:"), 8, true);
    r->Texto(QStringLiteral("Fone"), 1, 320, 354, 200);
    r->Texto(QStringLiteral("DataVencimentoDesc"), 1, 0, 392, w, {}, 9, false, Align::Right);
    r->Linha(QStringLiteral("ppLineAssinatura"), 1, w - 260, 450, 260);
    r->Linha(QStringLiteral("ppLineCorte"), 1, 0, 490, w);

    // Unlike the other layouts, all values come from the current row, so no further query is
    // opened while printing.
    r->AntesDaLinha = [&d](TRecibo &r) {
        const db::TQuery &q = d.Q_Recibo_layoutA;
        auto campo = [&q](const char *n) { return q.FieldValues(QString::fromLatin1(n)); };
        for (const char *c : {"VALOR", "ACRESCIMOS", "DESCONTOS", "VALOR_LIQUIDO"})
            r.Define(QString::fromLatin1(c), Dinheiro(Numero(campo(c))));
        r.Define(QStringLiteral("RecebemosDe"), Texto(campo("RECEBEMOS_DE")));
        r.Define(QStringLiteral("Extenso"), QStringLiteral("(") + TF_Titulo_Pagar_DataPagamento::Extenso1(Numero(campo("VALOR"))) + QStringLiteral(")"));
        r.Define(QStringLiteral("Referente"), Texto(campo("NUMERO_TITULO")));
        for (const char *c : {"CODIGO_BANCO", "CODIGO_AGENCIA", "CONTA_CORRENTE_FORNECEDOR"})
            r.Define(QString::fromLatin1(c), Texto(campo(c)));
        r.Define(QStringLiteral("Nome"), Texto(campo("RAZAO_SOCIAL_FORNECEDOR")));
        r.Define(QStringLiteral("EnderecoFavorecido"), Texto(campo("ENDERECO_FORNECEDOR")));
        r.Define(QStringLiteral("CidadeFavorecido"), Texto(campo("CIDADE_FORNECEDOR")));
        r.Define(QStringLiteral("Uf"), Texto(campo("UF")));
        r.Define(QStringLiteral("Cgc"), Texto(campo("CGC")));
        r.Define(QStringLiteral("Fone"), Texto(campo("FONE")));
        r.Define(QStringLiteral("DataVencimentoDesc"), Texto(campo("DATA_VENCIMENTO_DESC")));
    };
    return r;
}

} // namespace

TF_Titulo_Pagar_DataPagamento::TF_Titulo_Pagar_DataPagamento(QWidget *owner)
    : TFilter(owner, QStringLiteral("F_Titulo_Pagar_DataPagamento"))
{
    SetCaption(QStringLiteral("Informe a data"));
    resize(260, 110);
    auto *rotulo = new ui::TLabel(this, QStringLiteral("Label1"), QStringLiteral("Data do Pagamento"));
    rotulo->SetBounds(16, 44, 120, 16);
    data_pagamento = new ui::TDateEdit(this, QStringLiteral("data_pagamento"));
    data_pagamento->SetBounds(16, 62, 110, 22);

    // Pairs each query member with its name and SQL, so that all seven are set up by the same
    // loop. The SQL is assembled when the form is made, not at program start.
    struct TDef {
        db::TQuery *q;
        const char *nome;
        QString sql;
    };
    const TDef defs[] = {
        {&Q_Empresa_Report, "Q_Empresa_Report", SqlEmpresa()},
        {&Q_Firma, "Q_Firma",
         QStringLiteral("SELECT /*PRG #4043*/ RAZAO_SOCIAL, CIDADE, CIDADE || ' - ' || UF CIDADE_UF, UF FROM TOLVA_FIS.EMPRESA"
                        " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA")},
        {&Q_Recibo, "Q_Recibo", SqlRecibo()},
        {&Q_Pagamento, "Q_Pagamento", SqlPagamento()},
        {&Q_FormaPagamento, "Q_FormaPagamento", SqlFormaPagamento()},
        {&Q_HistoricoPagamento, "Q_HistoricoPagamento", SqlHistoricoPagamento()},
        {&Q_Recibo_layoutA, "Q_Recibo_layoutA", SqlReciboLayoutA()},
    };
    for (const TDef &d : defs) {
        d.q->DatabaseName = kBase;
        d.q->Name = QString::fromLatin1(d.nome);
        d.q->SQL().SetText(d.sql);
    }
    // Types are declared after the SQL is in place, since the parameters are found by the names
    // written in that text. A parameter that may be bound to null has no value from which its type
    // could be told.
    for (const char *p : {"data"})
        Q_Recibo.ParamByName(QString::fromLatin1(p)).SetDataType(db::ftDate);
    Q_HistoricoPagamento.ParamByName(QStringLiteral("Data")).SetDataType(db::ftDate);
    // Q_Pagamento is opened at the end of this constructor with no values bound, so its types have
    // to be stated before that.
    for (db::TQuery *q : {&Q_Pagamento, &Q_FormaPagamento}) {
        q->ParamByName(QStringLiteral("codigo_fornecedor")).SetDataType(db::ftFloat);
        q->ParamByName(QStringLiteral("lista_valor_liquidado")).SetDataType(db::ftString);
    }
    Q_HistoricoPagamento.DeclareFieldType(QStringLiteral("DATA_PAGAMENTO"), db::ftDate);
    Q_HistoricoPagamento.DeclareFieldType(QStringLiteral("DATA_BAIXA"), db::ftDate);
    Q_Recibo_layoutA.DeclareFieldType(QStringLiteral("DATA_VENCIMENTO"), db::ftDate);

    // Each table entry becomes one finished report, built once and reused for every print. They
    // refer to this form and its queries, so they cannot outlive it.
    for (const TLayout &l : recibo::kLayouts) {
        std::unique_ptr<TRecibo> r = CriaLayout(*this, l);
        const QString nome = QString::fromLatin1(l.nome);
        if (nome == QLatin1String("ppReport1")) ppReport1 = std::move(r);
        else if (nome == QLatin1String("ppReport2")) ppReport2 = std::move(r);
        else if (nome == QLatin1String("ppReport3")) ppReport3 = std::move(r);
        else if (nome == QLatin1String("ppReport5")) ppReport5 = std::move(r);
        else ppRLayout_F = std::move(r);
    }
    ppReport4 = CriaLayoutPadrao(*this);

    // Stored open: the empty sum until a receipt binds a payee.
    Q_Pagamento.Open();
}

TF_Titulo_Pagar_DataPagamento::~TF_Titulo_Pagar_DataPagamento()
{
    // Clears the global only when it holds this very instance, so destroying another copy of the
    // form leaves the one in use reachable.
    if (F_Titulo_Pagar_DataPagamento.Made() == this)
        F_Titulo_Pagar_DataPagamento = nullptr;
}

QString TF_Titulo_Pagar_DataPagamento::Extenso1(double valor) { return rtl::ValorPorExtenso(valor); }

void TF_Titulo_Pagar_DataPagamento::B_OKClick(QObject *)
{
    // An empty date is refused with a message and the focus goes back to the field. Abort leaves
    // before the modal result is set, so the dialog stays open for another try.
    if (data_pagamento->IsNull()) {
        ui::MessageDlg(QStringLiteral("Informe uma data válida !"), ui::mtError, ui::mbOK);
        if (data_pagamento->CanFocus())
            data_pagamento->SetFocus();
        rtl::Abort();
    }
    SetModalResult(ui::mrOk);
}

void TF_Titulo_Pagar_DataPagamento::AbreRecibo()
{
    Q_Recibo.Close();
    const double d = data_pagamento->Date();
    // Accepts dates from 1970 up to 3650 days from today; outside that range, or with no date,
    // null is bound. The query then prints today as the issue date, and the layouts that filter by
    // payment date find no rows.
    const bool valida = !data_pagamento->IsNull() && d >= rtl::EncodeDate(1970, 1, 1) && d <= rtl::Date() + 3650;
    db::TParam &p = Q_Recibo.ParamByName(QStringLiteral("data"));
    p.SetDataType(db::ftDate);
    // Floor drops the time part, so the parameter is midnight of the chosen day.
    p.SetValue(valida ? QVariant(std::floor(d)) : QVariant());
    Q_Recibo.ParamByName(QStringLiteral("LISTA_VALOR_LIQUIDADO")).SetAsString(v_lista_valor_liquidado);
    Q_Recibo.Open();
}

void TF_Titulo_Pagar_DataPagamento::AbrePagamento(const QVariant &fornecedor)
{
    // Closed first, so that the new payee takes effect when the query opens again. A null payee
    // matches no title, since a comparison with null is never true in SQL, and the result is then
    // 0. Used for each printed row and by the check in ImprimeRecibo.
    Q_Pagamento.Close();
    Q_Pagamento.ParamByName(QStringLiteral("codigo_fornecedor")).SetValue(fornecedor);
    Q_Pagamento.ParamByName(QStringLiteral("lista_valor_liquidado")).SetAsString(v_lista_valor_liquidado);
    Q_Pagamento.Open();
}

void TF_Titulo_Pagar_DataPagamento::AbreFormaPagamento(const QVariant &fornecedor)
{
    // Binds the same two values as AbrePagamento, so that the lines listed and the amount shown
    // are chosen by the same rule.
    Q_FormaPagamento.Close();
    Q_FormaPagamento.ParamByName(QStringLiteral("codigo_fornecedor")).SetValue(fornecedor);
    Q_FormaPagamento.ParamByName(QStringLiteral("lista_valor_liquidado")).SetAsString(v_lista_valor_liquidado);
    Q_FormaPagamento.Open();
}

void TF_Titulo_Pagar_DataPagamento::AbreHistoricoPagamento(const QVariant &fornecedor)
{
    // Here the chosen day is bound as well. With no date the parameter is null and no payment
    // matches, which the receipt shows as an amount of zero with empty lists.
    Q_HistoricoPagamento.Close();
    Q_HistoricoPagamento.ParamByName(QStringLiteral("CODIGO_FORNECEDOR")).SetValue(fornecedor);
    db::TParam &p = Q_HistoricoPagamento.ParamByName(QStringLiteral("Data"));
    p.SetDataType(db::ftDate);
    p.SetValue(data_pagamento->IsNull() ? QVariant() : QVariant(std::floor(data_pagamento->Date())));
    Q_HistoricoPagamento.Open();
}

void TF_Titulo_Pagar_DataPagamento::ImprimeRecibo(TF_Titulo_Pagar &browse, bool naTela)
{
    db::TQuery &t = browse.Q_TituloPagar;
    const QVariant empresa = t.FieldValues(QStringLiteral("CODIGO_EMPRESA"));
    // Both read the company of the title that is current in the browse window, one for the heading
    // and one for the payer's name and city. They are opened before any report runs because the
    // row callbacks only read them.
    for (db::TQuery *q : {&Q_Empresa_Report, &Q_Firma}) {
        q->Close();
        q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(empresa);
        q->Open();
    }
    const QString layout = Texto(U_TOLVA::BuscaConfiguracao(QStringLiteral("IMPRIME_RECIBO_PAGAR")));
    struct TEscolha {
        const char *config;
        TRecibo *relatorio;
        bool pedeData;
    };
    // Translates the configured name into the report and whether it needs a payment date. The
    // pointers are borrowed from the form's members.
    const TEscolha escolhas[] = {{"LAYOUT_B", ppReport1.get(), false}, {"LAYOUT_C", ppReport2.get(), true},
                                 {"LAYOUT_D", ppReport3.get(), true},  {"LAYOUT_E", ppReport5.get(), false},
                                 {"LAYOUT_F", ppRLayout_F.get(), false}};
    // The default applies when the setting is empty or matches none of the names. It asks for no
    // date and, as confere stays false, skips the check for payments.
    TRecibo *relatorio = ppReport4.get();
    bool pedeData = false, confere = false;
    for (const TEscolha &e : escolhas)
        if (layout == QLatin1String(e.config)) {
            relatorio = e.relatorio;
            pedeData = e.pedeData;
            confere = true;
        }
    if (pedeData) {
        // Latest paying settlement of the current title, from title and invoice payments. MAX
        // gives null when there is none, and then no date could be offered, so printing stops with
        // a warning before the dialog is shown.
        const QVariant ultima = Valor(
            QStringLiteral("SELECT /*PRG #4043*/ MAX(X.DATA) FROM ("
                           " SELECT P.DATA FROM TOLVA_FIN.PAGAMENTO_TITULO P JOIN TOLVA_FIN.TIPO_BAIXA TB ON TB.CODIGO_TIPO_BAIXA = P.CODIGO_TIPO_BAIXA"
                           "  WHERE P.SEQUENCIAL_TITULO_PAGAR = :CHAVE AND %1"
                           " UNION ALL"
                           " SELECT P.DATA FROM TOLVA_FIN.PAGAMENTO_FATURA P JOIN TOLVA_FIN.TIPO_BAIXA TB ON TB.CODIGO_TIPO_BAIXA = P.CODIGO_TIPO_BAIXA"
                           "  WHERE P.SEQUENCIAL_TITULO_PAGAR = :CHAVE AND %1) X")
                .arg(QLatin1String(kPagante)),
            {{QStringLiteral("CHAVE"), t.FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"))}});
        if (Vazio(ultima)) {
            ui::MessageDlg(QStringLiteral("Não existe Pagamento nesta data!"), ui::mtWarning, ui::mbOK);
            rtl::Abort();
        }
        // Offers that date as a suggestion. The user may change it, and what is in the field when
        // the dialog closes is what the receipt queries bind. Cancelling returns quietly without
        // printing.
        data_pagamento->SetDate(std::floor(Numero(ultima)));
        if (ShowModal() != ui::mrOk)
            return;
    }
    if (confere) {
        AbreRecibo();
        // Checks the first payee of the receipt. When Q_Recibo has no rows, a null payee is
        // passed, which gives 0 and so leads to the same warning as a title without payments.
        AbrePagamento(Q_Recibo.IsEmpty() ? QVariant() : Q_Recibo.FieldValues(QStringLiteral("CODIGO_FORNECEDOR")));
        // The amount is net of reversals and covers all dates, not just the chosen one. Zero or
        // less means there is nothing to give a receipt for.
        if (Numero(Q_Pagamento.FieldValues(QStringLiteral("VALOR_PAGO"))) <= 0) {
            ui::MessageDlg(QStringLiteral("Não existe pagamento para o título ") + Texto(t.FieldValues(QStringLiteral("NUMERO_TITULO"))) +
                               QStringLiteral("!"),
                           ui::mtWarning, ui::mbOK);
            rtl::Abort();
        }
    } else {
        // Closed and opened again so that the titles chosen now are read, and not those of an
        // earlier print.
        Q_Recibo_layoutA.Close();
        Q_Recibo_layoutA.Open();
    }
    relatorio->PrinterSettings().PrinterIndex = -1;
    // Made for printing as well as for viewing, because F_Preview is set during both. It must be
    // declared before the guard below: locals are destroyed in reverse order, so the global is
    // cleared while the form it points to still exists.
    std::unique_ptr<TF_Preview> previa(ui::TForm::Create<TF_Preview>(&browse));
    F_Preview = previa.get();
    RelatorioAtual = relatorio;
    // Clears both pointers on every way out, also when the report throws, so nothing keeps
    // pointing at a preview that is gone or at a report that has finished.
    struct Solta {
        TF_Titulo_Pagar_DataPagamento &d;
        ~Solta()
        {
            F_Preview = nullptr;
            d.RelatorioAtual = nullptr;
        }
    } solta{*this};
    if (naTela)
        previa->Execute(*relatorio);
    else
        relatorio->Print();
}
