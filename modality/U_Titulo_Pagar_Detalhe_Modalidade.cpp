/*
 * Keeps the payment fields of a title's instruction row in step with the row's bank, its payment
 * type and the title. The row's dataset arrives through NovoRegistro or AlteraRegistro and feeds
 * the bound controls. MostraTabBanco brings the bank's tab to the front and ends in
 * AjustaCamposModalidade, which gathers the row into plain input structs, asks the rule functions
 * for a result, and writes that back to columns and controls. Work that a rule only names goes
 * through the Rotinas table, where a name without a routine is ignored. V_ModalidadePagamento
 * carries the remembered payment type from one reset to the next until a bank tab is shown again.
 */
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade.h"

#include "frame/common/U_TOLVA.h"
#include "frame/forms/U_PesquisaGlobal.h"
#include "modality/RegrasCampos.h"
#include "modality/ReiniciaModalidade.h"
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Layout.h"
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Paginas.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"

#include <QStringList>

using namespace modalidade;

namespace {

std::map<QString, FamiliaModalidade> &Familias()
{
    // Built on the first call, so a family can register during static initialisation whichever
    // unit is initialised first.
    static std::map<QString, FamiliaModalidade> f;
    return f;
}

bool Vazio(const QVariant &v) { return !v.isValid() || v.isNull() || v.toString().isEmpty(); }

const QString TituloOpcao = QStringLiteral(".:: Opção Não Disponível ::.");

} // namespace

// A second registration under the same name replaces the first, and an empty function removes the
// name. Families are run in the form's constructor, so a form that already exists doesn't notice a
// later change.
bool RegistraFamiliaModalidade(const QString &nome, FamiliaModalidade liga)
{
    if (liga)
        Familias()[nome] = std::move(liga);
    else
        Familias().erase(nome);
    // The constant result lets a registration stand as the initialiser of a namespace-scope
    // variable.
    return true;
}

// The names come in the map's sorted order, which is also the order in which the constructor runs
// the families.
QStringList FamiliasModalidade()
{
    QStringList nomes;
    for (const auto &[nome, f] : Familias())
        nomes << nome;
    return nomes;
}

