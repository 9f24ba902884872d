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

} // namespace balcao
