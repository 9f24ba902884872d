/*
 * Lets the clerk compose a criterion and an order for a browse, checks them and builds the new
 * statement. Filtro copies the query's parameters and field names into the dialog; the operator
 * buttons append text to MemoWhere and keep the values asked for as pFiltro parameters in
 * m_valores. B_OKClick validates the text with ValidaCriterio, opens a variant that returns no
 * rows, and only then publishes ResultCommand and ParametersValues. ValidaCriterio works in two
 * passes, Divide for the tokens and Analisador for the grammar.
 */
#include "frame/forms/U_FiltroGlobal.h"

#include "platform/db/Dialect.h"
#include "platform/rtl/DateTime.h"
#include "frame/forms/U_PesquisaGlobal2.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace Filtro {

namespace {

// The criterion runs wrapped in the browse's statement, whose parser takes
// fewer levels than the dialect lets through: past this depth the clerk is
// told so here, not by the engine.
constexpr int kNiveisCriterio = 60;

// Fim is the sentinel Divide appends last, which lets the parser look at the current token without
// testing for the end of the list.
enum class Tok { Fim, Coluna, Parametro, Numero, Texto, Palavra, Comparacao, Abre, Fecha, Virgula };

// texto holds the content without its quotes or colon; keywords are stored in upper case.
struct Token {
    Tok tipo = Tok::Fim;
    QString texto;
};

// Reads the criterion into tokens; anything outside the language is an error.
QString Divide(const QString &s, QList<Token> &out)
{
    // An empty result means success, as in ValidaCriterio; any other text is the reason for
    // refusal.
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto letra = [](QChar c) { return c.isLetterOrNumber() || c == '_'; };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) { ++i; continue; }
        if (c == '"' || c == '\'') {
            QString valor;
            qsizetype j = i + 1;
            bool fechado = false;
            while (j < n) {
                if (s[j] == c) {
                    // A doubled quote stands for one inside the text: 'D''AGUA' yields D'AGUA, and
                    // the scan goes on past both.
                    if (j + 1 < n && s[j + 1] == c) { valor += c; j += 2; continue; }
                    fechado = true;
                    break;
                }
                valor += s[j++];
            }
            if (!fechado) return QStringLiteral("aspas sem fechamento");
            // Double quotes make a column and single quotes a literal; the scan is the same, only
            // the token type differs.
            out.append({c == '"' ? Tok::Coluna : Tok::Texto, valor});
            i = j + 1;
            continue;
        }
        if (c == ':') {
            qsizetype j = i + 1;
            while (j < n && letra(s[j])) ++j;
            if (j == i + 1) return QStringLiteral("parâmetro sem nome");
            out.append({Tok::Parametro, s.mid(i + 1, j - i - 1)});
            i = j;
            continue;
        }
        // A minus or a point starts a number only when a digit follows, so -5 and .5 are read here
        // while a lone minus is refused further down.
        if (c.isDigit() || ((c == '-' || c == '.') && i + 1 < n && s[i + 1].isDigit())) {
            static const QRegularExpression numero(QStringLiteral("-?(\\d+(\\.\\d*)?|\\.\\d+)"));
            const auto m = numero.match(s, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (!m.hasMatch()) return QStringLiteral("número inválido");
            i += m.capturedLength();
            // Keeps 12ABC from being split into the number 12 and a word.
            if (i < n && letra(s[i])) return QStringLiteral("número inválido");
            out.append({Tok::Numero, m.captured()});
            continue;
        }
        if (c.isLetter() || c == '_') {
            qsizetype j = i;
            while (j < n && letra(s[j])) ++j;
            const QString palavra = s.mid(i, j - i).toUpper();
            static const QStringList chaves{"AND", "OR", "NOT", "LIKE", "BETWEEN", "IN", "IS", "NULL"};
            // Any bare word outside the list stops the reading, so a column has to be written in
            // double quotes, and a function name or SELECT gets no further.
            if (!chaves.contains(palavra)) return "termo não permitido: " + s.mid(i, j - i);
            out.append({Tok::Palavra, palavra});
            i = j;
            continue;
        }
        // Two-character operators come first; with < ahead of <=, the text <= would be read as <
        // and a stray =.
        static const QStringList comparacoes{"<=", ">=", "<>", "!=", "=", "<", ">"};
        bool achou = false;
        for (const QString &op : comparacoes)
            if (s.mid(i, op.size()) == op) {
                out.append({Tok::Comparacao, op});
                i += op.size();
                achou = true;
                break;
            }
        if (achou) continue;
        if (c == '(') out.append({Tok::Abre, "("});
        else if (c == ')') out.append({Tok::Fecha, ")"});
        else if (c == ',') out.append({Tok::Virgula, ","});
        else return QString("caractere não permitido: ") + c;
        ++i;
    }
    out.append({Tok::Fim, {}});
    return {};
}

