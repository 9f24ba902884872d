/*
 * Lays out the printed list of a cheque request and opens its query on the chosen titles. The
 * constructor builds a page header and a detail band from one table of columns; AbreTitulos then
 * completes the SQL with one parameter per key and opens it, so it has to run before there are
 * rows to print.
 */
#include "payables/U_Relatorio_Solicitacao_Cheque.h"

#include "payables/TituloPagarComum.h"

TF_Relatorio_Solicitacao_Cheque *F_Relatorio_Solicitacao_Cheque = nullptr;

namespace {

// The late charge is the daily rate times the whole days since the due date: 2.00 a day, five days
// late, gives 10.00. A discount of type P is a percentage, so 5 on a value of 1000 gives 50; type
// V is taken as the amount.
const char *const kSqlRelatorio =
    "SELECT /*PRG #4043*/ V.*,"
    "       V.MORA_DIARIA * TRUNC(TRUNC(SYSDATE) - TRUNC(V.DATA_VENCIMENTO)) VALOR_MORA,"
    "       DECODE(V.TIPO_DESCONTO, 'P', V.VALOR * V.DESCONTO / 100, 'V', V.DESCONTO) VALOR_DESCONTO,"
    "       NVL(CL.RAZAO_SOCIAL, F.RAZAO_SOCIAL) RAZAO_SOCIAL_FORNECEDOR"
    "  FROM TOLVA_FIN.V_TITULO_PAGAR V"
    "  LEFT JOIN TOLVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = V.CODIGO_FORNECEDOR"
    "  LEFT JOIN TOLVA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = V.CODIGO_CLIENTE"
    " WHERE V.SEQUENCIAL_TITULO_PAGAR IN (@CHAVES@)"
    " ORDER BY V.SEQUENCIAL_TITULO_PAGAR";

} // namespace

// The query is declared before the data source in the class, so it already exists when the source
// is bound to it.
TF_Relatorio_Solicitacao_Cheque::TF_Relatorio_Solicitacao_Cheque() : Q_Relatorio(QStringLiteral("Data_Base")), m_fonte(Q_Relatorio)
{
    using namespace report;
    Q_Relatorio.Name = QStringLiteral("Q_Relatorio");
    ReportTitle = QStringLiteral("Solicitação de Cheque");
    SetMargins(10, 10, 10, 10);
    SetSource(&m_fonte);
    const QFont normal(QStringLiteral("Liberation Sans"), 8), negrito(QStringLiteral("Liberation Sans"), 8, QFont::Bold);
    Band *cab = AddBand(BandKind::PageHeader, QStringLiteral("QRBand1"), 60);
    auto *titulo = cab->Add<Label>(QStringLiteral("QRLabel1"));
    titulo->SetCaption(ReportTitle);
    titulo->SetFont(QFont(QStringLiteral("Liberation Sans"), 13, QFont::Bold));
    titulo->SetGeometry(0, 4, cab->Width(), 24);
    titulo->SetAlignment(Align::Center);
    Band *det = AddBand(BandKind::Detail, QStringLiteral("QRBand2"), 16);
    det->SetSource(&m_fonte);
    struct Col {
        const char *titulo, *campo;
        double largura;
        bool valor;
    };
    const Col cols[] = {{"Chave", "SEQUENCIAL_TITULO_PAGAR", 45, false}, {"Número", "NUMERO_TITULO", 85, false},
                        {"Favorecido", "RAZAO_SOCIAL_FORNECEDOR", 190, false}, {"Vencimento", "DATA_VENCIMENTO", 62, false},
                        {"Valor", "VALOR", 75, true}, {"Mora", "VALOR_MORA", 60, true},
                        {"Desconto", "VALOR_DESCONTO", 60, true}};
    // Heading and value share the same x and width. With a gap of 4 the first columns start at 0,
    // 49 and 138.
    double x = 0;
    for (const Col &c : cols) {
        const QString campo = QString::fromLatin1(c.campo);
        const Align a = c.valor ? Align::Right : Align::Left;
        auto *t = cab->Add<Label>(QStringLiteral("QRLabel_") + campo);
        t->SetCaption(QString::fromUtf8(c.titulo));
        t->SetFont(negrito);
        t->SetAlignment(a);
        t->SetGeometry(x, 40, c.largura, 16);
        auto *v = det->Add<DataField>(QStringLiteral("QRDBText_") + campo);
        v->SetField(campo);
        v->SetFont(normal);
        v->SetAlignment(a);
        v->SetGeometry(x, 0, c.largura, 16);
        if (c.valor)
            v->SetDisplayFormat(QStringLiteral("#,##0.00"));
        x += c.largura + 4;
    }
}

void TF_Relatorio_Solicitacao_Cheque::AbreTitulos(const QVariantList &chaves)
{
    Q_Relatorio.Close();
    QString sql = QString::fromLatin1(kSqlRelatorio);
    // The generated names must be the CHAVE0, CHAVE1 and so on that the loop below binds.
    sql.replace(QStringLiteral("@CHAVES@"), titulopagar::ListaParametros(QStringLiteral("CHAVE"), int(chaves.size())));
    Q_Relatorio.SQL().SetText(sql);
    Q_Relatorio.DeclareFieldType(QStringLiteral("DATA_VENCIMENTO"), db::ftDate);
    for (int i = 0; i < chaves.size(); ++i)
        Q_Relatorio.ParamByName(QStringLiteral("CHAVE%1").arg(i)).SetValue(chaves[i]);
    Q_Relatorio.Open();
}
