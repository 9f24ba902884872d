/*
 * Ties a payment-order item to the contract by writing the item's key, order number and
 * description into the detail's payment-order query. The user either picks an item from a list or
 * types an order number, and both ways end in edtOrdemPagamentoExit, which tells them apart by the
 * sender. One SQL builder states which items are eligible, and the list, both lookups and the
 * separate eligibility check use it. The number last resolved is remembered, so leaving the field
 * unchanged does not look it up again.
 */
#include "contracts/U_ContratoCambioDetalheOrdemPagamento.h"

#include "contracts/U_ContratoCambioControles.h"
#include "contracts/U_ContratoCambioDetalhe.h"
#include "frame/common/U_TOLVA.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"

TF_ContratoCambioDetalheOrdemPagamento *F_ContratoCambioDetalheOrdemPagamento = nullptr;

using namespace contratos;

namespace {
// Order 15 with invoice A7 gives "Ordem Venda (15) Invoice (A7)". DECODE treats two nulls as
// equal, so an item without an invoice gives just "Ordem Venda (15)".
const char *const kDescricao = "'Ordem Venda (' || OV.ID_ORDEM_VENDA || ')' ||  DECODE(IO.ID_INVOICE, NULL, NULL, ' Invoice (' || "
                               "IO.NUMERO_INVOICE || ')') DESCRICAO";
const char *const kNaoLocalizado = "ATENÇÃO! Ordem Pagamento não Localizado. Por favor verifique";
} // namespace

TF_ContratoCambioDetalheOrdemPagamento::TF_ContratoCambioDetalheOrdemPagamento(TF_ContratoCambioDetalhe *detalhe)
    : TF_DetailGrid5(detalhe, QStringLiteral("F_ContratoCambioDetalheOrdemPagamento")), Detalhe(detalhe)
{
    SetCaption(QStringLiteral("Detalhes Ordens de Pagamento"));
    resize(540, 150);
    db::TDataSource *ds = &detalhe->DS_OrdensPagamento;
    auto *p = new ui::TPanel(this, QStringLiteral("PanelCampos"));
    p->SetAlign(ui::alClient);
    edtOrdemPagamento = Campo(p, QStringLiteral("Ordem Pagamento"), QStringLiteral("edtOrdemPagamento"), ds,
                              QStringLiteral("NUMERO_ORDEM_PAGAMENTO"), 12, 8, 130);
    btnOrdemPagamento = BotaoPesquisa(p, QStringLiteral("btnOrdemPagamento"), edtOrdemPagamento);
    edtDescricaoOrdemPagamento = Descricao(p, QStringLiteral("edtDescricaoOrdemPagamento"), ds,
                                           QStringLiteral("DESCRICAO_ORDEM_PAGAMENTO"), btnOrdemPagamento, 340);
    edtValorVinculado = Campo(p, QStringLiteral("Valor Vinculado"), QStringLiteral("edtValorVinculado"), ds,
                              QStringLiteral("VALOR_VINCULADO"), 12, 52, 130);
    edtValorVinculado->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    btnOrdemPagamento->OnClick = [this](QObject *s) { btnOrdemPagamentoClick(s); };
    // The sender is passed on because the handler chooses its lookup by it.
    edtOrdemPagamento->OnExit = [this](QObject *s) { edtOrdemPagamentoExit(s); };
    FirstTabField = edtOrdemPagamento;
}

// Detaches the controls from the data source, which belongs to the detail form, before they are
// destroyed.
TF_ContratoCambioDetalheOrdemPagamento::~TF_ContratoCambioDetalheOrdemPagamento()
{
    for (QObject *o : Components())
        if (auto *d = dynamic_cast<ui::TDataAware *>(o))
            d->SetDataSource(nullptr);
}

