// Builds the form from its layout tables and places every container's
// children in reading order: a caption above its field, lines wrapping at
// the container's width, containers on lines of their own.
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Layout.h"

#include "frame/common/U_TOLVA.h"
#include "payables/U_Titulo_Pagar.h"
#include "platform/ui/Grids.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

using namespace modalidade;

namespace {

using Fabrica = std::function<QWidget *(QWidget *pai, const QString &nome)>;

// Turns the layout tables into live controls and computes their positions. Monta joins the tables,
// creates one control per row, binds it to its data and records it by name. Arranja and Tamanho
// then call each other down the tree, the first placing children and the second measuring them,
// and Dimensiona fits the window to the resulting height. Rearranja repeats the placing once
// controls have been shown or hidden, with pulaOcultos telling the helpers to leave the hidden
// ones out.
template <class T>
Fabrica De()
{
    return [](QWidget *pai, const QString &nome) -> QWidget * { return new T(pai, nome); };
}

// Maps the class names used in the tables to constructors. TTabSheet is missing on purpose: Monta
// creates sheets itself, since they need a page control as parent and a caption.
const QHash<QString, Fabrica> &Fabricas()
{
    static const QHash<QString, Fabrica> f{
        {"TPanel", De<ui::TPanel>()},
        {"TGroupBox", De<ui::TGroupBox>()},
        {"TLabel", De<ui::TLabel>()},
        {"TDBText", De<ui::TDBText>()},
        {"TEdit", De<ui::TEdit>()},
        {"TDBEdit", De<ui::TDBEdit>()},
        {"TDBMemo", De<ui::TDBMemo>()},
        {"TcxDBMemo", De<ui::TcxDBMemo>()},
        {"TDBComboBox", De<ui::TDBComboBox>()},
        {"TDBLookupComboBox", De<ui::TDBLookupComboBox>()},
        {"TRxDBLookupCombo", De<ui::TRxDBLookupCombo>()},
        {"TRadioGroup", De<ui::TRadioGroup>()},
        {"TDBRadioGroup", De<ui::TDBRadioGroup>()},
        {"TAdrockDBRadioGroup", De<ui::TAdrockDBRadioGroup>()},
        {"TcxDBRadioGroup", De<ui::TcxDBRadioGroup>()},
        {"TcxDBCheckBox", De<ui::TcxDBCheckBox>()},
        {"TcxDBDateEdit", De<ui::TcxDBDateEdit>()},
        {"TAdrockDBDateTimeEdit", De<ui::TAdrockDBDateTimeEdit>()},
        {"TcxDBCalcEdit", De<ui::TcxDBCalcEdit>()},
        {"TSpeedButton", De<ui::TSpeedButton>()},
        {"TComLed", De<ui::TComLed>()},
        {"TDBCtrlGrid", De<ui::TDBCtrlGrid>()},
        {"TPageControl", De<ui::TPageControl>()},
    };
    return f;
}

// Parses "caption=value|caption=value". "TED CIP=018" gives the caption "TED CIP" and the value
// "018", kept as text so that the leading zero survives. Without '=' the caption is also the
// value.
QList<ui::TRadioItem> Itens(const QString &texto)
{
    QList<ui::TRadioItem> itens;
    // Splitting an empty text would yield one blank option, so it is answered with an empty list
    // here.
    if (texto.isEmpty())
        return itens;
    for (const QString &parte : texto.split('|')) {
        // Searching from the end lets a caption contain '=' itself.
        const int igual = parte.lastIndexOf('=');
        ui::TRadioItem i;
        i.Caption = igual < 0 ? parte : parte.left(igual);
        i.Value = igual < 0 ? QVariant(i.Caption) : QVariant(parte.mid(igual + 1));
        itens << i;
    }
    return itens;
}

constexpr int Margem = 6, Espaco = 6, AlturaRotulo = 16;
// Dynamic property holding the width a row asked for. Where it was never set it reads as 0, which
// Tamanho and Arranja take as "no width requested".
const char *const PropLargura = "modalidadeLargura";

// The kinds that hold other controls. Without a requested width they get a line to themselves in
// Arranja.
bool Conteiner(QWidget *w)
{
    return qobject_cast<ui::TPanel *>(w) || qobject_cast<ui::TGroupBox *>(w) || qobject_cast<ui::TPageControl *>(w)
           || qobject_cast<ui::TDBCtrlGrid *>(w);
}

// The kinds a label is stacked above when it comes directly before them.
bool Campo(QWidget *w)
{
    return qobject_cast<ui::TCustomEdit *>(w) || qobject_cast<ui::TComboBox *>(w) || qobject_cast<ui::TMemo *>(w);
}

// Measures with the widget's own font, so the sizes follow the font in use.
int Texto(QWidget *w, const QString &t) { return QFontMetrics(w->font()).horizontalAdvance(t); }

// Declared ahead because Tamanho calls it for nested containers, while it calls Tamanho for each
// child it places.
int Arranja(QWidget *c, int largura);
// Set while the form rearranges what the rules left visible; at creation every control takes its place.
bool pulaOcultos = false;
// Answers false for everything while pulaOcultos is off, so the first layout reserves room for
// controls that start hidden.
bool Escondido(QWidget *w)
{
    ui::TControl *c = ui::AsControl(w);
    return pulaOcultos && c && !c->Visible();
}

// The size a child takes in a container of width `largura`.
QSize Tamanho(QWidget *w, int largura)
{
    // With the client at 820, livre is 820 - 2 * 6 = 808.
    const int pedida = w->property(PropLargura).toInt();
    const int livre = largura - 2 * Margem;
    if (auto *pc = qobject_cast<ui::TPageControl *>(w)) {
        const int l = pedida > 0 ? pedida : livre;
        // Arranja both measures and positions, so this loop also lays out the sheets it visits.
        // Sheets it passes over keep their earlier positions.
        int h = 0;
        // Once the rules chose the page in front, the control is as tall as that page.
        for (int i = 0; i < pc->PageCount(); ++i)
            if (!pulaOcultos || !pc->ActivePage() || pc->Pages(i) == pc->ActivePage())
                h = std::max(h, Arranja(pc->Pages(i), l - 8));
        return {l, h + 34};
    }
    // One row is laid out on the grid's panel and its height is multiplied by the row count, which
    // Monta sets to 5.
    if (auto *g = qobject_cast<ui::TDBCtrlGrid *>(w)) {
        const int l = pedida > 0 ? pedida : livre;
        const int h = Arranja(g->Panel(), l);
        return {l, h * g->RowCount()};
    }
    if (qobject_cast<ui::TPanel *>(w) || qobject_cast<ui::TGroupBox *>(w)) {
        // A panel of its own width still holds its widest control whole.
        int precisa = pedida;
        // A panel asking for 240 that holds an edit of 130 needs 130 + 12 = 142 and stays at 240.
        // A label of 250 would widen it to 262, though never beyond livre.
        if (pedida > 0)
            for (QWidget *filho : ui::ChildControls(w))
                if (!Escondido(filho))
                    precisa = std::max(precisa, Tamanho(filho, pedida).width() + 2 * Margem);
        const int l = pedida > 0 ? std::min(precisa, livre) : livre;
        return {l, Arranja(w, l) + (qobject_cast<ui::TGroupBox *>(w) ? 16 : 0)};
    }
    if (auto *g = qobject_cast<ui::TCustomRadioGroup *>(w)) {
        // Each option's caption is read whole: the group widens up to the
        // container for its captions, and takes fewer columns when even that is narrow.
        int colunas = g->Columns();
        // The reduced column count is stored in the group, so later layouts start from it instead
        // of from the number in the table.
        while (colunas > 1 && g->WidthFor(colunas) > livre)
            --colunas;
        if (colunas != g->Columns())
            g->SetColumns(colunas);
        // Rounds the row count up: 5 options in 2 columns give (5 + 1) / 2 = 3 rows. Counting at
        // least one option keeps an empty group one row high.
        const int n = std::max<int>(1, int(g->RadioItems().size()));
        const int linhas = (n + colunas - 1) / colunas;
        const int l = std::max(pedida > 0 ? pedida : 200, g->WidthFor(colunas));
        return {std::min(l, livre), 24 + linhas * 20};
    }
    if (auto *l = qobject_cast<ui::TLabel *>(w))
        return {pedida > 0 ? pedida : std::max(20, Texto(w, l->Caption()) + 6), AlturaRotulo};
    if (auto *b = qobject_cast<ui::TSpeedButton *>(w))
        return {std::max(23, Texto(w, b->Caption()) + 14), 22};
    if (auto *b = qobject_cast<ui::TCheckBox *>(w))
        return {Texto(w, b->Caption()) + 28, 20};
    if (qobject_cast<ui::TComLed *>(w))
        return {18, 18};
    if (qobject_cast<ui::TMemo *>(w))
        return {pedida > 0 ? std::min(pedida, livre) : 300, 44};
    if (auto *e = qobject_cast<ui::TCustomEdit *>(w)) {
        // Without a requested width the maximum length decides: 17 characters give 17 * 8 + 12 =
        // 148, a single one gives 20 and is raised to 40, and no limit gives 120.
        const int porTamanho = e->MaxLength() > 0 ? std::clamp(e->MaxLength() * 8 + 12, 40, 400) : 120;
        return {pedida > 0 ? pedida : porTamanho, 22};
    }
    return {pedida > 0 ? pedida : 200, 22};
}

// Places the children of c; returns the height they take.
int Arranja(QWidget *c, int largura)
{
    // Children are placed in the order ChildControls returns them, with x and y marking the next
    // free spot and linha the tallest item on the current line.
    const QList<QWidget *> filhos = ui::ChildControls(c);
    int x = Margem, y = Margem + (qobject_cast<ui::TGroupBox *>(c) ? 14 : 0), linha = 0;
    // Does nothing at the start of a line, so two breaks in a row leave no blank line, and an item
    // too wide for the container is still placed.
    auto quebra = [&] {
        if (x > Margem) {
            y += linha + Espaco;
            x = Margem;
            linha = 0;
        }
    };
    for (int i = 0; i < filhos.size(); ++i) {
        QWidget *w = filhos[i];
        // Sheets are measured through their page control in Tamanho, not placed here as ordinary
        // children.
        if (qobject_cast<ui::TTabSheet *>(w) || Escondido(w))
            continue;
        // A caption the builder put above a field goes with it.
        if (w->property("modalidadeRotulo").toBool() && i + 1 < filhos.size() && Escondido(filhos[i + 1]))
            continue;
        if (w->property("modalidadeQuebra").toBool())
            quebra();
        // The break comes first so that the container starts at the left margin; y then moves
        // below it, and the next child begins a fresh line.
        if (Conteiner(w) && w->property(PropLargura).toInt() == 0) {
            quebra();
            const QSize s = Tamanho(w, largura);
            w->setGeometry(x, y, s.width(), s.height());
            y += s.height() + Espaco;
            continue;
        }
        QSize s = Tamanho(w, largura);
        // A caption stacked above the field that follows it.
        QWidget *campo = nullptr;
        QSize sc;
        // Applies to labels named in the tables as well as to captions Monta created, which is why
        // a label's row must come directly before its field's.
        if (qobject_cast<ui::TLabel *>(w) && i + 1 < filhos.size() && Campo(filhos[i + 1])) {
            campo = filhos[i + 1];
            sc = Tamanho(campo, largura);
        }
        // The pair takes the wider of the two: a field of 50 under a caption of 110 occupies 110,
        // so the next control clears the caption.
        const int ocupa = campo ? std::max(s.width(), sc.width()) : s.width();
        const int alto = campo ? AlturaRotulo + sc.height() : s.height();
        if (x + ocupa > largura - Margem)
            quebra();
        if (campo) {
            w->setGeometry(x, y, s.width(), s.height());
            campo->setGeometry(x, y + AlturaRotulo, sc.width(), sc.height());
            // Skips the field, which has just been placed together with its caption.
            ++i;
        } else {
            // Buttons, lights and lone labels sit level with the fields of their line.
            const int desce = (qobject_cast<ui::TSpeedButton *>(w) || qobject_cast<ui::TComLed *>(w)
                               || (qobject_cast<ui::TLabel *>(w)) || qobject_cast<ui::TCheckBox *>(w)
                               || qobject_cast<ui::TDBText *>(w))
                                  ? AlturaRotulo
                                  : 0;
            w->setGeometry(x, y + desce, s.width(), s.height());
            linha = std::max(linha, desce + s.height());
        }
        x += ocupa + Espaco;
        linha = std::max(linha, alto);
    }
    // The bottom of the last line plus the margin; a container with no children still returns 12.
    return y + linha + Margem;
}

// The client's width is fixed; only the height follows the content, and the window grows sideways
// just for the scroll bar.
constexpr int LarguraCliente = 820;

// Holds the client below the tool bar, scrolling it when the screen is too
// short for the page in front; the field the focus reaches is scrolled into view.
class RolagemCliente : public ui::Control<QScrollArea> {
public:
    explicit RolagemCliente(QWidget *form) : Control<QScrollArea>(form)
    {
        setObjectName(QStringLiteral("RolagemCliente"));
        SetAlign(ui::alClient);
        SetTabStop(false);
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The signal covers the whole application, so Mostra has to filter out widgets outside
        // this client. Passing this as context ends the connection when the scroll area is
        // destroyed.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *agora) { Mostra(agora); });
    }
    // Also after the page was laid out again, which may have moved the field with the focus.
    void Mostra(QWidget *w)
    {
        // The widget that gained the focus is null when the focus leaves the application.
        if (w && widget() && widget()->isAncestorOf(w))
            ensureWidgetVisible(w);
    }
    // The bar is there exactly when the client is taller than the room for it.
    void Ajusta()
    {
        const bool rola = widget() && widget()->height() > height();
        setVerticalScrollBarPolicy(rola ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }
protected:
    void resizeEvent(QResizeEvent *e) override
    {
        // The new height is already in effect when the event arrives, so the comparison in Ajusta
        // uses the current room.
        Ajusta();
        Control<QScrollArea>::resizeEvent(e);
    }
};

} // namespace

// Lays the form out again after visibility has changed. The flag is shared by the whole file and
// is cleared at once; left on, it would make a later Monta leave out controls that are created
// hidden.
void TF_Titulo_Pagar_Detalhe_Modalidade::Rearranja()
{
    pulaOcultos = true;
    const int altura = Arranja(C("PanelCliente"), LarguraCliente);
    pulaOcultos = false;
    Dimensiona(altura);
}

// The form is as tall as the page in front, up to the screen's working area;
// a page taller than that scrolls below the tool bar.
void TF_Titulo_Pagar_Detalhe_Modalidade::Dimensiona(int altura)
{
    auto *cliente = C("PanelCliente");
    cliente->resize(LarguraCliente, altura);
    const int barra = Panel_ToolBar ? Panel_ToolBar->height() : 0;
    const QScreen *tela = screen() ? screen() : QGuiApplication::primaryScreen();
    // The height of the window frame, subtracted from the screen's working area because
    // SetClientSize sets the inside of the window only.
    const int borda = frameGeometry().height() - height();
    const int cabe = tela ? tela->availableGeometry().height() - borda : altura + barra;
    // With room for 1000, a bar of 40 and a page of 1100, the total of 1140 does not fit: the
    // window stops at 1000 and widens by the scroll bar, so the client keeps its full 820.
    const int trilho = altura + barra > cabe ? m_rolagem->verticalScrollBar()->sizeHint().width() : 0;
    SetClientSize(LarguraCliente + trilho, std::min(altura + barra, cabe));
    // The cast holds because Monta always stores a RolagemCliente in m_rolagem.
    auto *rolagem = static_cast<RolagemCliente *>(m_rolagem);
    // Called explicitly because a window already at its maximum height may keep its size when the
    // client grows, and then no resize event arrives. Mostra follows, once the viewport is
    // settled.
    rolagem->Ajusta();
    rolagem->Mostra(focusWidget());
}

// Creates the whole form from the tables. Mistakes in a table, such as a missing parent, an
// unknown class or a repeated name, throw std::logic_error instead of leaving a partly linked
// control.
void TF_Titulo_Pagar_Detalhe_Modalidade::Monta()
{
    // The client panel must exist before the loop because rows without a parent are placed on it.
    // setWidget hands its ownership to the scroll area.
    m_rolagem = new RolagemCliente(this);
    auto *cliente = new ui::TPanel(m_rolagem, QStringLiteral("PanelCliente"));
    m_rolagem->setWidget(cliente);
    m_componentes.insert(cliente->objectName(), cliente);

    // The header table goes first, since the bank tables hang their sheets on PageControl1 without
    // creating it.
    QList<Componente> linhas;
    for (const auto &tabela : {LayoutCabecalho(), LayoutBrasil(), LayoutSantander(), LayoutBanrisul(), LayoutBradesco(),
                               LayoutBradescoCnab240(), LayoutItau(), LayoutReal(), LayoutHsbc(), LayoutUnibanco(),
                               LayoutCitibank(), LayoutSofisa(), LayoutSicoob(), LayoutSafra(), LayoutSicredi()})
        linhas << tabela;
    // Runs on the joined list, before any control exists, because a row's position decides both
    // when it is created and where it appears.
    PoeControlesValor(linhas);

    // The keys are the names that lookup rows give before the first ':'; a name not listed here
    // would leave the lookup without a list source.
    const QHash<QString, db::TDataSource *> listas{{"DS_ModalidadePagFor", &DS_ModalidadePagFor},
                                                   {"DS_FinalidadeDocPagto", &DS_FinalidadeDocPagto},
                                                   {"DS_CompTipoServicoPagto", &DS_CompTipoServicoPagto},
                                                   {"DS_FinalidadeTedPagto", &DS_FinalidadeTedPagto}};
    db::TDataSource *dsTitulo = Titulo() ? &Titulo()->DS_TituloPagar : nullptr;

    for (const Componente &c : linhas) {
        QWidget *pai = c.pai.isEmpty() ? cliente : m_componentes.value(c.pai);
        if (!pai)
            throw std::logic_error(("layout: parent not created: " + c.pai + " of " + c.nome).toStdString());
        // Children of a grid belong on its inner panel, the one Tamanho lays out to measure a row.
        if (auto *grade = qobject_cast<ui::TDBCtrlGrid *>(pai))
            pai = grade->Panel();
        QWidget *w = nullptr;
        if (c.classe == QLatin1String("TTabSheet")) {
            auto *pc = qobject_cast<ui::TPageControl *>(pai);
            if (!pc)
                throw std::logic_error(("layout: a sheet outside a page control: " + c.nome).toStdString());
            auto *folha = new ui::TTabSheet(pc, c.nome, c.legenda);
            folha->SetTabVisible(!(c.opcoes & AbaOculta));
            w = folha;
        } else {
            const Fabrica f = Fabricas().value(c.classe);
            if (!f)
                throw std::logic_error(("layout: unknown class " + c.classe).toStdString());
            // A caption above a field that carries none of its own.
            if (!c.legenda.isEmpty() && (c.classe.contains("Edit") || c.classe.contains("Memo") || c.classe.contains("Combo")
                                         || c.classe.contains("Lookup"))) {
                // Created before its field so that it precedes it among the children. The mark
                // lets Arranja drop the caption when the field is hidden.
                auto *r = new ui::TLabel(pai, {}, c.legenda);
                r->setProperty("modalidadeRotulo", true);
                // Arranja meets the caption first and then skips the field, so the break has to be
                // on the caption to take effect.
                if (c.opcoes & Quebra)
                    r->setProperty("modalidadeQuebra", true);
            }
            w = f(pai, c.nome);
        }
        // Unnamed controls are allowed, but they cannot be looked up or used as a parent.
        if (!c.nome.isEmpty()) {
            if (m_componentes.contains(c.nome))
                throw std::logic_error(("layout: name used twice: " + c.nome).toStdString());
            m_componentes.insert(c.nome, w);
        }
        if (c.largura > 0)
            w->setProperty(PropLargura, c.largura);
        if (c.opcoes & Quebra)
            w->setProperty("modalidadeQuebra", true);

        ui::TControl *ctl = ui::AsControl(w);
        if (ctl && !c.dica.isEmpty())
            ctl->SetHint(c.dica);
        if (auto *l = qobject_cast<ui::TLabel *>(w))
            l->SetCaption(c.legenda);
        else if (auto *b = qobject_cast<ui::TSpeedButton *>(w))
            b->SetCaption(c.legenda);
        else if (auto *k = qobject_cast<ui::TCheckBox *>(w))
            k->SetCaption(c.legenda);
        else if (auto *g = qobject_cast<ui::TCustomRadioGroup *>(w)) {
            g->SetCaption(c.legenda);
            // Three columns win if both column options are set, and no option means one column.
            g->SetColumns(c.opcoes & Colunas3 ? 3 : c.opcoes & Colunas2 ? 2 : 1);
            g->SetRadioItems(Itens(c.itens));
        }

        if (auto *d = dynamic_cast<ui::TDataAware *>(w); d && !c.campo.isEmpty()) {
            // FonteGrade takes precedence over FonteTitulo, and the modality's own source is the
            // default. Without an open title the FonteTitulo source is null, and the field name is
            // set with no data source.
            db::TDataSource *fonte = c.opcoes & FonteGrade ? &DS_Grid : c.opcoes & FonteTitulo ? dsTitulo : &DS_Titulo_Modalidade;
            if (fonte)
                d->SetDataSource(fonte);
            d->SetDataField(c.campo);
        }
        if (auto *g = qobject_cast<ui::TDBCtrlGrid *>(w)) {
            g->SetRowCount(5);
            g->SetDataSource(&DS_Grid);
        }
        // "DS_ModalidadePagFor:MODALIDADE_PAGAMENTO:DESCRICAO_MODALIDADE" sets the list source,
        // the key field and the shown field in that order. Lookups are tested before plain combos
        // so that this text is not taken for a list of captions.
        if (auto *lk = qobject_cast<ui::TDBLookupComboBox *>(w)) {
            const QStringList p = c.itens.split(':');
            lk->ListSource = listas.value(p.value(0));
            lk->KeyField = p.value(1);
            lk->ListField = p.value(2);
            lk->DropDownCount = 8;
            lk->SetStyle(ui::csDropDownList);
        } else if (auto *cb = qobject_cast<ui::TComboBox *>(w)) {
            // A combo keeps only the captions; a value after '=' is dropped.
            QStringList itens;
            for (const ui::TRadioItem &i : Itens(c.itens))
                itens << i.Caption;
            cb->SetItems(itens);
            if (c.opcoes & Ordenado)
                cb->SetSorted(true);
            if (c.opcoes & SoLista)
                cb->SetStyle(ui::csDropDownList);
        }
        // Checkboxes with MarcaUm store "1" and "0" as their two states.
        if (auto *k = qobject_cast<ui::TDBCheckBox *>(w); k && (c.opcoes & MarcaUm)) {
            k->ValueChecked = QStringLiteral("1");
            k->ValueUnchecked = QStringLiteral("0");
            k->ImmediatePost = true;
        }
        // A size of 0 leaves the edit's limit alone. The limit also sets the edit's width in
        // Tamanho when the row requests none.
        if (auto *e = qobject_cast<ui::TCustomEdit *>(w); e && c.tamanho > 0)
            e->SetMaxLength(c.tamanho);
        if (auto *m = qobject_cast<ui::TMemo *>(w); m && c.tamanho > 0)
            m->MaxLength = c.tamanho;
        // Ties the light to the reader's port; Liga adds the handler that updates the label beside
        // it.
        if (auto *led = qobject_cast<ui::TComLed *>(w))
            ComPortLeitor.AddLed(led);
        if (ctl && (c.opcoes & Oculto))
            ctl->SetVisible(false);
        if (ctl && (c.opcoes & Desabilitado))
            ctl->SetEnabled(false);
        // Radio groups have a read-only switch of their own, while other controls go through the
        // shared helper.
        if (c.opcoes & SomenteLeitura) {
            if (auto *g = qobject_cast<ui::TCustomRadioGroup *>(w))
                g->SetReadOnly(true);
            else
                U_TOLVA::HabilitaCampoEdicao(w, false);
        }
        // Has to come after the options were filled in above, or there would be no first item to
        // select.
        if (auto *g = qobject_cast<ui::TRadioGroup *>(w); g && (c.opcoes & PrimeiroItem))
            g->SetItemIndex(0);
    }

    // Amounts read as money, whatever edit shows them.
    for (const ControleValor &v : ControlesValor())
        if (auto *n = C<ui::TNumEdit>(v.nome))
            n->DisplayFormat = QStringLiteral("##,###,##0.00");

    // These members are shortcuts to controls from the tables, so they can be set only after the
    // loop has created them.
    PageControl1 = C<ui::TPageControl>("PageControl1");
    DBEdit2 = C<ui::TDBEdit>("DBEdit2");
    SpeedButton6 = C<ui::TSpeedButton>("SpeedButton6");
    SpeedButton7 = C<ui::TSpeedButton>("SpeedButton7");
    B_AtualizaCadForn = frame::AdicionaBotao(ToolBar1, QStringLiteral("B_AtualizaCadForn"), QStringLiteral("&Atualizar Fornecedor"),
                                             QStringLiteral("Atualizar dados de conta corrente no cadastro do fornecedor"));
    B_Leitor = frame::AdicionaBotao(ToolBar1, QStringLiteral("B_Leitor"), QStringLiteral("&Leitor"),
                                    QStringLiteral("Possibilita configurar o Dispositivo Óptico (Leitor CodBar)"));
    B_AtualizaCadForn->SetWidth(150);
    // The tool bar buttons do not come from the tables, so they are added to the name map by hand.
    for (ui::TSpeedButton *b : {B_AtualizaCadForn, B_Leitor})
        m_componentes.insert(b->objectName(), b);
    ToolBar1->Arrange();

    // This first pass runs with pulaOcultos off, so every sheet is laid out and the height allows
    // for the tallest one; Rearranja later narrows it to the page in front.
    Dimensiona(Arranja(cliente, LarguraCliente));
}
