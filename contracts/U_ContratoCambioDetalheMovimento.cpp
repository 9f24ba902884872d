/*
 * Edits one bank movement row through controls bound to the detail form's movement query, so what
 * is typed goes to that query and not to a copy held here. Each of account, history and commitment
 * code has a search button that picks a code from a list and an exit handler that looks up the
 * text shown beside it. The exit handlers write only while the query is in edit or insert. Showing
 * the form sets captions and locks from the query's state, so the row has to be in its state
 * before the form is shown. Searches and lookups that depend on the company take it from the
 * contract query.
 */
#include "contracts/U_ContratoCambioDetalheMovimento.h"

#include "contracts/U_ContratoCambioControles.h"
#include "contracts/U_ContratoCambioDetalhe.h"
#include "frame/common/U_TOLVA.h"
#include "frame/forms/U_PesquisaGlobal5.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"

TF_ContratoCambioDetalheMovimento *F_ContratoCambioDetalheMovimento = nullptr;

using namespace contratos;

// Builds the controls by hand from left to right: each search button is placed from its edit and
// each description from its button, so the creation order within a row matters. Handlers are
// attached last, when all the controls they use exist.
TF_ContratoCambioDetalheMovimento::TF_ContratoCambioDetalheMovimento(TF_ContratoCambioDetalhe *detalhe)
    : TF_DetailGrid5(detalhe, QStringLiteral("F_ContratoCambioDetalheMovimento")), Detalhe(detalhe)
{
    SetCaption(QStringLiteral("Contrato Câmbio - Detalhes Movimento Bancário"));
    resize(560, 236);
    db::TDataSource *ds = &detalhe->DS_MovimentoContrato;
    auto *p = new ui::TPanel(this, QStringLiteral("PanelCampos"));
    p->SetAlign(ui::alClient);
    DBEdit1 = Campo(p, QStringLiteral("Conta Corrente"), QStringLiteral("DBEdit1"), ds, QStringLiteral("NUMERO_CONTA"), 12, 8, 110);
    b_PesquisaConta = BotaoPesquisa(p, QStringLiteral("b_PesquisaConta"), DBEdit1);
    DBEditNOME_CONTA_CORRENTE = Descricao(p, QStringLiteral("DBEditNOME_CONTA_CORRENTE"), ds, QStringLiteral("NOME_CONTA_CORRENTE"),
                                          b_PesquisaConta, 370);
    DBEdit2 = Campo(p, QStringLiteral("Histórico"), QStringLiteral("DBEdit2"), ds, QStringLiteral("CODIGO_HISTORICO"), 12, 52, 110);
    b_PesquisaHistorico = BotaoPesquisa(p, QStringLiteral("b_PesquisaHistorico"), DBEdit2);
    DBEditDESCRICAO_HISTORICO = Descricao(p, QStringLiteral("DBEditDESCRICAO_HISTORICO"), ds,
                                          QStringLiteral("DESCRICAO_HISTORICO"), b_PesquisaHistorico, 370);
    // This label is made apart from its edit, which gets an empty caption, because FormShow has to
    // change the text later. LabelValor is handled the same way for the currency sign.
    lbEmpenho = Rotulo(p, QStringLiteral("Empenho"), 12, 96);
    lbEmpenho->setObjectName(QStringLiteral("lbEmpenho"));
    DBEdit3 = Campo(p, {}, QStringLiteral("DBEdit3"), ds, QStringLiteral("CODIGO_EMPENHO"), 12, 96, 110);
    b_PesquisaEmpenho = BotaoPesquisa(p, QStringLiteral("b_PesquisaEmpenho"), DBEdit3);
    DBEditDESCRICAO_EMPENHO = Descricao(p, QStringLiteral("DBEditDESCRICAO_EMPENHO"), ds, QStringLiteral("DESCRICAO_EMPENHO"),
                                        b_PesquisaEmpenho, 370);
    cxDBDateEdit1 = Data(p, QStringLiteral("Data"), QStringLiteral("cxDBDateEdit1"), ds, QStringLiteral("DATA"), 12, 140);
    LabelValor = Rotulo(p, QStringLiteral("Valor"), 140, 140);
    LabelValor->setObjectName(QStringLiteral("LabelValor"));
    DBEdit5 = Campo(p, {}, QStringLiteral("DBEdit5"), ds, QStringLiteral("VALOR"), 140, 140, 120);
    DBEdit5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    b_PesquisaConta->OnClick = [this](QObject *s) { b_PesquisaContaClick(s); };
    b_PesquisaHistorico->OnClick = [this](QObject *s) { b_PesquisaHistoricoClick(s); };
    b_PesquisaEmpenho->OnClick = [this](QObject *s) { b_PesquisaEmpenhoClick(s); };
    DBEdit1->OnExit = [this](QObject *s) { DBEdit1Exit(s); };
    DBEdit2->OnExit = [this](QObject *s) { DBEdit2Exit(s); };
    DBEdit3->OnExit = [this](QObject *s) { DBEdit3Exit(s); };
    FirstTabField = DBEdit1;
}

