/*
 * Enters one title with its instruction rows and cost lines, in either of two ways, and returns
 * the keys read from the rows. NovoTitulo fills the queries directly and calls the forms' own
 * saves and exit handlers. NovoTituloNaTela uses the controls instead, through Balconista, which
 * notes each step that could not run and plays the modal forms one inside the other. Both ways
 * share the same supplier, bank and cost codes, and both need the title saved before its rows,
 * which hang on its key.
 */
#include "Balcao.h"

#include "frame/forms/C_DetailGrid2.h"
#include "payables/U_Titulo_Pagar_Detalhe_Custo.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/PageControl.h"
#include "support/Campos.h"

#include <QTabBar>

namespace balcao {

namespace {

// What every title of the clerk pays and where its costs go.
constexpr double kFornecedor = 1, kBancoModalidade = 1, kBancoFornecedor = 1;
constexpr int kEmpenho = 3101, kObjetoCusto = 20, kHistorico = 200;

// The record editor the instruction rows are saved with: its save posts
// the row and applies the cache in a transaction of its own.
class EditorInstrucao : public frame::TF_DetailGrid2 {
public:
    explicit EditorInstrucao(QWidget *detalhe) : TF_DetailGrid2(detalhe, QStringLiteral("F_Titulo_Pagar_Detalhe_Modalidade"))
    {
        // The cast is unchecked, so this editor may only be created with a TF_Titulo_Pagar_Detalhe
        // as its parent.
        MainTable = &static_cast<TF_Titulo_Pagar_Detalhe *>(detalhe)->Q_Titulo_Modalidade;
    }
};

} // namespace

// Fields are set on the rows without any typing, so what a control's exit would do happens only
// where its handler is called here. `fimDeAcao` runs once for the title, once per instruction and
// four times per cost line: two instructions and one cost line give 1 + 2 + 4 = 7 calls.
TituloGravado NovoTitulo(TF_Titulo_Pagar *&browse, const QString &numero, double valor, int instrucoes,
                         double valorInstrucao, int custos, double valorCusto, const std::function<void()> &fimDeAcao)
{
    // Calling an empty std::function throws, so the optional callback is tested in this one place.
    auto fim = [&fimDeAcao] {
        if (fimDeAcao)
            fimDeAcao();
    };
    // This call must come before the detail is used, since it creates the browse and the detail
    // with it on first use. The key -1 opens an empty set, so the inserted row stands alone.
    db::TQuery &t = AbreTitulos(browse, -1);
    TF_Titulo_Pagar_Detalhe &detalhe = *F_Titulo_Pagar_Detalhe;
    detalhe.MainTable = &t;
    t.Insert();
    t.FieldByName(QStringLiteral("NUMERO_TITULO")).SetAsString(numero);
    t.FieldByName(QStringLiteral("CODIGO_FORNECEDOR")).SetAsFloat(kFornecedor);
    t.FieldByName(QStringLiteral("RAZAO_SOCIAL_FORNECEDOR")).SetAsString(QStringLiteral("FORNECEDOR"));
    t.FieldByName(QStringLiteral("VALOR")).SetAsFloat(valor);
    detalhe.Grava();
    fim();
    TituloGravado gravado;
    gravado.titulo = t.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).AsFloat();
    db::TQuery &linhas = detalhe.Q_Titulo_Modalidade;
    // Frees the editor form on every way out of the function, an exception from a save included.
    struct Editor {
        EditorInstrucao *form;
        ~Editor() { form->Free(); }
    } editor{ui::TForm::Create<EditorInstrucao>(&detalhe)};
    for (int i = 0; i < instrucoes; ++i) {
        // Edit is called only from the browse state, so a title already being edited is left as it
        // is.
        if (t.State() == db::dsBrowse)
            t.Edit();
        // The parameter counts when the query opens, so the query is closed first and each round
        // starts from the rows of the title just saved.
        linhas.Close();
        linhas.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetAsFloat(gravado.titulo);
        linhas.Open();
        linhas.Insert();
        linhas.FieldByName(QStringLiteral("CODIGO_BANCO_MODALIDADE")).SetAsFloat(kBancoModalidade);
        linhas.FieldByName(QStringLiteral("CODIGO_BANCO_FORNECEDOR")).SetAsFloat(kBancoFornecedor);
        linhas.FieldByName(QStringLiteral("VALOR")).SetAsFloat(valorInstrucao);
        // The key is read while the inserted row is still current, so it does not depend on where
        // the save leaves the cursor.
        const double chave = linhas.FieldByName(QStringLiteral("ID_TITULO_PAGAR_MODALIDADE")).AsFloat();
        editor.form->Grava();
        fim();
        gravado.instrucoes << chave;
    }
    if (custos > 0) {
        TTituloPagarDistribuicao &distribuicao = *detalhe.Distribuicao;
        TF_Titulo_Pagar_Detalhe_Custo &editorCusto = *distribuicao.Editor;
        db::TQuery &custo = distribuicao.Q_Custo_Titulo_Pagar;
        editorCusto.MainTable = &custo;
        for (int i = 0; i < custos; ++i) {
            if (t.State() == db::dsBrowse)
                t.Edit();
            distribuicao.ReabreLinhas();
            custo.Insert();
            custo.FieldByName(QStringLiteral("CODIGO_EMPENHO")).SetValue(kEmpenho);
            custo.FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).SetValue(kObjetoCusto);
            custo.FieldByName(QStringLiteral("VALOR")).SetAsFloat(valorCusto);
            custo.FieldByName(QStringLiteral("CODIGO_HISTORICO")).SetValue(kHistorico);
            // No control has the focus here, so the exits a clerk would cause by leaving each
            // field are called by hand, before the save.
            editorCusto.DBEdit3Exit(nullptr);
            fim();
            editorCusto.DBEdit2Exit(nullptr);
            fim();
            editorCusto.DBEdit4Exit(nullptr);
            fim();
            gravado.custos << custo.FieldByName(QStringLiteral("ID_CUSTO_TITULO_PAGAR")).AsFloat();
            editorCusto.Grava();
            fim();
        }
    }
    // Leaves the edit opened for the last row, so that the title query goes back to the caller in
    // browse state.
    if (t.State() != db::dsBrowse)
        t.Cancel();
    return gravado;
}

