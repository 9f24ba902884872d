/*
 * Runs the tab that ties accounts-payable titles to an exchange contract: it lists them, links and
 * unlinks existing ones, and creates, changes and deletes them through a title form supplied by a
 * registered factory. The list is one query with cached updates, in which the selection marks are
 * kept; linking and unlinking go to the database as separate UPDATE statements, after which
 * AbreTitulos reads the list again. The handlers that write pass the contract through
 * GravaContrato first, then work with its key. Refusals go through Recusa, and the code following
 * such a call counts on it not returning.
 */
#include "contracts/U_ContratoCambioTitulosPagar.h"

#include "contracts/ITituloPagarContrato.h"
#include "frame/common/U_TOLVA.h"
#include "frame/common/ValoresTituloPagar.h"
#include "platform/db/Database.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Menus.h"

#include <cmath>
#include <memory>

using contratos::Numero;
using contratos::Recusa;
using contratos::TDireito;

namespace contratos {
namespace {
// The factory sits inside a function so that it is built on first use. A registration that runs
// during the start-up of another source file therefore finds it ready, whatever the order in which
// the files are initialised.
FabricaTituloPagarContrato &Fabrica()
{
    static FabricaTituloPagarContrato fabrica;
    return fabrica;
}
} // namespace

// A second registration replaces the first; there is one factory for the whole program.
void RegistraTituloPagarContrato(FabricaTituloPagarContrato fabrica) { Fabrica() = std::move(fabrica); }

// Calling this before a registration raises an exception with a readable message, instead of
// calling an empty factory. The caller owns the object returned, and the title form is used only
// while that object lives.
std::unique_ptr<ITituloPagarContrato> CriaTituloPagarContrato(QWidget *owner)
{
    if (!Fabrica())
        throw rtl::Exception(QStringLiteral("Tela de Títulos a Pagar não disponível."));
    return Fabrica()(owner);
}
} // namespace contratos