// The data source belongs to the detail form and not to this one. Each data-aware control is
// detached from it before the controls are destroyed, so that the source keeps no link to a
// control that is going away.
TF_ContratoCambioDetalheMovimento::~TF_ContratoCambioDetalheMovimento()
{
    for (QObject *o : Components())
        if (auto *d = dynamic_cast<ui::TDataAware *>(o))
            d->SetDataSource(nullptr);
}

// Puts the currency sign of the account in the caption: "US$" gives "Valor (US$)", and an empty or
// blank sign gives plain "Valor".
void TF_ContratoCambioDetalheMovimento::RotuloValor(const QString &cifra)
{
    LabelValor->SetCaption(cifra.trimmed().isEmpty() ? QStringLiteral("Valor") : "Valor (" + cifra + ")");
}

void TF_ContratoCambioDetalheMovimento::FormShow(QObject *Sender)
{
    TF_DetailGrid5::FormShow(Sender);
    // With the unified chart of accounts the same CODIGO_EMPENHO field is presented as an
    // accounting account. Only the caption changes here; the search narrows its list by the same
    // flag.
    lbEmpenho->SetCaption(Detalhe->plano_contas_unificado == 1 ? QStringLiteral("Conta Contábil") : QStringLiteral("Empenho"));
    db::TQuery &q = Detalhe->Q_MovimentoContrato;
    RotuloValor(q.FieldByName(QStringLiteral("CIFRA_MOEDA_CONTA")).AsString());
    // Account and date of a saved movement stay as they are.
    const bool novo = q.State() == db::dsInsert;
    // Each property is set for both cases, so showing the form for a new row after a saved one
    // unlocks the account and date again. In any other state the controls stay as they were.
    if (q.State() == db::dsEdit || novo) {
        DBEdit1->SetReadOnly(!novo);
        DBEdit1->SetColor(novo ? ui::clWindow : ui::clMenu);
        b_PesquisaConta->SetEnabled(novo);
        cxDBDateEdit1->SetEnabled(novo);
        cxDBDateEdit1->SetColor(novo ? ui::clWindow : ui::clMenu);
    }
}

// Runs a search whose chosen value goes to `campo` of the movement query. The argument after
// resultField is the other one of the first two columns: the account search returns column 1 and
// passes 2, the history and commitment searches return column 2 and pass 1.
bool TF_ContratoCambioDetalheMovimento::Pesquisa(ui::TDBEdit *edit, const QString &sql, int resultField, const QString &campo,
                                                 const QVariantMap &binds)
{
    return PesquisaNoCampo(*this, edit, Detalhe->Q_MovimentoContrato, campo, sql, resultField, resultField == 1 ? 2 : 1, 3,
                           binds);
}

// Reads the company when the search or lookup is started, so the bind follows the contract row
// that is current then.
static QVariantMap EmpresaDoContrato(TF_ContratoCambioDetalhe *d)
{
    return {{QStringLiteral("codigo_empresa"), d->Contrato().FieldValues(QStringLiteral("CODIGO_EMPRESA"))}};
}