// Recursive descent with one method per level of precedence: Expressao joins with OR, Termo with
// AND, and Fator takes NOT, parentheses or a Predicado. So A OR B AND C groups as A OR (B AND C).
// It only accepts or refuses; the criterion text itself is not changed.
class Analisador {
public:
    // Keeps references, not copies, so the three lists must outlive the object.
    Analisador(const QList<Token> &t, const QStringList &colunas, const QStringList &parametros)
        : m_t(t), m_colunas(colunas), m_parametros(parametros) {}

    QString Analisa()
    {
        Expressao();
        if (m_erro.isEmpty() && Atual().tipo != Tok::Fim) Erro("fim esperado");
        return m_erro;
    }

private:
    const Token &Atual() const { return m_t[m_pos]; }
    bool Palavra(const char *p) const { return Atual().tipo == Tok::Palavra && Atual().texto == QLatin1String(p); }
    // Advances only on a match, so a caller can use it both as a test and to skip an optional
    // word.
    bool Consome(const char *p)
    {
        if (!Palavra(p)) return false;
        ++m_pos;
        return true;
    }
    void Erro(const QString &e)
    {
        // The first error wins. Later ones can follow while the calls unwind: BETWEEN still tries
        // its second operand after the first has failed.
        if (!m_erro.isEmpty()) return;
        const QString perto = Atual().tipo == Tok::Fim ? QStringLiteral("o fim do texto") : Atual().texto;
        m_erro = e + " (perto de " + perto + ")";
    }
    bool Ok() const { return m_erro.isEmpty(); }

    void Expressao()
    {
        Termo();
        while (Ok() && Consome("OR")) Termo();
    }
    void Termo()
    {
        Fator();
        while (Ok() && Consome("AND")) Fator();
    }
    void Fator()
    {
        // Each level recurses: a bound keeps a hostile text from exhausting the stack.
        struct Nivel {
            // The pre-increment yields m_nivel itself, so n refers to the member and the
            // destructor undoes the count on every way out of Fator.
            int &n;
            ~Nivel() { --n; }
        } nivel{++m_nivel};
        // Each parenthesis and each NOT costs a level, and the predicate inside costs one more: 59
        // parentheses around a predicate reach level 60 and pass, 60 are refused.
        if (m_nivel > kNiveisCriterio) return Erro(QStringLiteral("critério aninhado além de %1 níveis").arg(kNiveisCriterio));
        if (Consome("NOT")) return Fator();
        // An opening parenthesis here starts a group of conditions, so parentheses around a single
        // value, as in (5) = 5, are refused.
        if (Atual().tipo == Tok::Abre) {
            ++m_pos;
            Expressao();
            if (Ok() && Atual().tipo != Tok::Fecha) return Erro("\")\" esperado");
            ++m_pos;
            return;
        }
        Predicado();
    }
    void Predicado()
    {
        Operando();
        if (!Ok()) return;
        if (Atual().tipo == Tok::Comparacao) {
            ++m_pos;
            return Operando();
        }
        if (Consome("IS")) {
            Consome("NOT");
            if (!Consome("NULL")) Erro("NULL esperado");
            return;
        }
        // Serves NOT LIKE, NOT BETWEEN and NOT IN; a NOT followed by none of them falls to the
        // error at the end.
        Consome("NOT");
        if (Consome("LIKE")) return Operando();
        if (Consome("BETWEEN")) {
            Operando();
            // This AND belongs to BETWEEN and is taken here, before Termo can read it as a link
            // between two conditions.
            if (Ok() && !Consome("AND")) return Erro("AND esperado");
            return Operando();
        }
        if (Consome("IN")) {
            if (Atual().tipo != Tok::Abre) return Erro("\"(\" esperado");
            ++m_pos;
            // At least one operand is required, so IN () is refused.
            Operando();
            while (Ok() && Atual().tipo == Tok::Virgula) {
                ++m_pos;
                Operando();
            }
            if (Ok() && Atual().tipo != Tok::Fecha) return Erro("\")\" esperado");
            ++m_pos;
            return;
        }
        Erro("operador esperado");
    }
    void Operando()
    {
        const Token &t = Atual();
        switch (t.tipo) {
        case Tok::Coluna:
            // Column names must match exactly, in case too, while parameter names are compared
            // without regard to case.
            if (!m_colunas.contains(t.texto)) return Erro("campo desconhecido");
            break;
        case Tok::Parametro:
            if (!m_parametros.contains(t.texto, Qt::CaseInsensitive)) return Erro("parâmetro desconhecido");
            break;
        case Tok::Numero:
        case Tok::Texto:
            break;
        case Tok::Palavra:
            if (t.texto == "NULL") break;
            [[fallthrough]];
        default:
            return Erro("campo ou valor esperado");
        }
        ++m_pos;
    }