namespace {

// The plain columns of one kind of the contract's titles, with the key
// they are put in order by first; the routines' columns are computed over
// them once they are in order.
QString SelectTitulos(int automatico, const QString &vez, const QString &de, const QString &onde)
{
    // The markers are filled first and the join and condition are appended afterwards, so a
    // percent sign in those two pieces would not be taken for a marker. `vez` goes in as SQL text,
    // either a literal or a column, and must not come from user input. The inner join on INDICE
    // drops a title whose currency index has no row there.
    return QStringLiteral(
               "SELECT %1 VEZ, %2 AUTOMATICO, T.SEQUENCIAL_TITULO_PAGAR, T.SEQUENCIAL_TITULO_PAGAR CHAVE,"
               " T.SEQUENCIAL_ESPECIE_TITULO, T.NUMERO_TITULO, T.CODIGO_FORNECEDOR, T.DATA_VENCIMENTO, T.VALOR,"
               " T.VALOR_JUROS, I.DESCRICAO DESCRICAO_INDICE, T.CODIGO_INDICE, T.SITUACAO_APROVACAO"
               "  FROM TOLVA_FIN.TITULO_PAGAR T"
               " INNER JOIN TOLVA_FIN.INDICE I ON I.CODIGO_INDICE = T.CODIGO_INDICE")
               .arg(vez)
               .arg(automatico)
           + de + QStringLiteral(" WHERE ") + onde;
}

// The contract's titles by their plain columns: its automatic title and
// the titles linked to it. The two kinds never share a title and each
// title comes once in its kind.
//
// The automatic title comes first: its kind is put in order by 0, the
// linked titles by their contract's key, the same for all of them and
// never 0. So the linked titles, however many, come in order straight from
// the index on the contract's titles by number, with no sort of them all
// before the first screen; only the automatic title, one row, is sorted.
QString UniaoTitulos()
{
    // Operations 'C' and 'E' are the ACC and ACE contracts, the ones that carry an automatic
    // title. The NOT EXISTS of the second half looks at the contracts of both operations, not just
    // this one, so the automatic title of another contract is not offered here as a linked one.
    // Both halves must keep the same columns in the same order for the UNION ALL, which
    // SelectTitulos takes care of. The contract key appears in both halves under one parameter
    // name.
    return SelectTitulos(1, QStringLiteral("0"),
                         QStringLiteral(" INNER JOIN TOLVA_FIN.CONTRATO_CAMBIO CC"
                                        "    ON CC.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR"),
                         QStringLiteral("CC.OPERACAO IN ('C','E') AND CC.ID_CONTRATO_CAMBIO = :ID_CONTRATO_CAMBIO"
                                        " AND T.NUMERO_TITULO = CC.Numero_Contrato"))
           + QStringLiteral(" UNION ALL ")
           + SelectTitulos(0, QStringLiteral("T.ID_CONTRATO_CAMBIO"), QString(),
                           QStringLiteral("T.ID_CONTRATO_CAMBIO = :ID_CONTRATO_CAMBIO"
                                          " AND NOT EXISTS (SELECT 1 FROM TOLVA_FIN.CONTRATO_CAMBIO C2"
                                          "                  WHERE C2.OPERACAO IN ('C','E')"
                                          "                    AND C2.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)"));
}

// The titles are put in order by their plain columns alone, and the
// routines (each reads tables of its own) run on the rows the grid reads:
// the first screen of a contract of many titles waits for no routine of
// the titles below it. The ordered titles are one subquery that neither
// engine merges into the outer select, so that the routines stay after the
// order; the key breaks ties of a number.
const QString &SqlTitulos()
{
    // The text is put together once, on first use, and then shared. With a contract of key 57, the
    // automatic title has VEZ 0 and the linked ones VEZ 57, so it leads the list whatever its
    // number. SELECAO starts at 0 on each opening, which means that reading the list again clears
    // the marks. CHAVE repeats the title's key under the name that the grid column and Locate use.
    static const QString sql =
        QStringLiteral("SELECT 0 SELECAO, DECODE(X.AUTOMATICO, 1, 1, 2) ORDEM, X.AUTOMATICO, X.SEQUENCIAL_TITULO_PAGAR, X.CHAVE,"
                       " SUBSTR(TOLVA_FIN.ESPECIE(NVL(X.SEQUENCIAL_ESPECIE_TITULO,0)), 1, 3) CODIGO_ESPECIE,"
                       " X.NUMERO_TITULO, X.CODIGO_FORNECEDOR, X.DATA_VENCIMENTO, X.VALOR, X.VALOR_JUROS,"
                       " SUBSTR(TOLVA_FIN.DESCRICAO_TITULO(X.SEQUENCIAL_TITULO_PAGAR), 1, 40) DESCRICAO_TITULO,"
                       " X.DESCRICAO_INDICE,"
                       " TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(X.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE)) VALOR_ABERTO,"
                       " TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(X.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE)) VALOR_ATUALIZADO,"
                       " TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(X.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE), X.CODIGO_INDICE) VALOR_LIQUIDADO,"
                       " DECODE(X.SITUACAO_APROVACAO, 'N', 'Pendente', 'V', 'Vistado', 'A', 'Aprovado', 'R', 'Não Aprovado') SITUACAO"
                       "  FROM (")
        + UniaoTitulos() + QStringLiteral(" ORDER BY VEZ, NUMERO_TITULO, SEQUENCIAL_TITULO_PAGAR) X");
    return sql;
}

// The footer's totals: the same titles with the routines' values worked
// out for all of them at once, not title by title; in no order, nor
// searched for repeated rows.
const QString &SqlTotaisTitulos()
{
    // Built from the same UniaoTitulos as the list, so that a change to which titles belong to the
    // contract reaches the rows and the footer together.
    static const QString sql = valorestitulo::ValoresHoje(UniaoTitulos());
    return sql;
}

// The link and the origin are returned, not filtered on, so that the caller can tell a title that
// does not exist or is already settled from one that exists but may not be linked, and give each
// its own message. The company and the missing settlement date are filters: a title failing either
// is treated as not found.
const char *const kSqlTituloVinculavel =
    "SELECT  TR.SEQUENCIAL_TITULO_PAGAR,  TR.ID_CONTRATO, TR.ID_CONTRATO_CAMBIO,"
    " NVL(TR.SITUACAO_APROVACAO,'A') SITUACAO_APROVACAO, TR.ORIGEM"
    "  FROM TOLVA_FIN.TITULO_PAGAR TR"
    " WHERE TR.SEQUENCIAL_TITULO_PAGAR = :CHAVE"
    "   AND TR.CODIGO_EMPRESA = :CODIGO_EMPRESA"
    "   AND TR.DATA_BAIXA IS NULL";

// The open title of the contract's company with that typed key; null when
// the text is no whole number or no such title exists.
std::unique_ptr<db::TQuery> LeTituloVinculavel(const QString &texto, double empresa)
{
    qint64 chave = 0;
    // The typed text is turned into a number before the database is asked, so letters in the edit
    // give "not found" and not a database error.
    if (!contratos::ChaveInteira(texto, chave))
        return nullptr;
    std::unique_ptr<db::TQuery> q;
    U_TOLVA::AbreConsulta(q, QString::fromLatin1(kSqlTituloVinculavel),
                          {{QStringLiteral("CHAVE"), chave}, {QStringLiteral("CODIGO_EMPRESA"), empresa}});
    // Emptiness is tested before the field is read; a key below 1 is treated as no title at all.
    if (q->IsEmpty() || Numero(q->FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"))) < 1)
        return nullptr;
    return q;
}

// One statement on a title, bound by its key.
void ExecutaNoTitulo(const QString &sql, const QVariantMap &valores)
{
    // Each call uses a query of its own, which leaves the cursor of the list where it is.
    // DesvinculaTitulosSelecionados depends on this, as it calls here while walking through the
    // list.
    db::TQuery q(QStringLiteral("Data_Base"));
    q.SQL().SetText(sql);
    // Parameters are matched by name, so the sorted order of the map does not matter, but each
    // name in the map has to appear in the statement.
    for (auto it = valores.begin(); it != valores.end(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
    q.ExecSQL();
}

// The update sets the link without looking at the one already there; the test for a title tied to
// another contract has to be made beforehand, as btnTitulosPagarDesagioAdicionarTituloClick does.
const char *const kVincula = "UPDATE TOLVA_FIN.TITULO_PAGAR\n   SET ID_CONTRATO_CAMBIO = :ID_CONTRATO_CAMBIO\nWHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL";
const char *const kDesvincula = "UPDATE TOLVA_FIN.TITULO_PAGAR\n   SET ID_CONTRATO_CAMBIO = NULL\nWHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL";

// The approval rule of a title delete: approved, visaed or rejected titles
// stay while payment approval is on.
void RegrasExclusaoTitulo(double chave)
{
    // With approval switched off, the approval rows are not even read. Such rows can still stop
    // the delete, because ExigeTituloSemDependentes counts the same table among the dependents.
    if (Numero(U_TOLVA::BuscaConfiguracao(QStringLiteral("APROVACAO_PAGAMENTO"))) != 1)
        return;
    std::unique_ptr<db::TQuery> q;
    U_TOLVA::AbreConsulta(q,
                          QStringLiteral("SELECT /*PRG #4043*/ SUM(DECODE(TIPO,'A',1,0)) aprovado,"
                                         " SUM(DECODE(TIPO,'V',1,0)) vistado, SUM(DECODE(TIPO,'R',1,0)) reprovado"
                                         "  FROM tolva_fin.titulo_pagar_aprovacao WHERE sequencial_titulo_pagar = :sequencial"),
                          {{QStringLiteral("sequencial"), chave}});
    // The order decides the message: a title with both an approval and a visa is reported as
    // approved, since the first count above zero ends the check.
    const std::pair<const char *, const char *> regras[] = {
        {"APROVADO", "Atenção! Não é permitido excluir um título já aprovado!"},
        {"VISTADO", "Atenção! Não é permitido excluir um título já vistado!"},
        {"REPROVADO", "Atenção! Não é permitido excluir um título reprovado!"}};
    for (const auto &[coluna, texto] : regras)
        if (Numero(q->FieldValues(QString::fromLatin1(coluna))) > 0)
            Recusa(QString::fromUtf8(texto), ui::TMsgDlgType::mtInformation);
}

// Rows elsewhere that hold a title: it cannot be deleted while any exists.
struct TDependente {
    // One place that may refer to a title: the table, the column holding the title's key, and the
    // word the user reads for it. A table that refers to titles through two columns needs two
    // entries.
    const char *tabela, *coluna, *descricao;
};
// The check builds one count query from each entry, so a new dependent table takes just one more
// line here. Entries with the same description are reported once. The descriptions carry accents
// and are read as UTF-8, while table and column names are plain ASCII.
constexpr TDependente kDependentesTitulo[] = {
    {"TOLVA_FIN.TITULO_PAGAR_APROVACAO", "SEQUENCIAL_TITULO_PAGAR", "aprovações"},
    {"TOLVA_FIN.PAGAMENTO_TITULO", "SEQUENCIAL_TITULO_PAGAR", "pagamentos"},
    {"TOLVA_FIN.PAGAMENTO_FATURA", "SEQUENCIAL_TITULO_PAGAR", "pagamentos de fatura"},
    {"TOLVA_GER.PAGAMENTO_FATURA_WF", "SEQUENCIAL_TITULO_PAGAR", "pagamentos de fatura em aprovação"},
    {"TOLVA_FIN.ESTORNO_PAGAMENTO_TITULO", "SEQUENCIAL_TITULO_PAGAR", "estornos de pagamento"},
    {"TOLVA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO", "SEQUENCIAL_TITULO_PAGAR", "compensações de adiantamento"},
    {"TOLVA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO", "SEQUENCIAL_TITULO_ADIANTAMENTO", "compensações de adiantamento"},
    {"TOLVA_FIN.HISTORICO_OCORRENCIA", "SEQUENCIAL_TITULO_PAGAR", "ocorrências"},
    {"TOLVA_FIN.ITEM_PAGAMENTO_ELETRONICO", "SEQUENCIAL_TITULO_PAGAR", "pagamentos eletrônicos"},
    {"TOLVA_FIN.HISTORICO_CANCELAMENTO_PAGFOR", "SEQUENCIAL_TITULO_PAGAR", "cancelamentos de pagamento eletrônico"},
    {"TOLVA_FIN.TRANSACAO_TITULO_PAGAR", "SEQUENCIAL_TITULO_PAGAR", "transações"},
    {"TOLVA_FIN.ITEM_CONVERSAO_PAGAR", "SEQUENCIAL_TITULO_ORIGEM", "conversões"},
    {"TOLVA_FIN.ITEM_CONVERSAO_PAGAR", "SEQUENCIAL_TITULO_DESTINO", "conversões"},
    {"TOLVA_FIN.ADIANTAMENTO_FORNECEDOR", "SEQUENCIAL_TITULO_PAGAR", "adiantamentos a fornecedor"},
    {"TOLVA_FIN.CONTRATO_CAMBIO", "SEQUENCIAL_TITULO_PAGAR", "contratos de câmbio"},
    {"TOLVA_MAT.VENCIMENTOS_NOTA", "SEQUENCIAL_TITULO_PAGAR", "vencimentos de nota de entrada"},
    {"TOLVA_PEC.ACERTO_FORMA_PAGAMENTO", "SEQUENCIAL_TITULO_PAGAR", "acertos de forma de pagamento"},
    {"TOLVA_VEN.ADIANTAMENTO_VIAGEM", "SEQUENCIAL_TITULO_PAGAR", "adiantamentos de viagem"},
};

QString MensagemTituloComDependentes(const QString &quais)
{
    return QStringLiteral("Não é permitido excluir o título: ") + quais + QStringLiteral(".");
}

// Refuses, naming them, when rows elsewhere still hold the title.
void ExigeTituloSemDependentes(double chave)
{
    // The kinds found are collected before refusing, so the user sees them together in one
    // message, such as "ele possui aprovações, pagamentos.", and need not clear them one attempt
    // at a time.
    QStringList encontrados;
    for (const TDependente &d : kDependentesTitulo) {
        const QString descricao = QString::fromUtf8(d.descricao);
        // Once a description is on the list, later entries with the same one are skipped, which
        // saves a query and keeps the word from repeating. If the first conversion column finds
        // nothing, the second is still counted.
        if (encontrados.contains(descricao))
            continue;
        std::unique_ptr<db::TQuery> q;
        // Table and column names cannot be bound as parameters, so they are put into the text;
        // they come only from the constant table above. The title's key is bound.
        U_TOLVA::AbreConsulta(q,
                              QStringLiteral("SELECT COUNT(*) QUANTOS FROM %1 WHERE %2 = :CHAVE")
                                  .arg(QString::fromLatin1(d.tabela), QString::fromLatin1(d.coluna)),
                              {{QStringLiteral("CHAVE"), chave}});
        if (Numero(q->FieldValues(QStringLiteral("QUANTOS"))) > 0)
            encontrados << descricao;
    }
    if (!encontrados.isEmpty())
        Recusa(MensagemTituloComDependentes(QStringLiteral("ele possui ") + encontrados.join(QStringLiteral(", "))),
               ui::TMsgDlgType::mtInformation);
}

// A control of the title detail by name; the detail is subsystem 3's.
template <class T = ui::TControl>
T *NoDetalhe(ui::TForm &detalhe, const char *nome)
{
    // Gives null both when no component has that name and when it is of another type, since the
    // cast of a null pointer is null as well. Callers must test the result; a control that the
    // form lacks is then simply passed over.
    QObject *o = detalhe.FindComponent(QString::fromLatin1(nome));
    return dynamic_cast<T *>(o);
}

} // namespace

// Builds the tab in three stages: the panels, buttons and grid, then the query with its update
// statements, then the event handlers. The widgets are created under the tab page and belong to
// it, while the query, the update object and the data source are members of this object. The list
// is not opened here; that is left to AbreTitulos, which needs the contract's key.
TContratoCambioTitulosPagar::TContratoCambioTitulosPagar(QWidget *aba, contratos::TContratoCambioContexto contexto)
    : QObject(aba), Contexto(std::move(contexto))
{
    setObjectName(QStringLiteral("TitulosPagarDesagio"));
    auto *topo = new ui::TPanel(aba, QStringLiteral("pnlTitulosPagarDesagio"));
    topo->SetAlign(ui::alTop);
    topo->SetHeight(36);
    lblTituloPagar = new ui::TLabel(topo, QStringLiteral("lblTituloPagar"), QStringLiteral("Título Pagar"));
    lblTituloPagar->SetBounds(8, 10, 70, 18);
    edtTitulosPagarDesagio = new ui::TEdit(topo, QStringLiteral("edtTitulosPagarDesagio"));
    edtTitulosPagarDesagio->SetBounds(80, 7, 90, 22);
    btnPesqTitulosPagarDesagio = new ui::TSpeedButton(topo, QStringLiteral("btnPesqTitulosPagarDesagio"));
    btnPesqTitulosPagarDesagio->SetCaption(QStringLiteral("..."));
    btnPesqTitulosPagarDesagio->SetBounds(172, 7, 24, 22);
    btnTitulosPagarDesagioAdicionarTitulo = new ui::TButton(topo, QStringLiteral("btnTitulosPagarDesagioAdicionarTitulo"));
    btnTitulosPagarDesagioAdicionarTitulo->SetCaption(QStringLiteral("&Adiciona"));
    btnTitulosPagarDesagioAdicionarTitulo->SetBounds(204, 6, 80, 24);
    btnTitulosPagarDesagioExcluirTitulo = new ui::TButton(topo, QStringLiteral("btnTitulosPagarDesagioExcluirTitulo"));
    btnTitulosPagarDesagioExcluirTitulo->SetCaption(QStringLiteral("&Exclui"));
    btnTitulosPagarDesagioExcluirTitulo->SetBounds(288, 6, 80, 24);
    // Each entry holds the address of the member that receives the button, so that the loop below
    // can create the six buttons and store them in one go. The positions step by 54 for a width of
    // 52, leaving a gap of 2, with a wider gap between the selection buttons and the editing ones.
    const struct { ui::TSpeedButton **botao; const char *nome, *texto, *dica; int x; } botoes[] = {
        {&b_SelecionarTodos, "b_SelecionarTodos", "Todos", "Selecionar Todos", 380},
        {&b_DesmarcarTodos, "b_DesmarcarTodos", "Nenhum", "Desmarcar Todos", 434},
        {&b_InverterSelecao, "b_InverterSelecao", "Inverter", "Inverter Seleção", 488},
        {&btnTitulosPagarDesagioAdicionar, "btnTitulosPagarDesagioAdicionar", "Novo",
         "Inclui Título a Pagar  de Contratos de Câmbio", 560},
        {&btnTitulosPagarDesagioAlterar, "btnTitulosPagarDesagioAlterar", "Altera",
         "Altera Título a Pagar de Contratos de Câmbio", 614},
        {&btnTitulosPagarDesagioExcluir, "btnTitulosPagarDesagioExcluir", "Exclui",
         "Exclui Título a Pagar de Contratos de Câmbio", 668},
    };
    for (const auto &b : botoes) {
        *b.botao = new ui::TSpeedButton(topo, QString::fromLatin1(b.nome));
        (*b.botao)->SetCaption(QString::fromUtf8(b.texto));
        (*b.botao)->SetHint(QString::fromUtf8(b.dica));
        (*b.botao)->SetBounds(b.x, 6, 52, 24);
    }
    auto *rodape = new ui::TPanel(aba, QStringLiteral("pnlLegendaTitulos"));
    rodape->SetAlign(ui::alBottom);
    rodape->SetHeight(24);
    pnlTituloGeradoAutomatico = new ui::TPanel(rodape, QStringLiteral("pnlTituloGeradoAutomatico"));
    pnlTituloGeradoAutomatico->SetColor(ui::clNavy);
    pnlTituloGeradoAutomatico->SetBounds(8, 5, 14, 14);
    lblTituloGeradoAutomatico = new ui::TLabel(rodape, QStringLiteral("lblTituloGeradoAutomatico"),
                                               QStringLiteral("Título criado automaticamente para Contratos ACC e ACE"));
    lblTituloGeradoAutomatico->SetBounds(28, 3, 400, 18);

    grdTitulosPagarDesagio = new ui::TcxGrid(aba, QStringLiteral("grdTitulosPagarDesagio"));
    grdTitulosPagarDesagio->SetAlign(ui::alClient);
    view_TitulosPagarDesagio = grdTitulosPagarDesagio->CreateView<ui::TcxGridDBBandedTableView>(
        QStringLiteral("view_TitulosPagarDesagio"));
    view_TitulosPagarDesagio->AddBand(QStringLiteral("Título"));
    view_TitulosPagarDesagio->Editing = true;
    view_TitulosPagarDesagio->Inserting = false;
    view_TitulosPagarDesagio->Deleting = false;
    // The second name of each entry has to be a column of SqlTitulos, since that is what ties the
    // grid column to its data.
    const struct { const char *nome, *campo, *titulo; int largura; } colunas[] = {
        {"view_TitulosPagarDesagioSelecao", "SELECAO", " ", 24},
        {"view_TitulosPagarDesagioCODIGO_ESPECIE", "CODIGO_ESPECIE", "Espécie", 50},
        {"view_TitulosPagarDesagioNUMERO_TITULO", "NUMERO_TITULO", "Título", 100},
        {"view_TitulosPagarDesagioCHAVE", "CHAVE", "Chave", 60},
        {"view_TitulosPagarDesagioDESCRICAO_TITULO", "DESCRICAO_TITULO", "Favorecido", 180},
        {"view_TitulosPagarDesagioCODIGO_FORNECEDOR", "CODIGO_FORNECEDOR", "Fornecedor", 70},
        {"view_TitulosPagarDesagioVALOR", "VALOR", "Valor", 90},
        {"view_TitulosPagarDesagioSITUACAO", "SITUACAO", "Situação", 80},
        {"view_TitulosPagarDesagioVALOR_ABERTO", "VALOR_ABERTO", "Valor Aberto", 90},
        {"view_TitulosPagarDesagioVALOR_ATUALIZADO", "VALOR_ATUALIZADO", "Valor Atualizado", 100},
        {"view_TitulosPagarDesagioVALOR_LIQUIDADO", "VALOR_LIQUIDADO", "Valor Liquidado", 100},
        {"view_TitulosPagarDesagioDESCRICAO_INDICE", "DESCRICAO_INDICE", "Moeda", 80},
        {"view_TitulosPagarDesagioAUTOMATICO", "AUTOMATICO", "AUTOMATICO", 40},
    };
    for (const auto &c : colunas) {
        auto *col = view_TitulosPagarDesagio->CreateColumn(QString::fromLatin1(c.nome), QString::fromLatin1(c.campo),
                                                           QString::fromUtf8(c.titulo), c.largura);
        // The grid as a whole allows editing, so each column is locked here and the selection
        // column alone is opened again below.
        col->ReadOnly = true;
    }
    view_TitulosPagarDesagioSelecao = view_TitulosPagarDesagio->ColumnByName(QStringLiteral("view_TitulosPagarDesagioSelecao"));
    view_TitulosPagarDesagioSelecao->Kind = ui::ckCheck;
    view_TitulosPagarDesagioSelecao->ReadOnly = false;
    // Hidden from the user, as the colour of the row already shows which title is automatic.
    view_TitulosPagarDesagio->ColumnByName(QStringLiteral("view_TitulosPagarDesagioAUTOMATICO"))->SetVisible(false);
    // These are the money columns whose totals the footer shows. The names are used to find the
    // grid columns, so they must match the ends of the names in the table above.
    for (const char *soma : {"VALOR", "VALOR_ABERTO", "VALOR_ATUALIZADO", "VALOR_LIQUIDADO"}) {
        ui::TGridColumn *col = view_TitulosPagarDesagio->ColumnByName(QStringLiteral("view_TitulosPagarDesagio") + QString::fromLatin1(soma));
        col->FooterKind = ui::skSum;
        col->FooterFormat = QStringLiteral("##,###,##0.00");
    }
    view_TitulosPagarDesagio->SetFooter(true);
    view_TitulosPagarDesagio->OnGetContentStyle = [this](QObject *, ui::TGridDrawInfo &info) {
        // Rows below zero carry no title, and with the list closed there is no AUTOMATICO field to
        // look up.
        if (info.Row < 0 || !Q_TitulosPagarDesagio.Active())
            return;
        // The value is read by row number from the grid's data and not from the current record,
        // because painting goes over many rows while the query stays on one.
        const int coluna = Q_TitulosPagarDesagio.FieldByName(QStringLiteral("AUTOMATICO")).Index();
        const QVariant automatico = view_TitulosPagarDesagio->Site()->Data()
                                        ? view_TitulosPagarDesagio->Site()->Data()->Value(info.Row, coluna)
                                        : QVariant();
        // The colour is taken from the legend's panel, so that the legend and the rows cannot
        // disagree when it is changed.
        if (automatico.toString() == QStringLiteral("1"))
            info.FontColor = pnlTituloGeradoAutomatico->Color();
    };
    view_TitulosPagarDesagio->OnDblClick = [this](QObject *) { btnTitulosPagarDesagioAlterar->Click(); };

    Q_TitulosPagarDesagio.DatabaseName = QStringLiteral("Data_Base");
    Q_TitulosPagarDesagio.Name = QStringLiteral("Q_TitulosPagarDesagio");
    Q_TitulosPagarDesagio.SQL().SetText(SqlTitulos());
    Q_TitulosPagarDesagio.TotalsSQL().SetText(SqlTotaisTitulos());
    Q_TitulosPagarDesagio.DeclareFieldType(QStringLiteral("DATA_VENCIMENTO"), db::ftDateTime);
    Up_TitulosPagarDesagio.Name = QStringLiteral("Up_TitulosPagarDesagio");
    // The selection mark lives in the cache only.
    Up_TitulosPagarDesagio.ModifySQL.SetText(QStringLiteral("/* marcação só em memória */"));
    // The delete goes by the key as it was read, the OLD_ value. It is sent when ApplyUpdates
    // runs, not when the row leaves the list.
    Up_TitulosPagarDesagio.DeleteSQL.SetText(
        QStringLiteral("delete from TOLVA_FIN.TITULO_PAGAR\nwhere\n  SEQUENCIAL_TITULO_PAGAR = :OLD_SEQUENCIAL_TITULO_PAGAR"));
    // With cached updates, Post and Delete on the list change memory only. This is what lets the
    // selection be edited like a field, and what lets btnTitulosPagarDesagioExcluirClick bring the
    // row back when the database refuses.
    Q_TitulosPagarDesagio.SetCachedUpdates(true);
    Q_TitulosPagarDesagio.UpdateObject = &Up_TitulosPagarDesagio;
    // Both buttons go off before the query runs, so a failing open leaves them off. AfterOpen
    // turns the unlink button on again when there are rows; the link button waits until a typed or
    // chosen key has been checked.
    Q_TitulosPagarDesagio.BeforeOpen = [this](db::TDataSet &) {
        btnTitulosPagarDesagioAdicionarTitulo->SetEnabled(false);
        btnTitulosPagarDesagioExcluirTitulo->SetEnabled(false);
    };
    Q_TitulosPagarDesagio.AfterOpen = [this](db::TDataSet &) { Q_TitulosPagarDesagioAfterOpen(); };
    Q_TitulosPagarDesagio.AfterDelete = [this](db::TDataSet &) { AtivaBotoesLista(); };
    Q_TitulosPagarDesagio.OnNewRecord = [this](db::TDataSet &d) {
        d.FieldByName(QStringLiteral("ID_CONTRATO_CAMBIO")).SetAsFloat(IdContrato());
    };
    DS_TitulosPagarDesagio.Name = QStringLiteral("DS_TitulosPagarDesagio");
    DS_TitulosPagarDesagio.SetDataSet(&Q_TitulosPagarDesagio);
    view_TitulosPagarDesagio->SetDataSource(&DS_TitulosPagarDesagio);

    edtTitulosPagarDesagio->OnChange = [this](QObject *s) { edtTitulosPagarDesagioChange(s); };
    edtTitulosPagarDesagio->OnExit = [this](QObject *s) { edtTitulosPagarDesagioExit(s); };
    edtTitulosPagarDesagio->OnKeyDown = [this](QObject *s, ui::Word &key, ui::TShiftState) {
        // Enter runs the same check as leaving the field, so the link button can come on without
        // moving the focus.
        if (key == 13)
            edtTitulosPagarDesagioExit(s);
    };
    ui::BindLookup(edtTitulosPagarDesagio, btnPesqTitulosPagarDesagio);
    btnPesqTitulosPagarDesagio->OnClick = [this](QObject *s) { btnPesqTitulosPagarDesagioClick(s); };
    btnTitulosPagarDesagioAdicionarTitulo->OnClick = [this](QObject *s) { btnTitulosPagarDesagioAdicionarTituloClick(s); };
    btnTitulosPagarDesagioExcluirTitulo->OnClick = [this](QObject *s) { btnTitulosPagarDesagioExcluirTituloClick(s); };
    btnTitulosPagarDesagioExcluir->OnClick = [this](QObject *s) { btnTitulosPagarDesagioExcluirClick(s); };
    btnTitulosPagarDesagioAdicionar->OnClick = [this](QObject *s) { btnTitulosPagarDesagioAdicionarClick(s); };
    btnTitulosPagarDesagioAlterar->OnClick = [this](QObject *s) { btnTitulosPagarDesagioAlterarClick(s); };
    b_SelecionarTodos->OnClick = [this](QObject *) { MarcaTodosTitulos(1); };
    b_DesmarcarTodos->OnClick = [this](QObject *) { MarcaTodosTitulos(0); };
    b_InverterSelecao->OnClick = [this](QObject *) { InverteSelecaoTitulos(); };
    view_TitulosPagarDesagioSelecao->OnEditValueChanged = [this](QObject *s) {
        view_TitulosPagarDesagioSelecaoPropertiesEditValueChanged(s);
    };
    btnTitulosPagarDesagioAdicionarTitulo->SetEnabled(false);
    AtivaBotoesLista();
}

TContratoCambioTitulosPagar::~TContratoCambioTitulosPagar()
{
    // The grid view belongs to the tab page, but the data source and the query die with this
    // object. The links are cut from the outside in, the view first and then the source, so that
    // neither is left pointing at a destroyed member. The view must still exist at this point.
    view_TitulosPagarDesagio->SetDataSource(nullptr);
    DS_TitulosPagarDesagio.SetDataSet(nullptr);
}

double TContratoCambioTitulosPagar::IdContrato() const
{
    // Read from the contract's dataset at each call and not kept, so that a key that changes when
    // the contract is saved is picked up. Handlers should therefore ask for it after
    // GravaContrato.
    return Numero(Contexto.Contrato->FieldValues(QStringLiteral("ID_CONTRATO_CAMBIO")));
}

double TContratoCambioTitulosPagar::EmpresaContrato() const
{
    return Numero(Contexto.Contrato->FieldValues(QStringLiteral("CODIGO_EMPRESA")));
}

void TContratoCambioTitulosPagar::AtivaBotoesLista()
{
    // Active is tested first, because an unopened list has no rows to ask about. This runs after
    // an open and after a delete, so removing the last title turns the three buttons off.
    const bool temLinhas = Q_TitulosPagarDesagio.Active() && !Q_TitulosPagarDesagio.IsEmpty();
    for (ui::TControl *c : std::initializer_list<ui::TControl *>{btnTitulosPagarDesagioExcluirTitulo,
                                                                 btnTitulosPagarDesagioAlterar, btnTitulosPagarDesagioExcluir})
        c->SetEnabled(temLinhas);
}

void TContratoCambioTitulosPagar::Q_TitulosPagarDesagioAfterOpen()
{
    for (const char *c : {"VALOR", "VALOR_ABERTO", "VALOR_JUROS", "VALOR_ATUALIZADO", "VALOR_LIQUIDADO"})
        Q_TitulosPagarDesagio.FieldByName(QString::fromLatin1(c)).SetDisplayFormat(QStringLiteral("##,###,##0.00"));
    AtivaBotoesLista();
}

// Reads the list again for the current contract. A key above zero is then searched for, so that
// the user lands on the title just handled; if it is no longer there, the search finds nothing and
// that is no error. Marks not yet used are lost, as the rows come back with SELECAO 0.
void TContratoCambioTitulosPagar::AbreTitulos(double chave)
{
    Q_TitulosPagarDesagio.DisableControls();
    try {
        // The parameter changes between Close and Open, because an open query would go on showing
        // the former contract's titles.
        Q_TitulosPagarDesagio.Close();
        Q_TitulosPagarDesagio.ParamByName(QStringLiteral("ID_CONTRATO_CAMBIO")).SetAsFloat(IdContrato());
        Q_TitulosPagarDesagio.Open();
        if (chave > 0)
            Q_TitulosPagarDesagio.Locate(QStringLiteral("CHAVE"), QVariant(chave));
    } catch (...) {
        // The controls are switched on again before the error goes on; otherwise the grid would
        // stay disconnected from the list after a failed open.
        Q_TitulosPagarDesagio.EnableControls();
        throw;
    }
    Q_TitulosPagarDesagio.EnableControls();
    btnTitulosPagarDesagioExcluirTitulo->SetEnabled(!Q_TitulosPagarDesagio.IsEmpty());
}

bool TContratoCambioTitulosPagar::TituloPodeSerVinculado(const QString &chave)
{
    if (chave.trimmed().isEmpty())
        return false;
    std::unique_ptr<db::TQuery> q = LeTituloVinculavel(chave, EmpresaContrato());
    // Decides only whether the link button lights up: the title exists, is open, belongs to the
    // contract's company and has no contract. The origin is left to the click, which can explain a
    // refusal to the user.
    return q && q->FieldByName(QStringLiteral("ID_CONTRATO_CAMBIO")).IsNull();
}

void TContratoCambioTitulosPagar::edtTitulosPagarDesagioChange(QObject *)
{
    // Typing does not query the database; an emptied field just turns the button off. The check of
    // a key waits for the exit of the field or for Enter.
    if (edtTitulosPagarDesagio->Text().isEmpty())
        btnTitulosPagarDesagioAdicionarTitulo->SetEnabled(false);
}

void TContratoCambioTitulosPagar::edtTitulosPagarDesagioExit(QObject *)
{
    const QString texto = edtTitulosPagarDesagio->Text().trimmed();
    // Blank text is ruled out before asking, so leaving the field empty costs no query.
    btnTitulosPagarDesagioAdicionarTitulo->SetEnabled(!texto.isEmpty() && TituloPodeSerVinculado(texto));
}

void TContratoCambioTitulosPagar::btnPesqTitulosPagarDesagioClick(QObject *)
{
    if (edtTitulosPagarDesagio->CanFocus())
        edtTitulosPagarDesagio->SetFocus();
    // Offers only open titles of the contract's company that have no contract of either kind, have
    // origin 'D', and whose approval is 'A' or 'N', with a missing approval counted as 'A'. The
    // company is bound as a parameter.
    const rtl::Variant escolha = contratos::Pesquisa5(
        QStringLiteral(
            "SELECT TR.CODIGO_FORNECEDOR \"Código\", SUBSTR(TOLVA_FIN.DESCRICAO_TITULO(TR.SEQUENCIAL_TITULO_PAGAR), 1, 40) "
            "\"Razão Social\", TR.CODIGO_EMPRESA \"Empresa\", TR.NUMERO_TITULO \"Número\", TR.SEQUENCIAL_TITULO_PAGAR "
            "\"Chave\", TR.DATA_VENCIMENTO \"Vencimento\", TO_CHAR(VALOR, 'FM999G999G999D90') \"Valor Título\""
            "  FROM TOLVA_FIN.TITULO_PAGAR TR"
            " WHERE nvl(tr.situacao_aprovacao,'A') IN ('A','N')"
            "   AND TR.CODIGO_EMPRESA = :CODIGO_EMPRESA"
            "   AND TR.DATA_BAIXA IS NULL AND TR.ID_CONTRATO IS NULL AND TR.ID_CONTRATO_CAMBIO IS NULL"
            "   AND TR.ORIGEM = 'D'"
            " GROUP BY TR.CODIGO_FORNECEDOR, SUBSTR(TOLVA_FIN.DESCRICAO_TITULO(TR.SEQUENCIAL_TITULO_PAGAR), 1, 40),"
            " TR.CODIGO_EMPRESA, TR.NUMERO_TITULO, TR.SEQUENCIAL_TITULO_PAGAR, TR.DATA_VENCIMENTO,"
            " TO_CHAR(VALOR, 'FM999G999G999D90')"),
        5, 1, 1, {{QStringLiteral("CODIGO_EMPRESA"), EmpresaContrato()}});
    // Closing the search without a choice also clears a key typed earlier, and the button goes off
    // with it.
    if (escolha.isNull() || !escolha.isValid()) {
        edtTitulosPagarDesagio->SetText(QString());
        btnTitulosPagarDesagioAdicionarTitulo->SetEnabled(false);
        return;
    }
    // The format with no decimals matters: by default Qt would write 12345678 as "1.23457e+07",
    // which is not the key of the chosen title.
    edtTitulosPagarDesagio->SetText(QString::number(Numero(escolha), 'f', 0));
    btnTitulosPagarDesagioAdicionarTitulo->SetEnabled(TituloPodeSerVinculado(edtTitulosPagarDesagio->Text()));
}

// Links the typed title to the contract. The right to alter is demanded and the contract is saved
// before anything is written to the title, so the key stored in it is that of a saved contract.
void TContratoCambioTitulosPagar::btnTitulosPagarDesagioAdicionarTituloClick(QObject *)
{
    contratos::ExigeDireito(TDireito::Alteracao);
    contratos::GravaContrato(Contexto);
    const QString texto = edtTitulosPagarDesagio->Text();
    // The title is read anew at the click, although leaving the field has already checked it:
    // someone else may have linked or settled it in the meantime, and the text may have changed
    // since. The tests below work on this fresh row, and the null test has to come first because
    // the others read from it.
    std::unique_ptr<db::TQuery> q = LeTituloVinculavel(texto, EmpresaContrato());
    if (!q)
        Recusa(QStringLiteral("Título inexistente ou título já foi baixado !"));
    if (q->FieldByName(QStringLiteral("ORIGEM")).AsString() != QStringLiteral("D"))
        Recusa(QStringLiteral("Não é permitdo incluir Títulos a Pagar que tenham Origem diferente de \"Outras Despesas\"!"),
               ui::TMsgDlgType::mtError);
    if (!q->FieldByName(QStringLiteral("ID_CONTRATO_CAMBIO")).IsNull())
        Recusa(QStringLiteral("Título já vinculado ao Contrato de Câmbio ")
               + q->FieldByName(QStringLiteral("ID_CONTRATO_CAMBIO")).AsString() + QStringLiteral(" !"));
    // The key is taken from the row read and not from the text, then serves both the update and
    // finding the title in the reopened list.
    const double chave = Numero(q->FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")));
    ExecutaNoTitulo(QString::fromLatin1(kVincula),
                    {{QStringLiteral("ID_CONTRATO_CAMBIO"), IdContrato()}, {QStringLiteral("SEQUENCIAL"), chave}});
    edtTitulosPagarDesagio->SetText(QString());
    AbreTitulos(chave);
}

void TContratoCambioTitulosPagar::view_TitulosPagarDesagioSelecaoPropertiesEditValueChanged(QObject *)
{
    db::TQuery &q = Q_TitulosPagarDesagio;
    // An automatic title cannot be unlinked, so its mark is taken off again as soon as it is set.
    // The mark is posted as 0 before the refusal, because nothing after Recusa runs and the row
    // would stay marked.
    if (Numero(q.FieldValues(QStringLiteral("SELECAO"))) == 1 && Numero(q.FieldValues(QStringLiteral("AUTOMATICO"))) == 1) {
        if (q.State() != db::dsEdit)
            q.Edit();
        q.FieldByName(QStringLiteral("SELECAO")).SetAsInteger(0);
        q.Post();
        Recusa(QStringLiteral("Não é permitido selecionar um Título criado automaticamente para Contratos ACC e ACE!"));
    }
    // The mark is posted at once and not when the user leaves the row. Otherwise a click on the
    // unlink button right after marking could work on a row still being edited.
    if (q.State() == db::dsEdit)
        q.Post();
}

// Sets or inverts the marks: 0 or 1 is written as it is, and a negative value flips each row, so
// with -1 a row at 0 becomes 1 and one at 1 becomes 0. Automatic titles are passed over, which
// keeps them out of the batch that DesvinculaTitulosSelecionados unlinks.
void TContratoCambioTitulosPagar::MarcaTitulos(int valor)
{
    db::TQuery &q = Q_TitulosPagarDesagio;
    if (!q.Active())
        return;
    q.DisableControls();
    // The walk moves the current row, so the place is remembered here and restored on both ways
    // out. The controls are off meanwhile, which spares the grid from following each step.
    const db::TBookmark marca = q.GetBookmark();
    try {
        for (q.First(); !q.Eof(); q.Next()) {
            if (Numero(q.FieldValues(QStringLiteral("AUTOMATICO"))) == 1)
                continue;
            q.Edit();
            const int novo = valor >= 0 ? valor : (Numero(q.FieldValues(QStringLiteral("SELECAO"))) == 0 ? 1 : 0);
            q.FieldByName(QStringLiteral("SELECAO")).SetAsInteger(novo);
            q.Post();
        }
    } catch (...) {
        // The same restoring as on the normal path, done before the error goes on, so that a
        // failure halfway leaves the grid connected. Rows already changed keep their new mark.
        if (q.BookmarkValid(marca))
            q.GotoBookmark(marca);
        q.EnableControls();
        throw;
    }
    if (q.BookmarkValid(marca))
        q.GotoBookmark(marca);
    q.EnableControls();
}

void TContratoCambioTitulosPagar::MarcaTodosTitulos(int valor) { MarcaTitulos(valor); }
void TContratoCambioTitulosPagar::InverteSelecaoTitulos() { MarcaTitulos(-1); }

int TContratoCambioTitulosPagar::QuantidadeTitulosSelecionados()
{
    db::TQuery &q = Q_TitulosPagarDesagio;
    if (!q.Active())
        return 0;
    // Counts through the grid's data by row number and field position, so the current row does not
    // move and the grid need not be switched off. Without grid data each value is empty and the
    // count stays at 0.
    const int coluna = q.FieldByName(QStringLiteral("SELECAO")).Index();
    int n = 0;
    for (int linha = 0; linha < q.RecordCount(); ++linha) {
        const QVariant v = view_TitulosPagarDesagio->Site()->Data()
                               ? view_TitulosPagarDesagio->Site()->Data()->Value(linha, coluna)
                               : QVariant();
        if (Numero(v) == 1)
            ++n;
    }
    return n;
}

void TContratoCambioTitulosPagar::btnTitulosPagarDesagioExcluirTituloClick(QObject *)
{
    // Nothing is asked of the user and no right is checked until at least one title is marked. The
    // count also picks the singular or plural of the question: 1 gives "do titulo selecionado", 3
    // gives "dos titulos selecionados".
    const int n = QuantidadeTitulosSelecionados();
    if (n == 0) {
        contratos::Mensagem(QStringLiteral("Para realizar a exclusão é necessário que ao menos um título esteja selecionado!"));
        return;
    }
    const QString s = n >= 2 ? QStringLiteral("s") : QString();
    if (ui::MessageDlg(QStringLiteral("Confirma exclusão do") + s + QStringLiteral(" titulo") + s
                           + QStringLiteral(" selecionado") + s + QStringLiteral(" do Contrato de Câmbio?"),
                       ui::mtConfirmation, ui::mbYesNo)
        == ui::mrYes)
        DesvinculaTitulosSelecionados();
}

// Takes the contract's key out of the marked titles; the titles themselves remain. It does not
// test for automatic titles, relying on the marking methods to keep them unmarked, so a new way of
// marking rows must keep that rule as well.
void TContratoCambioTitulosPagar::DesvinculaTitulosSelecionados()
{
    contratos::ExigeDireito(TDireito::Alteracao);
    contratos::GravaContrato(Contexto);
    db::TQuery &q = Q_TitulosPagarDesagio;
    db::TDatabase *base = db::TDatabase::Find(QStringLiteral("Data_Base"));
    q.DisableControls();
    // Shared by the normal end and the failure, so the grid is switched on again and the typed key
    // is cleared either way.
    auto fim = [&] {
        q.EnableControls();
        edtTitulosPagarDesagio->SetText(QString());
    };
    try {
        // All of the batch or none of it.
        base->StartTransaction();
        try {
            // The marks are read from the cached list while each update goes out through its own
            // query, so the walk is not disturbed by the writes.
            for (q.First(); !q.Eof(); q.Next())
                if (Numero(q.FieldValues(QStringLiteral("CHAVE"))) != 0 && Numero(q.FieldValues(QStringLiteral("SELECAO"))) == 1)
                    ExecutaNoTitulo(QString::fromLatin1(kDesvincula),
                                    {{QStringLiteral("SEQUENCIAL"), q.FieldValues(QStringLiteral("CHAVE"))}});
            base->Commit();
        } catch (...) {
            // Rolls back only if the transaction is still open, as Commit itself may be what
            // failed. The error then goes on to the outer handler, which switches the grid on
            // again.
            if (base->InTransaction())
                base->Rollback();
            throw;
        }
        // The list is read again only after the commit, so that it shows the stored state; the
        // unlinked titles are then gone from it.
        AbreTitulos();
    } catch (...) {
        fim();
        throw;
    }
    fim();
}

// Deletes the current title for good, unlike btnTitulosPagarDesagioExcluirTituloClick, which only
// unlinks. It works on the row under the cursor and ignores the marks. The automatic title is
// turned away first, then come the right, the confirmation, the approval rules and the dependents,
// and only then the transaction.
void TContratoCambioTitulosPagar::btnTitulosPagarDesagioExcluirClick(QObject *)
{
    db::TQuery &q = Q_TitulosPagarDesagio;
    if (!q.Active() || q.IsEmpty())
        return;
    if (Numero(q.FieldValues(QStringLiteral("AUTOMATICO"))) == 1) {
        contratos::Mensagem(QStringLiteral("Não é permitido excluir um Título criado automaticamente para Contratos ACC e ACE!"),
                            ui::TMsgDlgType::mtError);
        return;
    }
    contratos::ExigeDireito(TDireito::Exclusao);
    if (ui::MessageDlg(QStringLiteral("Deseja excluir registro?"), ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        return;
    contratos::GravaContrato(Contexto);
    // The key is kept before the delete, because afterwards the row is no longer there to be read
    // and the failure path needs the key to return to it.
    const double chave = Numero(q.FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")));
    db::TDatabase *base = db::TDatabase::Find(QStringLiteral("Data_Base"));
    try {
        // Both checks run inside the try but before the transaction starts. A refusal by either
        // therefore reaches the same handler as a database error, with nothing to roll back.
        RegrasExclusaoTitulo(chave);
        ExigeTituloSemDependentes(chave);
        base->StartTransaction();
        q.Delete();
        // The delete reaches the database only here. The cache is told to forget its pending
        // changes after the commit, so a commit that fails can still be undone in the list by
        // CancelUpdates.
        q.ApplyUpdates();
        base->Commit();
        q.CommitUpdates();
    } catch (...) {
        // The transaction may not have been started when one of the checks refused, hence the
        // test.
        if (base->InTransaction())
            base->Rollback();
        // Undoes the cached delete, then the list is read again and placed on the title, which
        // still exists since the delete did not go through.
        q.CancelUpdates();
        AbreTitulos(chave);
        try {
            // Raises the caught error again just to sort it by type. An EAbort passes on unchanged
            // and is not searched for database codes.
            throw;
        } catch (const rtl::EAbort &) {
            throw;
        } catch (const std::exception &e) {
            // A row held by a table the checks above do not know of.
            const QString texto = QString::fromUtf8(e.what());
            // These are Oracle's codes for a broken foreign key: ORA-02292 when child rows still
            // refer to the title, ORA-02291 when a parent row is missing. Both become the same
            // message as the dependents check; other errors go on as they came.
            if (texto.contains(QLatin1String("ORA-02291")) || texto.contains(QLatin1String("ORA-02292")))
                Recusa(MensagemTituloComDependentes(QStringLiteral("existem registros que dependem dele")),
                       ui::TMsgDlgType::mtInformation);
            throw;
        }
    }
    AbreTitulos();
}

// Proposes the number of a new title as the contract's number, a dash and the highest suffix in
// use plus one. For contract 123 with titles "123-1", "123-7" and "123-A" it gives "123-8"; with
// no title of that form it gives "123-1". Gaps are not filled. The number is only proposed, not
// reserved.
QString TContratoCambioTitulosPagar::ProximoNumeroTitulo()
{
    const QString contrato = Contexto.Contrato->FieldByName(QStringLiteral("NUMERO_CONTRATO")).AsString();
    const QString prefixo = contrato + QStringLiteral("-");
    qint64 maior = 0;
    // A failing read is raised: "-1" proposed then could be a number the
    // contract already has.
    std::unique_ptr<db::TQuery> q;
    U_TOLVA::AbreConsulta(q,
                          QStringLiteral("SELECT /*PRG# 9134*/ TP.NUMERO_TITULO"
                                         "  FROM TOLVA_FIN.TITULO_PAGAR TP"
                                         " WHERE TP.ID_CONTRATO_CAMBIO = :ID_CONTRATO_CAMBIO"),
                          {{QStringLiteral("ID_CONTRATO_CAMBIO"), IdContrato()}});
    // Only the contract's own numbering counts: its number, "-", a whole number.
    for (q->First(); !q->Eof(); q->Next()) {
        const QString numero = q->FieldByName(QStringLiteral("NUMERO_TITULO")).AsString();
        if (!numero.startsWith(prefixo))
            continue;
        const QString resto = numero.mid(prefixo.size());
        bool ok = false;
        const qint64 n = resto.toLongLong(&ok);
        // The conversion accepts signs, so they are ruled out separately: "123-+9" does not count
        // as 9. A suffix too large for 64 bits fails the conversion and is passed over.
        if (ok && n > maior && !resto.contains(QLatin1Char('+')) && !resto.contains(QLatin1Char('-')))
            maior = n;
    }
    return prefixo + QString::number(maior + 1);
}

// Creates a title for the contract in the title form. What could stop it is settled first: the
// right, the saving of the contract, and the user's permission for the species. Then the supplier
// and the number are worked out, the new row is filled in and the form is shown for the user to
// finish.
void TContratoCambioTitulosPagar::btnTitulosPagarDesagioAdicionarClick(QObject *)
{
    contratos::ExigeDireito(TDireito::Inclusao);
    db::TQuery &contrato = *Contexto.Contrato;
    contratos::GravaContrato(Contexto);
    // 2. The species of the title, 'TIT', permitted to the user.
    const rtl::Variant especie = U_TOLVA::BuscaCampo(QStringLiteral("TOLVA_FIN.ESPECIE_TITULO"),
                                                     QStringLiteral("SEQUENCIAL_ESPECIE_TITULO"),
                                                     QStringLiteral("CODIGO_ESPECIE"), QString(), QStringLiteral("TIT"));
    {
        std::unique_ptr<db::TQuery> q;
        U_TOLVA::AbreConsulta(q,
                              QStringLiteral("SELECT 1\n  FROM TOLVA_FIN.ESPECIE_TITULO_USUARIO E\n WHERE E.USUARIO = "
                                             ":USUARIO\n   AND E.ID_ESPECIE_TITULO = :ESPECIE"),
                              {{QStringLiteral("USUARIO"), U_TOLVA::RetornaUsuarioBanco()},
                               {QStringLiteral("ESPECIE"), Numero(especie)}});
        // Two cases share this refusal: no species has the code 'TIT', or the user has no
        // permission for it. It comes before the form is created, so nothing has to be undone.
        if (especie.isNull() || q->IsEmpty())
            Recusa(QStringLiteral("Espécie de Título não permitida para o usuário! Por favor, verifique!"));
    }
    const rtl::Variant descricaoEspecie = U_TOLVA::BuscaCampo(
        QStringLiteral("TOLVA_FIN.ESPECIE_TITULO E"), QStringLiteral("E.DESCRICAO"), QStringLiteral("E.SEQUENCIAL_ESPECIE_TITULO"),
        QStringLiteral("EXISTS (SELECT 1 FROM TOLVA_FIN.ESPECIE_TITULO_USUARIO U WHERE U.ID_ESPECIE_TITULO = "
                       "E.SEQUENCIAL_ESPECIE_TITULO AND U.USUARIO = UPPER(TRIM(USER)))"),
        especie);
    // 3. The supplier of the current account's entity.
    double fornecedor = 0;
    QVariant razaoSocial;
    {
        std::unique_ptr<db::TQuery> q;
        U_TOLVA::AbreConsulta(q,
                              QStringLiteral("SELECT F.CODIGO_FORNECEDOR, F.RAZAO_SOCIAL"
                                             "  FROM TOLVA_FIN.CONTRATO_CAMBIO C"
                                             " INNER JOIN TOLVA_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE = C.SEQUENCIAL_CONTA_CORRENTE"
                                             " INNER JOIN TOLVA_MAT.FORNECEDOR F ON F.ID_ENTIDADE = CC.ID_ENTIDADE"
                                             " WHERE C.ID_CONTRATO_CAMBIO = :ID_CONTRATO_CAMBIO"),
                              {{QStringLiteral("ID_CONTRATO_CAMBIO"), IdContrato()}});
        if (!q->IsEmpty()) {
            fornecedor = Numero(q->FieldValues(QStringLiteral("CODIGO_FORNECEDOR")));
            razaoSocial = q->FieldValues(QStringLiteral("RAZAO_SOCIAL"));
        }
    }
    const QString usuario = U_TOLVA::RetornaUsuarioBanco();
    const QString numero = ProximoNumeroTitulo();
    // Declared outside the block because the list is placed on the new title after the form's
    // objects are gone.
    double chave = 0;
    {
        // 4.-9. The browse lives until the detail is closed.
        std::unique_ptr<contratos::ITituloPagarContrato> telas = contratos::CriaTituloPagarContrato(Contexto.Detalhe);
        db::TQuery &titulo = telas->Q_TituloPagar();
        telas->SetSQL_INICIAL_Filtro(titulo.SQL().Text());
        telas->AbreEmpresas();
        titulo.Close();
        titulo.ParamByName(QStringLiteral("chave")).SetAsFloat(-1);
        titulo.ParamByName(QStringLiteral("empresa")).SetAsFloat(0);
        titulo.ParamByName(QStringLiteral("Usuario")).SetAsString(usuario);
        for (const char *p : {"aberto", "liquidado", "vencido"})
            titulo.ParamByName(QString::fromLatin1(p)).SetAsString(QStringLiteral("S"));
        titulo.Open();
        titulo.Insert();
        // Read right after the insert, so the insert itself has to supply the key. If the user
        // gives up the title, the key is not in the list and the search for it finds nothing.
        chave = Numero(titulo.FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")));
        // Fills a field only if the query has it. A column missing from the title query is passed
        // over in silence, so a misspelt name here raises no error.
        auto poe = [&titulo](const char *campo, const QVariant &valor) {
            if (db::TField *f = titulo.FindField(QString::fromLatin1(campo)))
                f->SetValue(valor);
        };
        const double emissao = U_TOLVA::DataHoraServidor();
        poe("CODIGO_EMPRESA", contrato.FieldValues(QStringLiteral("CODIGO_EMPRESA")));
        poe("CODIGO_EMPRESA_LOCAL", contrato.FieldValues(QStringLiteral("CODIGO_EMPRESA")));
        poe("DATA_EMISSAO", emissao);
        // The issue date keeps the time of day while the due dates get the whole day: a server
        // time of 45000.75 gives 45000. Both come from one reading of the clock, so they cannot
        // fall on different days around midnight.
        poe("DATA_VENCIMENTO", std::floor(emissao));
        poe("DATA_VENCIMENTO_ORIGINAL", std::floor(emissao));
        // Titles created here have origin 'T', whereas btnTitulosPagarDesagioAdicionarTituloClick
        // links only those of origin 'D'.
        poe("ORIGEM", QStringLiteral("T"));
        poe("NUMERO_TITULO", numero);
        poe("ID_CONTRATO_CAMBIO", IdContrato());
        poe("CONTRATO_CAMBIO", 1);
        poe("VALOR", 0.0);
        // The species checked above is the one written, code and description with it.
        poe("SEQUENCIAL_ESPECIE_TITULO", Numero(especie));
        poe("CODIGO_ESPECIE", QStringLiteral("TIT"));
        poe("DESCRICAO_ESPECIE_TITULO", descricaoEspecie.isNull() ? QVariant(QString()) : QVariant(descricaoEspecie));
        // Without a supplier the fields are left alone, so that no title is prepared with supplier
        // 0.
        if (fornecedor > 0) {
            poe("CODIGO_FORNECEDOR", fornecedor);
            poe("RAZAO_SOCIAL_FORNECEDOR", razaoSocial);
        }
        ui::TForm &detalhe = telas->F_Titulo_Pagar_Detalhe();
        // The general switch comes before the single controls are locked below, so that the locks
        // have the last word.
        telas->SetAtivaOuDesativa(true);
        // The origin was set above and is not for the user to change in this form.
        if (auto *origem = NoDetalhe<ui::TCustomRadioGroup>(detalhe, "RG_Origem")) {
            origem->SetReadOnly(true);
            origem->SetEnabled(false);
        }
        for (const char *nome : {"DBEdit2", "b_Fornecedor"})
            if (auto *c = NoDetalhe(detalhe, nome))
                c->SetEnabled(false);
        if (auto *m = NoDetalhe<ui::TMenuItem>(detalhe, "Novo1"))
            m->Enabled = false;
        // Besides being disabled, the button is shrunk to no width and loses its caption. Together
        // with the menu item above, this closes the ways to start another title from a form opened
        // for just one.
        if (auto *b = NoDetalhe<ui::TSpeedButton>(detalhe, "B_Novo")) {
            b->SetEnabled(false);
            b->SetWidth(0);
            b->SetCaption(QString());
        }
        if (auto *b = NoDetalhe(detalhe, "b_parcela")) {
            b->SetEnabled(false);
            b->SetVisible(false);
        }
        detalhe.ShowModal();
    }
    // The form is modal, so this runs after it has closed, and the new title shows up if it was
    // saved with this contract's key.
    AbreTitulos(chave);
}

// Opens the current title in the title form. An automatic title can be looked at but not changed:
// the form is the same, and the switches below depend on `automatico`.
void TContratoCambioTitulosPagar::btnTitulosPagarDesagioAlterarClick(QObject *)
{
    db::TQuery &lista = Q_TitulosPagarDesagio;
    // Nothing to change without a row of the list.
    if (!lista.Active() || lista.IsEmpty())
        return;
    contratos::GravaContrato(Contexto, false, false);
    // Both values are taken from the list before the form's own query is opened on the key.
    const double chave = Numero(lista.FieldValues(QStringLiteral("CHAVE")));
    const bool automatico = Numero(lista.FieldValues(QStringLiteral("AUTOMATICO"))) == 1;
    {
        std::unique_ptr<contratos::ITituloPagarContrato> telas = contratos::CriaTituloPagarContrato(Contexto.Detalhe);
        db::TQuery &titulo = telas->Q_TituloPagar();
        telas->SetSQL_INICIAL_Filtro(titulo.SQL().Text());
        telas->AbreEmpresas();
        titulo.Close();
        titulo.ParamByName(QStringLiteral("chave")).SetAsFloat(chave);
        titulo.ParamByName(QStringLiteral("Usuario")).SetAsString(U_TOLVA::RetornaUsuarioBanco());
        titulo.ParamByName(QStringLiteral("empresa")).SetAsFloat(0);
        for (const char *p : {"aberto", "liquidado", "vencido"})
            titulo.ParamByName(QString::fromLatin1(p)).SetAsString(QStringLiteral("S"));
        titulo.Open();
        // A title the user may not see is not opened as an empty form.
        if (titulo.IsEmpty())
            Recusa(QStringLiteral("Título inexistente ou título já foi baixado !"));
        ui::TForm &detalhe = telas->F_Titulo_Pagar_Detalhe();
        // The save button is hidden here together with the other two, but it alone comes back
        // further down, and only for a title that is not automatic.
        for (const char *nome : {"B_Novo", "b_parcela", "B_Grava"})
            if (auto *b = NoDetalhe(detalhe, nome)) {
                b->SetEnabled(false);
                b->SetVisible(false);
            }
        if (auto *m = NoDetalhe<ui::TMenuItem>(detalhe, "Novo1")) {
            m->Visible = false;
            m->Enabled = false;
            // The shortcut is removed as well, so the key combination cannot start a new title
            // from the hidden menu item.
            m->ShortCut = 0;
        }
        if (auto *m = NoDetalhe<ui::TMenuItem>(detalhe, "Grava1")) {
            m->Visible = false;
            m->Enabled = false;
        }
        telas->SetAtivaOuDesativa(false);
        auto *panel1 = NoDetalhe<ui::TPanel>(detalhe, "Panel1");
        if (panel1)
            panel1->SetEnabled(false);
        // The form was first switched off as a whole; this and the calls below open it again,
        // unless the title is automatic. The panel and the tab page are set along with it, so that
        // the controls within them follow the same rule.
        telas->SetAtivaOuDesativa(!automatico);
        if (panel1)
            U_TOLVA::HabilitaControles(panel1, !automatico);
        if (auto *aba = NoDetalhe<QWidget>(detalhe, "TabSheet1"))
            U_TOLVA::HabilitaControles(aba, !automatico);
        if (auto *b = NoDetalhe(detalhe, "B_Grava")) {
            b->SetVisible(!automatico);
            b->SetEnabled(!automatico);
        }
        // The background follows the state: the grey of a button face when the value is locked,
        // the normal window colour when it can be typed.
        if (auto *valor = NoDetalhe(detalhe, "DBEdit7"))
            valor->SetColor(automatico ? ui::clBtnFace : ui::clWindow);
        detalhe.ShowModal();
    }
    // The list is read again even if the user changed nothing, as the form does not report back
    // whether it saved.
    AbreTitulos();
}