void TF_ContratoCambioDetalheMovimento::b_PesquisaContaClick(QObject *)
{
    // The button is disabled for a saved movement, and this check also stops a call that does not
    // come from a click.
    if (!b_PesquisaConta->Enabled())
        return;
    // Offers only active accounts of the contract's company.
    Pesquisa(DBEdit1,
             QStringLiteral("SELECT /*PRG #8384*/ numero_conta \"Número Conta\",  c.nome \"Nome\", a.nome \"Agência\"\n"
                            "  FROM tolva_fin.conta_corrente c JOIN tolva_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia\n"
                            " WHERE c.ativa = 'S' AND c.codigo_empresa = :codigo_empresa"),
             1, QStringLiteral("NUMERO_CONTA"), EmpresaDoContrato(Detalhe));
}

void TF_ContratoCambioDetalheMovimento::b_PesquisaHistoricoClick(QObject *)
{
    QString sql = QStringLiteral("  SELECT /*PRG #8384*/ h.descricao \"Descrição\", h.codigo_historico_bancario \"Código\"     FROM "
                                 "tolva_fin.historico_bancario h");
    // In expense mode the inner join keeps only histories whose species has type 'D', so one
    // without a species is left out too. Otherwise the whole table is offered. DBEdit2Exit applies
    // the same condition to a typed code.
    if (vDespesasFinanceiras)
        sql += QStringLiteral(" JOIN tolva_fin.especie_movimento e ON e.codigo_especie_movimento = h.codigo_especie_movimento"
                              "  WHERE 1 = 1  and e.tipo = 'D'");
    Pesquisa(DBEdit2, sql, 2, QStringLiteral("CODIGO_HISTORICO"), {});
}

void TF_ContratoCambioDetalheMovimento::b_PesquisaEmpenhoClick(QObject *)
{
    // The select is wrapped as X so that the join added below can refer to the column by its
    // quoted alias "Código". A change to that alias has to be made in both places.
    QString sql = QStringLiteral("SELECT X.* FROM (SELECT /*PRG #8384*/ /*PRG# 3719*/ e.descricao \"Descrição\", e.codigo_empenho \"Código\""
                                 " FROM TOLVA_GER.EMPENHO e WHERE e.ativo = 1 AND e.tipo_empenho_financeiro = 1) X");
    QVariantMap binds;
    // With the unified chart, a code is offered only if it is also an account of the contract's
    // company, or of a company that has it as a branch, and possui_filhos returns 0 for that
    // account.
    if (Detalhe->plano_contas_unificado == 1) {
        sql += QStringLiteral(" JOIN tolva_fis.conta_contabil cc ON X.\"Código\" = cc.conta"
                              " WHERE (cc.codigo_empresa = :codigo_empresa OR cc.codigo_empresa IN"
                              " (SELECT f.codigo_empresa FROM tolva_fis.filial f WHERE f.codigo_empresa_filial = :codigo_empresa))"
                              " AND tolva_fis.pkg_conta_contabil.possui_filhos(cc.codigo_conta_contabil) = 0");
        // The company is bound only here because the shorter statement has no :codigo_empresa.
        binds = EmpresaDoContrato(Detalhe);
    }
    Pesquisa(DBEdit3, sql, 2, QStringLiteral("CODIGO_EMPENHO"), binds);
}

