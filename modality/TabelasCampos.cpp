// The tables of the field states, one per paying bank, and the one routine
// that resolves a table for a row. A row of a table names the payment types
// it serves, the page it opens and the states it sets; the "always" rules of
// a bank switch one property on only for (or unless for) a list of types.
#include "modality/RegrasCampos.h"
#include "modality/ReiniciaModalidade.h"

#include <map>

namespace modalidade {
namespace {

using P = Propriedade;
using Extra = std::function<void(const Entrada &, Regras &)>;

Acao Vis(const QString &c, bool on) { return {P::Visivel, c, on}; }
Acao Hab(const QString &c, bool on) { return {P::Habilitado, c, on}; }
Acao Aba(const QString &c, bool on) { return {P::AbaVisivel, c, on}; }
Acao Leg(const QString &c, const QString &t) { return {P::Legenda, c, true, -1, t}; }
Acao Item(const QString &c, int i) { return {P::ItemEscolhido, c, true, i}; }
Acao Edi(const QString &c, bool on) { return {P::Editavel, c, on}; }

// The row states in which a column write counts. SoEditando leaves out a row that is also being
// inserted, so such a row counts as inserted.
enum class Quando { Sempre, Inserindo, EditandoOuInserindo, SoEditando };

// Drops the write when the row's state does not fit, so gravacoes holds only what is to be
// written. The default applies in any state, even when the row is neither inserted nor edited.
void Grava(Regras &r, const Entrada &e, const QString &coluna, const QVariant &valor, Quando q = Quando::Sempre)
{
    const bool vale = q == Quando::Sempre || (q == Quando::Inserindo && e.inserindo)
                      || (q == Quando::EditandoOuInserindo && (e.inserindo || e.editando))
                      || (q == Quando::SoEditando && e.editando && !e.inserindo);
    if (vale)
        r.gravacoes << Gravacao{coluna, valor};
}

// The control stays empty, so ExecutaChamadas hands the name and argument to the form's routine
// handler.
void Rotina(Regras &r, const QString &nome, const QString &argumento = {})
{
    r.chamadas << Chamada(nome, {}, argumento);
}
void Grade(Regras &r) { Rotina(r, QStringLiteral("AtualizaGridCamposBoleto")); }

Chamada Evento(const QString &evento, const QString &controle, Chamada::Remetente remetente)
{
    Chamada c;
    c.rotina = evento;
    c.controle = controle;
    c.remetente = remetente;
    return c;
}

// Null counts as 0, so a test such as > 0 treats a missing bank and bank 0 alike.
double Numero(const QVariant &v) { return v.isNull() || !v.isValid() ? 0 : v.toDouble(); }

// ---- the tax panels, one family per older tab

enum Painel : unsigned {
    // Powers of two, so a set of panels fits in one number and Tributo can walk it by shifting:
    // Exercicio | Outras is 2 + 16 = 18. Codigo must stay the highest, as it ends that loop.
    FGTS = 1, Exercicio = 2, Parcela = 4, Receita = 8, Outras = 16, IE = 32, Divida = 64,
    Servico = 128, Referencia = 256, Honorario = 512, Codigo = 1024,
};
// The panels that a family of tabs owns. A panel outside the set gets no action at all, so leaving
// one out means it keeps its state and is not hidden.
constexpr unsigned ConjuntoClassico = FGTS | Exercicio | Parcela | Receita | Outras | IE | Divida | Servico;
constexpr unsigned ConjuntoCnab = Exercicio | Parcela | Receita | Outras | IE | Divida | Honorario | Codigo | Servico | Referencia;

// Builds a component name from the tab's suffix, such as pnlFGTSBB. Two names break the pattern
// and carry no suffix: the exercise panel of Real and the payment-code panel of Itau.
QString NomePainel(unsigned p, const QString &s)
{
    switch (p) {
    case FGTS: return "pnlFGTS" + s;
    case Exercicio: return s == "Real" ? QStringLiteral("pnlDataExercicio") : "pnlDataExercicio" + s;
    case Parcela: return "pnlParcelaTributo" + s;
    case Receita: return "pnlReceitaTributo" + s;
    case Outras: return "pnlValorOutrasEntidades" + s;
    case IE: return "pnlIeTributo" + s;
    case Divida: return "pnlDividaAtivaTributo" + s;
    case Servico: return "pnlTipoServicoTributo" + s;
    case Referencia: return "pnlNumReferencia" + s;
    case Honorario: return "pnlHonorario" + s;
    case Codigo: return s == "Itau" ? QStringLiteral("pnlCodigoPagamento") : "pnlCodigoPagamento" + s;
    }
    return {};
}
QString LabelExercicio(const QString &s) { return s == "Real" ? QStringLiteral("lblExercicio") : "lblExercicio" + s; }

// The panels of `conjunto` shown when in `mostrados`, hidden otherwise.
QList<Acao> Tributo(const QString &s, unsigned conjunto, unsigned mostrados, const QString &exercicio = {})
{
    QList<Acao> a;
    // For type 16 of Banco do Brasil, `mostrados` is 18: Exercicio and Outras are shown and the
    // other six panels of the classic set are hidden.
    for (unsigned p = 1; p <= Codigo; p <<= 1)
        if (conjunto & p)
            a << Vis(NomePainel(p, s), (mostrados & p) != 0);
    // Without a text the caption is left as it is, as for Real's type 19, which does not show the
    // exercise panel.
    if (!exercicio.isEmpty())
        a << Leg(LabelExercicio(s), exercicio);
    return a;
}

QList<Acao> Favorecido(const QString &s, bool nome, bool dados)
{
    return {Vis("pnlFavorecido" + s, nome), Vis("pnlDadosFavorecido" + s, dados)};
}

// ---- a bank's table

struct Linha {
    // Codes separated by a comma and one space. Serve splits on exactly that, so other spacing
    // would keep a code from matching.
    QString codigos;
    QString pagina;            // made active, its tab shown, the others hidden
    QList<Acao> acoes;
    // Runs after `acoes`, so it can override them, and it can read the row's values, which are
    // unknown when the table is built.
    Extra extra = {};
    bool ativa = true;         // false: the page's tab only, no page made active
    QStringList intocadas = {};  // tabs the row leaves as they were
    bool igual = false;        // exact code in a table of lists
};

enum class Modo { SoPara, Exceto };
// A property switched on or off for the bank whatever row matched, or even if none did. The item
// is -1 unless the rule is about one item of a radio group.
struct Sempre {
    P propriedade;
    QString componente;
    int item;
    QString codigos;
    Modo modo;
    bool vazioConta = false;  // the empty code counts as listed
};

// `antes` and `depois` run around the rows and the always rules, also for a type that no row
// serves. A change that must have the last word belongs in `depois`.
struct Tabela {
    QStringList paginas;
    QList<Linha> linhas;
    QList<Sempre> sempre = {};
    Extra antes = {};
    Extra depois = {};
    // Newer tabs: rows test lists, the first holding the code wins, and the
    // page control is hidden until a row shows it.
    bool porLista = false;
    QString pageControl = {};
    QString favorecido = {};
};

// Older tables compare whole codes, so "1" is not served by "01, 02". List tables accept any part
// of the text unless the row asks for an exact code. An empty code is served by no row in either
// kind.
bool Serve(const Tabela &t, const Linha &l, const QString &codigo)
{
    if (t.porLista && !l.igual)
        return NaLista(codigo, l.codigos);
    if (codigo.isEmpty())
        return false;
    return l.codigos.split(QStringLiteral(", ")).contains(codigo);
}

// Builds the result in layers: the hidden start of list tables, `antes`, the first serving row,
// the always rules, then `depois`. Because later actions win, each layer can correct the ones
// before it, and moving a layer changes the outcome.
void Resolve(const Tabela &t, const Entrada &e, Regras &r)
{
    if (t.porLista) {
        // Starting from hidden means that a type without a row shows none of the bank's pages. The
        // favoured party panel starts visible, and the tax rows hide it.
        r.acoes << Vis(t.pageControl, false);
        for (const QString &p : t.paginas)
            r.acoes << Aba(p, false);
        r.acoes << Vis(t.favorecido, true);
    }
    if (t.antes)
        t.antes(e, r);
    for (const Linha &l : t.linhas) {
        if (!Serve(t, l, e.modalidade))
            continue;
        if (t.porLista)
            r.acoes << Vis(t.pageControl, true);
        if (!l.pagina.isEmpty()) {
            for (const QString &p : t.paginas)
                if (p != l.pagina && !l.intocadas.contains(p))
                    r.acoes << Aba(p, false);
            r.acoes << Aba(l.pagina, true);
            if (l.ativa)
                r.acoes << Acao{P::PaginaAtiva, l.pagina};
        }
        r.acoes << l.acoes;
        if (l.extra)
            l.extra(e, r);
        // Rows after the first match are ignored, so their order matters wherever two lists could
        // hold the same code.
        break;
    }
    for (const Sempre &s : t.sempre) {
        // Listed under SoPara and unlisted under Exceto both switch the property on. With the list
        // "10" under Exceto, type 10 gives off and type 01 gives on. An empty type counts as
        // unlisted unless vazioConta is set.
        const bool listado = NaLista(e.modalidade, s.codigos) || (s.vazioConta && e.modalidade.isEmpty());
        r.acoes << Acao{s.propriedade, s.componente, listado == (s.modo == Modo::SoPara), s.item};
    }
    if (t.depois)
        t.depois(e, r);
}

// Several controls under one rule.
void Todos(QList<Sempre> &sempre, P p, const QStringList &componentes, const QString &codigos, Modo m)
{
    for (const QString &c : componentes)
        sempre << Sempre{p, c, -1, codigos, m};
}
// Items of a radio group, each under its own list.
void Itens(QList<Sempre> &sempre, const QString &grupo, const QStringList &listas)
{
    // The position of a list is the index of its item, so inserting a list in the middle shifts
    // the items after it.
    for (int i = 0; i < listas.size(); ++i)
        sempre << Sempre{P::ItemHabilitado, grupo, i, listas[i], Modo::SoPara};
}

// ---- Banco do Brasil and Banco Real share the FGTS row of bills with barcode

Linha LinhaFgts(const QString &s, const QString &dup, const QString &tributo)
{
    // The lambda copies its names because it is stored in a table that outlives this call;
    // capturing by reference would leave it with dangling names.
    return {"11", dup, Favorecido(s, true, false), [=](const Entrada &e, Regras &r) {
                const bool fgts = e.pagamentoFgts == 1;
                // Comes after Resolve has hidden the tax tab. An FGTS payment shows that tab again
                // with the FGTS panel alone, while the barcode page stays the active one. Any
                // other payment leaves the tab and all the classic panels hidden.
                r.acoes << Aba(tributo, fgts) << Tributo(s, ConjuntoClassico, fgts ? unsigned(FGTS) : 0u);
                // Uses the default state, so the value is written for a row that is merely shown
                // as well.
                if (!fgts)
                    Grava(r, e, "FINALIDADE_DOC", "98");
                Grade(r);
            }};
}

const QString DDMMAAAA = QStringLiteral("Exercício (DDMMAAAA)");
const QString MMAAAA = QStringLiteral("Exercício (MMAAAA)");
const QString DDMMAAAAq = QStringLiteral("Exercício (\"DDMMAAAA\")");
const QString MMAAAAq = QStringLiteral("Exercício (\"MMAAAA\")");

Tabela BancoDoBrasil()
{
    const QString cc = "TabCreditoCCBB", dup = "TabDupBancariaBB", trib = "TabTributoBB";
    // Capturing by reference works here because the helper is called only while the table is
    // built. Lambdas that are stored in the table have to copy what they use.
    auto tributo = [&](const QString &codigos, unsigned mostrados, const QString &legenda) {
        return Linha{codigos, trib, Favorecido("BB", false, false) + Tributo("BB", ConjuntoClassico, mostrados, legenda)};
    };
    Tabela t{{cc, dup, trib},
             {
                 {"01, 02, 03, 04, 05, 10", cc, Favorecido("BB", true, true)},
                 {"30, 31", dup, Favorecido("BB", true, true), [](const Entrada &, Regras &r) { Grade(r); }},
                 LinhaFgts("BB", dup, trib),
                 tributo("16", Exercicio | Outras, DDMMAAAA),
                 tributo("17", Exercicio | Outras, MMAAAA),
                 tributo("18", Exercicio | Receita | Outras, MMAAAA),
                 tributo("21", Exercicio | IE, "Exercício (MMAAAA) / N° Parcela"),
                 tributo("22, 23, 24", Exercicio | Parcela | Outras | IE | Divida, MMAAAA),
             }};
    // Type 10 disables the bank code and the four account fields below, type 02 the account fields
    // alone.
    t.sempre << Sempre{P::Habilitado, "dbeCodBancoForn", -1, "10", Modo::Exceto};
    Todos(t.sempre, P::Habilitado, {"dbAgFornBB", "dbDigAgFornBB", "dbCcFornBB", "dbDigCcFornBB"}, "02, 10", Modo::Exceto);
    // Concerns item 0 only: type 05 cannot choose it, and the other items of the group get no
    // rule.
    t.sempre << Sempre{P::ItemHabilitado, "rgTipoServicoBB", 0, "05", Modo::Exceto}
             << Sempre{P::Habilitado, "rgTipoServicoDupBB", -1, "30, 31", Modo::Exceto}
             << Sempre{P::Visivel, "pnlTipoServPagBB", -1, "04", Modo::Exceto}
             << Sempre{P::Visivel, "ckPagFGTSBB", -1, "11", Modo::SoPara};
    return t;
}

Tabela Santander()
{
    const QString cc = "TabCreditoCCSantander", dup = "TabDupBancariaSantander", trib = "TabTributoSantander",
                  ipva = "TabIpvaSantander", barras = "TabContasTributosComCodigoBarrasSantander";
    const QString prefixoTributo = QStringLiteral("Tributos e Impostos SEM código de barras - ");
    // The page's caption: the type's description, or the tax pages' own.
    auto legenda = [=](const QString &pagina, bool deTributo) {
        // Returns a function because the caption needs the row's description, known when the rules
        // are resolved and not when the table is built.
        return [=](const Entrada &e, Regras &r) { r.acoes << Leg(pagina, deTributo ? prefixoTributo + e.descricao : e.descricao); };
    };
    auto credito = [&](const QString &codigos, bool conta, bool camara, bool fgts) {
        QList<Acao> a = Favorecido("Santander", true, true);
        a << Vis("pnlTipoContaSantander", conta) << Vis("pnlCamaraCompensacaoSantander", camara)
          << Vis("pnlTipoServicoSantander", true);
        // Types 20 and 35 pass false and so leave the FGTS panel as it was.
        if (fgts)
            a << Vis("pnlFGTSSantander", false);
        return Linha{codigos, cc, a, legenda(cc, false)};
    };
    auto tributo = [&](const QString &codigos, unsigned mostrados, const QString &exercicio, std::optional<bool> referencia) {
        QList<Acao> a = Favorecido("Santander", false, false) + Tributo("Santander", ConjuntoClassico, mostrados, exercicio);
        // Three outcomes: true or false sets both reference controls, while nullopt gives no
        // action, so types 18 and 22 to 24 leave them as they are.
        if (referencia)
            a << Hab("lblReferenciaTributoSantander", *referencia) << Hab("dbeReferenciaTributoSantander", *referencia);
        return Linha{codigos, trib, a, legenda(trib, true)};
    };
    Tabela t{{cc, dup, trib, ipva, barras},
             {
                 credito("01, 05, 10", false, false, true),
                 credito("03", true, true, true),
                 credito("20", false, false, false),
                 credito("35", false, false, false),
                 {"11", barras, Favorecido("Santander", true, true),
                  [=](const Entrada &e, Regras &r) {
                      // A row has a single extra, already taken by this lambda, so the caption
                      // function is called by hand. The calls below reach the form in the order
                      // they are added.
                      legenda(barras, false)(e, r);
                      Rotina(r, "AjustaCamposLayoutTributo", "B");
                      Grava(r, e, "FINALIDADE_DOC", "98");
                      Grade(r);
                  }},
                 tributo("16", Exercicio | Outras | Servico, DDMMAAAAq, true),
                 tributo("17", Exercicio | Outras | Servico, MMAAAAq, false),
                 tributo("18", Exercicio | Receita | Outras | Servico, DDMMAAAAq, std::nullopt),
                 tributo("22, 23, 24", Exercicio | Parcela | IE | Divida | Servico, MMAAAAq, std::nullopt),
                 {"25, 26, 27", ipva, Favorecido("Santander", false, false), legenda(ipva, true)},
                 {"30, 31", dup, Favorecido("Santander", true, true),
                  [=](const Entrada &e, Regras &r) {
                      legenda(dup, false)(e, r);
                      Grade(r);
                  }},
             }};
    // Opens the bank's own tab before the rows are tried, so this also happens for a type that no
    // row serves.
    t.antes = [](const Entrada &, Regras &r) { r.acoes << Acao{P::PaginaAtiva, "TabSantander"}; };
    // Turns the panel back on for these types, after RegrasCampos has started with it hidden.
    t.sempre << Sempre{P::Visivel, "pnlObservacao", -1, "01, 03, 05, 10, 20", Modo::SoPara};
    t.depois = [](const Entrada &e, Regras &r) {
        // Type 01, or a title that already has a favoured party code, disables the bank fields.
        // Type 03 with a code of 0 leaves them enabled.
        const bool livre = e.modalidade != "01" && e.codigoFavorecido == 0;
        r.acoes << Hab("dbeCodBancoFornSantander", livre) << Hab("psqBancoSantander1", livre);
    };
    return t;
}

Tabela BancoReal()
{
    const QString cc = "TabCreditoCCReal", dup = "TabDupBancariaReal", trib = "TabTributoReal", ipva = "TabIpvaReal";
    auto tributo = [&](const QString &codigos, unsigned mostrados, const QString &exercicio, std::optional<bool> referencia) {
        QList<Acao> a = Favorecido("Real", false, false) + Tributo("Real", ConjuntoClassico, mostrados, exercicio);
        if (referencia)
            a << Hab("lblReferenciaTributo", *referencia) << Hab("dbeReferenciaTributo", *referencia);
        return Linha{codigos, trib, a};
    };
    // The two credit rows open the same page, but only the first hides the exercise and FGTS
    // panels; types 20, 41 and 43 leave those as they were.
    Tabela t{{cc, dup, trib, ipva},
             {
                 {"01, 02, 03, 10", cc, Favorecido("Real", true, true) + Tributo("Real", Exercicio | FGTS, 0)},
                 {"20, 41, 43", cc, Favorecido("Real", true, true)},
                 {"30, 31", dup, Favorecido("Real", true, true), [](const Entrada &, Regras &r) { Grade(r); }},
                 LinhaFgts("Real", dup, trib),
                 tributo("16", Exercicio | Outras | Servico, DDMMAAAAq, true),
                 tributo("17", Exercicio | Outras | Servico, MMAAAAq, false),
                 tributo("18", Exercicio | Receita | Outras | Servico, DDMMAAAAq, std::nullopt),
                 tributo("19", Servico, {}, std::nullopt),
                 tributo("22, 23, 24", Exercicio | Parcela | IE | Divida | Servico, MMAAAAq, std::nullopt),
                 {"25, 26, 27", ipva, Favorecido("Real", false, false)},
             }};
    // The IPVA page serves 25, 26 and 27, and 27 alone goes without the instalment panel.
    t.sempre << Sempre{P::Visivel, "pnlParcelaIpvaReal", -1, "27", Modo::Exceto};
    Todos(t.sempre, P::Habilitado, {"dbeCodBancoFornReal", "psqBancoReal1"}, "01", Modo::Exceto);
    Todos(t.sempre, P::Habilitado, {"dbCcFornReal", "dbDigCcFornReal"}, "02, 10", Modo::Exceto);
    t.sempre << Sempre{P::Habilitado, "rgTipoServicoDupReal", -1, "30, 31", Modo::Exceto}
             << Sempre{P::Visivel, "ckPagFGTSReal", -1, "11", Modo::SoPara};
    return t;
}

Tabela Unibanco()
{
    const QString cc = "TabCreditoCCUnb", dup = "TabDupBancariaUnb", trib = "TabTributoUnb";
    // Unlike the tax rows of the three banks above, these keep the favoured party's first panel
    // visible, and they set the reference controls outright for each type.
    auto tributo = [&](const QString &codigos, unsigned mostrados, const QString &exercicio, bool tipoDocumento, bool referencia) {
        return Linha{codigos, trib,
                     Favorecido("Unb", true, false) + Tributo("Unb", ConjuntoClassico, mostrados, exercicio)
                         + QList<Acao>{Vis("pnlTipoDocumentoTribUnb", tipoDocumento), Hab("lblReferenciaTributoUnb", referencia),
                                       Hab("dbeReferenciaTributoUnb", referencia)}};
    };
    Tabela t{{cc, dup, trib},
             {
                 {"01, 02, 03, 04", cc, Favorecido("Unb", true, true)},
                 {"30, 31", dup, Favorecido("Unb", true, true), [](const Entrada &, Regras &r) { Grade(r); }},
                 tributo("05", Exercicio | Receita | Outras | Servico, "Exercício (AAAAMMDD)", false, false),
                 tributo("06", Exercicio | Outras | Servico, "Exercício (AAAAMMDD)", false, true),
                 tributo("07", Exercicio | Outras | Servico, "Exercício (AAAAMM)", true, true),
             }};
    // The row for type 05 already shows this panel. The always rule matters for a type without a
    // tax row, such as 01, where it hides the panel.
    t.sempre << Sempre{P::Visivel, "pnlReceitaTributoUnb", -1, "05", Modo::SoPara}
             << Sempre{P::Visivel, "psqCodPagGPSUnb", -1, "07", Modo::SoPara}
             << Sempre{P::ItemHabilitado, "rgCamaraCompensacaoUnb", 2, "01", Modo::SoPara};
    // Four equal lists for items 0 to 3, all meant for types 01 and 02.
    Itens(t.sempre, "rgTipoServicoUnb", {"01, 02", "01, 02", "01, 02", "01, 02"});
    // With no type chosen yet, items 4 and 5 are enabled while 0 to 3 are not, because these two
    // rules count the empty code as listed.
    t.sempre << Sempre{P::ItemHabilitado, "rgTipoServicoUnb", 4, "04", Modo::SoPara, true}
             << Sempre{P::ItemHabilitado, "rgTipoServicoUnb", 5, "04", Modo::SoPara, true};
    return t;
}

Tabela Citibank()
{
    const QString cc = "TabCreditoCCCtb", dup = "TabDupBancariaCtb";
    Tabela t{{cc, dup},
             {
                 {"071, 072, 073, 083", cc, Favorecido("Ctb", true, true)},
                 {"081", dup, Favorecido("Ctb", true, true), [](const Entrada &, Regras &r) { Grade(r); }},
             }};
    t.sempre << Sempre{P::Visivel, "pnlFilialCCCtb", -1, "073", Modo::SoPara};
    // The call is queued for any type, and its condition is tested only when ExecutaChamadas runs.
    // For type 081 the credit tab is hidden by then, so the routine is skipped; for 073 it runs.
    t.depois = [=](const Entrada &, Regras &r) {
        Chamada c("dbeFilialCitiBankExit");
        c.condicao = Chamada::Condicao::AbaVisivel;
        c.condicaoControle = cc;
        r.chamadas << c;
    };
    return t;
}

// ---- Itaú and Bradesco CNAB 240: one shape, different lists

struct CnabAntigo {
    QString s;  // suffix of the tab's components
    QString cc, dup, trib, ipva, pix;
    QStringList outras;  // further pages of the page control
    QString servico, servicoDup;
    QStringList listasServico;     // items 1 to 9 of the credit page's service types
    QStringList listasServicoDup;  // the three items of the boleto page's
};

// The exemption of pages goes to the tax rows but not to the IPVA row. For Itau this means that
// type 16 leaves the credit tab alone, while 25 hides it.
QList<Linha> LinhasTributo(const CnabAntigo &b, const QStringList &intocadas)
{
    auto linha = [&](const QString &codigo, unsigned mostrados, const QString &exercicio) {
        return Linha{codigo, b.trib, Favorecido(b.s, true, false) + Tributo(b.s, ConjuntoCnab, mostrados, exercicio), {}, true, intocadas};
    };
    // Type 16 is the one row with the reference and payment-code panels, and 22 the one with the
    // fee panel; the others hide them because ConjuntoCnab owns them.
    return {
        linha("16", Exercicio | Outras | Codigo | Servico | Referencia, DDMMAAAA),
        linha("17", Exercicio | Outras | Servico, MMAAAA),
        linha("18", Exercicio | Receita | Outras | Servico, DDMMAAAA),
        linha("22", Exercicio | Parcela | IE | Divida | Honorario | Servico, MMAAAA),
        {"25, 27", b.ipva, Favorecido(b.s, true, false)},
    };
}

// Serves both PIX types: 45 enables the key controls and disables the QR code box, and any other
// code does the reverse. The page's tab is shown but the page is not made active.
Linha LinhaPix(const QString &codigo, const QString &pagina, const QStringList &intocadas, const QStringList &chave,
               const QString &qrcode, const QString &finalidade, int item)
{
    const bool porChave = codigo == "45";
    QList<Acao> a;
    for (const QString &c : chave)
        a << Hab(c, porChave);
    a << Hab(qrcode, !porChave) << Item(finalidade, item);
    return {codigo, pagina, a, {}, false, intocadas};
}

void SempreCnabAntigo(Tabela &t, const CnabAntigo &b)
{
    // Adds the tab's suffix to each name, giving dbAgFornItau for instance, so agency and account
    // are disabled together with their labels for types 02 and 10.
    QStringList contas;
    for (const QString &c : QStringList{"dbAgForn", "dbDigAgForn", "dbCcForn", "dbDigCcForn", "lblAgForn", "lblDigAgForn",
                              "lblContaForn", "lblDigContaForn"})
        contas << c + b.s;
    Todos(t.sempre, P::Habilitado, contas, "02, 10", Modo::Exceto);
    // Itens counts from 0, so the nine lists drive indices 0 to 8 of the group.
    Itens(t.sempre, b.servico, b.listasServico);
    Itens(t.sempre, b.servicoDup, b.listasServicoDup);
}

Tabela Itau()
{
    // The fields are filled by position. In the service lists the place decides the item: type 60
    // occurs only in the fifth list, so it enables index 4 and no other.
    CnabAntigo b{"Itau", "TabCreditoCCItau", "TabDupBancariaItau", "TabTributoItau", "TabIpvaItau", "tbPIX", {},
                 "rgTipoServicoItau", "rgTipoServicoDupItau",
                 {"01, 02, 03, 05, 10, 41", "01, 02, 03, 10, 41", "01, 02, 03, 05, 06, 07, 10, 13, 30, 31, 41, 43",
                  "16, 17, 18, 19, 21, 22, 25, 27, 28, 29", "01, 02, 03, 10, 41, 60", "01, 02, 03, 05, 10, 41",
                  "01, 02, 03, 10, 41", "01, 02, 03, 10, 41",
                  // "Representantes Autorizados": the wider of its two lists, the one that takes effect
                  "01, 02, 03, 05, 06, 07, 10, 13, 30, 31, 41, 43"},
                 {"13, 30, 31", "13, 30, 31", "19, 28"}};
    // The two boleto rows open the same page and differ in the payer panel, which is shown for 30
    // and 31 and hidden for 13, 19 and 28.
    auto boleto = [&](const QString &codigos, bool pagador) {
        return Linha{codigos, b.dup, Favorecido("Itau", true, true) << Vis("pnlPagadorItau", pagador),
                     [](const Entrada &, Regras &r) { Grade(r); }};
    };
    Tabela t{{b.cc, b.dup, b.trib, b.ipva, b.pix},
             {
                 {"01, 02, 03, 05, 06, 07, 10, 41, 43, 60", b.cc, Favorecido("Itau", true, true)},
                 boleto("13, 19, 28", false),
                 boleto("30, 31", true),
             }};
    // The credit tab is exempt, so types 16, 17, 18 and 22, like the PIX types below, leave its
    // visibility as the form had it.
    t.linhas << LinhasTributo(b, {b.cc});
    for (const QString &codigo : QStringList{"45", "47"})
        t.linhas << LinhaPix(codigo, b.pix, {b.cc}, {"cxTipoChave", "memoChave"}, "memoQRCode", "cxDBRG_itau_pix", 2);
    SempreCnabAntigo(t, b);
    return t;
}

Tabela BradescoCnab240()
{
    CnabAntigo b{"Bradesco", "TabCreditoCCBradesco", "TabDupBancariaBradesco", "TabTributoBradesco", "TabIpvaBradeco", "TabPix",
                 {"TabContasTributosComCodigoBarras"}, "rgTipoServicoBradesco", "rgTipoServicoDupBradesco",
                 {"01, 02, 03, 05, 10, 41", "01, 02, 03, 10, 41", "01, 02, 03, 05, 10, 30, 31, 41, 43",
                  "16, 17, 18, 19, 21, 22, 25, 27", "01, 02, 03, 04, 10, 41", "01, 02, 03, 05, 10, 41",
                  "01, 02, 03, 10, 41", "01, 02, 03, 10, 41",
                  // "Repasse de Arrecadação/Pagamento de Tributos": the wider of its two lists
                  "01, 02, 03, 05, 06, 10, 30, 31, 41, 43"},
                 {"30, 31", "13, 30, 31", "19, 28"}};
    const QString barras = b.outras.first();
    // The PIX page is no page of the rows: it stays hidden unless a PIX type shows it.
    Tabela t{{b.cc, b.dup, b.trib, b.ipva, barras},
             {
                 {"01, 02, 03, 04, 05, 10, 41, 43", b.cc, Favorecido("Bradesco", true, true)},
                 {"11", barras, Favorecido("Bradesco", true, true),
                  [](const Entrada &, Regras &r) { Rotina(r, "AjustaCamposLayoutTributo", "B"); }},
                 {"19, 30, 31", b.dup, Favorecido("Bradesco", true, true), [](const Entrada &, Regras &r) { Grade(r); }},
             }};
    // No page is exempt here, so the tax types hide the credit tab too, unlike Itau's.
    t.linhas << LinhasTributo(b, {});
    // As the page is not in t.paginas, Resolve hides the five listed tabs and then shows TabPix,
    // which also overrides the hidden state RegrasCampos starts with.
    for (const QString &codigo : QStringList{"45", "47"})
        t.linhas << LinhaPix(codigo, b.pix, {}, {"cxDBRG_tipo_chave_pix", "DBM_chave_pix"}, "DBM_pix_qrcode",
                             "cxDBRG_tipo_do_pagamento", 0);
    SempreCnabAntigo(t, b);
    return t;
}

Tabela Bradesco()
{
    const QString cc = "TabSheet_cc", doc = "TabSheet_doc", terceiro = "TabSheet_terceiro", cheque = "TabSheet_ChequeOp",
                  dda = "TabDDA";
    // Added row by row. Type 01 is the one row without it, so the page control's visibility is not
    // touched there.
    const Acao mostra = Vis("PageControl2", true);
    // Makes an extra out of one fixed write, applied only while inserting: a new row of type 07
    // gets "C" in CAMPO_LIVRE, while an edited one keeps what it has.
    auto grava = [](const QString &coluna, const QString &valor) {
        return [=](const Entrada &e, Regras &r) { Grava(r, e, coluna, valor, Quando::Inserindo); };
    };
    // Types 03, 07 and 08 share one sheet and are told apart by its caption, as are 01 and 05 on
    // the credit sheet. So each of these rows must set the caption, or the previous type's text
    // would remain.
    return Tabela{{cc, doc, terceiro, cheque, dda},
                  {
                      {"01", cc, {Leg(cc, "Crédito em Conta Corrente")}, grava("TIPO_DOCUMENTO", "05")},
                      {"02", cheque, {mostra}},
                      {"03", doc, {mostra, Leg(doc, "DOC - Documento de Ordem de Crédito")}},
                      {"05", cc, {mostra, Leg(cc, "Crédito em Conta Corrente Real Time")}},
                      {"07", doc, {mostra, Leg(doc, "TED CIP")}, grava("CAMPO_LIVRE", "C")},
                      {"08", doc, {mostra, Leg(doc, "TED STR")}},
                      {"31", terceiro, {mostra}, {}, false, {dda}},
                      {"30", dda, {mostra, Leg(dda, "Rastreamento de Titulos (DDA)")},
                       [](const Entrada &e, Regras &r) {
                           // A null bank hides the panel, and so does 237 itself, while 341 shows
                           // it. A stored 0 is not null and differs from 237, so it shows the
                           // panel as well.
                           const QVariant &f = e.bancoFornecedor;
                           r.acoes << Vis("Panel14", f.isValid() && !f.isNull() && Numero(f) != 237);
                       }},
                  }};
}

// ---- the newer CNAB 240 tabs

struct AbaNova {
    // The bank functions fill these by position and write {} for what a tab lacks, so a new field
    // inserted before others would shift the names after it.
    QString pageControl, favorecido;
    QString credito, boleto, barras, tributo;  // pages; empty: the tab has none
    QString bancoBoleto;                        // the boleto page's bank-code edit
    QString leiauteBarras;                      // layout group of the bills page
    QStringList referencia;                     // reference and payment-code controls, six
    QString lblExercicio, edtExercicio;
};

Linha Boleto(const AbaNova &a, const QString &codigos, QList<Acao> acoes = {})
{
    // The edit's exit handler runs with the form as its sender, and only if the edit holds text
    // when the calls are run. The text is not known here, so the test is left to the condition.
    return {codigos, a.boleto, acoes, [=](const Entrada &, Regras &r) {
                Grade(r);
                Chamada c = Evento("OnExit", a.bancoBoleto, Chamada::Remetente::Formulario);
                c.condicao = Chamada::Condicao::TextoPreenchido;
                c.condicaoControle = a.bancoBoleto;
                r.chamadas << c;
            }};
}

Linha Barras(const AbaNova &a)
{
    // The layout argument is read from the radio group when the call runs, since the row's input
    // data does not carry that choice.
    Linha l{"11", a.barras, {}, [=](const Entrada &, Regras &r) {
                Chamada c("AjustaCamposLayoutTributo");
                c.argumentoPorLeiaute = a.leiauteBarras;
                r.chamadas << c;
            }};
    // Forces a whole-code comparison, so that a code such as "1", which is part of "11", does not
    // open this page.
    l.igual = true;
    return l;
}

Linha TributoNovo(const AbaNova &a, const QString &codigos)
{
    return {codigos, a.tributo, {}, [=](const Entrada &e, Regras &r) {
                // Hidden first for all tax types, then shown again at the end for type 16. The
                // later action wins, so the two loops must keep this order.
                for (const QString &c : a.referencia)
                    r.acoes << Vis(c, false);
                r.acoes << Vis(a.favorecido, false);
                // Caption and length go together: DDMMAAAA needs 8 characters and MMAAAA needs 6.
                // Types 16 and 18 get 8, while 17 or Sofisa's 19 get 6.
                const bool dia = NaLista(e.modalidade, "16, 18");
                r.acoes << Leg(a.lblExercicio, dia ? DDMMAAAA : MMAAAA) << Acao{P::TamanhoMaximo, a.edtExercicio, true, dia ? 8 : 6};
                if (e.modalidade == "16")
                    for (const QString &c : a.referencia)
                        r.acoes << Vis(c, true);
            }};
}

// A null bank reads as 0 and queues nothing, so the handler does not run for a row without a
// supplier bank. The sender is the edit itself, unlike on the boleto page, where it is the form.
void ExitBancoCredito(const Entrada &e, Regras &r, const QString &edit)
{
    if (Numero(e.bancoFornecedor) > 0)
        r.chamadas << Evento("OnExit", edit, Chamada::Remetente::Controle);
}

Tabela TabelaNova(const AbaNova &a, QList<Linha> linhas)
{
    Tabela t;
    t.porLista = true;
    t.pageControl = a.pageControl;
    t.favorecido = a.favorecido;
    // A page that the tab lacks has an empty name, as with Safra's barcode and tax pages. It is
    // left out, or Resolve would issue actions for a nameless component.
    for (const QString &p : {a.credito, a.boleto, a.barras, a.tributo})
        if (!p.isEmpty())
            t.paginas << p;
    t.linhas = std::move(linhas);
    return t;
}

// Installed as `antes`, so on a new row these nulls come first and a clearing-house code written
// by the matching row overrides them. A row that is only being edited is not cleared here.
void ApagaCamaraEChave(const Entrada &e, Regras &r)
{
    Grava(r, e, "CODIGO_COMPENSACAO", QVariant(), Quando::Inserindo);
    Grava(r, e, "TIPO_CHAVE", QVariant(), Quando::Inserindo);
}

Tabela Banrisul()
{
    const AbaNova a{"pgcBanrisulTipoDocumentos", "PnlBanrisulFavorecido", "tabBanrisulContaCorrente", "tabBanrisulTT",
                    "tabBanrisulContasTributosComCodigoBarras", "tabBanrisulTributo", "edtBanrisulBancoFornecedorTT",
                    "RdGTipoLayoutTributosBanrisul",
                    {"lblBanrisulTributoNumeroReferencia", "edtBanrisulTributoNumeroReferencia", "lblBanrisulTributoCodPagamento",
                     "edtBanrisulTributoCodPagamento", "btnBanrisulTributoCodPagamento", "ettBanrisulTributoCodPagamento"},
                    "LblExercicioBanrisul", "edtExercicioBanrisul"};
    const QString camara = "rgpBanrisulCamaraCompensacao";
    const QStringList pix{"pnlBanrisulPix", "ckb_Banrisul_tipo_chave_pix", "ckb_Banrisul_tipo_conta_pix"};
    const QString chave = "edt_Banrisul_chave_pix";
    // Puts the page in its plain state first: clearing group enabled, PIX controls disabled,
    // account fields editable. The type then changes what it needs. Without this start, going from
    // 45 to 01 would leave the PIX controls enabled.
    auto credito = [=](const Entrada &e, Regras &r) {
        r.acoes << Hab(camara, true);
        for (const QString &c : pix)
            r.acoes << Hab(c, false);
        r.acoes << Edi(chave, false);
        for (const QString &c : QStringList{"edtBanrisulBancoFornecedor", "edtBanrisulAgenciaFornecedor", "edtBanrisulDigitoAgenciaFornecedor",
                                 "edtBanrisulContaCorrenteFornecedor", "edtBanrisulDigitoContaCorrenteFornecedor"})
            r.acoes << Edi(c, true);
        r.acoes << Hab("btnBanrisulBancoFornecedor", true);
        ExitBancoCredito(e, r, "edtBanrisulBancoFornecedor");
        const QString &m = e.modalidade;
        // Types with a fixed clearing house disable the group, overriding the action at the top;
        // 01 and 10 leave it enabled.
        r.acoes << Hab(camara, !NaLista(m, "03, 05, 41, 43, 45"));
        // Types 03 and 05 get "700", and 41 and 43 get "018". Type 01 enters the branch but gets
        // no code, and type 10 takes neither branch.
        if (NaLista(m, "01, 03, 05, 41, 43")) {
            if (NaLista(m, "03, 05"))
                Grava(r, e, "CODIGO_COMPENSACAO", "700", Quando::EditandoOuInserindo);
            else if (NaLista(m, "41, 43"))
                Grava(r, e, "CODIGO_COMPENSACAO", "018", Quando::EditandoOuInserindo);
        } else if (NaLista(m, "45")) {
            for (const QString &c : pix)
                r.acoes << Hab(c, true);
            // Both properties are set on the key edit: Editavel to undo the lock above, Habilitado
            // for its enabled flag.
            r.acoes << Edi(chave, true) << Hab(chave, true) << Hab(camara, false);
            Grava(r, e, "CODIGO_COMPENSACAO", "009", Quando::EditandoOuInserindo);
        }
        // Queued for each credit type, not for 45 alone, so the handler also runs after the PIX
        // controls have been disabled.
        r.chamadas << Evento("OnClick", "ckb_Banrisul_tipo_chave_pix", Chamada::Remetente::Controle);
    };
    Tabela t = TabelaNova(a, {{"01, 03, 05, 10, 41, 43, 45", a.credito, {}, credito}, Boleto(a, "20, 30, 31"), Barras(a),
                              TributoNovo(a, "16, 17, 18")});
    t.antes = ApagaCamaraEChave;
    return t;
}

Tabela Safra()
{
    AbaNova a{"pgcSafraTipoDocumentos", "PnlSafraFavorecido", "tabSafraContaCorrente", "tabSafraTitulo", {}, {},
              "edtSafraBancoFornecedorTT", {}, {}, {}, {}};
    auto credito = [=](const Entrada &e, Regras &r) {
        const QString &m = e.modalidade;
        // A cheque hides the clearing panel and leaves its group alone; the other three types show
        // it.
        const bool cheque = m == "CHQ";
        r.acoes << Vis("pnlSafraCamaraCompensacao", !cheque);
        // The group only reflects the type and cannot be changed by hand: DOC picks item 0, TED
        // item 1 and CC item 2.
        if (!cheque)
            r.acoes << Leg(a.credito, "DOC / TED / Crédito em Conta")
                    << Item("rgpSafraCamaraCompensacao", m == "DOC" ? 0 : m == "TED" ? 1 : 2) << Hab("rgpSafraCamaraCompensacao", false);
        else
            r.acoes << Leg(a.credito, "Cheque Administrativo");
        for (const QString &c : QStringList{"edtSafraBancoFornecedor", "edtSafraAgenciaFornecedor", "edtSafraDigitoAgenciaFornecedor",
                                 "edtSafraContaCorrenteFornecedor", "edtSafraDigitoContaCorrenteFornecedor"})
            r.acoes << Edi(c, true);
        r.acoes << Hab("btnSafraBancoFornecedor", true);
        ExitBancoCredito(e, r, "edtSafraBancoFornecedor");
        // Set outright each time the rules are applied, while the boleto page below uses
        // ItemSeVazio and so keeps a choice already made.
        r.acoes << Item("rgSafraTipoDocumento", 5) << Item("rgSafraCodigoOcorrencia", 0);
    };
    Tabela t = TabelaNova(a, {{"CC, DOC, TED, CHQ", a.credito, {}, credito},
                              Boleto(a, "CAB, COB",
                                     {Leg(a.boleto, "Liquidação de cobrança"), Acao{P::ItemSeVazio, "rgSafraTipoDocumentoTT", true, 5},
                                      Acao{P::ItemSeVazio, "rgSafraCodigoOcorrenciaTT", true, 0}})});
    t.antes = ApagaCamaraEChave;
    return t;
}

// Sofisa, Sicoob and Sicredi credit pages: some types fix the clearing house.
Extra CreditoCamaraFixa(const QString &camara, const QString &bancoCredito, const QString &fixas)
{
    return [=](const Entrada &e, Regras &r) {
        r.acoes << Hab(camara, true);
        ExitBancoCredito(e, r, bancoCredito);
        // Overrides the enabling above, so for these types the user cannot pick another clearing
        // house.
        if (NaLista(e.modalidade, fixas)) {
            r.acoes << Hab(camara, false);
            // Covers a row being edited. On a row being inserted the same codes come from
            // ReiniciaModalidade, whose transfer lists match the ones passed to this function; a
            // change to one list must be made in both places.
            Grava(r, e, "CODIGO_COMPENSACAO", e.modalidade == "03" ? "700" : "018", Quando::SoEditando);
        } else {
            // Applies in any row state, so a type such as 01 drops the code that an earlier 03
            // left behind.
            Grava(r, e, "CODIGO_COMPENSACAO", QVariant());
        }
    };
}

Tabela Sofisa()
{
    const AbaNova a{"pgcSofisaTipoDocumentos", "pnlSofisaFavorecido", "tabSofisaContaCorrente", "tabSofisaTT",
                    "tabSofisaContasTributosComCodigoBarras", "tabSofisaTributo", "edtSofisaBancoFornecedorTT",
                    "RdGTipoLayoutTributosSofisa",
                    {"lblSofisaTributoNumeroReferencia", "edtSofisaTributoNumeroReferencia", "lblSofisaTributoCodPagamento",
                     "edtSofisaTributoCodPagamento", "btnSofisaTributoCodPagamento", "ettSofisaTributoCodPagamento"},
                    "LblExercicioSofisa", "edtExercicioSofisa"};
    const QString pix = "tabSofisaPIX";
    // The lists share no code, so a two-digit type meets one row at most and the order of the rows
    // does not decide anything here.
    Tabela t = TabelaNova(a, {{"01, 03, 04, 05, 41, 43, 44, 50, 70", a.credito, {},
                               CreditoCamaraFixa("rgpSofisaCamaraCompensacao", "edtSofisaBancoFornecedor", "03, 41, 43, 44")},
                              Boleto(a, "30, 31"), Barras(a),
                              TributoNovo(a, "16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27"),
                              {"45, 47", pix, {}, [](const Entrada &e, Regras &r) {
                                   // Type 45 enables the key controls and 47 the QR code box, each
                                   // disabling the other; both choose item 0 of the payment kind.
                                   const bool chave = NaLista(e.modalidade, "45");
                                   r.acoes << Hab("ckb_Sofisa_tipo_chave_pix", chave) << Hab("edt_Sofisa_chave_pix", chave)
                                           << Hab("edt_sofisa_pix_qrcode", NaLista(e.modalidade, "47"))
                                           << Item("ckb_sofisa_tipo_do_pagamento", 0);
                               }}});
    // TabelaNova collects just four pages, so the PIX page is added by hand. Without it, Resolve
    // would not hide its tab for the other types.
    t.paginas << pix;
    return t;
}

Tabela Sicoob()
{
    // Several component names say nothing about their role, so it is the position in AbaNova that
    // gives it. The six reference names are shown and hidden as one group.
    const AbaNova a{"PgCSicoob", "PnlFavorecidoCPF_CNPJSicoob", "TbSCreditoCCSicoob", "TbSDupBancariaSicoob",
                    "TbSContasTributosComCodigoBarrasSicoob", "TbSTributoSicoob", "DBEdtCodBancoFornSicoob",
                    "RdGTipoLayoutTributosSicoob",
                    {"Label310", "DBEdit189", "Label320", "Edt_CodigoPagamentoSicoob", "SpBCodigoPagamentoSicoob", "DBText25"},
                    "LblExercicioSicoob", "DBEditExercicioSicoob"};
    // Types 01 and 05 are credits outside the fixed list, so they keep the clearing group enabled
    // and have its code cleared.
    return TabelaNova(a, {{"01, 03, 05, 41, 43", a.credito, {}, CreditoCamaraFixa("cxDBRadioGroup28", "DBEdit156", "03, 41, 43")},
                          Boleto(a, "30, 31"), Barras(a), TributoNovo(a, "16, 17, 18")});
}

Tabela Sicredi()
{
    const AbaNova a{"PgCSicredi", "Pnl_FavorecidoCPF_CNPJSicredi", "TbSCreditoCCSicredi", "TbSDupBancariaSicredi",
                    "TbSContasTributosComCodigoBarrasSicredi", "TbSTributoSicredi", "DBEdt_CodBancoFornSicredi",
                    "RdGTipoLayoutTributosSicredi",
                    {"LblSicrediTributoNumeroReferencia", "EdtSicrediTributoNumeroReferencia", "LblSicrediTributoCodPagamento",
                     "EdtSicrediTributoCodPagamento", "SpbSicrediTributoCodPagamento", "TxtSicrediTributoCodPagamento"},
                    "LblExercicioSicredi", "EdtExercicioSicredi"};
    // Type 43 is a credit here but not a fixed one, unlike at Sofisa and Sicoob, so its clearing
    // group stays enabled and its code is cleared.
    return TabelaNova(a, {{"01, 03, 05, 10, 41, 43", a.credito, {},
                           CreditoCamaraFixa("RGCompensacaoSicredi", "Edt_CredioBancoFornecedorSicredi", "03, 41")},
                          Boleto(a, "30, 31"), Barras(a), TributoNovo(a, "16, 17, 18")});
}

// The newer tabs end with their payment-type reset.
Tabela ComReinicio(Tabela t, const QString &rotina)
{
    // Copied out because the assignment below replaces it. What the table already had still runs
    // first, which makes the reset the last call queued, after the events of the row.
    Extra depois = t.depois;
    t.depois = [=](const Entrada &e, Regras &r) {
        if (depois)
            depois(e, r);
        Rotina(r, rotina);
    };
    return t;
}

const QString Cnab240 = QStringLiteral("CNAB 240");

const Tabela *TabelaDoBanco(double banco, const QString &leiaute)
{
    // Built at the first call and kept until the program ends, so the returned pointers stay
    // valid. The reset names come from Membros, a global of another source file, so the first call
    // must not happen while globals are still being initialised.
    static const std::map<int, Tabela> tabelas{
        {1, BancoDoBrasil()},
        {33, Santander()},
        {341, Itau()},
        {356, BancoReal()},
        {409, Unibanco()},
        {237, Bradesco()},
        {41, ComReinicio(Banrisul(), RotinaReinicio(41))},
        {422, ComReinicio(Safra(), RotinaReinicio(422))},
        {637, ComReinicio(Sofisa(), RotinaReinicio(637))},
        {745, Citibank()},
        {756, ComReinicio(Sicoob(), RotinaReinicio(756))},
        {748, ComReinicio(Sicredi(), RotinaReinicio(748))},
    };
    static const Tabela cnab240 = BradescoCnab240();
    // Bank 237 has two tables: this exact layout text picks the CNAB 240 one, and any other text
    // falls through to the map's entry.
    if (banco == 237 && leiaute == Cnab240)
        return &cnab240;
    const int codigo = int(banco);
    // A fractional code has no table; without this test 33.5 would be taken for 33.
    if (codigo != banco)
        return nullptr;
    auto it = tabelas.find(codigo);
    return it == tabelas.end() ? nullptr : &it->second;
}

} // namespace

Regras RegrasCampos(const Entrada &entrada)
{
    Regras r;
    // Hidden for any bank before its table is resolved, so that a state left by another bank does
    // not remain. Bradesco's PIX rows and Santander's always rule turn them on again later in the
    // list. A bank without a table yields just these two actions.
    r.acoes << Aba("TabPix", false) << Vis("pnlObservacao", false);
    if (const Tabela *t = TabelaDoBanco(entrada.banco, entrada.leiaute))
        Resolve(*t, entrada, r);
    return r;
}

std::optional<ControlesFavorecido> ControlesFavorecidoBanco(double banco, const QString &leiaute)
{
    // The same name stands in both fields where one panel, or just the bank's tab, decides for
    // name and document alike. Sicredi, 748, has no entry and so gives nullopt.
    static const std::map<int, ControlesFavorecido> controles{
        {1, {"pnlFavorecidoBB", "pnlDadosFavorecidoBB"}},
        {33, {"pnlFavorecidoSantander", "pnlDadosFavorecidoSantander"}},
        {41, {"PnlBanrisulFavorecido", "PnlBanrisulFavorecido"}},
        {237, {"aba:TabBradesco", "aba:TabBradesco"}},
        {341, {"pnlFavorecidoItau", "pnlDadosFavorecidoItau"}},
        {356, {"pnlFavorecidoReal", "pnlDadosFavorecidoReal"}},
        {399, {"aba:TabHSBC", "aba:TabHSBC"}},
        {409, {"pnlFavorecidoUnb", "pnlDadosFavorecidoUnb"}},
        {422, {"PnlSafraFavorecido", "PnlSafraFavorecido"}},
        {637, {"pnlSofisaFavorecido", "pnlSofisaFavorecido"}},
        {745, {"pnlFavorecidoCtb", "pnlDadosFavorecidoCtb"}},
        {756, {"PnlFavorecidoCPF_CNPJSicoob", "PnlFavorecidoCPF_CNPJSicoob"}},
    };
    // Tested before the map, whose entry for 237 looks at the bank's tab and serves the other
    // layouts.
    if (banco == 237 && leiaute == Cnab240)
        return ControlesFavorecido{"pnlDadosFavorecidoBradesco", "pnlDadosFavorecidoBradesco"};
    if (int(banco) != banco)
        return std::nullopt;
    auto it = controles.find(int(banco));
    if (it == controles.end())
        return std::nullopt;
    return it->second;
}

} // namespace modalidade
