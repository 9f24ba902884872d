/*
 * Supplies the fixed data the payment form works from: a tab name for a bank, a page layout for a
 * payment type, and two SQL texts that turn literal lists into rows. The tables are function-local
 * statics, built on the first call and then shared, so the references and pointers handed out stay
 * valid while the program runs and nobody has to free them. The two layout searches compare the
 * code as text and answer null when no row has it, so a caller must test the pointer. The SQL
 * builders touch no database themselves; they only return text for a lookup to run.
 */
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Paginas.h"

#include <QHash>
#include <QStringList>

namespace modalidade {

// Bank 237 has two rows that differ only in cnab240, so a search must compare both fields: 237
// with false gives TabBradesco, 237 with true gives TabBradescoCNAB240.
const QList<AbaBanco> &AbasDosBancos()
{
    static const QList<AbaBanco> abas{
        {1, false, "TabBrasil"},   {33, false, "TabSantander"}, {41, false, "tabBanrisul"},  {237, false, "TabBradesco"},
        {237, true, "TabBradescoCNAB240"}, {341, false, "TabItau"}, {356, false, "TabReal"}, {399, false, "TabHSBC"},
        {409, false, "TabUnibanco"}, {745, false, "TabCitibank"}, {637, false, "tabSofisa"}, {756, false, "TbSSicoob"},
        {422, false, "tabSafra"},  {748, false, "TabSicredi"},
    };
    return abas;
}

// The order is data, since an index into this list stands for a page position: TabSheet_cc is 0
// and TabDDA is 4.
const QStringList PaginasPagfor{"TabSheet_cc", "TabSheet_doc", "TabSheet_terceiro", "TabSheet_ChequeOp", "TabDDA"};

const PaginaPagfor *PaginaPagforDe(const QString &codigo)
{
    // Values are matched to the struct's fields by position, so a field added in the middle of the
    // struct shifts these rows. An empty {} leaves an optional without a value, which differs from
    // false: row 03 sets valorEditavel to true, leaves documento and horaSaldo unset and sets
    // horaSaldoDoc to false.
    static const QList<PaginaPagfor> paginas{
        {"01", "TabSheet_cc", "Crédito em Conta Corrente", true, true, false, {}, false, true},
        {"02", "TabSheet_ChequeOp", {}, false},
        {"03", "TabSheet_doc", "DOC - Documento de Ordem de Crédito", true, {}, {}, false, true},
        {"05", "TabSheet_cc", "Crédito em Conta Corrente Real Time", true, false, true},
        {"07", "TabSheet_doc", "TED CIP", false, {}, {}, true, true},
        {"08", "TabSheet_doc", "TED STR", true, {}, {}, true, true},
        {"31", "TabSheet_terceiro", {}, false, {}, {}, {}, false, false, true},
    };
    // The match is on the exact text, so "1" does not find the row "01".
    for (const PaginaPagfor &p : paginas)
        if (p.codigo == codigo)
            return &p;
    return nullptr;
}

const PaginaHsbc *PaginaHsbcDe(const QString &codigo)
{
    // The TabSheet2 rows, 30 and 31, leave the five optionals unset and only ask for the bank
    // exit, while row 34 alone turns previdencia on.
    static const QList<PaginaHsbc> paginas{
        {"01", "TabSheet1", "Crédito em Conta Corrente", true, true, true, true, false},
        {"02", "TabSheet1", "Crédito Administrativo", true, true, false, true, false},
        {"03", "TabSheet1", "DOC - Documento de Ordem de Crédito", true, true, true, true, false},
        {"05", "TabSheet1", "Crédito em Conta Poupança", true, false, true, true, false},
        {"07", "TabSheet1", "Emissão de Cheque Salário", true, false, false, {}, false},
        {"34", "TabSheet1", "Arrecadação de Tributos Federeais", false, false, false, {}, true},
        {"30", "TabSheet2", "Liquidação de Títulos em Carteira de Cobrança no HSBC", {}, {}, {}, {}, {}, true},
        {"31", "TabSheet2", "Liquidação de Títulos em Carteira em outros Bancos", {}, {}, {}, {}, {}, true},
    };
    for (const PaginaHsbc &p : paginas)
        if (p.codigo == codigo)
            return &p;
    return nullptr;
}

namespace {

// Quotes a text for SQL and doubles inner apostrophes, so D'Oeste becomes 'D''Oeste' and cannot
// end the literal early.
QString Literal(const QString &t)
{
    QString s = t;
    s.replace('\'', QStringLiteral("''"));
    return '\'' + s + '\'';
}

} // namespace

// Column positions matter as much as names: the lookup buttons take column 1 for the code and
// column 3 for the document type.
QString SqlTipoDocUnb()
{
    struct Grupo {
        const char *tipo;
        const char *identificador;
        QList<int> codigos;
    };
    // The descriptions name the contributor kind and the identifier it pays by.
    static const QList<Grupo> grupos{
        {"1", "DEBCAD", {1201, 3204, 4006, 6440}},
        {"2", "Referência", {6009, 6106, 6203, 6300, 8001, 8109, 8133, 8141, 8150, 8168, 8176, 8206, 8257}},
        {"3", "CNPJ", {2003, 2011, 2020, 2100, 2119, 2305, 2402, 2437, 2445, 2500, 2607, 2615, 2631, 2640, 2909, 2917, 3000,
                       4103, 4316, 5037, 5045, 5053, 5061, 5088, 5096, 5100, 5118, 5126, 5134, 6408}},
        {"6", "CEI", {2208, 2216, 2321, 2429, 2658, 2682, 2704, 2712, 2801, 2810, 3107, 6432}},
        {"7", "NIT/PIS/PASEP", {1007, 1104, 1120, 1147, 1406, 1457, 1503, 1554, 1600, 1651, 1708, 6467}},
        {"8", "NB", {6459, 9008, 9016}},
        {"9", "Número do Título de Cobrança", {4200, 4308}},
    };
    static const QHash<int, QString> conhecidas{
        {1007, "Contribuinte Individual - Recolhimento Mensal - NIT/PIS/PASEP"},
        {2100, "Empresas em Geral CNPJ"},
        {2208, "Empresas em Geral CEI"},
        {4006, "Pagamento de Débito DEBCAD (Preenchimento exclusivo pelo INSS)"},
        {9008, "Devolução de Benefício NB (Preenchimento exclusivo pelo INSS)"},
    };
    QStringList selects;
    for (const Grupo &g : grupos)
        for (int codigo : g.codigos) {
            // A code without its own description gets one made from its group, so 1201 reads
            // "Código de Pagamento 1201 - DEBCAD".
            const QString descricao = conhecidas.value(codigo, QStringLiteral("Código de Pagamento %1 - %2")
                                                                    .arg(codigo)
                                                                    .arg(QString::fromUtf8(g.identificador)));
            // Only the first SELECT carries the PRG mark, because the list is still empty then.
            // The code goes in as a bare number and the type as quoted text.
            selects << QStringLiteral("SELECT %1%2 \"Código\", %3 \"Descrição\", %4 \"Tipo documento\" FROM dual")
                           .arg(selects.isEmpty() ? QStringLiteral("/*PRG #6018 */ ") : QString())
                           .arg(codigo)
                           .arg(Literal(descricao), Literal(QString::fromLatin1(g.tipo)));
        }
    // The ORDER BY comes after the last SELECT and so sorts the whole union, by type as text.
    return selects.join(QStringLiteral("\nUNION ALL\n")) + QStringLiteral("\nORDER BY \"Tipo documento\"");
}

QString SqlFilialCitiBank()
{
    static const QList<QPair<QString, QString>> filiais{
        {"001", "SÃO PAULO"}, {"003", "RIO DE JANEIRO"}, {"004", "CAMPINAS"},       {"006", "RECIFE"},
        {"007", "SALVADOR"},  {"008", "BRASILIA"},       {"009", "BELO HORIZONTE"}, {"010", "CURITUBA"},
        {"011", "PORTO ALEGRE"}, {"016", "RIBEIRÃO PRETO"}, {"021", "CAMPO GRANDE"},
    };
    QStringList selects;
    // Branch codes are quoted, unlike the payment codes above, so that the leading zeros of '001'
    // survive.
    for (const auto &[codigo, filial] : filiais)
        selects << QStringLiteral("SELECT %1%2 \"Código\", %3 \"Filial\" FROM dual")
                       .arg(selects.isEmpty() ? QStringLiteral("/*PRG #6018 */ ") : QString(), Literal(codigo), Literal(filial));
    return selects.join(QStringLiteral("\nUNION ALL\n"));
}

} // namespace modalidade