// m_detalhe is null when the owner is some other kind of widget; Titulo() then falls back to the
// global title form.
TF_Titulo_Pagar_Detalhe_Modalidade::TF_Titulo_Pagar_Detalhe_Modalidade(QWidget *owner)
    : TF_DetailGrid2(owner, QStringLiteral("F_Titulo_Pagar_Detalhe_Modalidade")),
      m_detalhe(qobject_cast<TF_Titulo_Pagar_Detalhe *>(owner))
{
    SetCaption(QStringLiteral("Modalidade de Pagamento"));
    DS_Titulo_Modalidade.Name = QStringLiteral("DS_Titulo_Modalidade");

    Q_Grid.Name = QStringLiteral("Q_Grid");
    Upd_Grid.Name = QStringLiteral("Upd_Grid");
    // With cached updates, edits to the listed fields stay in memory until they are applied, with
    // Upd_Grid as the update object.
    Q_Grid.SetCachedUpdates(true);
    Q_Grid.UpdateObject = &Upd_Grid;
    // The grid lists the mapped fields of the barcode type: it takes no new rows.
    Q_Grid.BeforeInsert = [](db::TDataSet &) { rtl::Abort(); };
    // Runs for the row being left, and the AfterScroll handler runs the same routine for the row
    // arrived at. Until a routine of that name is in Rotinas, both do nothing.
    Q_Grid.BeforeScroll = [this](db::TDataSet &) { ExecutaRotina(QStringLiteral("SetaValorCampoBoleto"), QStringLiteral("False")); };
    Q_Grid.AfterScroll = [this](db::TDataSet &) { ExecutaRotina(QStringLiteral("SetaValorCampoBoleto"), QStringLiteral("False")); };
    DS_Grid.Name = QStringLiteral("DS_Grid");
    DS_Grid.SetDataSet(&Q_Grid);

    Q_ParametroPerifericos.Name = QStringLiteral("Q_ParametroPerifericos");
    Q_ParametroPerifericos.SQL().SetText(QStringLiteral("SELECT /*PRG #6018 */ * FROM tolva_pcp.parametro_balanca\n"
                                                        " WHERE codigo_empresa = :codigo_empresa\n"
                                                        "   AND estacao        = :estacao"));
    // Holds references, so the loop sets up the form's own query and data source members and not
    // copies.
    struct Lista {
        db::TQuery &q;
        db::TDataSource &ds;
        const char *nome;
        const char *sql;
    };
    // These queries only get their text here. They share the parameter codigo_banco, which
    // CarregaListasPagamentoBanco fills before opening them.
    for (const Lista &l : {
             Lista{Q_ModalidadePagFor, DS_ModalidadePagFor, "ModalidadePagFor",
                   "select d.modalidade_pagamento, d.descricao_modalidade, d.codigo_banco, d.tipo, d.eviar_observacao from "
                   "tolva_fin.v_descricao_modalidade_pagto d where d.codigo_banco = :codigo_banco order by d.descricao_modalidade"},
             Lista{Q_FinalidadeDocPagto, DS_FinalidadeDocPagto, "FinalidadeDocPagto",
                   "select finalidade_doc, descricao_finalidade_doc, codigo_banco from tolva_fin.v_finalidade_doc_pagto where "
                   "codigo_banco = :codigo_banco"},
             Lista{Q_CompTipoServicoPagto, DS_CompTipoServicoPagto, "CompTipoServicoPagto",
                   "select comp_tipo_servico, descricao_comp_tipo_servico, codigo_banco from tolva_fin.v_comp_tipo_servico_pagto "
                   "where codigo_banco = :codigo_banco"},
             Lista{Q_FinalidadeTedPagto, DS_FinalidadeTedPagto, "FinalidadeTedPagto",
                   "select finalidade_ted, descricao_finalidade_ted, codigo_banco from tolva_fin.v_finalidade_ted_pagto where "
                   "codigo_banco = :codigo_banco"},
         }) {
        // The short name gives both component names: ModalidadePagFor becomes Q_ModalidadePagFor
        // and DS_ModalidadePagFor.
        l.q.Name = QStringLiteral("Q_") + QLatin1String(l.nome);
        l.q.SQL().SetText(QString::fromUtf8(l.sql));
        l.ds.Name = QStringLiteral("DS_") + QLatin1String(l.nome);
        l.ds.SetDataSet(&l.q);
    }
    Q_EmpresaLocal.Name = QStringLiteral("Q_EmpresaLocal");
    Q_EmpresaLocal.SQL().SetText(QStringLiteral(
        "select e.cgc, e.razao_social, e.tipo_pessoa from tolva_fis.empresa e where e.codigo_empresa = :codigo_empresa"));

    ComPortLeitor.setObjectName(QStringLiteral("ComPortLeitor"));
    ComDataPacketLeitor.setObjectName(QStringLiteral("ComDataPacketLeitor"));
    ComDataPacketLeitor.SetComPort(&ComPortLeitor);

    Monta();
    LigaEventos();
    // Families come last, so each receives the form after Monta and LigaEventos have run.
    for (const auto &[nome, liga] : Familias())
        liga(*this);
}

// The data sources are members and die as soon as this body ends, while child widgets are deleted
// later by the QWidget base. A control still bound would hold a pointer to a destroyed data source
// in between.
TF_Titulo_Pagar_Detalhe_Modalidade::~TF_Titulo_Pagar_Detalhe_Modalidade()
{
    // The controls let go of the data sources before these go.
    for (QWidget *w : m_componentes)
        if (auto *d = dynamic_cast<ui::TDataAware *>(w))
            d->SetDataSource(nullptr);
}

// ---- protocol