    const QList<Token> &m_t;
    const QStringList &m_colunas;
    const QStringList &m_parametros;
    int m_pos = 0;
    int m_nivel = 0;
    QString m_erro;
};

} // namespace

QString ValidaCriterio(const QString &criterio, const QStringList &colunas, const QStringList &parametros)
{
    // A blank criterion is valid and means no filter from the clerk.
    if (criterio.trimmed().isEmpty()) return {};
    QList<Token> tokens;
    const QString erro = Divide(criterio, tokens);
    if (!erro.isEmpty()) return erro;
    return Analisador(tokens, colunas, parametros).Analisa();
}

bool LeData(const QString &texto, double &data)
{
    // Checks only the shape; TryEncodeDate judges the values. 5/3/2024 becomes day 5, month 3,
    // while 31/02/2024 has the right shape but is no calendar date.
    static const QRegularExpression forma(QStringLiteral("^\\d{1,2}/\\d{1,2}/\\d{4}$"));
    const QString t = texto.trimmed();
    if (!forma.match(t).hasMatch()) return false;
    const QStringList partes = t.split('/');
    return rtl::TryEncodeDate(partes[2].toInt(), partes[1].toInt(), partes[0].toInt(), data);
}

bool ValorDoCampo(const db::TField *campo, const QString &texto, db::TParam &param)
{
    // An unknown field counts as text. Only date types are converted; a number goes as the string
    // typed. False comes back only for a bad date, with param left as it was.
    const db::TFieldType tipo = campo ? campo->DataType() : db::ftString;
    if (tipo == db::ftDate || tipo == db::ftDateTime) {
        double data = 0;
        if (!LeData(texto, data)) return false;
        param.SetAsDateTime(data);
        return true;
    }
    param.SetAsString(texto);
    return true;
}

} // namespace Filtro

namespace {

// The leading blank is part of the suffix, since the order list stores the direction inside the
// item text, as in NOME desc.
const QString kDesc = QStringLiteral(" desc");

} // namespace

