#pragma once
// Field states of the payment-modality form as data: for a paying bank and a
// payment type, which components are shown, enabled, captioned or chosen,
// which columns of the row get defaults and which form routines follow.
// The rules are resolved without any widget (RegrasCampos) and then applied
// to the form's own components, found by objectName (AplicaRegras).
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

namespace modalidade {

// What the rules read from the payment instruction and its title.
struct Entrada {
    double banco = 0;             // CODIGO_BANCO_MODALIDADE
    QString modalidade;           // MODALIDADE_PAGAMENTO
    QString leiaute;              // the form's leiaute_pagfor
    int pagamentoFgts = 0;        // PAGAMENTO_FGTS
    QVariant bancoFornecedor;     // CODIGO_BANCO_FORNECEDOR (null allowed)
    double codigoFavorecido = 0;  // the title's CODIGO_FAVORECIDO
    // Santander's page captions: the description combo's text, or the
    // title detail's DESCRICAO_MODALIDADE when that is empty.
    QString descricao;
    bool inserindo = false;
    bool editando = false;
};

enum class Propriedade {
    Visivel,          // the control's own visible flag
    Habilitado,       // enabled flag
    AbaVisivel,       // a sheet's tab
    PaginaAtiva,      // the sheet becomes its page control's active page
    Legenda,          // caption of a label, sheet, panel or group
    ItemHabilitado,   // one item of a radio group
    ItemEscolhido,    // a radio group's chosen item
    ItemSeVazio,      // the chosen item, only while the group has none
    Editavel,         // editable or locked, as HabilitaCampoEdicao does
    TamanhoMaximo,    // an edit's MaxLength
    Texto,            // an edit's text
};

struct Acao {
    Acao(Propriedade p, QString c, bool on = true, int i = -1, QString t = {})
        : propriedade(p), componente(std::move(c)), ligado(on), item(i), texto(std::move(t)) {}
    Propriedade propriedade;
    QString componente;
    bool ligado = true;
    int item = -1;     // item of a group, or a length
    QString texto;     // caption
    bool operator==(const Acao &) const = default;
};

// A column written by the rules (already filtered by the row's state).
struct Gravacao {
    QString coluna;
    QVariant valor;  // invalid = null
};

// A routine of the form, or an event of one of its components, that runs
// after the states are set. Some depend on what the screen shows then.
struct Chamada {
    enum class Condicao {
        Sempre,
        AbaVisivel,        // when the tab of `controle` is shown
        TextoPreenchido,   // when the edit `controle` holds non-blank text
    };
    enum class Remetente { Nenhum, Controle, Formulario };
    explicit Chamada(QString r = {}, QString c = {}, QString a = {})
        : rotina(std::move(r)), controle(std::move(c)), argumento(std::move(a)) {}
    // "OnExit" / "OnClick" name an event of `controle`, "SetFocus" focuses it;
    // any other name is a routine of the form (AtualizaGridCamposBoleto,
    // AjustaCamposLayoutTributo, Q_Grid.Close, BuscaBancoFavorecido, ...).
    QString rotina;
    QString controle;
    QString argumento;
    Condicao condicao = Condicao::Sempre;
    QString condicaoControle;
    Remetente remetente = Remetente::Nenhum;
    // Set: the argument is "B" when this radio group has its first item
    // chosen, else "L" (the bills-and-taxes layout).
    QString argumentoPorLeiaute;
};

struct Regras {
    QList<Acao> acoes;  // in order; a later action on the same property wins
    QList<Gravacao> gravacoes;
    QList<Chamada> chamadas;

    // The last value set for a component's property; nullopt = not set.
    std::optional<bool> Estado(Propriedade p, const QString &componente, int item = -1) const;
    std::optional<QString> Legenda(const QString &componente) const;
    std::optional<int> Numero(Propriedade p, const QString &componente) const;
    std::optional<QString> PaginaAtiva(const QStringList &paginas) const;
    std::optional<QVariant> Gravado(const QString &coluna) const;
    bool Chama(const QString &rotina, const QString &controle = {}) const;
};

// The whole field state that the row's bank and payment type call for.
Regras RegrasCampos(const Entrada &entrada);

// Sets the states on the components of the container (found by objectName,
// the container itself included). Returns the names it did not find.
QStringList AplicaRegras(QWidget *container, const QList<Acao> &acoes);

// Runs the calls whose condition holds on the container now: component
// events through their handlers, the form's routines through `rotina`.
using ExecutaRotina = std::function<void(const QString &rotina, const QString &argumento)>;
void ExecutaChamadas(QWidget *container, const QList<Chamada> &chamadas, const ExecutaRotina &rotina);

// The components whose visibility decides, for the row's bank, whether a new
// row keeps its favoured party's name and document (nullopt: the bank has no
// such rule). A name starting with "aba:" means the tab of that sheet.
struct ControlesFavorecido {
    QString nome;
    QString documento;
};
std::optional<ControlesFavorecido> ControlesFavorecidoBanco(double banco, const QString &leiaute);
// Whether such a component (plain or "aba:") is visible in the container.
bool ControleVisivel(QWidget *container, const QString &controle);

// The favoured party, payer and drawer that follow the field states, for
// every bank, once the states are applied.
struct EntradaFavorecido {
    double banco = 0;
    QString leiaute;
    bool inserindo = false;
    std::function<QVariant(const QString &coluna)> coluna;  // the instruction row
    std::function<QVariant(const QString &coluna)> titulo;  // the payable title's row
    std::function<bool(const QString &controle)> visivel;   // as ControleVisivel
    // The title's local company (cgc, razao_social, tipo_pessoa); nullopt: no row.
    std::function<std::optional<QVariantMap>()> empresaLocal;
};
QList<Gravacao> PassosFavorecido(const EntradaFavorecido &entrada);

// The list rule of the payment types: the code occurs as part of the list
// text; an empty code belongs to no list.
bool NaLista(const QString &codigo, const QString &lista);

} // namespace modalidade