// Looks up the typed account within the contract's company and fills in its name and currency
// sign, then refreshes the value caption. The account's currency comes from its index row.
void TF_ContratoCambioDetalheMovimento::DBEdit1Exit(QObject *)
{
    db::TQuery &q = Detalhe->Q_MovimentoContrato;
    if (q.State() != db::dsEdit && q.State() != db::dsInsert)
        return;
    std::unique_ptr<db::TQuery> c;
    U_TOLVA::AbreConsulta(c,
                          QStringLiteral("SELECT /*PRG #8384*/ C.nome, I.cifra cifra_moeda_conta  FROM tolva_fin.indice I, "
                                         "tolva_fin.conta_corrente C  WHERE I.codigo_indice  = C.codigo_indice "
                                         "   AND C.numero_conta   = :numero_conta    AND C.codigo_empresa = :codigo_empresa "),
                          {{QStringLiteral("numero_conta"), q.FieldByName(QStringLiteral("NUMERO_CONTA")).AsString()},
                           {QStringLiteral("codigo_empresa"), Detalhe->Contrato().FieldValues(QStringLiteral("CODIGO_EMPRESA"))}});
    const bool achou = !c->IsEmpty();
    // When no account matches, name and sign become null and the caption falls back to "Valor".
    // The typed number stays and no message is shown.
    q.FieldByName(QStringLiteral("NOME_CONTA_CORRENTE")).SetValue(achou ? c->FieldValues(QStringLiteral("NOME")) : QVariant());
    const QString cifra = achou ? c->FieldByName(QStringLiteral("CIFRA_MOEDA_CONTA")).AsString() : QString();
    q.FieldByName(QStringLiteral("CIFRA_MOEDA_CONTA")).SetValue(achou ? QVariant(cifra) : QVariant());
    RotuloValor(cifra);
}

// Fills in the description of the typed history. Expense mode needs its own query because it must
// also know the type of the species.
void TF_ContratoCambioDetalheMovimento::DBEdit2Exit(QObject *)
{
    db::TQuery &q = Detalhe->Q_MovimentoContrato;
    if (q.State() != db::dsEdit && q.State() != db::dsInsert)
        return;
    const QVariant codigo = q.FieldValues(QStringLiteral("CODIGO_HISTORICO"));
    if (!vDespesasFinanceiras) {
        q.FieldByName(QStringLiteral("DESCRICAO_HISTORICO"))
            .SetValue(U_TOLVA::BuscaCampo(QStringLiteral("tolva_fin.historico_bancario"), QStringLiteral("descricao"),
                                          QStringLiteral("codigo_historico_bancario"), QString(), codigo));
        return;
    }
    std::unique_ptr<db::TQuery> h;
    U_TOLVA::AbreConsulta(h,
                          QStringLiteral(" SELECT h.Descricao, e.tipo  FROM tolva_fin.historico_bancario h JOIN tolva_fin.especie_movimento e"
                                         " ON e.codigo_especie_movimento = h.codigo_especie_movimento"
                                         " WHERE h.codigo_historico_bancario = :codigo_historico_bancario"),
                          {{QStringLiteral("codigo_historico_bancario"), codigo}});
    // An unknown code, or one without a species row, only loses its description; the code stays in
    // the field and no message appears.
    if (h->IsEmpty()) {
        q.FieldByName(QStringLiteral("DESCRICAO_HISTORICO")).Clear();
        return;
    }
    // A history of another type is refused. Both fields are cleared before Abort, because Abort
    // leaves the handler by an exception and nothing after it runs.
    if (h->FieldByName(QStringLiteral("TIPO")).AsString() != QLatin1String("D")) {
        ui::MessageBox(QStringLiteral("Histórico bancário não permitido! Informe históricos com Espécie Débito."),
                       QStringLiteral("Atenção"), ui::MB_OK | ui::MB_ICONWARNING);
        q.FieldByName(QStringLiteral("CODIGO_HISTORICO")).Clear();
        q.FieldByName(QStringLiteral("DESCRICAO_HISTORICO")).Clear();
        rtl::Abort();
    }
    q.FieldByName(QStringLiteral("DESCRICAO_HISTORICO")).SetValue(h->FieldValues(QStringLiteral("DESCRICAO")));
}

// Fills in the description from the commitment table, whether the field is captioned as commitment
// or as accounting account.
void TF_ContratoCambioDetalheMovimento::DBEdit3Exit(QObject *)
{
    db::TQuery &q = Detalhe->Q_MovimentoContrato;
    if (q.State() != db::dsEdit && q.State() != db::dsInsert)
        return;
    q.FieldByName(QStringLiteral("DESCRICAO_EMPENHO"))
        .SetValue(U_TOLVA::BuscaCampo(QStringLiteral("TOLVA_GER.Empenho"), QStringLiteral("Descricao"),
                                      QStringLiteral("Codigo_Empenho"), QString(), q.FieldValues(QStringLiteral("CODIGO_EMPENHO"))));
}
