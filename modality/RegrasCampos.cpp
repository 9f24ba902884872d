/*
 * Answers questions about a resolved rule set and carries it out on the form's widgets. The value
 * queries read the lists back to front, because a later entry overrides an earlier one, while
 * AplicaRegras plays the actions front to back to reach the same end state. ExecutaChamadas
 * belongs after it, since its conditions and layout argument are read from what the components
 * show at that moment. Widgets are looked up by objectName at each use, so no pointer is kept
 * between calls.
 */
#include "modality/RegrasCampos.h"

#include "frame/common/U_TOLVA.h"
#include "platform/ui/Controls.h"
#include "platform/ui/PageControl.h"

namespace modalidade {

// The empty check is needed because QString::contains finds an empty string in any text. The match
// is case-sensitive and on raw text, so "45" is in "45, 47" and a fragment such as "4" would be
// too.
bool NaLista(const QString &codigo, const QString &lista)
{
    return !codigo.isEmpty() && lista.contains(codigo);
}

// ---- queries on resolved rules

namespace {
// Walks back from the newest action, so the first hit is the value in force. A negative item
// matches any item. The pointer refers into the list and holds only while that list is unchanged.
const Acao *Ultima(const QList<Acao> &acoes, Propriedade p, const QString &componente, int item)
{
    for (auto it = acoes.crbegin(); it != acoes.crend(); ++it)
        if (it->propriedade == p && it->componente == componente && (item < 0 || it->item == item))
            return &*it;
    return nullptr;
}
} // namespace

std::optional<bool> Regras::Estado(Propriedade p, const QString &componente, int item) const
{
    if (const Acao *a = Ultima(acoes, p, componente, item))
        return a->ligado;
    return std::nullopt;
}

std::optional<QString> Regras::Legenda(const QString &componente) const
{
    if (const Acao *a = Ultima(acoes, Propriedade::Legenda, componente, -1))
        return a->texto;
    return std::nullopt;
}

// The number sits in the action's item field, whether it is a chosen index or a length: after a
// TamanhoMaximo of 8, this gives 8.
std::optional<int> Regras::Numero(Propriedade p, const QString &componente) const
{
    if (const Acao *a = Ultima(acoes, p, componente, -1))
        return a->item;
    return std::nullopt;
}

// The filter is needed because rules may activate pages of several page controls, as Santander's
// do with TabSantander and then a row's own sheet; the caller names the pages it is asking about.
std::optional<QString> Regras::PaginaAtiva(const QStringList &paginas) const
{
    for (auto it = acoes.crbegin(); it != acoes.crend(); ++it)
        if (it->propriedade == Propriedade::PaginaAtiva && paginas.contains(it->componente))
            return it->componente;
    return std::nullopt;
}

// A result that holds an invalid QVariant means the column was set to null, which differs from
// nullopt, where no rule wrote it. Linha::Valor in the reset depends on that difference.
std::optional<QVariant> Regras::Gravado(const QString &coluna) const
{
    for (auto it = gravacoes.crbegin(); it != gravacoes.crend(); ++it)
        if (it->coluna.compare(coluna, Qt::CaseInsensitive) == 0)
            return it->valor;
    return std::nullopt;
}

bool Regras::Chama(const QString &rotina, const QString &controle) const
{
    for (const Chamada &c : chamadas)
        if (c.rotina == rotina && (controle.isEmpty() || c.controle == controle))
            return true;
    return false;
}

// ---- applying to components

namespace {
QWidget *Procura(QWidget *container, const QString &nome)
{
    // findChild searches descendants only, so the container has to be tested first.
    if (container->objectName() == nome)
        return container;
    return container->findChild<QWidget *>(nome);
}

bool PoeLegenda(QWidget *w, const QString &texto)
{
    if (auto *c = qobject_cast<ui::TLabel *>(w)) c->SetCaption(texto);
    else if (auto *c = qobject_cast<ui::TTabSheet *>(w)) c->SetCaption(texto);
    else if (auto *c = qobject_cast<ui::TCustomRadioGroup *>(w)) c->SetCaption(texto);
    else if (auto *c = qobject_cast<ui::TGroupBox *>(w)) c->SetCaption(texto);
    else if (auto *c = qobject_cast<ui::TPanel *>(w)) c->SetCaption(texto);
    else return false;
    return true;
}

// False when the component is not of a kind the property applies to.
bool Aplica(QWidget *w, const Acao &a)
{
    ui::TControl *c = ui::AsControl(w);
    auto *grupo = qobject_cast<ui::TCustomRadioGroup *>(w);
    auto *folha = qobject_cast<ui::TTabSheet *>(w);
    switch (a.propriedade) {
    case Propriedade::Visivel:
        if (!c) return false;
        c->SetVisible(a.ligado);
        return true;
    case Propriedade::Habilitado:
        if (!c) return false;
        c->SetEnabled(a.ligado);
        return true;
    case Propriedade::AbaVisivel:
        if (!folha) return false;
        folha->SetTabVisible(a.ligado);
        return true;
    case Propriedade::PaginaAtiva:
        // A sheet outside any page control cannot become active and counts as not applicable.
        if (!folha || !folha->PageControl()) return false;
        folha->PageControl()->SetActivePage(folha);
        return true;
    case Propriedade::Legenda:
        return PoeLegenda(w, a.texto);
    case Propriedade::ItemHabilitado:
        if (!grupo) return false;
        grupo->SetItemEnabled(a.item, a.ligado);
        return true;
    case Propriedade::ItemSeVazio:
        if (!grupo) return false;
        // Below 0 means nothing is chosen; an existing choice, even item 0, is kept.
        if (grupo->ItemIndex() < 0)
            grupo->SetItemIndex(a.item);
        return true;
    case Propriedade::ItemEscolhido:
        if (!grupo) return false;
        grupo->SetItemIndex(a.item);
        return true;
    case Propriedade::Editavel:
        U_TOLVA::HabilitaCampoEdicao(w, a.ligado);
        return true;
    case Propriedade::TamanhoMaximo:
    case Propriedade::Texto:
        if (auto *e = qobject_cast<ui::TCustomEdit *>(w)) {
            if (a.propriedade == Propriedade::Texto)
                e->SetText(a.texto);
            else
                e->SetMaxLength(a.item);
            return true;
        }
        return false;
    }
    return false;
}
} // namespace

QStringList AplicaRegras(QWidget *container, const QList<Acao> &acoes)
{
    QStringList faltam;
    // List order matters: a table hides its other tabs and then shows one, and a row may be
    // corrected by a later rule on the same property.
    for (const Acao &a : acoes) {
        QWidget *w = Procura(container, a.componente);
        if (!w || !Aplica(w, a)) {
            // A component of a kind that does not fit the property is reported like a missing one,
            // and a name appears once however many of its actions failed.
            if (!faltam.contains(a.componente))
                faltam << a.componente;
        }
    }
    return faltam;
}

bool ControleVisivel(QWidget *container, const QString &controle)
{
    static const QString aba = QStringLiteral("aba:");
    if (controle.startsWith(aba)) {
        auto *folha = qobject_cast<ui::TTabSheet *>(Procura(container, controle.mid(aba.size())));
        return folha && folha->TabVisible();
    }
    ui::TControl *c = ui::AsControl(Procura(container, controle));
    return c && c->Visible();
}

namespace {
bool CondicaoVale(QWidget *container, const Chamada &c)
{
    switch (c.condicao) {
    case Chamada::Condicao::Sempre:
        return true;
    case Chamada::Condicao::AbaVisivel:
        return ControleVisivel(container, QStringLiteral("aba:") + c.condicaoControle);
    case Chamada::Condicao::TextoPreenchido: {
        auto *e = qobject_cast<ui::TCustomEdit *>(Procura(container, c.condicaoControle));
        return e && !e->Text().trimmed().isEmpty();
    }
    }
    return false;
}
} // namespace

void ExecutaChamadas(QWidget *container, const QList<Chamada> &chamadas, const ExecutaRotina &rotina)
{
    for (const Chamada &c : chamadas) {
        // Tested just before the call, so an earlier handler that changes a tab or a text affects
        // the calls after it.
        if (!CondicaoVale(container, c))
            continue;
        QString argumento = c.argumento;
        if (!c.argumentoPorLeiaute.isEmpty()) {
            auto *g = qobject_cast<ui::TCustomRadioGroup *>(Procura(container, c.argumentoPorLeiaute));
            // Replaces the call's own argument. A missing group, or one with nothing chosen, also
            // gives "L".
            argumento = g && g->ItemIndex() == 0 ? QStringLiteral("B") : QStringLiteral("L");
        }
        if (c.rotina == QLatin1String("SetFocus")) {
            if (ui::TControl *alvo = ui::AsControl(Procura(container, c.controle)))
                alvo->SetFocus();
            continue;
        }
        const bool exit = c.rotina == QLatin1String("OnExit");
        if (exit || c.rotina == QLatin1String("OnClick")) {
            QWidget *w = Procura(container, c.controle);
            ui::TControl *alvo = ui::AsControl(w);
            if (!alvo)
                continue;
            const ui::TNotifyEvent &evento = exit ? alvo->OnExit : alvo->OnClick;
            QObject *remetente = c.remetente == Chamada::Remetente::Controle    ? static_cast<QObject *>(w)
                                 : c.remetente == Chamada::Remetente::Formulario ? static_cast<QObject *>(container)
                                                                                 : nullptr;
            if (evento)
                evento(remetente);
        } else if (rotina) {
            // With no handler passed in, form routines are skipped while events and focus still
            // run.
            rotina(c.rotina, argumento);
        }
    }
}

} // namespace modalidade