TF_FiltroGlobal::TF_FiltroGlobal(QWidget *owner) : TForm(owner, "F_FiltroGlobal"), Query1(QStringLiteral("Data_Base"))
{
    SetCaption("Filtro");
    SetBorderStyle(ui::bsDialog);
    resize(700, 420);
    Query1.Name = "Query1";

    auto *barra = new ui::TPanel(this, "Panel_ToolBar");
    auto *barraLayout = new QHBoxLayout(barra);
    barraLayout->setContentsMargins(2, 2, 2, 2);
    B_OK = Pesquisa::Botao(barra, "B_OK", "&OK");
    B_Cancela = Pesquisa::Botao(barra, "B_Cancela", "&Cancela");
    // Only Cancel carries a modal result here; B_OKClick sets mrOk itself once the checks pass, so
    // a refused criterion leaves the dialog open.
    B_Cancela->ModalResult = ui::mrCancel;
    barraLayout->addWidget(B_OK);
    barraLayout->addWidget(B_Cancela);
    barraLayout->addStretch();

    PageControl1 = new ui::TPageControl(this, "PageControl1");
    ui::TTabSheet *criterio = PageControl1->AddPage("TabSheet1", "Critério de Seleção");
    ui::TTabSheet *ordem = PageControl1->AddPage("TabSheet2", "Classificação");

    auto *g1 = new QGridLayout(criterio);
    g1->addWidget(new ui::TLabel(criterio, "Label1", "Campos disponíveis"), 0, 0);
    g1->addWidget(new ui::TLabel(criterio, "Label2", "Critério"), 0, 1);
    ListFieldWhere = new ui::TListBox(criterio, "ListFieldWhere");
    MemoWhere = new ui::TMemo(criterio, "MemoWhere");
    g1->addWidget(ListFieldWhere, 1, 0);
    g1->addWidget(MemoWhere, 1, 1);
    auto *botoesMemo = new QHBoxLayout;
    B_Limpar = Pesquisa::Botao(criterio, "B_Limpar", "&Limpar");
    B_Restaurar = Pesquisa::Botao(criterio, "B_Restaurar", "&Restaurar");
    botoesMemo->addStretch();
    botoesMemo->addWidget(B_Limpar);
    botoesMemo->addWidget(B_Restaurar);
    g1->addLayout(botoesMemo, 2, 1);
    GroupOperadores = new ui::TGroupBox(criterio, "GroupOperadores");
    GroupOperadores->SetCaption("Operadores");
    g1->addWidget(GroupOperadores, 3, 0, 1, 2);
    g1->setColumnStretch(1, 2);
    g1->setColumnStretch(0, 1);

    // The operator buttons: caption, hint, and what each appends.
    struct Operador {
        const char *nome, *legenda, *dica;
        std::function<QString()> acao;
    };
    const QList<Operador> operadores{
        {"B_Igual", "=", "Igual", [this] { return Expressao("Valor igual a", "="); }},
        {"B_Diferente", "<>", "Diferente", [this] { return Expressao("Diferente de", "<>"); }},
        {"B_Menor", "<", "Menor", [this] { return Expressao("Menor que", "<"); }},
        {"B_Maior", ">", "Maior", [this] { return Expressao("Maior que", ">"); }},
        {"B_MenorIgual", "<=", "Menor ou Igual", [this] { return Expressao("Menor ou igual a", "<="); }},
        {"B_MaiorIgual", ">=", "Maior ou Igual", [this] { return Expressao("Maior ou igual a", ">="); }},
        {"B_Iniciado", "Iniciado por", "", [this] { return ExpressaoLike(1); }},
        {"B_Contendo", "Contendo", "", [this] { return ExpressaoLike(2); }},
        {"B_Finalizado", "Finalizado por", "", [this] { return ExpressaoLike(3); }},
        {"B_Periodo", "Período", "", [this] { return Periodo(); }},
        {"B_E", "E", "", [] { return QStringLiteral(" AND "); }},
        {"B_OU", "OU", "", [] { return QStringLiteral(" OR "); }},
        {"B_AbreParenteses", "(", "Abre Parênteses", [] { return QStringLiteral(" ( "); }},
        {"B_FechaParenteses", ")", "Fecha Parênteses", [] { return QStringLiteral(" ) "); }},
    };
    auto *g2 = new QGridLayout(GroupOperadores);
    for (int i = 0; i < operadores.size(); ++i) {
        const Operador &o = operadores[i];
        ui::TButton *b = Pesquisa::Botao(GroupOperadores, o.nome, o.legenda, o.dica);
        // Copied because the table of operators is local to the constructor, while the handler
        // runs later.
        const auto acao = o.acao;
        b->OnClick = [this, acao](QObject *) { Acrescenta(acao()); };
        // Seven to a row: B_Periodo, at index 9, lands in row 1, column 2.
        g2->addWidget(b, i / 7, i % 7);
    }

    auto *g3 = new QGridLayout(ordem);
    g3->addWidget(new ui::TLabel(ordem, "Label3", "Campos disponíveis"), 0, 0);
    g3->addWidget(new ui::TLabel(ordem, "Label4", "Classificar por"), 0, 2);
    ListFieldOrder = new ui::TListBox(ordem, "ListFieldOrder");
    ListFieldOrder->SetSorted(true);
    ListFieldOrderSelect = new ui::TListBox(ordem, "ListFieldOrderSelect");
    auto *meio = new QVBoxLayout;
    B_adiciona = Pesquisa::Botao(ordem, "B_adiciona", "&Adiciona >>");
    B_Remove = Pesquisa::Botao(ordem, "B_Remove", "<< &Remove");
    ckDesc = new ui::TCheckBox(ordem, "ckDesc", "Decrescente");
    meio->addStretch();
    meio->addWidget(B_adiciona);
    meio->addWidget(B_Remove);
    meio->addWidget(ckDesc);
    meio->addStretch();
    g3->addWidget(ListFieldOrder, 1, 0);
    g3->addLayout(meio, 1, 1);
    g3->addWidget(ListFieldOrderSelect, 1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(barra);
    layout->addWidget(PageControl1, 1);
    PageControl1->SetActivePageIndex(0);

    B_OK->OnClick = [this](QObject *s) { B_OKClick(s); };
    B_Limpar->OnClick = [this](QObject *) { MemoWhere->SetText({}); };
    B_Restaurar->OnClick = [this](QObject *) { MemoWhere->SetText(StrWhere); };
    B_adiciona->OnClick = [this](QObject *s) { B_adicionaClick(s); };
    B_Remove->OnClick = [this](QObject *s) { B_RemoveClick(s); };
    ListFieldOrder->OnDblClick = [this](QObject *s) { B_adicionaClick(s); };
    ListFieldOrderSelect->OnDblClick = [this](QObject *s) { B_RemoveClick(s); };
}

void TF_FiltroGlobal::Acrescenta(const QString &texto)
{
    if (!texto.isEmpty()) MemoWhere->SetText(MemoWhere->Text() + texto);
}

QString TF_FiltroGlobal::CampoEscolhido() const
{
    const int i = ListFieldWhere->ItemIndex();
    return i >= 0 ? ListFieldWhere->Items().value(i) : QString();
}

// Looks at both the captured and the newly typed parameters, because a query already filtered
// brings its own pFiltro names back. With pFiltro1 and pFiltro2 captured it returns 2, and the
// next name is pFiltro3.
int TF_FiltroGlobal::MaiorNumeroFiltro() const
{
    static const QRegularExpression nome(QStringLiteral("^pFiltro(\\d+)$"), QRegularExpression::CaseInsensitiveOption);
    int maior = 0;
    for (const QList<db::TParam> *lista : {&m_capturados, &m_valores})
        for (const db::TParam &p : *lista) {
            const auto m = nome.match(p.Name());
            if (m.hasMatch()) maior = std::max(maior, m.captured(1).toInt());
        }
    return maior;
}

QString TF_FiltroGlobal::NovoParametro(const db::TParam &valor)
{
    const QString nome = QString("pFiltro%1").arg(MaiorNumeroFiltro() + 1);
    // Stored at once, so the next call counts it; Periodo relies on this to get two different
    // names.
    m_valores.append(db::TParam(nome, valor.DataType(), valor.Value()));
    return ':' + nome;
}

QString TF_FiltroGlobal::Expressao(const QString &titulo, const QString &operador)
{
    const QString valor = ui::InputBox(titulo, {}, {});
    const QString campo = CampoEscolhido();
    if (campo.isEmpty()) {
        ui::MessageDlg("Selecione um campo disponível!", ui::mtError, ui::mbOK);
        return {};
    }
    if (valor.isEmpty()) return {};
    db::TParam p;
    if (!Filtro::ValorDoCampo(MTable ? MTable->FindField(campo) : nullptr, valor, p)) {
        ui::MessageDlg("Data Inválida!\n\rEstilo válido : DD/MM/AAAA", ui::mtError, ui::mbOK);
        rtl::Abort();
    }
    return ' ' + Pesquisa::Aspas(campo) + ' ' + operador + ' ' + NovoParametro(p);
}

// Puts the wildcard into the value, not into the SQL text: for SIL, options 1, 2 and 3 give SIL%,
// %SIL% and %SIL. The parameter is a string whatever the field's type.
QString TF_FiltroGlobal::ExpressaoLike(int opcao)
{
    const QString campo = CampoEscolhido();
    if (campo.isEmpty()) throw rtl::Exception("Nenhum campo foi selecionado !");
    static const char *legendas[] = {"Iniciado por", "Contendo", "Finalizado por"};
    const QString valor = ui::InputBox(legendas[std::clamp(opcao, 1, 3) - 1], {}, {}).trimmed();
    if (valor.isEmpty()) return {};
    db::TParam p;
    p.SetAsString(opcao == 1 ? valor + '%' : opcao == 2 ? '%' + valor + '%' : '%' + valor);
    return ' ' + Pesquisa::Aspas(campo) + " like " + NovoParametro(p);
}

QString TF_FiltroGlobal::Periodo()
{
    const QString campo = CampoEscolhido();
    if (campo.isEmpty()) {
        ui::MessageDlg("Selecione um campo disponível!", ui::mtError, ui::mbOK);
        return {};
    }
    const QString inicial = ui::InputBox("Valor Inicial", {}, {});
    const QString final_ = ui::InputBox("Valor Final", {}, {});
    const db::TField *f = MTable ? MTable->FindField(campo) : nullptr;
    db::TParam p1, p2;
    // Both values are checked before either is stored, so a bad second date leaves no unused
    // parameter behind.
    if (!Filtro::ValorDoCampo(f, inicial, p1) || !Filtro::ValorDoCampo(f, final_, p2)) {
        ui::MessageDlg("Data Inválida!\n\rEstilo válido : DD/MM/AAAA", ui::mtError, ui::mbOK);
        rtl::Abort();
    }
    // Named in separate statements to fix the order: the initial value gets the lower number.
    const QString a = NovoParametro(p1);
    const QString b = NovoParametro(p2);
    return ' ' + Pesquisa::Aspas(campo) + " BETWEEN " + a + " AND " + b;
}

void TF_FiltroGlobal::B_adicionaClick(QObject *)
{
    const int i = ListFieldOrder->ItemIndex();
    if (i < 0) return;
    const QString campo = ListFieldOrder->Items().value(i);
    ListFieldOrderSelect->ItemsAdd(ckDesc->Checked() ? campo + kDesc : campo);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete ListFieldOrder->takeItem(i);
}

void TF_FiltroGlobal::B_RemoveClick(QObject *)
{
    const int i = ListFieldOrderSelect->ItemIndex();
    if (i < 0) return;
    QString campo = ListFieldOrderSelect->Items().value(i);
    if (campo.endsWith(kDesc)) campo.chop(kDesc.size());
    ListFieldOrder->ItemsAdd(campo);
    ListFieldOrder->sortItems();
    delete ListFieldOrderSelect->takeItem(i);
}

// Quotes the name without its suffix: for CIDADE and NOME desc, Aspas receives CIDADE and NOME,
// and desc is put back after the second.
QString TF_FiltroGlobal::AjustaOrdenacao() const
{
    QStringList partes;
    for (QString entrada : ListFieldOrderSelect->Items()) {
        const bool desc = entrada.endsWith(kDesc);
        if (desc) entrada.chop(kDesc.size());
        partes << Pesquisa::Aspas(entrada) + (desc ? kDesc : QString());
    }
    return partes.join(',');
}

// Returns the new text after a confirmed or hidden run, and the query's own text after a cancel.
// In both cases ParametersValues fits the text returned, because it starts as the captured list
// and changes only when B_OKClick succeeds.
QString TF_FiltroGlobal::Filtro(db::TQuery &query, bool Oculto)
{
    MTable = &query;
    m_capturados.clear();
    m_valores.clear();
    for (const db::TParam &p : query.Params()) m_capturados.append(db::TParam(p.Name(), p.DataType(), p.Value()));
    ParametersCount = int(m_capturados.size());
    ParametersValues = m_capturados;

    const QStringList campos = query.FieldNames();
    ListFieldWhere->SetItems(campos);
    ListFieldWhere->SetSorted(true);
    const QStringList escolhidos = ListFieldOrderSelect->Items();
    // Fields already in the order list, ascending or descending, are kept out of the free one, so
    // the clerk is not offered them twice.
    QStringList livres;
    for (const QString &c : campos)
        if (!escolhidos.contains(c) && !escolhidos.contains(c + kDesc)) livres << c;
    ListFieldOrder->SetItems(livres);
    ListFieldOrder->sortItems();
    // B_Restaurar goes back to this text, the criterion as it stood when the dialog opened.
    StrWhere = MemoWhere->Text();

    if (Oculto) {
        // Runs the same checks as a click; a failure aborts before the return below.
        B_OKClick(this);
        return ResultCommand;
    }
    if (ShowModal() == ui::mrOk) return ResultCommand;
    return query.SQL().Text();
}

void TF_FiltroGlobal::B_OKClick(QObject *)
{
    const QString criterio = MemoWhere->Text();
    const QString extra = CONDICAO_EXTRA;
    QString c;
    // The parentheses keep an OR inside its own part: A = 1 OR B = 2 with the extra C = 3 becomes
    // (A = 1 OR B = 2) AND (C = 3); without them C = 3 would bind to B = 2 only.
    if (!criterio.trimmed().isEmpty() && !extra.trimmed().isEmpty()) c = "(" + criterio + ") AND (" + extra + ")";
    else if (!criterio.trimmed().isEmpty()) c = "(" + criterio + ")";
    else if (!extra.trimmed().isEmpty()) c = "(" + extra + ")";

    auto falha = [](const QString &motivo) {
        ui::MessageDlg("Erro no filtro!\rVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\r" + motivo, ui::mtError,
                       ui::mbOK);
        rtl::Abort();
    };
    // The typed criterion may name only what the dialog knows of; the extra
    // condition comes from the screen's code.
    QStringList conhecidos;
    for (const QList<db::TParam> *lista : {&m_capturados, &m_valores})
        for (const db::TParam &p : *lista) conhecidos << p.Name();
    const QString invalido = Filtro::ValidaCriterio(criterio, MTable ? MTable->FieldNames() : QStringList(), conhecidos);
    if (!invalido.isEmpty()) falha(invalido);

    const QString cabeca = "SELECT * FROM ( " + SQL_MAINTABLE + ") X";
    const QString ordem = AjustaOrdenacao();
    const QString cauda = ordem.isEmpty() ? QString() : Pesquisa::MarcaOrderBy + " order by " + ordem;
    const QString texto = cabeca + (c.isEmpty() ? QString() : " where " + c.trimmed()) + cauda;
    // The same statement made to return no rows, so that the engine judges names, syntax and order
    // before the text is handed out. The 1 = 0 follows the bracketed criterion and so limits it as
    // a whole.
    const QString teste = cabeca + (c.isEmpty() ? QString(" where 1 = 0") : " where " + c.trimmed() + " and 1 = 0") + cauda;

    // The parameters the new text uses: the main query's with their values,
    // and the criterion's; a value no longer referred to is dropped.
    Query1.Close();
    Query1.SQL().SetText(teste);
    QList<db::TParam> usados;
    for (db::TParam &p : Query1.Params()) {
        auto acha = [&](const QList<db::TParam> &lista) -> const db::TParam * {
            for (const db::TParam &q : lista)
                if (q.Name().compare(p.Name(), Qt::CaseInsensitive) == 0) return &q;
            return nullptr;
        };
        // Typed values are looked up first, then the captured ones; a name found in neither stays
        // as Query1 made it and is not passed on.
        const db::TParam *origem = acha(m_valores);
        if (!origem) origem = acha(m_capturados);
        if (!origem) continue;
        usados.append(db::TParam(origem->Name(), origem->DataType(), origem->Value()));
        p.SetDataType(origem->DataType());
        p.SetValue(origem->Value());
    }
    try {
        Query1.Open();
        Query1.Close();
    } catch (const std::exception &e) {
        Query1.Close();
        falha(QString::fromUtf8(e.what()));
    }
    // Published only after the test has passed, text and parameters together: a refused criterion
    // leaves the earlier result as it was.
    ResultCommand = texto;
    ParametersValues = usados;
    ParametersCount = int(usados.size());
    SetModalResult(ui::mrOk);
}
