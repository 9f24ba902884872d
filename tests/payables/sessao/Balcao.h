#pragma once
#include <functional>
// One clerk's titles on the database "Data_Base": the title browse and its
// detail, written through the screens' own saves (the detail's save of the
// title, a record editor's save of each instruction row), as a clerk's
// session writes them.
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/db/Query.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Interaction.h"

#include <QList>
#include <QString>

namespace balcao {

// The browse as the contract detail prepares it: the title query opened on
// a key (-1 for an empty set) with every status box ticked. Creates the
// browse (and with it the detail) on first use.
inline db::TQuery &AbreTitulos(TF_Titulo_Pagar *&browse, double chave, const char *aberto = "S",
                               const char *liquidado = "S", const char *vencido = "S")
{
    if (!browse)
        browse = ui::TForm::Create<TF_Titulo_Pagar>(nullptr);
    db::TQuery &t = browse->Q_TituloPagar;
    browse->AbreEmpresas();
    t.Close();
    t.ParamByName(QStringLiteral("chave")).SetAsFloat(chave);
    t.ParamByName(QStringLiteral("empresa")).SetAsFloat(0);
    t.ParamByName(QStringLiteral("Usuario")).SetAsString(QStringLiteral("TOLVA"));
    t.ParamByName(QStringLiteral("aberto")).SetAsString(QString::fromLatin1(aberto));
    t.ParamByName(QStringLiteral("liquidado")).SetAsString(QString::fromLatin1(liquidado));
    t.ParamByName(QStringLiteral("vencido")).SetAsString(QString::fromLatin1(vencido));
    t.Open();
    return t;
}

// What one new title's saves wrote: its key, its instruction rows' and its
// cost lines' keys, in the order they were drawn.
struct TituloGravado {
    double titulo = 0;
    QList<double> instrucoes;
    QList<double> custos;
    // What kept the clerk from a step (a control not found, a button
    // disabled, a form that did not open or close): empty when every step ran.
    QStringList falhas;
};

// A new title as the clerk enters it: the browse's insert gives its
// defaults and its key, the detail's save writes it; then `instrucoes`
// credit instructions of `valorInstrucao` each, every one saved by itself,
// and `custos` cost lines of `valorCusto` each, saved by the line editor.
// `fimDeAcao`, when given, runs where the clerk's program would return to
// its event loop: after each save and after leaving each field.
TituloGravado NovoTitulo(TF_Titulo_Pagar *&browse, const QString &numero, double valor, int instrucoes,
                         double valorInstrucao, int custos = 0, double valorCusto = 0,
                         const std::function<void()> &fimDeAcao = {});

// The same title entered as the clerk enters it on the screens, each
// control used as the clerk uses it: the browse's Novo clicked opens the
// detail, its number, supplier code and value typed and each left with Tab;
// the "Modalidade Pagamento" tab clicked and its Adiciona clicked, which
// saves the new title and opens the payment form, where the paying bank, the
// supplier's bank and the value are typed and its Grava clicked, once per
// instruction; the "Distribuição Financeira" tab clicked, its Adiciona
// clicked and in the line editor the value, the commitment, the cost object
// (and the history where it is asked) typed and its Grava clicked, once per
// line. `naTela` runs then, the detail still shown; the detail is left
// after it. The modal forms are played through `script`. `entrePassos`,
// when given, runs where the clerk's program returns to its event loop:
// after each of the clerk's steps, told what the step was.
TituloGravado NovoTituloNaTela(TF_Titulo_Pagar &browse, ui::ScriptedInteraction &script, const QString &numero,
                               double valor, int instrucoes, double valorInstrucao, int custos, double valorCusto,
                               const std::function<void(const QString &)> &entrePassos = {},
                               const std::function<void()> &naTela = {});

} // namespace balcao