namespace {

// The clerk at the screens: each step a control used as the clerk uses it,
// what kept a step from running noted, the program back in its event loop
// after each.
struct Balconista {
    // Only references are held: the script, the callback and the list of failures must outlive
    // this object.
    ui::ScriptedInteraction &script;
    const std::function<void(const QString &)> &entrePassos;
    QStringList &falhas;

    void Volta(const QString &passo)
    {
        if (entrePassos)
            entrePassos(passo);
    }
    // Returns false in every case, so that a step can note its failure and give its result in one
    // expression.
    bool Falha(const QString &porque)
    {
        falhas << porque;
        return false;
    }
    static QWidget *Campo(QWidget *form, const char *coluna) { return testsupport::CampoDaPagina(form, coluna); }
    bool Digita(QWidget *w, const QString &texto, const QString &onde)
    {
        if (!testsupport::Preenche(w, texto))
            return Falha(onde + QStringLiteral(": no field to type into"));
        Volta(onde);
        return true;
    }
    // The step is named by the form's object name and the column, which tells a VALOR typed in one
    // form from a VALOR typed in another.
    bool Digita(QWidget *form, const char *coluna, const QString &texto)
    {
        return Digita(Campo(form, coluna), texto, form->objectName() + u' ' + QLatin1String(coluna));
    }
    // `botao` may be null, as findChild gives it when nothing matches; that is noted as a failure,
    // like a disabled button.
    bool Clica(QWidget *botao, const QString &onde)
    {
        if (!botao || !botao->isEnabled())
            return Falha(onde + QStringLiteral(": no button to click"));
        testsupport::Clica(botao);
        Volta(onde);
        return true;
    }
    // A click on the tab of `aba`.
    bool ClicaAba(ui::TTabSheet *aba)
    {
        // The tab bar is clicked at the position the caption has among the visible tabs, so a
        // hidden page gives -1 and is told as having no tab. A click alone does not prove the
        // change, hence the check of the active page at the end.
        ui::TPageControl *pc = aba->PageControl();
        const int i = pc->VisibleTabs().indexOf(aba->Caption());
        if (i < 0)
            return Falha(aba->Caption() + QStringLiteral(": no tab"));
        QTabBar *barra = pc->TabBar();
        testsupport::Clica(barra, barra->tabRect(i).center());
        Volta(aba->Caption());
        return pc->ActivePage() == aba || Falha(aba->Caption() + QStringLiteral(": the tab did not come forward"));
    }
    // `botao` clicked opens a modal form, in which `passos` run; the form's
    // Grava, clicked last, closes it (`grava` false: `passos` leave it).
    bool NoFormulario(QWidget *botao, const QString &onde, const std::function<bool(ui::TForm &)> &passos,
                      bool grava = true)
    {
        // The handler is set before the click because it runs during it; `aberto` then tells
        // whether a form came up at all.
        bool aberto = false;
        script.OnModal([&, grava](ui::TForm &form) {
            aberto = true;
            Volta(onde + QStringLiteral(" shown"));
            // A form left open is told by the script.
            if (passos(form) && grava)
                Clica(form.findChild<QWidget *>(QStringLiteral("B_Grava")), onde + QStringLiteral(" Grava"));
        });
        // A click that fails has noted its own reason, and the second test is skipped. True means
        // that a form opened: a step that failed inside it is told in `falhas` alone.
        return Clica(botao, onde) && (aberto || Falha(onde + QStringLiteral(": no form opened")));
    }
};

// Amounts as the clerk types them.
QString Digitado(double v) { return QString::number(v, 'f', 2).replace(u'.', u','); }

} // namespace