// Eligibility goes through the sales order: one invoice of the order with a movement in the
// contract is enough, even if the item names another invoice or none. EXISTS keeps an item to one
// row when several invoices of its order are linked, and the left join keeps items without an
// invoice.
QString TF_ContratoCambioDetalheOrdemPagamento::SqlElegiveis(const QString &colunas, const QString &filtro,
                                                             bool semOutrosVinculos) const
{
    QString sql = "SELECT " + colunas +
                  "\n  FROM TOLVA_FIN.ORDEM_PAGAMENTO_ITEM OPI"
                  "\n  JOIN TOLVA_FIN.ORDEM_PAGAMENTO OP ON OP.ID_ORDEM_PAGAMENTO = OPI.ID_ORDEM_PAGAMENTO"
                  "\n  JOIN TOLVA_VEN.ORDEM_VENDA OV ON OV.ID_ORDEM_VENDA = OPI.ID_ORDEM_VENDA"
                  "\n  LEFT JOIN TOLVA_VEN.INVOICE IO ON IO.ID_INVOICE = OPI.ID_INVOICE"
                  "\n WHERE EXISTS (SELECT 1 FROM TOLVA_VEN.INVOICE I"
                  "\n                 JOIN TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO MCC ON MCC.ID_INVOICE = I.ID_INVOICE"
                  "\n                WHERE I.ID_ORDEM_VENDA = OV.ID_ORDEM_VENDA"
                  "\n                  AND MCC.ID_CONTRATO_CAMBIO = :ID_CONTRATO_CAMBIO)";
    // NVL covers a row that has no item yet, since a comparison with null would match no tie and
    // let tied items through. With item 7 tied and no current item, 7 <> -1 holds and 7 is left
    // out; when 7 is the current item, 7 <> 7 fails and it stays.
    if (semOutrosVinculos)
        sql += "\n   AND NOT EXISTS (SELECT 1 FROM TOLVA_FIN.ORDEM_PAGAMENTO_CONTRATO X"
               "\n                    WHERE X.ID_ORDEM_PAGAMENTO_ITEM = OPI.ID_ORDEM_PAGAMENTO_ITEM"
               "\n                      AND X.ID_CONTRATO_CAMBIO = :ID_CONTRATO_CAMBIO"
               "\n                      AND X.ID_ORDEM_PAGAMENTO_ITEM <> NVL(:ID_ITEM_ATUAL, -1))";
    // The filter is added as SQL text. The calls here pass fixed conditions and send the values as
    // binds.
    if (!filtro.isEmpty())
        sql += "\n   AND " + filtro;
    return sql;
}

// The flag must be the one given to SqlElegiveis, because :ID_ITEM_ATUAL appears in the statement
// only when other ties are excluded.
QVariantMap TF_ContratoCambioDetalheOrdemPagamento::Parametros(bool semOutrosVinculos) const
{
    QVariantMap p{{QStringLiteral("ID_CONTRATO_CAMBIO"), Detalhe->Contrato().FieldValues(QStringLiteral("ID_CONTRATO_CAMBIO"))}};
    if (semOutrosVinculos)
        p[QStringLiteral("ID_ITEM_ATUAL")] = Detalhe->Q_OrdensPagamento.FieldValues(QStringLiteral("ID_ORDEM_PAGAMENTO_ITEM"));
    return p;
}

// A null item is refused without a query. Existing ties are not considered, so an item already
// tied to the contract still passes.
bool TF_ContratoCambioDetalheOrdemPagamento::ItemElegivel(const QVariant &item)
{
    if (!item.isValid() || item.isNull())
        return false;
    std::unique_ptr<db::TQuery> q;
    QVariantMap binds = Parametros(false);
    binds[QStringLiteral("ITEM")] = item;
    U_TOLVA::AbreConsulta(q, SqlElegiveis(QStringLiteral("OPI.ID_ORDEM_PAGAMENTO_ITEM"), QStringLiteral("OPI.ID_ORDEM_PAGAMENTO_ITEM = :ITEM"), false),
                          binds);
    return !q->IsEmpty();
}

void TF_ContratoCambioDetalheOrdemPagamento::FormShow(QObject *Sender)
{
    TF_DetailGrid5::FormShow(Sender);
    db::TQuery &q = Detalhe->Q_OrdensPagamento;
    // A new row starts with no remembered number, so the first one typed is looked up. A stored
    // row starts with its own number, so leaving the field untouched keeps its item.
    numeroOrdemPagamentoOld = q.State() == db::dsInsert ? QString() : q.FieldByName(QStringLiteral("NUMERO_ORDEM_PAGAMENTO")).AsString();
}

void TF_ContratoCambioDetalheOrdemPagamento::btnOrdemPagamentoClick(QObject *)
{
    if (!btnOrdemPagamento->Enabled())
        return;
    const QString sql = SqlElegiveis(QStringLiteral("OPI.ID_ORDEM_PAGAMENTO_ITEM \"Chave\", OP.NUMERO_ORDEM_PAGAMENTO \"Ordem Pagamento\", "
                                                    "OP.DATA \"Data\", OV.ID_ORDEM_VENDA \"Ordem Venda\", IO.NUMERO_INVOICE \"Invoice\""),
                                     QString(), true) +
                      QStringLiteral("\n ORDER BY OP.DATA ASC, OP.NUMERO_ORDEM_PAGAMENTO ASC, OV.ID_ORDEM_VENDA ASC, IO.NUMERO_INVOICE ASC ");
    // The chosen key goes into the item; resolving it fills number and description.
    db::TQuery &q = Detalhe->Q_OrdensPagamento;
    // The exit handler is taken off while the search runs, since an exit raised then would take
    // the typed-number path. It is put back on the exception path as well, or later typing would
    // no longer be resolved.
    ui::TNotifyEvent saida = edtOrdemPagamento->OnExit;
    edtOrdemPagamento->OnExit = nullptr;
    bool escolhido = false;
    try {
        escolhido = PesquisaNoCampo(*this, edtOrdemPagamento, q, QStringLiteral("ID_ORDEM_PAGAMENTO_ITEM"), sql, 1, 2, 3, Parametros(true));
    } catch (...) {
        edtOrdemPagamento->OnExit = saida;
        throw;
    }
    edtOrdemPagamento->OnExit = saida;
    // Passing the button as sender selects the lookup by the key that the search has just stored.
    if (escolhido)
        edtOrdemPagamentoExit(btnOrdemPagamento);
}

