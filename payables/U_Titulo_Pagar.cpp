/*
 * Browses, searches, creates and validates payable titles. The constructor assembles one large
 * SELECT whose optional conditions sit between named markers; each search restores that text and
 * sets the parameters, and the BeforeOpen handler then switches on just the conditions that apply.
 * Edits are held as cached updates and written by generated statements, while the dataset's events
 * fill in defaults, check a record before it is posted and refresh its approval state. The detail
 * and payment-date forms are made on first use and, with the detail, work on this form's dataset.
 * Reads that do not depend on each other are requested together in advance, then read by the code
 * that needs them.
 */
#include "payables/U_Titulo_Pagar.h"

#include "frame/common/U_TOLVA.h"
#include "payables/TituloPagarComum.h"
#include "payables/U_Titulo_Pagar_DataPagamento.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/rtl/ActionValue.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"

#include <QApplication>

#include "platform/rtl/NumberFormat.h"

#include "platform/rtl/TypedInput.h"

#include <cmath>

// The destructor clears this pointer only if it still refers to the form being destroyed, so a
// newer browse keeps its own.
TF_Titulo_Pagar *F_Titulo_Pagar = nullptr;

using namespace titulopagar;

namespace {

// The title with its computed columns. OBSERVACAO is read whole, so saving
// a title never cuts a long remark. The criteria, the payment summaries and
// the sales-order block are added by MontaSqlTitulo.
const char *const kSqlTitulo[] = {
    "SELECT /*PRG #4043*/ T.*,",
    "       CASE WHEN T.CODIGO_INDICE <> CFG.MOEDA_NACIONAL",
    "            THEN T.VALOR * (CASE WHEN T.ORIGEM = 'T' THEN CC.VALOR_CAMBIO ELSE TOLVA_FIN.VALOR_INDICE(T.CODIGO_INDICE, :HOJE) END)",
    "            ELSE T.VALOR END VALOR_TITULO,",
    "       TO_CHAR(:HOJE, 'DD/MM/YYYY') || ' - ' || TO_CHAR(TOLVA_FIN.VALOR_INDICE(T.CODIGO_INDICE, :HOJE), 'FM9990D000') COTACAO_DIA,",
    "       TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE) VALOR_LIQUIDO,",
    "       CASE WHEN T.CODIGO_INDICE <> CFG.MOEDA_NACIONAL",
    "            THEN (T.VALOR - ROUND(TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE, T.CODIGO_INDICE), 2))",
    "                 * TOLVA_FIN.VALOR_INDICE(T.CODIGO_INDICE, :HOJE)",
    "            ELSE TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE) END VALOR_ATUALIZADO,",
    "       CASE WHEN T.CODIGO_INDICE <> CFG.MOEDA_NACIONAL",
    "            THEN T.VALOR - ROUND(TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE, T.CODIGO_INDICE), 2)",
    "            ELSE TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE)",
    "                 / TOLVA_FIN.VALOR_INDICE(T.CODIGO_INDICE, :HOJE) END VALOR_ATUALIZADO_DOLAR,",
    "       ROUND(TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE, T.CODIGO_INDICE), 2) VALOR_LIQUIDO_DOLAR,",
    "       TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE) VALOR_ABERTO,",
    "       NVL2(T.CODIGO_CLIENTE, CL.CGC, F.CGC) CGC_FORNECEDOR,",
    "       NVL2(T.CODIGO_CLIENTE, CL.RAZAO_SOCIAL, F.RAZAO_SOCIAL) RAZAO_SOCIAL_FORNECEDOR,",
    "       NVL2(T.CODIGO_CLIENTE, CL.TIPO_PESSOA, F.TIPO_PESSOA) TIPO_PESSOA_FORNECEDOR,",
    "       NVL2(T.CODIGO_CLIENTE, CL.CODIGO_CLIENTE, F.CODIGO_FORNECEDOR) CODIGO_CLIENTE_FORNECEDOR,",
    "       F.RAZAO_SOCIAL FAVORECIDO, F.NOME_FANTASIA NOME_FANTASIA_FORNECEDOR,",
    "       F.CODIGO_BANCO CODIGO_BANCO_F, F.CODIGO_AGENCIA CODIGO_AGENCIA_F, F.DIGITO_AGENCIA DIGITO_AGENCIA_F,",
    "       F.CONTA_CORRENTE_FORNECEDOR CONTA_CORRENTE_F, F.DIGITO_CONTA_CORRENTE DIGITO_CONTA_CORRENTE_F,",
    "       E.CODIGO_ESPECIE, E.DESCRICAO DESCRICAO_ESPECIE_TITULO,",
    "       I.MASCARA, I.CIFRA, I.DESCRICAO DESCRICAO_INDICE,",
    "       (SELECT MIN(A.USUARIO) FROM TOLVA_FIN.TITULO_PAGAR_APROVACAO A WHERE A.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR",
    "           AND A.TIPO = 'V' AND A.DATA = (SELECT MAX(B.DATA) FROM TOLVA_FIN.TITULO_PAGAR_APROVACAO B",
    "         WHERE B.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND B.TIPO = 'V')) USUARIO_VISTO,",
    "       (SELECT TO_CHAR(MAX(A.DATA), 'DD/MM/YYYY HH24:MI:SS') FROM TOLVA_FIN.TITULO_PAGAR_APROVACAO A",
    "         WHERE A.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND A.TIPO = 'V') DATA_VISTO,",
    "       (SELECT MIN(A.USUARIO) FROM TOLVA_FIN.TITULO_PAGAR_APROVACAO A WHERE A.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR",
    "           AND A.TIPO = 'A' AND A.DATA = (SELECT MAX(B.DATA) FROM TOLVA_FIN.TITULO_PAGAR_APROVACAO B",
    "         WHERE B.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND B.TIPO = 'A')) USUARIO_APROVACAO,",
    "       (SELECT TO_CHAR(MAX(A.DATA), 'DD/MM/YYYY HH24:MI:SS') FROM TOLVA_FIN.TITULO_PAGAR_APROVACAO A",
    "         WHERE A.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND A.TIPO = 'A') DATA_APROVACAO,",
    "       (SELECT COUNT(*) FROM TOLVA_FIN.TITULO_PAGAR_APROVACAO A",
    "         WHERE A.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND A.TIPO = 'A') EXISTE_APROVACAO,",
    "       (SELECT COUNT(*) FROM TOLVA_FIN.TITULO_PAGAR_APROVACAO A",
    "         WHERE A.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND A.TIPO = 'V') EXISTE_VISTO,",
    "       DECODE(T.SITUACAO_APROVACAO, 'N', 'Pendente', 'V', 'Vistado', 'A', 'Aprovado', 'R', 'Não Aprovado') SITUACAO,",
    "       CASE WHEN T.DATA_BAIXA IS NULL AND EXISTS (SELECT 1 FROM TOLVA_FIN.ITEM_PAGAMENTO_ELETRONICO IP",
    "            WHERE IP.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND IP.RETORNO IS NULL) THEN 1 ELSE 0 END RETORNO,",
    "       DECODE(T.TIPO_DESCONTO, 'P', '%', 'V', '$') DESC_TIPO_DESCONTO,",
    "       (SELECT CASE WHEN COUNT(DISTINCT M.DESCRICAO_MODALIDADE) > 1 THEN 'DIVERSAS' ELSE MAX(M.DESCRICAO_MODALIDADE) END",
    "          FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE M",
    "         WHERE M.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) DESCRICAO_MODALIDADE_PAGAMENTO,",
    "@PAGAMENTOS@",
    "       (SELECT COUNT(*) FROM TOLVA_FIN.CONTRATO_CAMBIO X WHERE X.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) CONTRATO_CAMBIO,",
    "       CASE WHEN T.ORIGEM = 'T' THEN CC.VALOR_CAMBIO ELSE TOLVA_FIN.VALOR_INDICE(T.CODIGO_INDICE, :HOJE) END VALOR_CAMBIO,",
    "       TOLVA_FIN.VALOR_INDICE(T.CODIGO_INDICE, :HOJE) COTACAO_HOJE,",
    "       T.VALOR VALOR_TOTAL,",
    "       TO_CHAR(T.DATA_REDIRECIONAMENTO, 'DD/MM/YYYY HH24:MI:SS') DATA_HORA_REDIRECIONAMENTO,",
    "       FAV.RAZAO_SOCIAL RAZAO_FAVORECIDO, EMP.RAZAO_SOCIAL RAZAO_SOCIAL_EMPRESA, LOC.RAZAO_SOCIAL RAZAO_SOCIAL_LOCAL,",
    "       B.NOME NOME_BANCO,",
    "       NVL(CCE.CGC, FCE.CGC) CGC_FAVORECIDO,",
    "       NVL(CCE.TIPO_PESSOA_FAVORECIDO, FCE.TIPO_PESSOA) TIPO_PESSOA_FAVORECIDO_CCE,",
    "       NVL(CCE.CODIGO_BANCO, FCE.CODIGO_BANCO) CODIGO_BANCO_FAVORECIDO_CCE,",
    "       NVL(CCE.AGENCIA, FCE.CODIGO_AGENCIA) AGENCIA_FAVORECIDO_CCE,",
    "       NVL(CCE.DIGITO_AGENCIA, FCE.DIGITO_AGENCIA) DIGITO_AGENCIA_CCE,",
    "       NVL(CCE.CONTA, FCE.CONTA_CORRENTE_FORNECEDOR) CONTA_FAVORECIDO_CCE,",
    "       NVL(CCE.DIGITO_CONTA, FCE.DIGITO_CONTA_CORRENTE) DIGITO_CONTA_FAVORECIDO_CCE,",
    // A title without a favoured account shows these empty, not as a lone "-".
    "       CASE WHEN CCE.ID_CONTA_CORRENTE_ENTIDADE IS NOT NULL",
    "            THEN NVL(CCE.CODIGO_BANCO, FCE.CODIGO_BANCO) || '-' || BCE.NOME END BANCO_FAV,",
    "       CASE WHEN CCE.ID_CONTA_CORRENTE_ENTIDADE IS NOT NULL",
    "            THEN NVL(CCE.AGENCIA, FCE.CODIGO_AGENCIA) || '-' || NVL(CCE.DIGITO_AGENCIA, FCE.DIGITO_AGENCIA) END CODIGO_AGENCIA_FAV,",
    "       CASE WHEN CCE.ID_CONTA_CORRENTE_ENTIDADE IS NOT NULL",
    "            THEN NVL(CCE.CONTA, FCE.CONTA_CORRENTE_FORNECEDOR) || '-' || NVL(CCE.DIGITO_CONTA, FCE.DIGITO_CONTA_CORRENTE) END CONTA_CORRENTE_FAV,",
    "       OV.NUMERO_ORDEM_VENDA, OV.NUMERO_REFERENCIA_FRIGORIFICO, OV.NUMERO_REFERENCIA_CLIENTE,",
    "       :USUARIO USUARIO, :ABERTO P_ABERTO, :LIQUIDADO P_LIQUIDADO, :VENCIDO P_VENCIDO, :CHAVE P_CHAVE,",
    "       :HOJE P_HOJE, :EMPRESA P_EMPRESA, :RETORNO_PAGFOR P_RETORNO_PAGFOR,",
    "       :NUMERO_TITULO P_NUMERO_TITULO, :CODIGO_ESPECIE P_CODIGO_ESPECIE, :NUMERO_TITULO_BANCO P_NUMERO_TITULO_BANCO,",
    "       :FAVORECIDO P_FAVORECIDO, :NOME_FANTASIA P_NOME_FANTASIA, :DATA_EMISSAO P_DATA_EMISSAO,",
    "       :DATA_VENCIMENTO P_DATA_VENCIMENTO, :DATA_BAIXA P_DATA_BAIXA, :VALOR P_VALOR,",
    "       :NUMERO_ORDEM_VENDA P_NUMERO_ORDEM_VENDA, :NUMERO_REFERENCIA_FRIGORIFICO P_NUMERO_REF_FRIGORIFICO,",
    "       :NUMERO_REFERENCIA_CLIENTE P_NUMERO_REFERENCIA_CLIENTE",
    "  FROM TOLVA_FIN.TITULO_PAGAR T",
    " INNER JOIN TOLVA_FIN.INDICE I ON I.CODIGO_INDICE = T.CODIGO_INDICE",
    " INNER JOIN TOLVA_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO",
    " INNER JOIN TOLVA_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = T.CODIGO_EMPRESA",
    " INNER JOIN TOLVA_FIS.EMPRESA LOC ON LOC.CODIGO_EMPRESA = T.CODIGO_EMPRESA_LOCAL",
    " CROSS JOIN TOLVA.CONFIG_TOLVA CFG",
    "  LEFT JOIN TOLVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR",
    "  LEFT JOIN TOLVA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = T.CODIGO_CLIENTE",
    "  LEFT JOIN TOLVA_FIN.BANCO B ON B.CODIGO_BANCO = T.CODIGO_BANCO",
    "  LEFT JOIN TOLVA_MAT.FORNECEDOR FAV ON FAV.CODIGO_FORNECEDOR = T.CODIGO_FAVORECIDO",
    "  LEFT JOIN TOLVA_FIN.CONTA_CORRENTE_ENTIDADE CCE ON CCE.ID_CONTA_CORRENTE_ENTIDADE = T.ID_CONTA_CORRENTE_ENTIDADE",
    // One supplier per entity, so an entity shared by suppliers never doubles the title.
    "  LEFT JOIN TOLVA_MAT.FORNECEDOR FCE ON FCE.CODIGO_FORNECEDOR = (SELECT MIN(F1.CODIGO_FORNECEDOR)",
    "        FROM TOLVA_MAT.FORNECEDOR F1 WHERE F1.ID_ENTIDADE = CCE.ID_ENTIDADE_FAVORECIDO)",
    "  LEFT JOIN TOLVA_FIN.BANCO BCE ON BCE.CODIGO_BANCO = NVL(CCE.CODIGO_BANCO, FCE.CODIGO_BANCO)",
    "  LEFT JOIN TOLVA_FIN.CONTRATO_CAMBIO CC ON CC.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR",
    "@ORDENS_VENDA@",
    " WHERE T.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM TOLVA.EMPRESAS_PERMITIDAS EP)",
    "   AND T.CODIGO_EMPRESA_LOCAL IN (SELECT EP.CODIGO_EMPRESA FROM TOLVA.EMPRESAS_PERMITIDAS EP)",
    "@CRITERIOS@",
};

// The criteria sections, each a condition on the title T, its species E
// and its supplier F; a search section holds exactly one "=". The outer
// query and both branches of the sales-order block carry them all but the
// sales-order ones.
struct TCriterio {
    // The name becomes the CRITERIO marker around the condition, and the same name has to appear
    // in Criterios(), which is the list used to switch everything off before an open.
    const char *nome, *condicao;
    // True for conditions on the alias OV, which exists only in the outer query; inside the
    // branches that build OV they would not parse.
    bool soExterno;
};
// Sections 00 to 13 are the search fields, numbered by their position in kCamposPesquisa and
// kParametrosPesquisa, so the three lists must change together. The lettered ones come from the
// status boxes, the company, the user and the PagFor box.
const TCriterio kCriteriosSql[] = {
    {"A", "T.DATA_BAIXA IS NULL", false},
    {"B", "T.DATA_VENCIMENTO >= :HOJE", false},
    {"C", "T.DATA_VENCIMENTO < :HOJE", false},
    {"D", "T.DATA_BAIXA > TO_DATE('01/01/1500')", false},
    {"E", "T.CODIGO_EMPRESA = :EMPRESA", false},
    {"F", "(T.DATA_VENCIMENTO >= :HOJE OR T.DATA_BAIXA IS NOT NULL)", false},
    {"U", "T.USUARIO_CRIACAO = :USUARIO", false},
    {"U2", "EXISTS (SELECT 1 FROM TOLVA_FIN.ESPECIE_TITULO_USUARIO EU"
           " WHERE EU.ID_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO AND EU.USUARIO = :USUARIO)", false},
    {"R", "T.DATA_BAIXA IS NULL AND EXISTS (SELECT 1 FROM TOLVA_FIN.ITEM_PAGAMENTO_ELETRONICO IP"
          " WHERE IP.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND IP.RETORNO IS NULL)", false},
    {"00", "T.NUMERO_TITULO = :NUMERO_TITULO", false},
    {"01", "T.SEQUENCIAL_TITULO_PAGAR = :CHAVE", false},
    {"02", "E.CODIGO_ESPECIE = :CODIGO_ESPECIE", false},
    {"03", "T.NUMERO_TITULO_BANCO = :NUMERO_TITULO_BANCO", false},
    {"04", "F.RAZAO_SOCIAL = :FAVORECIDO", false},
    {"05", "F.NOME_FANTASIA = :NOME_FANTASIA", false},
    {"06", "T.DATA_EMISSAO = :DATA_EMISSAO", false},
    {"07", "T.DATA_VENCIMENTO = :DATA_VENCIMENTO", false},
    {"08", "T.DATA_BAIXA = :DATA_BAIXA", false},
    {"09", "T.VALOR = :VALOR", false},
    {"10", "T.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR", false},
    {"11", "OV.NUMERO_ORDEM_VENDA = :NUMERO_ORDEM_VENDA", true},
    {"12", "OV.NUMERO_REFERENCIA_FRIGORIFICO = :NUMERO_REFERENCIA_FRIGORIFICO", true},
    {"13", "OV.NUMERO_REFERENCIA_CLIENTE = :NUMERO_REFERENCIA_CLIENTE", true},
};

QString LinhasCriterios(bool externo, const QString &recuo)
{
    QStringList l;
    for (const TCriterio &c : kCriteriosSql)
        if (externo || !c.soExterno)
            l << QStringLiteral("%1/*CRITERIO-%2(I)*/ AND %3 /*CRITERIO-%2(F)*/")
                     .arg(recuo, QString::fromLatin1(c.nome), QString::fromLatin1(c.condicao));
    return l.join(QLatin1Char('\n'));
}

// Bank, agency, account and document of the title's payments: the one value
// they share, or "DIVERSOS"/"DIVERSAS" when they differ; a missing part reads 0.
QString ColunasPagamento()
{
    // The expression, the word shown when payments disagree, and the alias of the resulting
    // column.
    struct Coluna {
        const char *expressao, *diversos, *nome;
    };
    // The NVL matters to the count: COUNT(DISTINCT) skips nulls, so without it a payment lacking a
    // bank would not be seen as different. Payments with banks 5 and none read as 5 and 0, hence
    // DIVERSOS. A title with no payments has no rows here and the column stays null.
    static const Coluna colunas[] = {
        {"TO_CHAR(NVL(AGP.CODIGO_BANCO, 0))", "DIVERSOS", "Codigo_Banco_Pagamento"},
        {"NVL(AGP.CODIGO_AGENCIA, '0')", "DIVERSAS", "Codigo_Agencia_Pagamento"},
        {"NVL(CCP.NUMERO_CONTA, '0')", "DIVERSAS", "Numero_Conta_Pagamento"},
        {"'(' || NVL(MBP.CODIGO_ESPECIE_MOVIMENTO, 0) || ') ' || NVL(MBP.DOCUMENTO, '0')", "DIVERSOS", "Documento_Pagamento"},
    };
    QStringList l;
    // One correlated subselect per column, so payments never multiply the title's row. The left
    // joins keep a payment that has no bank movement or account.
    for (const Coluna &c : colunas)
        l << QStringLiteral(
                 "       (SELECT CASE WHEN COUNT(DISTINCT %1) > 1 THEN '%2' ELSE MAX(%1) END\n"
                 "          FROM TOLVA_FIN.PAGAMENTO_TITULO PGT\n"
                 "          LEFT JOIN TOLVA_FIN.MOVIMENTO_BANCARIO MBP ON MBP.SEQUENCIAL_MOVIMENTO_BANCARIO = PGT.SEQUENCIAL_MOVIMENTO_BANCARIO\n"
                 "          LEFT JOIN TOLVA_FIN.CONTA_CORRENTE CCP ON CCP.SEQUENCIAL_CONTA_CORRENTE = MBP.SEQUENCIAL_CONTA_CORRENTE\n"
                 "          LEFT JOIN TOLVA_FIN.AGENCIA AGP ON AGP.SEQUENCIAL_AGENCIA = CCP.SEQUENCIAL_AGENCIA\n"
                 "         WHERE PGT.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) %3,")
                 .arg(QString::fromLatin1(c.expressao), QString::fromLatin1(c.diversos), QString::fromLatin1(c.nome));
    return l.join(QLatin1Char('\n'));
}

// The sales orders of the export invoices behind the title's purchase
// invoice: reached through the title's own invoice when it has no due-date
// rows, or through the due-date rows of the invoice.
QString BlocoOrdensVenda()
{
    // Template of one branch: %1 is the FROM source, %2 the invoice key to follow, %3 an extra
    // condition and %4 the criteria. It uses the aliases T, E and F because the criteria are
    // written against them.
    const QString ramo = QStringLiteral(
        "                SELECT T.SEQUENCIAL_TITULO_PAGAR, OVD.ID_ORDEM_VENDA, OVD.NUMERO_REFERENCIA_FRIGORIFICO,\n"
        "                       OVD.NUMERO_REFERENCIA_CLIENTE\n"
        "                  FROM %1\n"
        "                 INNER JOIN TOLVA_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO\n"
        "                 INNER JOIN TOLVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR\n"
        "                 INNER JOIN TOLVA_MAT.NOTA_ENTRADA_INVOICE NEI ON NEI.SEQUENCIAL_NOTA_ENTRADA = %2\n"
        "                 INNER JOIN TOLVA_VEN.INVOICE INV ON INV.ID_INVOICE = NEI.ID_INVOICE\n"
        "                 INNER JOIN TOLVA_VEN.ORDEM_VENDA OVD ON OVD.ID_ORDEM_VENDA = INV.ID_ORDEM_VENDA\n"
        "                 WHERE T.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM TOLVA.EMPRESAS_PERMITIDAS EP)%3\n"
        "%4");
    // The same criteria are repeated inside the branches, so the block only gathers orders for
    // titles the outer query can return. A section switched on by name takes effect in all three
    // places.
    const QString criterios = LinhasCriterios(false, QStringLiteral("                   "));
    // First path, through the invoice key on the title itself. NOT EXISTS leaves out titles that
    // have due-date rows, which the second path handles.
    const QString propria = ramo.arg(
        QStringLiteral("TOLVA_FIN.TITULO_PAGAR T"), QStringLiteral("T.SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral("\n                   AND NOT EXISTS (SELECT 1 FROM TOLVA_MAT.VENCIMENTOS_NOTA VN0"
                       " WHERE VN0.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)"),
        criterios);
    // Second path, starting from the due-date rows, where one title can lead to several invoices.
    const QString vencimentos = ramo.arg(
        QStringLiteral("TOLVA_MAT.VENCIMENTOS_NOTA VN\n"
                       "                 INNER JOIN TOLVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = VN.SEQUENCIAL_TITULO_PAGAR"),
        QStringLiteral("VN.SEQUENCIAL_NOTA_ENTRADA"), QString(), criterios);
    // UNION removes orders repeated between rows, and GROUP BY leaves one line per title. That
    // single line is what keeps the LEFT JOIN from duplicating titles in the grid; titles without
    // orders keep empty columns.
    return QStringLiteral(
               "  LEFT JOIN (SELECT X.SEQUENCIAL_TITULO_PAGAR,\n"
               "                    TOLVA.CONCATENA_DISTINTOS(X.ID_ORDEM_VENDA, 100) NUMERO_ORDEM_VENDA,\n"
               "                    TOLVA.CONCATENA_DISTINTOS(X.NUMERO_REFERENCIA_FRIGORIFICO, 4000) NUMERO_REFERENCIA_FRIGORIFICO,\n"
               "                    TOLVA.CONCATENA_DISTINTOS(X.NUMERO_REFERENCIA_CLIENTE, 100) NUMERO_REFERENCIA_CLIENTE\n"
               "               FROM (\n%1\n                UNION\n%2) X\n"
               "              GROUP BY X.SEQUENCIAL_TITULO_PAGAR) OV ON OV.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR")
        .arg(propria, vencimentos);
}

// Expands the three @...@ markers into the full statement. The result contains every section at
// once, so it is a template for the open handler to reduce, not a query meant to run as it stands.
QString MontaSqlTitulo()
{
    QStringList linhas;
    // The texts hold accented words such as "Não Aprovado", so they are read as UTF-8.
    for (const char *l : kSqlTitulo)
        linhas << QString::fromUtf8(l);
    QString s = linhas.join(QLatin1Char('\n'));
    s.replace(QStringLiteral("@PAGAMENTOS@"), ColunasPagamento());
    s.replace(QStringLiteral("@ORDENS_VENDA@"), BlocoOrdensVenda());
    // The outer query passes true and so also gets the sales-order sections 11 to 13, since OV is
    // joined by then.
    s.replace(QStringLiteral("@CRITERIOS@"), LinhasCriterios(true, QStringLiteral("   ")));
    return s;
}

// Columns the update object writes: at insert only, or at insert and modify.
const char *const kSoInsercao[] = {"SEQUENCIAL_TITULO_PAGAR", "SEQUENCIAL_NOTA_ENTRADA", "ID_ADIANTAMENTO_FORNECEDOR",
                                   "SEQUENCIAL_ROMANEIO", "CODIGO_USUARIO"};
// These names serve as column, parameter and SET target alike, so each must match a field of the
// record. Columns missing from both lists, such as SITUACAO_APROVACAO and DATA_BAIXA, are not
// written here: changing them in the record alters only what is shown.
const char *const kInsercaoAlteracao[] = {
    "CODIGO_EMPRESA", "CODIGO_EMPRESA_LOCAL", "SEQUENCIAL_ESPECIE_TITULO", "ORIGEM", "NUMERO_TITULO",
    "NUMERO_TITULO_BANCO", "DOCUMENTO", "CODIGO_FORNECEDOR", "CODIGO_FAVORECIDO", "ID_CONTA_CORRENTE_ENTIDADE",
    "RAZAO_SOCIAL_FAVORECIDO", "TIPO_PESSOA_FAVORECIDO", "CNPJ_CPF_FAVORECIDO", "CODIGO_BANCO_FORNECEDOR",
    "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR",
    "TIPO_CONTA", "CODIGO_BANCO", "CODIGO_INDICE", "CODIGO_OBJETO_CUSTO", "CODIGO_EMPENHO", "DATA_EMISSAO",
    "DATA_VENCIMENTO_ORIGINAL", "DATA_VENCIMENTO", "DATA_DESCONTO", "VALOR", "MULTA", "MORA_DIARIA", "JUROS_MULTA",
    "JUROS_MORA", "VALOR_JUROS", "DESCONTO_DIARIO", "ABATIMENTO", "DESPESAS", "DESCONTO", "TIPO_DESCONTO",
    "TAXA_BOLETO", "VALOR_DOCUMENTO", "VALOR_CARTEIRA", "MODALIDADE_PAGAMENTO", "CAMPO_LIVRE", "NOSSO_NUMERO",
    "CARTEIRA", "FATOR_VENCIMENTO", "DIGITO_CODIGO_BARRA", "TIPO_DOCUMENTO", "FINALIDADE_DOC", "INSTRUCAO",
    "OBSERVACAO_PAGFOR", "OBSERVACAO", "ID_CONTRATO", "ID_CONTRATO_CAMBIO", "ID_ORDEM_VENDA",
    "DATA_FECHAMENTO_CAMBIO", "VALOR_FECHAMENTO_CAMBIO", "COMPRA_GADO_APROVADA", "ID_BOLETIM_OCORRENCIA_DEV",
    "ID_BOLETIM_OCORRENCIA_GNRE", "SEQUENCIAL_TRIBUTACAO_ENTRADA", "ID_CTE_VIAGEM", "USUARIO_CRIACAO"};

// How the update statements store a column: dates by the day, empty
// amounts as 0, an empty bank number as ".".
QString Expressao(const QString &col, bool modificacao)
{
    // DESCONTO is not in this list, so an empty discount is stored as null, unlike the other
    // amounts named here.
    static const QStringList zeroVazio = {"MULTA", "MORA_DIARIA", "ABATIMENTO", "DESPESAS", "DESCONTO_DIARIO",
                                          "JUROS_MULTA", "JUROS_MORA", "VALOR_JUROS", "VALOR_DOCUMENTO"};
    const QString p = QLatin1Char(':') + col;
    // The test is on the name's prefix, so any column added later with a DATA_ name also loses its
    // time of day.
    if (col.startsWith(QLatin1String("DATA_")))
        return QStringLiteral("TRUNC(%1)").arg(p);
    // The exchange closing value gets the NVL only on update. On insert the record already carries
    // the 0 set by Q_TituloPagarAfterInsert.
    if (zeroVazio.contains(col) || (modificacao && col == QLatin1String("VALOR_FECHAMENTO_CAMBIO")))
        return QStringLiteral("NVL(%1, 0)").arg(p);
    // Oracle treats an empty string as null, so a cleared bank number is covered by the same NVL.
    if (col == QLatin1String("NUMERO_TITULO_BANCO"))
        return QStringLiteral("NVL(%1, '.')").arg(p);
    return p;
}

// Generates the three statements from the two column lists, so adding a column means editing a
// list rather than SQL text.
void MontaAtualizacao(db::TUpdateSQL &upd)
{
    QStringList colunas, valores, atribuicoes;
    for (const char *c : kSoInsercao)
        colunas << QString::fromLatin1(c);
    for (const char *c : kInsercaoAlteracao)
        colunas << QString::fromLatin1(c);
    // Walks the finished column list so that values and columns keep the same order; the insert
    // matches them by position.
    for (const QString &c : colunas)
        valores << Expressao(c, false);
    // Each entry reads like "DATA_EMISSAO = TRUNC(:DATA_EMISSAO)". The insert-only columns are
    // left out, so an update cannot change the key or the invoice link.
    for (const char *c : kInsercaoAlteracao)
        atribuicoes << QString::fromLatin1(c) + QStringLiteral(" = ") + Expressao(QString::fromLatin1(c), true);
    upd.InsertSQL.SetText(QStringLiteral("insert /*PRG #4043*/ into TOLVA_FIN.TITULO_PAGAR (") + colunas.join(QStringLiteral(", ")) +
                          QStringLiteral(") values (") + valores.join(QStringLiteral(", ")) + QStringLiteral(")"));
    // The OLD_ prefix is the TUpdateSQL convention for the value a field had before the edit, so
    // the row is found by its stored key.
    upd.ModifySQL.SetText(QStringLiteral("update /*PRG #4043*/ TOLVA_FIN.TITULO_PAGAR set ") +
                          atribuicoes.join(QStringLiteral(", ")) +
                          QStringLiteral(" where SEQUENCIAL_TITULO_PAGAR = :OLD_SEQUENCIAL_TITULO_PAGAR"));
    upd.DeleteSQL.SetText(QStringLiteral("delete /*PRG #4043*/ from TOLVA_FIN.TITULO_PAGAR"
                                         " where SEQUENCIAL_TITULO_PAGAR = :OLD_SEQUENCIAL_TITULO_PAGAR"));
}

// Status boxes -> sections, when no key is given.
struct TSecoesStatus {
    // Each box as the "S" or "N" that PreparaPesquisa puts in the ABERTO, LIQUIDADO and VENCIDO
    // parameters.
    const char *aberto, *liquidado, *vencido;
    QStringList secoes;
};
// Open alone means unsettled and due today or later; open with overdue drops the date test and
// keeps only "unsettled". The combinations all ticked and none ticked have no row, so neither adds
// a status condition and titles of every status are listed.
const TSecoesStatus kSecoesStatus[] = {
    {"S", "N", "N", {"CRITERIO-A", "CRITERIO-B"}},
    {"S", "S", "N", {"CRITERIO-F"}},
    {"S", "N", "S", {"CRITERIO-A"}},
    {"N", "S", "N", {"CRITERIO-D"}},
    {"N", "S", "S", {"CRITERIO-C"}},
    {"N", "N", "S", {"CRITERIO-A", "CRITERIO-C"}},
};

// Captions of the field box. The position is what counts: it picks the CRITERIO number and the
// parameter, while the text is only displayed and used in a message.
const char *const kCamposPesquisa[] = {"Numero_Titulo", "Sequencial_Titulo_Pagar", "Codigo_Especie", "Numero_Titulo_Banco",
                                       "Favorecido", "Nome_Fantasia_Fornecedor", "Data_Emissao", "Data_Vencimento",
                                       "Data_Baixa", "Valor", "Código Fornecedor", "No. Ordem Venda",
                                       "No. Referência Frigorifico", "No. Referência Cliente"};
// Parameter for each caption above, by the same index: position 4, "Favorecido", fills FAVORECIDO
// in section 04.
const char *const kParametrosPesquisa[] = {"NUMERO_TITULO", "CHAVE", "CODIGO_ESPECIE", "NUMERO_TITULO_BANCO", "FAVORECIDO",
                                           "NOME_FANTASIA", "DATA_EMISSAO", "DATA_VENCIMENTO", "DATA_BAIXA", "VALOR",
                                           "CODIGO_FORNECEDOR", "NUMERO_ORDEM_VENDA", "NUMERO_REFERENCIA_FRIGORIFICO",
                                           "NUMERO_REFERENCIA_CLIENTE"};
const QStringList kOperadoresComparacao = {"=", "<", "<=", ">", ">=", "<>"};
// These are turned into LIKE; the wildcards go into the bound value, placed according to the word
// chosen.
const QStringList kOperadoresTexto = {"Contendo", "Iniciado", "Finalizado"};
// True for the key (1), the three dates (6 to 8) and the value (9). These are parsed as numbers or
// dates, so they offer comparisons only and no LIKE. The remaining fields are bound as text.
bool CampoComparado(int i) { return i == 1 || (i >= 6 && i <= 9); }

} // namespace

// Names of all the switchable sections. A section added to kCriteriosSql but not here would not be
// switched off before an open and would filter every list.
const QStringList &TF_Titulo_Pagar::Criterios()
{
    static const QStringList nomes = [] {
        QStringList n;
        // Pads to two digits, so 5 gives CRITERIO-05, the form used in the SQL markers.
        for (int i = 0; i <= 13; ++i)
            n << QStringLiteral("CRITERIO-%1").arg(i, 2, 10, QLatin1Char('0'));
        for (const char *s : {"A", "B", "C", "D", "E", "U", "U2", "R", "F"})
            n << QStringLiteral("CRITERIO-") + QString::fromLatin1(s);
        return n;
    }();
    return nomes;
}

// Builds the datasets first, then the search panel and the grid, and wires the events. Nothing is
// opened here; the first reads happen in FormCreate and FormShow.
TF_Titulo_Pagar::TF_Titulo_Pagar(QWidget *owner) : TF_EntryGrid2(owner, QStringLiteral("F_Titulo_Pagar"))
{
    SetCaption(QStringLiteral("Título a Pagar"));
    SetClientSize(900, 520);
    for (db::TQuery *q : {&Q_TituloPagar, &Q_Empresa, &Q_BloqueiaAlteracaoTitulo, &Q_ValidaEmpresa})
        q->DatabaseName = QStringLiteral("Data_Base");
    Q_TituloPagar.Name = QStringLiteral("Q_TituloPagar");
    Q_TituloPagar.SQL().SetText(MontaSqlTitulo());
    // Types for columns the form uses are declared before the query is ever opened, so code that
    // touches a field does not depend on a result having arrived.
    for (const char *d : {"DATA_EMISSAO", "DATA_VENCIMENTO_ORIGINAL", "DATA_VENCIMENTO", "DATA_DESCONTO", "DATA_BAIXA",
                          "DATA_FECHAMENTO_CAMBIO"})
        Q_TituloPagar.DeclareFieldType(QString::fromLatin1(d), db::ftDate);
    for (const char *n : {"VALOR_TITULO", "VALOR_LIQUIDO", "VALOR_ATUALIZADO", "VALOR_ATUALIZADO_DOLAR",
                          "VALOR_LIQUIDO_DOLAR", "VALOR_ABERTO", "VALOR_CAMBIO", "COTACAO_HOJE", "VALOR_TOTAL"})
        Q_TituloPagar.DeclareFieldType(QString::fromLatin1(n), db::ftFloat);
    for (const char *n : {"CONTRATO_CAMBIO", "EXISTE_APROVACAO", "EXISTE_VISTO", "RETORNO"})
        Q_TituloPagar.DeclareFieldType(QString::fromLatin1(n), db::ftInteger);
    for (const char *s : {"COTACAO_DIA", "SITUACAO", "DESC_TIPO_DESCONTO", "DESCRICAO_MODALIDADE_PAGAMENTO",
                          "USUARIO_VISTO", "DATA_VISTO", "USUARIO_APROVACAO", "DATA_APROVACAO", "CGC_FORNECEDOR",
                          "RAZAO_SOCIAL_FORNECEDOR", "TIPO_PESSOA_FORNECEDOR", "FAVORECIDO", "CODIGO_ESPECIE",
                          "DESCRICAO_ESPECIE_TITULO", "DESCRICAO_INDICE", "RAZAO_SOCIAL_EMPRESA", "RAZAO_SOCIAL_LOCAL",
                          "CGC_FAVORECIDO", "TIPO_PESSOA_FAVORECIDO_CCE", "USUARIO", "DATA_HORA_REDIRECIONAMENTO",
                          "Codigo_Banco_Pagamento", "Codigo_Agencia_Pagamento", "Numero_Conta_Pagamento",
                          "Documento_Pagamento", "DIGITO_AGENCIA_CCE", "DIGITO_CONTA_FAVORECIDO_CCE", "BANCO_FAV",
                          "CODIGO_AGENCIA_FAV", "CONTA_CORRENTE_FAV", "NUMERO_ORDEM_VENDA", "NUMERO_REFERENCIA_CLIENTE"})
        Q_TituloPagar.DeclareFieldType(QString::fromLatin1(s), db::ftString, 255);
    Q_TituloPagar.DeclareFieldType(QStringLiteral("OBSERVACAO"), db::ftString, 1024);
    // Wider than the 255 of the other texts because this column joins the references of several
    // orders, up to 4000 characters in the SQL.
    Q_TituloPagar.DeclareFieldType(QStringLiteral("NUMERO_REFERENCIA_FRIGORIFICO"), db::ftString, 4000);
    Q_TituloPagar.ParamByName(QStringLiteral("HOJE")).SetDataType(db::ftDate);
    UpdateSQL1.Name = QStringLiteral("UpdateSQL1");
    MontaAtualizacao(UpdateSQL1);
    // With cached updates a post stays in memory until the updates are applied through UpdateSQL1.
    // BeforePost therefore runs before the database sees the change.
    Q_TituloPagar.SetCachedUpdates(true);
    Q_TituloPagar.UpdateObject = &UpdateSQL1;
    DS_TituloPagar.Name = QStringLiteral("DS_TituloPagar");
    DS_TituloPagar.SetDataSet(&Q_TituloPagar);
    // The inherited form works on MainTable; the detail is later given this same dataset, so both
    // screens share the current row and its edit state.
    MainTable = &Q_TituloPagar;

    Q_TituloPagar.BeforeOpen = [this](db::TDataSet &d) { Q_TituloPagarBeforeOpen(d); };
    Q_TituloPagar.AfterOpen = [this](db::TDataSet &d) { Q_TituloPagarAfterOpen(d); };
    Q_TituloPagar.AfterInsert = [this](db::TDataSet &d) { Q_TituloPagarAfterInsert(d); };
    Q_TituloPagar.BeforePost = [this](db::TDataSet &d) { Q_TituloPagarBeforePost(d); };
    Q_TituloPagar.BeforeDelete = [this](db::TDataSet &d) { Q_TituloPagarBeforeDelete(d); };
    Q_TituloPagar.AfterEdit = [this](db::TDataSet &d) { Q_TituloPagarAfterEdit(d); };
    Q_TituloPagar.AfterPost = [this](db::TDataSet &d) { Q_TituloPagarAfterPost(d); };
    Q_TituloPagar.AfterScroll = [this](db::TDataSet &d) { Q_TituloPagarAfterScroll(d); };

    Q_Empresa.Name = QStringLiteral("Q_Empresa");
    // Code 0 stands for all companies, and the open handler skips the company condition on 0. A
    // company with code 7 is shown as "(07) " and its name. FormShow finds "<Todas>" by its text,
    // so its place in the sort order does not matter.
    Q_Empresa.SQL().SetText(QStringLiteral(
        "SELECT /*PRG #4043*/ CODIGO_EMPRESA, '(' || LPAD(CODIGO_EMPRESA, 2, '0') || ') ' || RAZAO_SOCIAL RAZAO_SOCIAL"
        "  FROM TOLVA_FIS.EMPRESA WHERE TOLVA.PERMISSAO_EMPRESA(CODIGO_EMPRESA) = 1"
        " UNION SELECT 0, '<Todas>' FROM DUAL ORDER BY 2"));
    DS_Empresa.SetDataSet(&Q_Empresa);
    Q_BloqueiaAlteracaoTitulo.Name = QStringLiteral("Q_BloqueiaAlteracaoTitulo");
    Q_BloqueiaAlteracaoTitulo.SQL().SetText(QStringLiteral(
        "SELECT /*PRG #4043*/ ALTERA_TITULO_PAGAR FROM TOLVA_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    // Answers with a count, so a company the user may not use gives 0 rather than an empty result.
    Q_ValidaEmpresa.Name = QStringLiteral("Q_ValidaEmpresa");
    Q_ValidaEmpresa.SQL().SetText(QStringLiteral(
        "SELECT /*PRG #4043*/ COUNT(*) N FROM TOLVA.EMPRESAS_PERMITIDAS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));

    PanelPesquisa = new ui::TPanel(this, QStringLiteral("PanelPesquisa"));
    PanelPesquisa->SetAlign(ui::alTop);
    PanelPesquisa->SetHeight(64);
    Combo_Empresa = new ui::TComboBox(PanelPesquisa, QStringLiteral("Combo_Empresa"));
    Combo_Empresa->SetStyle(ui::TComboBoxStyle::csDropDownList);
    Combo_Empresa->SetBounds(8, 8, 260, 22);
    ComboBox1 = new ui::TComboBox(PanelPesquisa, QStringLiteral("ComboBox1"));
    ComboBox1->SetStyle(ui::TComboBoxStyle::csDropDownList);
    QStringList campos;
    for (const char *c : kCamposPesquisa)
        campos << QString::fromUtf8(c);
    ComboBox1->SetItems(campos);
    ComboBox1->SetBounds(276, 8, 170, 22);
    ComboBox2 = new ui::TComboBox(PanelPesquisa, QStringLiteral("ComboBox2"));
    ComboBox2->SetStyle(ui::TComboBoxStyle::csDropDownList);
    ComboBox2->SetBounds(452, 8, 100, 22);
    Word_Search = new ui::TEdit(PanelPesquisa, QStringLiteral("Word_Search"));
    Word_Search->SetBounds(558, 8, 220, 22);
    B_Pesquisa = new ui::TSpeedButton(PanelPesquisa, QStringLiteral("B_Pesquisa"));
    B_Pesquisa->SetCaption(QStringLiteral("Pesquisa"));
    B_Pesquisa->SetBounds(784, 8, 90, 24);
    RadioMaiuscula = new ui::TRadioButton(PanelPesquisa, QStringLiteral("RadioMaiuscula"));
    RadioMaiuscula->SetCaption(QStringLiteral("&Maiúsculas"));
    RadioMaiuscula->SetBounds(276, 36, 100, 20);
    // Upper case is the default for the search text; AplicaTextoPesquisa folds the text before
    // binding it and leaves the column as stored.
    RadioMaiuscula->SetChecked(true);
    RadioMinuscula = new ui::TRadioButton(PanelPesquisa, QStringLiteral("RadioMinuscula"));
    RadioMinuscula->SetCaption(QStringLiteral("Mi&núsculas"));
    RadioMinuscula->SetBounds(380, 36, 100, 20);
    RadioIdentico = new ui::TRadioButton(PanelPesquisa, QStringLiteral("RadioIdentico"));
    RadioIdentico->SetCaption(QStringLiteral("&Idêntico"));
    RadioIdentico->SetBounds(484, 36, 90, 20);
    CheckBox1 = new ui::TCheckBox(PanelPesquisa, QStringLiteral("CheckBox1"));
    CheckBox1->SetCaption(QStringLiteral("Abertos"));
    // Only "Abertos" starts ticked, so the first list shows unsettled titles due today or later.
    CheckBox1->SetChecked(true);
    CheckBox2 = new ui::TCheckBox(PanelPesquisa, QStringLiteral("CheckBox2"));
    CheckBox2->SetCaption(QStringLiteral("Liquidados"));
    CheckBox3 = new ui::TCheckBox(PanelPesquisa, QStringLiteral("CheckBox3"));
    CheckBox3->SetCaption(QStringLiteral("Vencidos"));
    CheckBox4 = new ui::TCheckBox(PanelPesquisa, QStringLiteral("CheckBox4"));
    CheckBox4->SetCaption(QStringLiteral("PagFor"));
    // The four boxes sit 80 apart, starting at 580, 660, 740 and 820.
    int x = 580;
    for (ui::TCheckBox *c : {CheckBox1, CheckBox2, CheckBox3, CheckBox4}) {
        c->SetBounds(x, 36, 78, 20);
        x += 80;
    }
    // Ticking "PagFor" asks for open and overdue titles; "Liquidados" drops it.
    CheckBox4->OnClick = [this](QObject *) {
        if (CheckBox4->Checked()) {
            CheckBox1->SetChecked(true);
            CheckBox3->SetChecked(true);
            CheckBox2->SetChecked(false);
        }
    };
    // The state is not tested, so unticking "Liquidados" clears "PagFor" just as ticking it does.
    CheckBox2->OnClick = [this](QObject *) { CheckBox4->SetChecked(false); };
    ComboBox1->OnChange = [this](QObject *s) { ComboBox1Change(s); };
    B_Pesquisa->OnClick = [this](QObject *s) { B_PesquisaClick(s); };
    Combo_Empresa->OnCloseUp = [this](QObject *s) { Combo_EmpresaCloseUp(s); };
    // F9 searches from anywhere on the form.
    KeyPreview = true;
    OnKeyDown = [this](QObject *, ui::Word &key, ui::TShiftState) {
        if (key == ui::VK_F9)
            B_Pesquisa->ClickIfEnabled();
    };
    // The operator box has no items until ComboBox1Change fills it, so the handler is called
    // directly after the first field is selected.
    ComboBox1->SetItemIndex(0);
    ComboBox1Change(nullptr);

    DBGrid1 = new ui::TDBGrid(this, QStringLiteral("DBGrid1"));
    DBGrid1->SetAlign(ui::alClient);
    DBGrid1->SetDataSource(&DS_TituloPagar);
    Grid = DBGrid1;
    CriaAcoes();
}

// The two form holders keep a maker that captures this browse, so they are told to forget it
// before the object is gone.
TF_Titulo_Pagar::~TF_Titulo_Pagar()
{
    F_Titulo_Pagar_Detalhe.Forget(this);
    F_Titulo_Pagar_DataPagamento.Forget(this);
    if (F_Titulo_Pagar == this)
        F_Titulo_Pagar = nullptr;
}

// Takes over the shared detail and payment-date holders, saves the untouched SQL and requests the
// reads that FormShow will need. The SQL has to be saved here, before any open switches sections
// or operators in it.
void TF_Titulo_Pagar::FormCreate(QObject *Sender)
{
    TF_EntryGrid2::FormCreate(Sender);
    // The detail and the payment-date form are this browse's from now on,
    // made when first used: the browse paints without building them.
    if (auto *antigo = F_Titulo_Pagar_Detalhe.Made()) {
        // The holder is emptied before the delete, so code running during the destruction finds no
        // detail instead of a half-destroyed one.
        F_Titulo_Pagar_Detalhe = nullptr;
        delete antigo;
    }
    // Only stores the maker; the form is built when something first asks for the detail.
    F_Titulo_Pagar_Detalhe.MakeWith(this, [this] {
        // Its making reads the configuration, then the sales order's caption
        // of the row: neither waits for the other's answer.
        QList<std::pair<QString, U_TOLVA::Binds>> leituras;
        U_TOLVA::AntecipaConfiguracao(leituras);
        // Without an open query there is no current row to take a sales order from.
        if (Q_TituloPagar.Active())
            if (const auto ordem = LeituraOrdemVenda())
                leituras.append(*ordem);
        U_TOLVA::AntecipaConsultas(leituras);
        auto *d = ui::TForm::Create<TF_Titulo_Pagar_Detalhe>(this, this);
        // The detail edits the browse's own dataset, so its saves go through the events of this
        // form.
        d->MainTable = &Q_TituloPagar;
        // Rows scrolled before the detail existed did not update its caption, so the current row's
        // is set now.
        if (Q_TituloPagar.Active())
            LegendaOrdemVenda(*d);
        return d;
    });
    if (auto *antigo = F_Titulo_Pagar_DataPagamento.Made()) {
        F_Titulo_Pagar_DataPagamento = nullptr;
        delete antigo;
    }
    F_Titulo_Pagar_DataPagamento.MakeWith(this, [this] { return ui::TForm::Create<TF_Titulo_Pagar_DataPagamento>(this); });
    MainTable = &Q_TituloPagar;
    // "O" lifts the origin check in Q_TituloPagarBeforeDelete. FormShow changes it to "T", after
    // which titles of certain origins can no longer be deleted from here.
    v_origem = QStringLiteral("O");
    vCapitalGiro = false;
    // The clean template that PreparaPesquisa puts back before each search. It must keep the plain
    // "=" in each search section, since that is the character the operator choice replaces.
    sql_titulo_pagar = Q_TituloPagar.SQL().Text();
    // The show's companies and the list's criteria wait for no answer:
    // they travel with the session's company read here.
    QList<std::pair<QString, U_TOLVA::Binds>> leituras;
    U_TOLVA::AntecipaEmpresaSessao(leituras);
    // The show reads the configuration and the inherited show the user's
    // rights: neither waits for another answer.
    U_TOLVA::AntecipaConfiguracao(leituras);
    frame::AntecipaDireitos(leituras);
    Q_Empresa.Close();
    // The company query is sent ahead with the other reads; AbreEmpresas opens it when the form is
    // shown.
    AntecipaCriterios({&Q_Empresa}, leituras);
    // The company whose parameters the detail asks whether approved titles
    // may change, until a change of such a title names the title's.
    Q_BloqueiaAlteracaoTitulo.Close();
    Q_BloqueiaAlteracaoTitulo.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(U_TOLVA::RetornaEmpresaSessao());
}

// Fills the company box, resets the search field and runs the first search before the inherited
// show. The companies must be open first, because the search looks up the chosen caption in that
// query.
void TF_Titulo_Pagar::FormShow(QObject *Sender)
{
    AbreEmpresas();
    QStringList empresas;
    for (Q_Empresa.First(); !Q_Empresa.Eof(); Q_Empresa.Next())
        empresas << Texto(Q_Empresa.FieldValues(QStringLiteral("RAZAO_SOCIAL")));
    Combo_Empresa->SetItems(empresas);
    Combo_Empresa->SetItemIndex(empresas.indexOf(QStringLiteral("<Todas>")));
    // Puts the company query on code 0 to match the box, so EmpresaEscolhida returns 0 and a new
    // title falls back to the session's company.
    Q_Empresa.Locate(QStringLiteral("CODIGO_EMPRESA"), 0);
    ComboBox1->SetItemIndex(0);
    ComboBox1Change(nullptr);
    B_PesquisaClick(nullptr);
    // The receipt button appears only when the setting is exactly "1" after trimming; an empty
    // setting hides it.
    B_Recibo->SetVisible(Texto(U_TOLVA::BuscaConfiguracao(QStringLiteral("Recibo_Titulo_Pagar"))).trimmed() == QLatin1String("1"));
    titulo = false;
    utiliza_devolucao = 0;
    v_CadastroContrato = false;
    // From here on a delete is held to the origin rule in Q_TituloPagarBeforeDelete.
    v_origem = QStringLiteral("T");
    TF_EntryGrid2::FormShow(Sender);
}

// Keeps the detail's sales-order caption in step with the current row. It looks only for a detail
// that has already been made, so scrolling the grid does not build one.
void TF_Titulo_Pagar::Q_TituloPagarAfterScroll(db::TDataSet &)
{
    // A detail not made yet takes the caption when it is made.
    if (TF_Titulo_Pagar_Detalhe *d = F_Titulo_Pagar_Detalhe.Made())
        LegendaOrdemVenda(*d);
}

// Describes the read of the row's sales-order caption without running it, so that the advance
// request and the real read use the same text and binds. Returns nothing when the title has no
// sales order.
std::optional<std::pair<QString, QVariantMap>> TF_Titulo_Pagar::LeituraOrdemVenda()
{
    const QVariant ordem = F("ID_ORDEM_VENDA").Value();
    if (Vazio(ordem))
        return std::nullopt;
    return std::pair<QString, U_TOLVA::Binds>{
        QStringLiteral("SELECT Descricao FROM TOLVA_VEN.ORDEM_VENDA WHERE ID_ORDEM_VENDA = :ID"), {{QStringLiteral("ID"), ordem}}};
}

void TF_Titulo_Pagar::LegendaOrdemVenda(TF_Titulo_Pagar_Detalhe &detalhe)
{
    const auto leitura = LeituraOrdemVenda();
    // A title without a sales order clears the caption, so the previous row's text does not
    // linger.
    detalhe.lblOrdemVenda->SetCaption(leitura ? Texto(Valor(leitura->first, leitura->second)) : QString());
}

void TF_Titulo_Pagar::FormDestroy(QObject *Sender)
{
    TF_EntryGrid2::FormDestroy(Sender);
    F_Titulo_Pagar_Detalhe.Forget(this);
    F_Titulo_Pagar_DataPagamento.Forget(this);
    // Only a form whose parent is this browse is deleted; one made by another browse in the
    // meantime is left to its owner.
    if (auto *d = F_Titulo_Pagar_Detalhe.Made(); d && d->parent() == this) {
        F_Titulo_Pagar_Detalhe = nullptr;
        delete d;
    }
    // Same rule for the payment-date form: emptied first, then deleted.
    if (auto *d = F_Titulo_Pagar_DataPagamento.Made(); d && d->parent() == this) {
        F_Titulo_Pagar_DataPagamento = nullptr;
        delete d;
    }
}

// Ends every refusal of this form. The abort is an exception, so the statements after a call run
// only when the check passed, and a post or delete in progress is stopped.
[[noreturn]] void TF_Titulo_Pagar::Recusa(const QString &mensagem, int tipo)
{
    ui::MessageDlg(mensagem, static_cast<ui::TMsgDlgType>(tipo), ui::mbOK);
    rtl::Abort();
}

namespace {
// The text and binds are kept in one place because AntecipaCriterios requests this read and
// PodeVisualizarTitulos consumes it. An empty flag counts as 0.
std::pair<QString, U_TOLVA::Binds> LeituraVisualizar()
{
    return {QStringLiteral("SELECT /*PRG #4043*/ NVL(VISUALIZAR_TITULO_PAGAR, 0) V FROM TOLVA_RH.FUNCIONARIO"
                           " WHERE USERNAME = :USUARIO"),
            {{QStringLiteral("USUARIO"), U_TOLVA::RetornaUsuarioBanco().trimmed()}}};
}
} // namespace

// Mind the sense of the result: true makes the open handler add section U, which limits the list
// to titles the user created. It is true for flag 0 and for a user with no employee row; flag 1
// gives false and leaves the creator unrestricted.
bool TF_Titulo_Pagar::PodeVisualizarTitulos()
{
    std::unique_ptr<db::TQuery> q;
    const auto [sql, binds] = LeituraVisualizar();
    U_TOLVA::AbreConsulta(q, sql, binds);
    return q->IsEmpty() || Numero(q->Fields(0).Value()) == 0;
}

// Requests the two reads each title search needs, the viewing flag and the server's date and time,
// along with whatever the caller adds. The list is taken by value, so the caller's copy is not
// changed.
void TF_Titulo_Pagar::AntecipaCriterios(const std::vector<db::TQuery *> &tambem,
                                        QList<std::pair<QString, U_TOLVA::Binds>> leituras)
{
    leituras.append(LeituraVisualizar());
    U_TOLVA::AntecipaDataHora(leituras);
    U_TOLVA::AntecipaConsultas(leituras, tambem);
}

void TF_Titulo_Pagar::AbreEmpresas()
{
    // Closed first so that the advance request concerns a fresh opening and not the result already
    // shown.
    Q_Empresa.Close();
    // The list's criteria, read as the title query opens next, travel with
    // the companies.
    AntecipaCriterios({&Q_Empresa});
    Q_Empresa.Open();
}

// Decides what the title query returns, for each open, whoever asked for it. Sections are all
// switched off, then those required by the user, company, key and status are switched on, and last
// the typed search is added. The parameters it tests are the ones PreparaPesquisa or another
// caller set beforehand.
void TF_Titulo_Pagar::Q_TituloPagarBeforeOpen(db::TDataSet &)
{
    db::TQuery &q = Q_TituloPagar;
    // The criteria's two reads go together (already on their way when the
    // screen is shown).
    AntecipaCriterios();
    // Starts from nothing switched on, so a condition from the previous opening cannot survive
    // into this one.
    U_TOLVA::AlternaTrechosSQL(q, Criterios(), false);
    // The server's clock decides what "today" is. The floor drops the time, 45000.73 becoming
    // 45000, because due dates are compared by the day.
    q.ParamByName(QStringLiteral("HOJE")).SetAsDate(std::floor(U_TOLVA::DataHoraServidor()));
    q.ParamByName(QStringLiteral("USUARIO")).SetAsString(U_TOLVA::RetornaUsuarioBanco().trimmed());
    // This one applies to every open: only titles of a species granted to the user are listed.
    QStringList ligar{QStringLiteral("CRITERIO-U2")};
    // True here means the user is limited to titles of their own creation.
    if (PodeVisualizarTitulos())
        ligar << QStringLiteral("CRITERIO-U");
    // Gives an empty value when the current SQL has no such parameter, so the tests below read it
    // as not set.
    auto valor = [&q](const char *nome) -> QVariant {
        const db::TParam *p = q.Params().FindParam(QString::fromLatin1(nome));
        return p ? p->Value() : QVariant();
    };
    if (Numero(valor("EMPRESA")) != 0)
        ligar << QStringLiteral("CRITERIO-E");
    if (Numero(valor("RETORNO_PAGFOR")) == 1)
        ligar << QStringLiteral("CRITERIO-R");
    // A search by key ignores the status boxes, so a title can be reopened by key after it is
    // settled. The company and user conditions still apply.
    if (Numero(valor("CHAVE")) != 0) {
        ligar << QStringLiteral("CRITERIO-01");
    } else {
        const QString a = valor("ABERTO").toString(), l = valor("LIQUIDADO").toString(), v = valor("VENCIDO").toString();
        // The listed combinations differ from one another, so at most one row of the table
        // matches.
        for (const TSecoesStatus &s : kSecoesStatus)
            if (a == QLatin1String(s.aberto) && l == QLatin1String(s.liquidado) && v == QLatin1String(s.vencido))
                ligar << s.secoes;
    }
    U_TOLVA::AlternaTrechosSQL(q, ligar, true);
    // Comes last because it both switches on its own section and rewrites that section's operator.
    AplicaTextoPesquisa();
}

void TF_Titulo_Pagar::Q_TituloPagarAfterOpen(db::TDataSet &)
{
    // Names the result does not contain are skipped, which lets the list include columns that
    // depend on the table.
    for (const char *n : {"VALOR", "VALOR_TITULO", "VALOR_PAGO", "VALOR_LIQUIDO", "DESPESAS", "ABATIMENTO", "DESCONTO",
                          "MULTA", "MORA_DIARIA", "JUROS_MULTA", "JUROS_MORA", "DESCONTO_DIARIO", "VALOR_JUROS",
                          "VALOR_CARTEIRA", "TAXA_BOLETO", "VALOR_ATUALIZADO", "VALOR_ATUALIZADO_DOLAR", "VALOR_TOTAL",
                          "VALOR_LIQUIDO_DOLAR"})
        if (db::TField *f = Q_TituloPagar.FindField(QString::fromLatin1(n)))
            f->SetDisplayFormat(QStringLiteral(",0.00"));
    // Exchange rates keep four decimals, where the amounts above show two.
    for (const char *n : {"VALOR_FECHAMENTO_CAMBIO", "VALOR_CAMBIO", "COTACAO_HOJE"})
        if (db::TField *f = Q_TituloPagar.FindField(QString::fromLatin1(n)))
            f->SetDisplayFormat(QStringLiteral(",0.0000"));
}

namespace {
// A sequence number once read is not handed out again, so an insert that is given up leaves a gap
// in the keys.
const QString kChaveNova = QStringLiteral("SELECT /*PRG #4043*/ TOLVA_FIN.SQ_TITULO_PAGAR.NEXTVAL SEQUENCIAL FROM DUAL");
// The species the user may use: "DUP" first, then "TIT", then any.
const QString kEspeciesDoUsuario = QStringLiteral(
    "SELECT /*PRG #4043*/ E.SEQUENCIAL_ESPECIE_TITULO, E.CODIGO_ESPECIE, E.DESCRICAO"
    "  FROM TOLVA_FIN.ESPECIE_TITULO E, TOLVA_FIN.ESPECIE_TITULO_USUARIO U"
    " WHERE U.ID_ESPECIE_TITULO = E.SEQUENCIAL_ESPECIE_TITULO AND U.USUARIO = :USUARIO"
    " ORDER BY DECODE(E.CODIGO_ESPECIE, 'DUP', 1, 'TIT', 2, 3), E.SEQUENCIAL_ESPECIE_TITULO");
// The left join still returns the company's row, with an empty description, when its currency is
// not in the index table.
const QString kIndiceDaEmpresa = QStringLiteral("SELECT /*PRG #4043*/ E.CODIGO_INDICE, I.DESCRICAO FROM TOLVA_FIS.EMPRESA E"
                                                "  LEFT JOIN TOLVA_FIN.INDICE I ON I.CODIGO_INDICE = E.CODIGO_INDICE"
                                                " WHERE E.CODIGO_EMPRESA = :EMPRESA");
// The species grants are looked up with the name in upper case and trimmed.
U_TOLVA::Binds DoUsuario(const QString &usuario) { return {{QStringLiteral("USUARIO"), usuario.toUpper().trimmed()}}; }

// What the companies decide: their names, the collection site and the
// currency, read at the company chosen and the session's.
QList<std::pair<QString, U_TOLVA::Binds>> DaEmpresa(double empresa, double sessao)
{
    // The name and currency follow the company of the title, while the parameters follow the
    // session's company; the two differ when the clerk has picked another one in the box.
    QList<std::pair<QString, U_TOLVA::Binds>> leituras{LeituraNomeEmpresa(empresa)};
    U_TOLVA::AntecipaParametros(leituras, sessao);
    leituras.append({kIndiceDaEmpresa, {{QStringLiteral("EMPRESA"), empresa}}});
    return leituras;
}
} // namespace

// The company chosen in the box, or 0 when the query is closed, empty or standing on "<Todas>".
// Callers treat 0 as "use the session's company".
double TF_Titulo_Pagar::EmpresaEscolhida()
{
    return Q_Empresa.Active() && !Q_Empresa.IsEmpty() ? Numero(Q_Empresa.FieldValues(QStringLiteral("CODIGO_EMPRESA"))) : 0;
}

// Lists the reads that Q_TituloPagarAfterInsert will consume, so they can be requested early. The
// key is among them.
QList<std::pair<QString, QVariantMap>> TF_Titulo_Pagar::LeiturasDoNovo()
{
    // Those the session's company decides at the company it most likely
    // is: read again should it be another.
    QList<std::pair<QString, U_TOLVA::Binds>> leituras{{kChaveNova, {}},
                                                       {kEspeciesDoUsuario, DoUsuario(U_TOLVA::RetornaUsuarioBanco())}};
    U_TOLVA::AntecipaEmpresaSessao(leituras);
    // Without a likely company the company-dependent reads are left out here;
    // Q_TituloPagarAfterInsert asks for them once the session's company is known.
    if (const std::optional<double> provavel = U_TOLVA::EmpresaProvavelSessao()) {
        const double escolhida = EmpresaEscolhida();
        leituras << DaEmpresa(escolhida != 0 ? escolhida : *provavel, *provavel);
    }
    return leituras;
}

// Fills a new title: key, company, collection site, user, zero amounts, species, currency and
// today's emission date. The company has to be settled first, since its name, currency and the
// choice of site all depend on it.
void TF_Titulo_Pagar::Q_TituloPagarAfterInsert(db::TDataSet &)
{
    const QString usuario = U_TOLVA::RetornaUsuarioBanco();
    const U_TOLVA::Binds doUsuario = DoUsuario(usuario);
    const double escolhida = EmpresaEscolhida();
    // The defaults' reads go together.
    const std::optional<double> provavel = U_TOLVA::EmpresaProvavelSessao();
    U_TOLVA::AntecipaConsultas(LeiturasDoNovo());
    // The key is given at insert, not at save, so checks and related rows can refer to the title
    // before it is stored.
    F("SEQUENCIAL_TITULO_PAGAR").SetValue(Valor(kChaveNova));
    const double sessao = Numero(U_TOLVA::RetornaEmpresaSessao());
    // With company 4 chosen in the box the title belongs to 4 even if the session runs in 2; with
    // "<Todas>" it belongs to 2.
    const double empresa = escolhida != 0 ? escolhida : sessao;
    // A wrong or absent guess is made good here: if 3 was assumed and the session is in 5, the
    // reads are requested again for 5.
    if (!provavel || *provavel != sessao)
        U_TOLVA::AntecipaConsultas(DaEmpresa(empresa, sessao));
    F("CODIGO_EMPRESA").SetAsFloat(empresa);
    const QString nomeEmpresa = NomeEmpresa(empresa);
    F("RAZAO_SOCIAL_EMPRESA").SetValue(nomeEmpresa);
    // The collection site comes from a parameter of the session's company; when that is empty, the
    // site is the session's company itself.
    QVariant local = U_TOLVA::BuscaParametro(QStringLiteral("CODIGO_EMPRESA_LOCAL_TIT_PAGAR"), sessao);
    const double codLocal = Vazio(local) ? sessao : Numero(local);
    F("CODIGO_EMPRESA_LOCAL").SetAsFloat(codLocal);
    // Most titles are collected by their own company, whose name was just read.
    F("RAZAO_SOCIAL_LOCAL").SetValue(codLocal == empresa ? nomeEmpresa : NomeEmpresa(codLocal));
    F("CODIGO_USUARIO").SetAsInteger(U_TOLVA::RetornaCodigoUsuarioBanco());
    // AvulsoInserido tests for this origin, so a new title is subject to the limit on emission
    // dates unless its origin is changed before the save.
    F("ORIGEM").SetAsString(QStringLiteral("D"));
    F("USUARIO_CRIACAO").SetAsString(usuario);
    F("MODALIDADE_PAGAMENTO").SetAsString(QStringLiteral("00"));
    // Starts the amounts at 0 instead of null, so sums and comparisons on the record have a number
    // to work with.
    for (const char *n : {"VALOR", "VALOR_PAGO", "VALOR_LIQUIDO", "DESPESAS", "ABATIMENTO", "DESCONTO", "MULTA",
                          "MORA_DIARIA", "JUROS_MULTA", "JUROS_MORA", "DESCONTO_DIARIO", "VALOR_JUROS", "VALOR_CARTEIRA",
                          "TAXA_BOLETO", "VALOR_FECHAMENTO_CAMBIO"})
        F(QString::fromLatin1(n)).SetAsFloat(0);
    // The letter and the symbol below must agree, because at save AtualizaDescTipoDesconto derives
    // the letter from the symbol.
    F("TIPO_DESCONTO").SetAsString(QStringLiteral("P"));
    F("DESC_TIPO_DESCONTO").SetAsString(QStringLiteral("%"));
    {
        std::unique_ptr<db::TQuery> q;
        // The query's order makes the first row the default: DUP if the user has it, otherwise
        // TIT, otherwise the granted species with the lowest key.
        U_TOLVA::AbreConsulta(q, kEspeciesDoUsuario, doUsuario);
        if (q->IsEmpty()) {
            // With no species granted the fields are left blank and the save is later refused for
            // the species.
            F("SEQUENCIAL_ESPECIE_TITULO").SetAsFloat(0);
            F("CODIGO_ESPECIE").SetAsString(QString());
            F("DESCRICAO_ESPECIE_TITULO").SetAsString(QString());
        } else {
            F("SEQUENCIAL_ESPECIE_TITULO").SetValue(q->FieldValues(QStringLiteral("SEQUENCIAL_ESPECIE_TITULO")));
            F("CODIGO_ESPECIE").SetValue(q->FieldValues(QStringLiteral("CODIGO_ESPECIE")));
            F("DESCRICAO_ESPECIE_TITULO").SetValue(q->FieldValues(QStringLiteral("DESCRICAO")));
        }
    }
    {
        std::unique_ptr<db::TQuery> q;
        U_TOLVA::AbreConsulta(q, kIndiceDaEmpresa, {{QStringLiteral("EMPRESA"), empresa}});
        // If the company is not found the currency stays unset for the clerk to fill in.
        if (!q->IsEmpty()) {
            F("CODIGO_INDICE").SetValue(q->Fields(0).Value());
            F("DESCRICAO_INDICE").SetValue(q->Fields(1).Value());
        }
    }
    // Copies the format AfterOpen gave VALOR, so the four amounts look the same as it in the new
    // record.
    const QString formato = F("VALOR").DisplayFormat();
    for (const char *n : {"MULTA", "MORA_DIARIA", "DESPESAS", "ABATIMENTO"})
        F(QString::fromLatin1(n)).SetDisplayFormat(formato);
    // No purchase-invoice entry screen exists in this module: the invoice
    // mode never applies.
    F("DATA_EMISSAO").SetAsDateTime(rtl::Date());
}

namespace {
// What a title's save checks, each read whatever the others answer.
const QString kEspecieDoCodigo = QStringLiteral("SELECT SEQUENCIAL_ESPECIE_TITULO FROM TOLVA_FIN.ESPECIE_TITULO"
                                                " WHERE CODIGO_ESPECIE = :CODIGO");
// Its answer fills FAVORECIDO at save. That field is not in the written column lists, so this
// changes only the record on screen.
const QString kDescricaoTitulo = QStringLiteral("SELECT TOLVA_FIN.DESCRICAO_TITULO(:CHAVE) FROM DUAL");
// The supplier's entity's state with it: the check of the one follows the other's.
const QString kSituacaoFornecedor = QStringLiteral("SELECT F.SITUACAO, F.ID_ENTIDADE, E.ATIVA FROM TOLVA_MAT.FORNECEDOR F"
                                                   " LEFT JOIN TOLVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE"
                                                   " WHERE F.CODIGO_FORNECEDOR = :FORNECEDOR");
// How many days back a standalone title's emission date may go; 0 or less keeps the date closed.
const QString kDiasEmissaoAvulso = QStringLiteral("SELECT VALOR_N FROM TOLVA_FIS.PARAMETRO_CONTABIL WHERE NOME = :NOME");
const U_TOLVA::Binds kNomeDiasEmissaoAvulso{{QStringLiteral("NOME"), QStringLiteral("p$dias_emissao_titulo_avulso")}};
// Asked twice by one validation (whether the date is open, then its
// range): read once per action.
rtl::ActionValue<int> g_diasEmissaoAvulso;
// Counts grants, so 0 means the user may not use the species.
const QString kEspecieDoUsuario = QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.ESPECIE_TITULO_USUARIO"
                                                 " WHERE ID_ESPECIE_TITULO = :ESPECIE AND USUARIO = :USUARIO");
// Adds up the amounts of the title's occurrences that are numeric, change the abatement by adding
// and are marked to update the title. Two of 50 and 25 give 75; with none the NVL gives 0, which
// the save then stores.
const QString kAbatimentoOcorrencias = QStringLiteral(
    "SELECT NVL(SUM(TO_NUMBER(H.COMPLEMENTO)), 0) FROM TOLVA_FIN.HISTORICO_OCORRENCIA H, TOLVA_FIN.OCORRENCIA_PAGAR O"
    " WHERE H.SEQUENCIAL_TITULO_PAGAR = :CHAVE AND O.ID_OCORRENCIA_PAGAR = H.ID_OCORRENCIA_PAGAR"
    "   AND O.TIPO_COMPLEMENTO = 'N' AND O.CAMPO_MODIFICACAO = 'A' AND O.TIPO_MODIFICACAO = 'A'"
    "   AND O.ATUALIZA_TITULO = 1");
} // namespace

namespace {
// The stored approval state and due date the record shows once it is
// edited again.
std::pair<QString, U_TOLVA::Binds> LeituraSituacao(const QVariant &chave)
{
    // Reads what is stored, not what the record holds. The approval state may have changed since
    // the list was opened.
    return {QStringLiteral("SELECT SITUACAO_APROVACAO, DECODE(SITUACAO_APROVACAO, 'N', 'Pendente', 'V', 'Vistado', 'A', "
                           "'Aprovado', 'R', 'Não Aprovado') SITUACAO, DATA_VENCIMENTO FROM TOLVA_FIN.TITULO_PAGAR "
                           "WHERE SEQUENCIAL_TITULO_PAGAR = :CHAVE"),
            {{QStringLiteral("CHAVE"), chave}}};
}
} // namespace

// Requests together the reads that the save's checks will make, in addition to those the caller
// passes. It decides nothing itself; each check still reads its own answer, so a read missing from
// this list costs time but not correctness.
void TF_Titulo_Pagar::AntecipaGravacao(QList<std::pair<QString, QVariantMap>> juntas, bool editaDepois)
{
    const bool inserindo = Q_TituloPagar.State() == db::dsInsert;
    const bool comCusto = F_Titulo_Pagar_Detalhe && F_Titulo_Pagar_Detalhe->TemLinhasCusto();
    // The checks' reads that wait for no other's answer travel together;
    // a check refused early leaves the later answers unused. The
    // collection site, asked for only when it is another company, is
    // read when it is.
    QList<std::pair<QString, U_TOLVA::Binds>> leituras{
        {kEspecieDoCodigo, {{QStringLiteral("CODIGO"), Texto(F("CODIGO_ESPECIE").Value())}}},
        {kDescricaoTitulo, {{QStringLiteral("CHAVE"), F("SEQUENCIAL_TITULO_PAGAR").Value()}}},
        {kSituacaoFornecedor, {{QStringLiteral("FORNECEDOR"), F("CODIGO_FORNECEDOR").Value()}}},
        {kAbatimentoOcorrencias, {{QStringLiteral("CHAVE"), F("SEQUENCIAL_TITULO_PAGAR").Value()}}},
        // The species the title already holds, which its code gives again
        // unless the clerk changed it.
        {kEspecieDoUsuario,
         {{QStringLiteral("ESPECIE"), F("SEQUENCIAL_ESPECIE_TITULO").Value()},
          {QStringLiteral("USUARIO"), U_TOLVA::RetornaUsuarioBanco().toUpper().trimmed()}}}};
    U_TOLVA::AntecipaConfiguracao(leituras);
    // The parameters are needed only for the due-date limit, which Q_TituloPagarBeforePost applies
    // only to titles with cost lines.
    if (comCusto)
        U_TOLVA::AntecipaParametros(leituras, F("CODIGO_EMPRESA_LOCAL").Value());
    // Only an inserted title can have its emission date limited, and a value already kept for this
    // action is not read again.
    if (inserindo && !g_diasEmissaoAvulso.Kept())
        leituras.append({kDiasEmissaoAvulso, kNomeDiasEmissaoAvulso});
    // Read now, the state stands only while nothing writes before the edit.
    if (editaDepois && !inserindo)
        leituras.append(LeituraSituacao(F("SEQUENCIAL_TITULO_PAGAR").Value()));
    // Prepared exactly as the company check in Q_TituloPagarBeforePost prepares it, with the
    // title's own company.
    Q_ValidaEmpresa.Close();
    Q_ValidaEmpresa.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(F("CODIGO_EMPRESA").Value());
    U_TOLVA::AntecipaConsultas(juntas + leituras, {&Q_ValidaEmpresa});
}

// Checks and completes a title before it is posted. Any failed check aborts, leaving the record in
// edit with what was typed. The species is resolved early because a later check uses its key, and
// several fields, among them the abatement and the favoured account, are recomputed here, so
// values set elsewhere are overwritten.
void TF_Titulo_Pagar::Q_TituloPagarBeforePost(db::TDataSet &DataSet)
{
    // Noted at the start; the final check on the favoured party applies only to titles already
    // stored.
    const bool inserindo = Q_TituloPagar.State() == db::dsInsert;
    if (Texto(F("MODALIDADE_PAGAMENTO").Value()).isEmpty())
        F("MODALIDADE_PAGAMENTO").SetAsString(QStringLiteral("00"));
    // Tested before the advance reads, as it needs only the record.
    if (Texto(F("RAZAO_SOCIAL_FORNECEDOR").Value()).isEmpty())
        Recusa(QStringLiteral("Fornecedor inexistente ou inativo!"), int(ui::mtError));
    const bool comCusto = F_Titulo_Pagar_Detalhe && F_Titulo_Pagar_Detalhe->TemLinhasCusto();
    AntecipaGravacao();
    const QString msgEspecie = QStringLiteral("Espécie de título não permitida para o usuário! Por favor, verifique!");
    // An unknown species code is refused like a species the user may not use.
    const QVariant especie = Valor(kEspecieDoCodigo, {{QStringLiteral("CODIGO"), Texto(F("CODIGO_ESPECIE").Value())}});
    if (Vazio(especie)) {
        FocaDetalhe("DBEdit15");
        Recusa(msgEspecie, int(ui::mtError));
    }
    // The key is taken again from the typed code, so the two agree even when the clerk changed
    // only the code.
    F("SEQUENCIAL_ESPECIE_TITULO").SetValue(especie);
    F("FAVORECIDO").SetAsString(Texto(Valor(kDescricaoTitulo, {{QStringLiteral("CHAVE"), F("SEQUENCIAL_TITULO_PAGAR").Value()}}))
                                    .left(40));
    const QString origem = Texto(F("ORIGEM").Value());
    // For origin C the document number is read as an enrolment number, which must belong to a
    // course of the title's company.
    if (origem == QLatin1String("C")) {
        bool ok = false;
        const qlonglong matricula = Texto(F("DOCUMENTO").Value()).trimmed().toLongLong(&ok);
        const QString msg = QStringLiteral("A matrícula informada não pertence a mesma empresa do título!");
        // Text that is not a whole number gets the same message and spares the query.
        if (!ok)
            Recusa(msg, int(ui::mtError));
        const QVariant n = Valor(QStringLiteral(
            "SELECT COUNT(*) FROM TOLVA_ACAD.MATRICULA M, TOLVA_ACAD.SERIE S, TOLVA_ACAD.CURSO C"
            " WHERE M.ID_MATRICULA = :MATRICULA AND S.ID_SERIE = M.ID_SERIE AND C.ID_CURSO = S.ID_CURSO"
            "   AND C.CODIGO_EMPRESA = :EMPRESA"),
            {{QStringLiteral("MATRICULA"), matricula}, {QStringLiteral("EMPRESA"), F("CODIGO_EMPRESA").Value()}});
        if (Numero(n) == 0)
            Recusa(msg, int(ui::mtError));
    }
    if (comCusto) {
        const double dias =
            Numero(U_TOLVA::BuscaParametro(QStringLiteral("DIAS_VENCIMENTO_FUTURO_PAGAR"), F("CODIGO_EMPRESA_LOCAL").Value()));
        // Counts whole days, dropping times of day. Emission on 45000 and due date on 45030 are 30
        // apart.
        const double distancia = std::floor(F("DATA_VENCIMENTO").AsFloat()) - std::floor(F("DATA_EMISSAO").AsFloat());
        // A limit of 30 accepts a distance of 30 and refuses 31; a limit of 0 or an empty one
        // means no limit.
        if (dias > 0 && dias < distancia)
            Recusa(QStringLiteral("Data vencimento maior que ") + QString::number(dias) + QStringLiteral(" dias!"),
                   int(ui::mtInformation));
    }
    {
        std::unique_ptr<db::TQuery> q;
        U_TOLVA::AbreConsulta(q, kSituacaoFornecedor, {{QStringLiteral("FORNECEDOR"), F("CODIGO_FORNECEDOR").Value()}});
        // A title whose supplier code finds no row passes this check.
        if (!q->IsEmpty()) {
            if (Texto(q->Fields(0).Value()) == QLatin1String("I"))
                Recusa(QStringLiteral("ATENÇÃO: Este fornecedor está inativo !"), int(ui::mtError));
            const QVariant entidade = q->Fields(1).Value();
            // A supplier tied to no entity passes; one whose entity has any state other than 1,
            // including none, is refused.
            if (!Vazio(entidade) && int(Numero(q->Fields(2).Value())) != 1)
                Recusa(QStringLiteral("Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! "),
                       int(ui::mtError));
        }
    }
    // A title of origin T linked to an exchange contract, either by a row counted in the query or
    // by its own field, is exempt from the contract check.
    if (origem == QLatin1String("T") && Numero(F("CONTRATO_CAMBIO").Value()) == 0 &&
        Numero(F("ID_CONTRATO_CAMBIO").Value()) == 0) {
        if (Numero(F("ID_CONTRATO").Value()) == 0)
            Recusa(QStringLiteral("É necessário informar o contrato !"), int(ui::mtWarning));
        // The contract must be of one of three types and belong to the title's supplier; a
        // contract with no supplier named is accepted for any.
        const QVariant n = Valor(QStringLiteral(
            "SELECT COUNT(*) FROM TOLVA_FIN.CONTRATO C, TOLVA_FIN.TIPO_CONTRATO TC"
            " WHERE C.ID_CONTRATO = :CONTRATO AND TC.ID_TIPO_CONTRATO = C.ID_TIPO_CONTRATO"
            "   AND TC.TIPO IN ('FO', 'DP', 'CG')"
            "   AND (C.CODIGO_FORNECEDOR IS NULL OR C.CODIGO_FORNECEDOR = :FORNECEDOR)"),
            {{QStringLiteral("CONTRATO"), F("ID_CONTRATO").Value()}, {QStringLiteral("FORNECEDOR"), F("CODIGO_FORNECEDOR").Value()}});
        if (Numero(n) == 0)
            Recusa(QStringLiteral("Este contrato não pertence a este fornecedor !"), int(ui::mtWarning));
    }
    // The abatement follows the occurrence history, so an amount typed by hand is replaced by the
    // history's total.
    const double abatimento = Numero(Valor(kAbatimentoOcorrencias, {{QStringLiteral("CHAVE"), F("SEQUENCIAL_TITULO_PAGAR").Value()}}));
    // Writes only when the figure differs, to avoid marking an unchanged field as modified. A null
    // abatement also reads as 0, so it is tested on its own in order to be stored as 0.
    if (Numero(F("ABATIMENTO").Value()) != abatimento || F("ABATIMENTO").IsNull())
        F("ABATIMENTO").SetAsFloat(abatimento);
    // One query serves both the company and the collection site, so it is closed and bound again
    // for each call.
    auto permitida = [this](const QVariant &empresa) {
        Q_ValidaEmpresa.Close();
        Q_ValidaEmpresa.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(empresa);
        Q_ValidaEmpresa.Open();
        return Numero(Q_ValidaEmpresa.Fields(0).Value()) > 0;
    };
    if (!permitida(F("CODIGO_EMPRESA").Value()))
        Recusa(QStringLiteral("Empresa não permitida para este usuário! "), int(ui::mtError));
    // A collection site that is the company itself was just allowed.
    if (Numero(F("CODIGO_EMPRESA_LOCAL").Value()) != Numero(F("CODIGO_EMPRESA").Value()) || F("CODIGO_EMPRESA_LOCAL").IsNull())
        if (!permitida(F("CODIGO_EMPRESA_LOCAL").Value()))
            Recusa(QStringLiteral("Local de Cobrança não permitido para este usuário! "), int(ui::mtError));
    // A discount needs a last day to claim it; the focus goes to that date before the save is
    // stopped.
    if (Numero(F("DESCONTO").Value()) != 0 && F("DATA_DESCONTO").IsNull()) {
        ui::MessageDlg(QStringLiteral("Foi informado Desconto para este Título mas não foi informado a Data Limite do Desconto. Por favor, verifique!"),
                       ui::mtError, ui::mbOK);
        FocaDetalhe("DBDateEdit4");
        rtl::Abort();
    }
    // Uses the key just resolved from the code, which can differ from the one requested in advance
    // if the clerk changed the species.
    const QVariant usa = Valor(kEspecieDoUsuario, {{QStringLiteral("ESPECIE"), especie},
                                                   {QStringLiteral("USUARIO"), U_TOLVA::RetornaUsuarioBanco().toUpper().trimmed()}});
    if (Numero(usa) == 0) {
        ui::MessageDlg(msgEspecie, ui::mtError, ui::mbOK);
        FocaDetalhe("DBEdit15");
        rtl::Abort();
    }
    // Must run before the post so that the stored letter matches the symbol chosen on screen.
    AtualizaDescTipoDesconto();
    if (!ValidaDataEmissao(DataSet))
        rtl::Abort();
    const double favorecido = Numero(F("CODIGO_FAVORECIDO").Value());
    // With no favoured party the account link is cleared, so a link from an earlier choice is not
    // stored.
    if (favorecido == 0) {
        F("ID_CONTA_CORRENTE_ENTIDADE").Clear();
    } else {
        // Finds the account that ties the supplier's entity to the favoured party's entity. If
        // there are several, the order puts the lowest id first.
        F("ID_CONTA_CORRENTE_ENTIDADE").SetValue(Valor(QStringLiteral(
            "SELECT CCE.ID_CONTA_CORRENTE_ENTIDADE FROM TOLVA_FIN.CONTA_CORRENTE_ENTIDADE CCE,"
            "       TOLVA_MAT.FORNECEDOR P, TOLVA_MAT.FORNECEDOR FV"
            " WHERE P.CODIGO_FORNECEDOR = :FORNECEDOR AND FV.CODIGO_FORNECEDOR = :FAVORECIDO"
            "   AND CCE.ID_ENTIDADE = P.ID_ENTIDADE AND CCE.ID_ENTIDADE_FAVORECIDO = FV.ID_ENTIDADE"
            " ORDER BY CCE.ID_CONTA_CORRENTE_ENTIDADE"),
            {{QStringLiteral("FORNECEDOR"), F("CODIGO_FORNECEDOR").Value()}, {QStringLiteral("FAVORECIDO"), favorecido}}));
    }
    // Applies only when a stored title's favoured party was changed. The approval state is read
    // from the table, since the record's copy may be older than an approval made elsewhere.
    if (!inserindo && Numero(F("CODIGO_FAVORECIDO").OldValue()) != favorecido) {
        std::unique_ptr<db::TQuery> q;
        U_TOLVA::AbreConsulta(q, QStringLiteral("SELECT T.SITUACAO_APROVACAO, E.NECESSITA_APROVACAO"
                                                "  FROM TOLVA_FIN.TITULO_PAGAR T, TOLVA_FIN.ESPECIE_TITULO E"
                                                " WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE"
                                                "   AND E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO"),
                              {{QStringLiteral("CHAVE"), F("SEQUENCIAL_TITULO_PAGAR").Value()}});
        // The change is refused only when all three hold: approval control is on, the title is
        // approved, and its species requires approval.
        if (!q->IsEmpty() && ChaveLigada(QStringLiteral("APROVACAO_PAGAMENTO")) &&
            Texto(q->Fields(0).Value()) == QLatin1String("A") && Numero(q->Fields(1).Value()) == 1)
            Recusa(QStringLiteral("Atenção! O Favorecido não pode ser alterado com o Título Aprovado, caso necessário desfaça o processo de aprovação!"),
                   int(ui::mtError));
    }
}

// Two barriers before a delete: the origin, when the browse is in its normal mode, and then the
// approval history.
void TF_Titulo_Pagar::Q_TituloPagarBeforeDelete(db::TDataSet &)
{
    const QString origem = Texto(F("ORIGEM").Value());
    // Titles of these four origins are deleted from the screens that created them. The check is
    // off while v_origem is "O", the value FormCreate sets and FormShow replaces.
    if (v_origem != QLatin1String("O") && QStringList{"M", "T", "A", "O"}.contains(origem))
        Recusa(QStringLiteral("Atenção! Só é permitido excluir Títulos de Origem Notas de Entrada, Contratos, Adiantamentos e Conversão por suas respectivas Telas!"),
               int(ui::mtInformation));
    // Without approval control the history is not consulted and the delete goes on.
    if (!ChaveLigada(QStringLiteral("APROVACAO_PAGAMENTO")))
        return;
    std::unique_ptr<db::TQuery> q;
    // Sums without GROUP BY return one row even for a title with no history, with nulls that count
    // as 0 below. The whole history is counted, so a title approved once is still refused after
    // the approval is undone, as long as that row remains.
    U_TOLVA::AbreConsulta(q, QStringLiteral(
        "select /*PRG #4043*/ sum(decode(tipo, 'A', 1, 0)) aprovado, sum(decode(tipo, 'V', 1, 0)) vistado,"
        "       sum(decode(tipo, 'R', 1, 0)) reprovado"
        "  from tolva_fin.titulo_pagar_aprovacao where sequencial_titulo_pagar = :sequencial"),
        {{QStringLiteral("sequencial"), F("SEQUENCIAL_TITULO_PAGAR").Value()}});
    if (Numero(q->FieldValues(QStringLiteral("aprovado"))) > 0)
        Recusa(QStringLiteral("Atenção! Não é permitido excluir um título já aprovado!"), int(ui::mtInformation));
    if (Numero(q->FieldValues(QStringLiteral("vistado"))) > 0)
        Recusa(QStringLiteral("Atenção! Não é permitido excluir um título já vistado!"), int(ui::mtInformation));
    if (Numero(q->FieldValues(QStringLiteral("reprovado"))) > 0)
        Recusa(QStringLiteral("Atenção! Não é permitido excluir um título reprovado!"), int(ui::mtInformation));
}

void TF_Titulo_Pagar::AjustaOrigemDetalhe()
{
    if (F_Titulo_Pagar_Detalhe)
        F_Titulo_Pagar_Detalhe->AjustaOrigem(Texto(F("ORIGEM").Value()));
}

// Brings the record up to date as it enters edit: the approval state and, if untouched, the due
// date are taken from the table. This keeps the clerk from working on a state that has changed
// since the list was read.
void TF_Titulo_Pagar::Q_TituloPagarAfterEdit(db::TDataSet &)
{
    F("VALOR_LIQUIDO").SetDisplayFormat(QStringLiteral("##,###,##0.00"));
    AjustaOrigemDetalhe();
    const auto [sql, chave] = LeituraSituacao(F("SEQUENCIAL_TITULO_PAGAR").Value());
    // One row, read whole.
    U_TOLVA::AntecipaConsultas({{sql, chave}});
    std::unique_ptr<db::TQuery> q;
    U_TOLVA::AbreConsulta(q, sql, chave);
    // A title not stored yet has no row, and the record keeps its own values.
    if (q->IsEmpty())
        return;
    F("SITUACAO_APROVACAO").SetValue(q->Fields(0).Value());
    F("SITUACAO").SetValue(q->Fields(1).Value());
    // Only a due date with no pending change follows the stored one: after a
    // failed save the user's new date stays.
    db::TField &venc = F("DATA_VENCIMENTO");
    const QVariant guardada = q->Fields(2).Value();
    // The null test is needed beside the numeric one, because an empty date counts as 0 and would
    // look equal to a stored 0.
    const bool semAlteracao = Numero(venc.Value()) == Numero(venc.OldValue()) && venc.IsNull() == venc.OldValue().isNull();
    // If the record was read with 45000 and the table now holds 45010, the record takes 45010. Had
    // the clerk already typed 45020, it differs from the old value and stays.
    if (semAlteracao && Numero(guardada) != Numero(venc.Value()))
        venc.SetValue(guardada);
}

// Follows up a post in a fixed order: the detail first drops a save that changes nothing, then the
// stored state is requested for after the commit, and the cost regeneration and the company lock
// come last.
void TF_Titulo_Pagar::Q_TituloPagarAfterPost(db::TDataSet &DataSet)
{
    // A title the detail saves before a row, posted as stored, is not
    // written (see the detail); told first, the reading ahead below waits
    // for a commit only where one follows.
    if (F_Titulo_Pagar_Detalhe.Made())
        F_Titulo_Pagar_Detalhe.Made()->EsqueceGravacaoSemAlteracao(DataSet);
    // A title saved again is edited again at once, which reads its state
    // as committed; a new one is edited by the clerk's next step, unless
    // the detail's save edits it at once.
    if (DataSet.UpdateStatus() == db::usModified || (F_Titulo_Pagar_Detalhe.Made() && F_Titulo_Pagar_Detalhe.Made()->EditaAposGravar()))
        U_TOLVA::AntecipaAposCommit({LeituraSituacao(F("SEQUENCIAL_TITULO_PAGAR").Value())});
    // Inside a save the regeneration is only marked: it runs once the save has committed.
    if (F_Titulo_Pagar_Detalhe && F_Titulo_Pagar_Detalhe->GeraCustoTituloPagar)
        F_Titulo_Pagar_Detalhe->GeraCustoTituloPagar();
    // With data replication on, the company of a posted title is locked in the detail; a title
    // without a company is left open.
    if (F_Titulo_Pagar_Detalhe && ChaveLigada(QStringLiteral("utiliza_replicacao_dados")) &&
        !F("CODIGO_EMPRESA").IsNull())
        F_Titulo_Pagar_Detalhe->TravaEmpresa();
    AjustaOrigemDetalhe();
}

// Kept for the duration of one action, so the test whether the date is open and the test of its
// range use the same number.
int TF_Titulo_Pagar::DiasEmissaoTituloAvulso()
{
    return g_diasEmissaoAvulso.Get([] { return int(Numero(Valor(kDiasEmissaoAvulso, kNomeDiasEmissaoAvulso))); });
}

namespace {
// Only a title being inserted, whose origin starts with "D", counts; once stored, its emission
// date is no longer checked this way.
bool AvulsoInserido(db::TDataSet &dataSet)
{
    return dataSet.State() == db::dsInsert && Texto(dataSet.FieldValues(QStringLiteral("Origem"))).left(1) == QLatin1String("D");
}
} // namespace

// Tells whether the emission date may be changed. The origin is tested first, so the parameter is
// not read for titles it cannot concern.
bool TF_Titulo_Pagar::habilitarDataEmissao(db::TDataSet &dataSet)
{
    return AvulsoInserido(dataSet) && DiasEmissaoTituloAvulso() > 0;
}

// Adds the parameter's read to a caller's batch, under the same conditions in which
// habilitarDataEmissao would need it.
void TF_Titulo_Pagar::AntecipaDataEmissao(db::TDataSet &dataSet, QList<std::pair<QString, QVariantMap>> &leituras)
{
    if (AvulsoInserido(dataSet) && !g_diasEmissaoAvulso.Kept())
        leituras.append({kDiasEmissaoAvulso, kNomeDiasEmissaoAvulso});
}

// Returns false, after telling the clerk the allowed range, when the emission date is outside it.
// The caller must stop the save itself, as this method does not abort.
bool TF_Titulo_Pagar::ValidaDataEmissao(db::TDataSet &dataSet)
{
    // Where the date is not open to change there is nothing to check, so the title passes.
    if (!habilitarDataEmissao(dataSet))
        return true;
    const int n = DiasEmissaoTituloAvulso();
    const double hoje = rtl::Date();
    const double emissao = std::floor(dataSet.FieldByName(QStringLiteral("DATA_EMISSAO")).AsFloat());
    // Both ends are allowed: with 5 days and today at 45000, dates from 44995 to 45000 pass, and a
    // future date is refused.
    if (hoje - n <= emissao && emissao <= hoje) {
        if (F_Titulo_Pagar_Detalhe)
            F_Titulo_Pagar_Detalhe->FechaDataEmissao();
        return true;
    }
    ui::MessageBox(QStringLiteral("Data de Emissão não permitida!") + QLatin1Char('\n') + QStringLiteral(" Informe uma data entre ") +
                       rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy"), hoje - n) + QStringLiteral(" e ") +
                       rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy"), hoje),
                   QStringLiteral("Atenção"), ui::MB_OK | ui::MB_ICONWARNING);
    return false;
}

// Derives the stored letter from the symbol: "%" gives P, and anything else, including an empty
// symbol, gives V.
void TF_Titulo_Pagar::AtualizaDescTipoDesconto()
{
    F("TIPO_DESCONTO").SetAsString(Texto(F("DESC_TIPO_DESCONTO").Value()) == QLatin1String("%") ? QStringLiteral("P")
                                                                                              : QStringLiteral("V"));
}

// ---- search panel

void TF_Titulo_Pagar::ComboBox1Change(QObject *)
{
    // Text fields list the text operators first, so "Contendo" becomes their default; keys, dates
    // and values default to "=".
    ComboBox2->SetItems(CampoComparado(ComboBox1->ItemIndex()) ? kOperadoresComparacao
                                                               : kOperadoresTexto + kOperadoresComparacao);
    ComboBox2->SetItemIndex(0);
}

// Rewrites the "=" of one section into the chosen operator, turning "T.VALOR = :VALOR" into
// "T.VALOR >= :VALOR". It expects the clean text restored by PreparaPesquisa, where the section
// still has its single "=".
void TF_Titulo_Pagar::MontaOperadorPesquisa(const QString &secao, const QString &operador)
{
    QString novo;
    // The three text operators share LIKE; what tells them apart is where AplicaTextoPesquisa puts
    // the wildcard.
    if (kOperadoresTexto.contains(operador))
        novo = QStringLiteral("LIKE");
    else if (kOperadoresComparacao.contains(operador))
        novo = operador;
    else
        throw rtl::Exception(QStringLiteral("Operador de pesquisa inválido!"));
    db::TStrings &sql = Q_TituloPagar.SQL();
    QStringList linhas = sql.List();
    // The opening bracket ends the name, so CRITERIO-U would not match CRITERIO-U2. A section
    // repeated in the sales-order branches is changed on each of its lines, which keeps the inner
    // and outer filters alike.
    for (QString &l : linhas)
        if (l.contains(secao + QLatin1Char('(')))
            l.replace(QLatin1Char('='), novo);
    sql.Assign(linhas);
}

// Resets the query for a new search and turns the panel's boxes into parameters. It opens nothing;
// the caller does, and the BeforeOpen handler then reads these parameters.
void TF_Titulo_Pagar::PreparaPesquisa(bool retornoPagFor)
{
    db::TQuery &q = Q_TituloPagar;
    q.Close();
    // Restoring the template discards the operator and the sections left by the previous search.
    q.SQL().SetText(sql_titulo_pagar);
    const int empresa = Combo_Empresa->ItemIndex();
    // The company code is looked up from the caption on display. With the company query closed or
    // no valid selection, 0 is used, meaning all companies.
    q.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(
        Q_Empresa.Active() && empresa >= 0 && empresa < Q_Empresa.RecordCount()
            ? Numero(Q_Empresa.Lookup(QStringLiteral("RAZAO_SOCIAL"), {Combo_Empresa->Text()}, QStringLiteral("CODIGO_EMPRESA")))
            : 0.0);
    q.ParamByName(QStringLiteral("USUARIO")).SetAsString(U_TOLVA::RetornaUsuarioBanco());
    // A key of 0 makes the open handler go by the status boxes.
    q.ParamByName(QStringLiteral("CHAVE")).SetAsFloat(0);
    q.ParamByName(QStringLiteral("ABERTO")).SetAsString(CheckBox1->Checked() ? QStringLiteral("S") : QStringLiteral("N"));
    q.ParamByName(QStringLiteral("LIQUIDADO")).SetAsString(CheckBox2->Checked() ? QStringLiteral("S") : QStringLiteral("N"));
    q.ParamByName(QStringLiteral("VENCIDO")).SetAsString(CheckBox3->Checked() ? QStringLiteral("S") : QStringLiteral("N"));
    // Only the search button passes true; a change of company does not touch this parameter.
    if (retornoPagFor)
        q.ParamByName(QStringLiteral("RETORNO_PAGFOR")).SetAsFloat(CheckBox4->Checked() ? 1 : 0);
}

void TF_Titulo_Pagar::B_PesquisaClick(QObject *)
{
    // Restores the cursor in its destructor, so it is also put back when the open raises, for
    // instance on a date that cannot be read.
    struct Cursor {
        Cursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~Cursor() { QApplication::restoreOverrideCursor(); }
    } cursor;
    PreparaPesquisa(true);
    Q_TituloPagar.Open();
}

void TF_Titulo_Pagar::Combo_EmpresaCloseUp(QObject *)
{
    // Choosing a company searches again at once, with the status boxes and the typed text still in
    // force.
    PreparaPesquisa(false);
    Q_TituloPagar.Open();
}

// The search text switches on the chosen field's section, with its
// operator; the value travels bound.
void TF_Titulo_Pagar::AplicaTextoPesquisa()
{
    const QString texto = Word_Search->Text();
    const int campo = ComboBox1->ItemIndex();
    // With no text typed the list is not filtered by field, whatever field and operator are
    // selected.
    if (texto.isEmpty() || campo < 0 || campo >= int(std::size(kParametrosPesquisa)))
        return;
    const QString secao = QStringLiteral("CRITERIO-%1").arg(campo, 2, 10, QLatin1Char('0'));
    const QString operador = ComboBox2->Text();
    // Runs before the operator is swapped; the open handler has just switched this section off
    // along with the others.
    U_TOLVA::AlternaTrechosSQL(Q_TituloPagar, {secao}, true);
    MontaOperadorPesquisa(secao, operador);
    QString valor = RadioMaiuscula->Checked() ? texto.toUpper() : RadioMinuscula->Checked() ? texto.toLower() : texto;
    // Trimmed before the wildcards are added, so stray blanks do not become part of the pattern: "
    // acme " in upper case under "Contendo" gives "%ACME%".
    valor = valor.trimmed();
    if (operador == QLatin1String("Contendo"))
        valor = QLatin1Char('%') + valor + QLatin1Char('%');
    else if (operador == QLatin1String("Iniciado"))
        valor += QLatin1Char('%');
    else if (operador == QLatin1String("Finalizado"))
        valor = QLatin1Char('%') + valor;
    // The parameter is found by the field's position; if the SQL lacks it, the search stops with a
    // message naming the field.
    db::TParam *param = Q_TituloPagar.Params().FindParam(QString::fromLatin1(kParametrosPesquisa[campo]));
    if (!param)
        throw rtl::Exception(QStringLiteral("Pesquisa por ") + ComboBox1->Text() + QStringLiteral(" não disponível."));
    // The parsed fields offer no text operators, so no wildcard can have been added to a value
    // that is read as a number or date.
    db::TParam &p = *param;
    // Numbers and dates are read as the clerk types them; what is none is
    // refused in Portuguese before anything runs.
    if (campo == 1 || campo == 9)
        p.SetAsFloat(rtl::ParseTypedFloat(valor));
    else if (campo >= 6 && campo <= 8)
        p.SetAsDate(rtl::ParseTypedDate(valor));
    else
        p.SetAsString(valor);
}