TituloGravado NovoTituloNaTela(TF_Titulo_Pagar &browse, ui::ScriptedInteraction &script, const QString &numero,
                               double valor, int instrucoes, double valorInstrucao, int custos, double valorCusto,
                               const std::function<void(const QString &)> &entrePassos,
                               const std::function<void()> &naTela)
{
    TituloGravado gravado;
    Balconista b{script, entrePassos, gravado.falhas};
    db::TQuery &t = browse.Q_TituloPagar;
    b.NoFormulario(browse.B_Novo, QStringLiteral("Novo"), [&](ui::TForm &) {
        TF_Titulo_Pagar_Detalhe &d = *F_Titulo_Pagar_Detalhe;
        // The chain stops at the first step that fails. Values are typed with two decimals and a
        // comma, 100 as 100,00.
        if (!b.Digita(d.DBEdit1, numero, QStringLiteral("NUMERO_TITULO")) ||
            !b.Digita(d.DBEdit2, QString::number(kFornecedor), QStringLiteral("CODIGO_FORNECEDOR")) ||
            !b.Digita(d.DBEdit7, Digitado(valor), QStringLiteral("VALOR")) || !b.ClicaAba(d.TabSheet4))
            return false;
        db::TQuery &linhas = d.Q_Titulo_Modalidade;
        for (int i = 0; i < instrucoes; ++i) {
            const bool feito = b.NoFormulario(d.SpeedButton1, QStringLiteral("Adiciona instrução"), [&](ui::TForm &forma) {
                if (!b.Digita(&forma, "CODIGO_BANCO_MODALIDADE", QString::number(kBancoModalidade)) ||
                    !b.Digita(&forma, "CODIGO_BANCO_FORNECEDOR", QString::number(kBancoFornecedor)) ||
                    !b.Digita(&forma, "VALOR", Digitado(valorInstrucao)))
                    return false;
                // Read before the form's Grava, which NoFormulario clicks once this handler has
                // returned true.
                gravado.instrucoes << linhas.FieldByName(QStringLiteral("ID_TITULO_PAGAR_MODALIDADE")).AsFloat();
                return true;
            });
            if (!feito)
                return false;
            if (i == 0)
                gravado.titulo = t.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).AsFloat();
        }
        if (custos > 0 && !b.ClicaAba(d.TabSheet2))
            return false;
        db::TQuery &linhasCusto = d.Distribuicao->Q_Custo_Titulo_Pagar;
        for (int i = 0; i < custos; ++i) {
            const bool feito = b.NoFormulario(d.b_adiciona, QStringLiteral("Adiciona custo"), [&](ui::TForm &editor) {
                if (!b.Digita(&editor, "VALOR", Digitado(valorCusto)) ||
                    !b.Digita(&editor, "CODIGO_EMPENHO", QString::number(kEmpenho)) ||
                    !b.Digita(&editor, "CODIGO_OBJETO_CUSTO", QString::number(kObjetoCusto)))
                    return false;
                // The history where the editor asks for it.
                if (b.Campo(&editor, "CODIGO_HISTORICO") &&
                    !b.Digita(&editor, "CODIGO_HISTORICO", QString::number(kHistorico)))
                    return false;
                gravado.custos << linhasCusto.FieldByName(QStringLiteral("ID_CUSTO_TITULO_PAGAR")).AsFloat();
                return true;
            });
            if (!feito)
                return false;
        }
        // Reached only when no earlier step has made this handler return.
        if (naTela)
            naTela();
        // Distributed in part, the title may be refused its close (where its
        // species asks for its whole value distributed): it is left as
        // saved, without the close's checks.
        d.AtivaOuDesativa = false;
        return b.Clica(d.B_Sair, QStringLiteral("Sair"));
    }, false);
    // A key still at zero was not read in the instruction loop, as when no instructions were asked
    // for, so it is taken from the browse's current row.
    if (!gravado.titulo)
        gravado.titulo = t.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).AsFloat();
    return gravado;
}

} // namespace balcao