void TF_ContratoCambioDetalheOrdemPagamento::edtOrdemPagamentoExit(QObject *Sender)
{
    db::TQuery &q = Detalhe->Q_OrdensPagamento;
    if (q.State() != db::dsEdit && q.State() != db::dsInsert)
        return;
    // Forgetting the remembered number as well means that typing the same one again starts a new
    // lookup.
    const auto limpa = [&] {
        for (const char *c : {"NUMERO_ORDEM_PAGAMENTO", "ID_ORDEM_PAGAMENTO_ITEM", "DESCRICAO_ORDEM_PAGAMENTO"})
            q.FieldByName(QString::fromLatin1(c)).Clear();
        numeroOrdemPagamentoOld.clear();
    };
    // Does not return to its caller, because Abort throws. The code after each IsEmpty check
    // relies on this when it reads the first row.
    const auto naoLocalizado = [&] {
        ui::MessageDlg(QString::fromUtf8(kNaoLocalizado), ui::mtWarning, ui::mbOK);
        limpa();
        rtl::Abort();
    };
    std::unique_ptr<db::TQuery> r;
    // For a picked item the flag is false, since the lookup goes by that exact key; for a typed
    // number it is true, so items tied in other rows are left out.
    QVariantMap binds = Parametros(Sender != btnOrdemPagamento);
    if (Sender == btnOrdemPagamento) {
        binds[QStringLiteral("ITEM")] = q.FieldValues(QStringLiteral("ID_ORDEM_PAGAMENTO_ITEM"));
        U_TOLVA::AbreConsulta(r, SqlElegiveis("OP.NUMERO_ORDEM_PAGAMENTO, " + QString::fromUtf8(kDescricao),
                                              QStringLiteral("OPI.ID_ORDEM_PAGAMENTO_ITEM = :ITEM"), false),
                              binds);
        if (r->IsEmpty())
            naoLocalizado();
        q.FieldByName(QStringLiteral("NUMERO_ORDEM_PAGAMENTO")).SetValue(r->FieldValues(QStringLiteral("NUMERO_ORDEM_PAGAMENTO")));
        q.FieldByName(QStringLiteral("DESCRICAO_ORDEM_PAGAMENTO")).SetValue(r->FieldValues(QStringLiteral("DESCRICAO")));
        numeroOrdemPagamentoOld = r->FieldByName(QStringLiteral("NUMERO_ORDEM_PAGAMENTO")).AsString();
        edtOrdemPagamento->Reload();
        return;
    }
    const QString texto = q.FieldByName(QStringLiteral("NUMERO_ORDEM_PAGAMENTO")).AsString();
    // Emptying the number removes the item and the description too, without a message.
    if (texto.trimmed().isEmpty()) {
        limpa();
        return;
    }
    // An order can have several items and the lookup below takes the first row returned, so
    // running it again for an unchanged number could replace the item picked from the list.
    if (texto == numeroOrdemPagamentoOld)
        return;
    binds[QStringLiteral("NUMERO")] = texto;
    U_TOLVA::AbreConsulta(r, SqlElegiveis("OPI.ID_ORDEM_PAGAMENTO_ITEM, " + QString::fromUtf8(kDescricao),
                                          QStringLiteral("OP.NUMERO_ORDEM_PAGAMENTO = :NUMERO"), true),
                          binds);
    if (r->IsEmpty())
        naoLocalizado();
    q.FieldByName(QStringLiteral("ID_ORDEM_PAGAMENTO_ITEM")).SetValue(r->FieldValues(QStringLiteral("ID_ORDEM_PAGAMENTO_ITEM")));
    q.FieldByName(QStringLiteral("DESCRICAO_ORDEM_PAGAMENTO")).SetValue(r->FieldValues(QStringLiteral("DESCRICAO")));
    // Remembered only after the item has been found and stored; a failed lookup has already left
    // through Abort.
    numeroOrdemPagamentoOld = texto;
}