void TF_Titulo_Pagar_Detalhe_Modalidade::NovoRegistro(db::TQuery &instrucoes)
{
    // Bound before the base call, so whatever the base does to the dataset already reaches the
    // controls on this data source.
    DS_Titulo_Modalidade.SetDataSet(&instrucoes);
    TF_DetailGrid2::NovoRegistro(instrucoes);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::AlteraRegistro(db::TQuery &instrucoes)
{
    DS_Titulo_Modalidade.SetDataSet(&instrucoes);
    TF_DetailGrid2::AlteraRegistro(instrucoes);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::ExcluiRegistro(db::TQuery &instrucoes) { TF_DetailGrid2::ExcluiRegistro(instrucoes); }

void TF_Titulo_Pagar_Detalhe_Modalidade::SetaValorCampoBoleto(bool todosCampos)
{
    // Routines take their argument as text, so the flag travels as True or False.
    ExecutaRotina(QStringLiteral("SetaValorCampoBoleto"), todosCampos ? QStringLiteral("True") : QStringLiteral("False"));
}

namespace {
// A widget that is no ui::TControl, or that can't take the focus now, leaves the focus where it
// is.
void Foca(QWidget *w)
{
    if (ui::TControl *c = ui::AsControl(w); c && c->CanFocus())
        c->SetFocus();
}
} // namespace

// The amount edit of the page on screen.
void TF_Titulo_Pagar_Detalhe_Modalidade::FocaValor()
{
    // isVisibleTo asks whether the edit would show if this form were shown, so the search also
    // works while the form itself is still hidden. The first match ends it, even if that edit
    // can't take the focus.
    for (const ControleValor &v : ControlesValor())
        if (QWidget *w = C(v.nome); w && w->isVisibleTo(this)) {
            Foca(w);
            return;
        }
}
void TF_Titulo_Pagar_Detalhe_Modalidade::FocaFormaLancamento() { Foca(C("DBComboBox1")); }

// ---- the title

TF_Titulo_Pagar *TF_Titulo_Pagar_Detalhe_Modalidade::Titulo() const
{
    return m_detalhe ? m_detalhe->Browse : F_Titulo_Pagar;
}

// Gives an invalid QVariant when there is no title form, its query is closed or the column is
// missing. Callers that convert it to a number then get 0.
QVariant TF_Titulo_Pagar_Detalhe_Modalidade::CampoTitulo(const QString &coluna) const
{
    TF_Titulo_Pagar *t = Titulo();
    if (!t || !t->Q_TituloPagar.Active())
        return {};
    db::TField *f = t->Q_TituloPagar.FindField(coluna);
    return f ? f->Value() : QVariant();
}

int TF_Titulo_Pagar_Detalhe_Modalidade::UtilizaDevolucao() const { return Titulo() ? Titulo()->utiliza_devolucao : 0; }
bool TF_Titulo_Pagar_Detalhe_Modalidade::NotaEntradaFechada() const { return m_detalhe && m_detalhe->v_nota_entrada_fechado; }

// ---- the row

bool TF_Titulo_Pagar_Detalhe_Modalidade::Inserindo() const { return MainTable && MainTable->State() == db::dsInsert; }

bool TF_Titulo_Pagar_Detalhe_Modalidade::EditandoOuInserindo() const
{
    return MainTable && (MainTable->State() == db::dsInsert || MainTable->State() == db::dsEdit);
}

// Null while the dataset is closed or lacks the column, so reads through Valor and Modalidade give
// an empty value instead of failing.
db::TField *TF_Titulo_Pagar_Detalhe_Modalidade::Campo(const QString &coluna) const
{
    return MainTable && MainTable->Active() ? MainTable->FindField(coluna) : nullptr;
}

QVariant TF_Titulo_Pagar_Detalhe_Modalidade::Valor(const QString &coluna) const
{
    db::TField *f = Campo(coluna);
    return f ? f->Value() : QVariant();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::Poe(const QString &coluna, const QVariant &valor)
{
    if (!MainTable)
        return;
    db::TField &f = MainTable->FieldByName(coluna);
    // An invalid QVariant clears the column. An empty string is still a valid QVariant, so it
    // takes the next branch and is assigned as text, leaving the conversion to the field.
    if (!valor.isValid())
        f.Clear();
    else if (valor.typeId() == QMetaType::QString)
        f.SetAsString(valor.toString());
    else
        f.SetValue(valor);
}

// An empty or unreadable bank column gives 0.
double TF_Titulo_Pagar_Detalhe_Modalidade::BancoModalidade() const { return Valor(QStringLiteral("CODIGO_BANCO_MODALIDADE")).toDouble(); }
QString TF_Titulo_Pagar_Detalhe_Modalidade::Modalidade() const
{
    db::TField *f = Campo(QStringLiteral("MODALIDADE_PAGAMENTO"));
    return f ? f->AsString() : QString();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::ExecutaRotina(const QString &nome, const QString &argumento)
{
    // Both tests are needed: the name may be missing, or be present with an empty std::function,
    // which would throw if called.
    auto it = Rotinas.find(nome);
    if (it != Rotinas.end() && it->second)
        it->second(argumento);
}

// ---- creation

void TF_Titulo_Pagar_Detalhe_Modalidade::FormCreate(QObject *Sender)
{
    TF_DetailGrid2::FormCreate(Sender);
    SQL_TipoDocUnb = SqlTipoDocUnb();
    SQL_FilialCitiBank = SqlFilialCitiBank();
    // One row of constants from DUAL. The marks stand inside quotes, so they are literal text and
    // not SQL comments, and can be replaced by real values.
    SQL_Boleto = QStringLiteral(" SELECT /*PRG #6018 */ '/*DESCRICAO_CAMPO*/' DESCRICAO_CAMPO, '/*VALOR_CAMPO*/' VALOR_CAMPO, "
                                "'/*NOME_CAMPO*/' NOME_CAMPO   FROM DUAL ");
}

// ---- the bank page

QString TF_Titulo_Pagar_Detalhe_Modalidade::PaginaDoBanco(double banco, const QString &leiaute)
{
    // The layout counts for bank 237 only: 237 with CNAB 240 gives "237|CNAB 240", while 341 gives
    // "341|" under any layout.
    return QString::number(banco, 'f', 0) + QLatin1Char('|') + (banco == 237 ? leiaute : QString());
}

void TF_Titulo_Pagar_Detalhe_Modalidade::MostraTabBanco()
{
    const bool aberta = MainTable && MainTable->Active();
    // -1 stands for no bank while the dataset is closed; the aberta test below also keeps every
    // tab hidden then.
    const double banco = aberta ? BancoModalidade() : -1;
    for (const auto &[codigo, cnab240, aba] : AbasDosBancos()) {
        // Bank 237 tells its tabs apart by layout: with CNAB 240 the tab whose cnab240 flag is
        // true passes, with any other layout the one whose flag is false. Tabs of other banks
        // always pass.
        const bool leiauteCerto = codigo != 237 || (cnab240 == (leiautePagfor == QLatin1String("CNAB 240")));
        auto *folha = C<ui::TTabSheet>(aba);
        const bool desta = aberta && banco == codigo && leiauteCerto;
        folha->SetTabVisible(desta);
        // The only page shown is the one in front, whatever the last bank left there.
        if (desta && PageControl1->ActivePage() != folha)
            PageControl1->SetActivePage(folha);
    }
    // Forgotten before the rules run below, because a reset reads it as the remembered type and
    // would otherwise see the one from the previous tab.
    V_ModalidadePagamento.clear();
    m_paginaMostrada = aberta ? PaginaDoBanco(banco, leiautePagfor) : QString();
    const int b = int(banco);
    // Comparing b with banco rejects fractions: 41.5 truncates to 41 but doesn't equal it, so no
    // lists are loaded.
    if (aberta && b == banco && (b == 41 || b == 422 || b == 637 || b == 748 || b == 756))
        CarregaListasPagamentoBanco();
    // Comes after the lists are loaded, and returns at once if the dataset is closed.
    AjustaCamposModalidade();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::CarregaListasPagamentoBanco()
{
    for (db::TQuery *q : {&Q_ModalidadePagFor, &Q_FinalidadeDocPagto, &Q_CompTipoServicoPagto, &Q_FinalidadeTedPagto}) {
        // Closed first, so that reopening runs the query again with the current row's bank.
        q->Close();
        q->ParamByName(QStringLiteral("CODIGO_BANCO")).SetAsFloat(BancoModalidade());
        q->Open();
    }
    // Waits until all the lists are open, then makes every lookup combo on the form reread its
    // items.
    for (QWidget *w : m_componentes)
        if (auto *lk = qobject_cast<ui::TDBLookupComboBox *>(w))
            lk->RefreshList();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::PageControl1Change(QObject *) { AjustaCamposModalidade(); }

// ---- the field rules

void TF_Titulo_Pagar_Detalhe_Modalidade::AjustaCamposModalidade()
{
    if (!MainTable || !MainTable->Active())
        return;
    modalidade::Entrada e;
    e.banco = BancoModalidade();
    e.modalidade = Modalidade();
    e.leiaute = leiautePagfor;
    e.pagamentoFgts = Valor(QStringLiteral("PAGAMENTO_FGTS")).toInt();
    e.bancoFornecedor = Valor(QStringLiteral("CODIGO_BANCO_FORNECEDOR"));
    e.codigoFavorecido = CampoTitulo(QStringLiteral("CODIGO_FAVORECIDO")).toDouble();
    auto *santander = C<ui::TComboBox>(QStringLiteral("dbFormaLancamentoSantander"));
    // The combo's text wins over the stored column. When the combo is missing or blank,
    // DESCRICAO_MODALIDADE is used.
    e.descricao = santander ? santander->Text() : QString();
    if (e.descricao.isEmpty())
        e.descricao = Valor(QStringLiteral("DESCRICAO_MODALIDADE")).toString();
    e.inserindo = Inserindo();
    e.editando = MainTable->State() == db::dsEdit;

    // Worked out once from the values gathered above; the writes that follow don't change e.
    const Regras r = RegrasCampos(e);
    // The columns first: a new row's reset clears what a chosen item then sets (Safra's clearing house).
    for (const Gravacao &g : r.gravacoes)
        Poe(g.coluna, g.valor);
    // Starts the list of unknown control names afresh on each pass. A reset called below adds its
    // own names to it, so this assignment has to come first.
    NomesDesconhecidos = AplicaRegras(this, r.acoes);
    ExecutaChamadas(this, r.chamadas, [this](const QString &rotina, const QString &argumento) {
        // The empty test matters: if a bank's reset name is empty, an empty call name would
        // otherwise match it and start a reset.
        if (rotina == RotinaReinicio(BancoModalidade()) && !rotina.isEmpty())
            ReiniciaModalidadeNova();
        else if (rotina == QLatin1String("Q_Grid.Close"))
            Q_Grid.Close();
        else if (rotina == QLatin1String("BuscaBancoFavorecido"))
            BuscaBancoFavorecido();
        else
            ExecutaRotina(rotina, argumento);
    });

    // Built after the rules have been applied, so its callbacks read the columns and visibility as
    // they stand now, while banco and inserindo still come from the earlier snapshot.
    EntradaFavorecido f;
    f.banco = e.banco;
    f.leiaute = leiautePagfor;
    f.inserindo = e.inserindo;
    f.coluna = [this](const QString &c) { return Valor(c); };
    f.titulo = [this](const QString &c) { return CampoTitulo(c); };
    f.visivel = [this](const QString &c) { return ControleVisivel(this, c); };
    // The company is queried only if the steps ask for it; nullopt means that no row was found.
    f.empresaLocal = [this]() -> std::optional<QVariantMap> {
        PreparaEmpresaLocal();
        Q_EmpresaLocal.Open();
        if (Q_EmpresaLocal.IsEmpty())
            return std::nullopt;
        return QVariantMap{{"cgc", Q_EmpresaLocal.FieldValues("cgc")},
                           {"razao_social", Q_EmpresaLocal.FieldValues("razao_social")},
                           {"tipo_pessoa", Q_EmpresaLocal.FieldValues("tipo_pessoa")}};
    };
    for (const Gravacao &g : PassosFavorecido(f))
        Poe(g.coluna, g.valor);
    // Last, once the rules have settled which controls show and what they hold.
    Rearranja();
}

// The reset that AjustaCamposModalidade starts when a rule names the bank's reset routine. It
// reads the row again, since the columns may have been written since that method's snapshot.
void TF_Titulo_Pagar_Detalhe_Modalidade::ReiniciaModalidadeNova()
{
    EntradaReinicio e;
    e.banco = BancoModalidade();
    e.modalidade = Modalidade();
    e.inserindo = Inserindo();
    e.lembrada = V_ModalidadePagamento;
    e.coluna = [this](const QString &c) { return Valor(c); };
    e.fornecedor = [this](const QString &c) -> QVariant {
        try {
            // Looks the column up in the supplier register under the title's supplier code, so it
            // depends on the title form and not on the row.
            return U_TOLVA::BuscaCampo(QStringLiteral("TOLVA_MAT.Fornecedor"), c, QStringLiteral("Codigo_Fornecedor"), {},
                                       CampoTitulo(QStringLiteral("Codigo_Fornecedor")));
        } catch (const rtl::EAbort &) {
            throw;
        }
    };
    // Without this radio group, itemTipoChave keeps the default of its struct.
    if (auto *g = C<ui::TCustomRadioGroup>(QStringLiteral("ckb_Banrisul_tipo_chave_pix")))
        e.itemTipoChave = g->ItemIndex();
    const Reinicio r = ReiniciaModalidade(e);
    QStringList faltam = AplicaRegras(this, r.acoes);
    // Adds to the names found by the calling pass, without duplicates, instead of replacing them.
    for (const QString &n : faltam)
        if (!NomesDesconhecidos.contains(n))
            NomesDesconhecidos << n;
    for (const Gravacao &g : r.gravacoes)
        Poe(g.coluna, g.valor);
    // Without a value in the result, the remembered type stays; an empty string is a value and
    // does overwrite it.
    if (r.lembrada)
        V_ModalidadePagamento = *r.lembrada;
    // Unlike the handler in AjustaCamposModalidade, this one doesn't recognise the reset name, so
    // such a call goes to Rotinas and doesn't re-enter this method.
    ExecutaChamadas(this, r.chamadas, [this](const QString &rotina, const QString &argumento) {
        if (rotina == QLatin1String("Q_Grid.Close"))
            Q_Grid.Close();
        else
            ExecutaRotina(rotina, argumento);
    });
}
