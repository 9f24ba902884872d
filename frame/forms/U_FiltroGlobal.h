#pragma once
// Filter and sort dialog of the generation-2 browse: a criterion typed as
// text (helped by buttons that insert comparisons whose values become bound
// :pFiltroN parameters) and a sort list; the dialog wraps the browse's
// initial SQL with them, tries the result and hands back the new text and
// the parameters it uses.
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/PageControl.h"

#include <QList>

namespace Filtro {

// The criterion typed by hand runs inside the module's SQL, so only a small
// language passes: the query's quoted column names, the parameters given,
// numbers and quoted texts, comparisons, LIKE, BETWEEN, IN, IS [NOT] NULL,
// AND, OR, NOT and parentheses. Returns what is wrong, or empty when valid.
QString ValidaCriterio(const QString &criterio, const QStringList &colunas, const QStringList &parametros);

// A date typed as dd/mm/yyyy; false for anything else.
bool LeData(const QString &texto, double &data);

// A typed value as a parameter of the column's type: text for text columns,
// a date for date columns (false when it is none), the text as typed for
// the others, which the database converts.
bool ValorDoCampo(const db::TField *campo, const QString &texto, db::TParam &param);

} // namespace Filtro

class TF_FiltroGlobal : public ui::TForm {
public:
    explicit TF_FiltroGlobal(QWidget *owner = nullptr);

    QString SQL_MAINTABLE;
    QString CONDICAO_EXTRA;
    int ParametersCount = 0;
    // Per parameter of the new SQL: name, data type and value.
    QList<db::TParam> ParametersValues;

    // Shown unless Oculto. Confirmed (or Oculto): the new SQL text; cancelled:
    // the query's current text, unchanged. Oculto and a failing OK step: the
    // silent abort.
    QString Filtro(db::TQuery &query, bool Oculto);
    // The condition text of one comparison, empty when nothing is appended.
    QString Expressao(const QString &titulo, const QString &operador);
    QString ExpressaoLike(int opcao);
    QString Periodo();
    // The sort list as an ORDER BY list; every name quoted.
    QString AjustaOrdenacao() const;

    ui::TPageControl *PageControl1;
    ui::TListBox *ListFieldWhere;
    ui::TMemo *MemoWhere;
    ui::TButton *B_Limpar, *B_Restaurar;
    ui::TGroupBox *GroupOperadores;
    ui::TListBox *ListFieldOrder;
    ui::TListBox *ListFieldOrderSelect;
    ui::TButton *B_adiciona, *B_Remove;
    ui::TCheckBox *ckDesc;
    ui::TButton *B_OK, *B_Cancela;

    void B_OKClick(QObject *);
    void B_adicionaClick(QObject *);
    void B_RemoveClick(QObject *);

private:
    void Acrescenta(const QString &texto);
    // The selected column, empty when none.
    QString CampoEscolhido() const;
    QString NovoParametro(const db::TParam &valor);
    int MaiorNumeroFiltro() const;
    db::TQuery *MTable = nullptr;
    QString StrWhere;
    QString ResultCommand;
    QList<db::TParam> m_capturados;  // the main query's parameters
    QList<db::TParam> m_valores;     // the pFiltro values entered in this use
    db::TQuery Query1;
};
