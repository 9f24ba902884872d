#pragma once
// Lookup dialog, generation 2: the caller hands over a complete SELECT, the
// dialog wraps it between the WHERE and ORDER BY markers and adds the search
// condition itself. Generation 5 (U_PesquisaGlobal5) and the multi-selection
// lookup share the text rules below; only the table of differences varies.
#include "frame/common/U_TOLVA.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"

#include <QStringList>

namespace Pesquisa {

inline const QString MarcaWhere = QStringLiteral("/* Clausula WHERE */");
inline const QString MarcaOrderBy = QStringLiteral("/* Clausula ORDER BY */");

// Column names from the database may hold blanks, accents or quotes.
QString Aspas(const QString &nome);
// Index of the last line holding the text, -1 when none.
int UltimaLinha(const QStringList &linhas, const QString &marca);

// The search condition of one operator: the SQL after the column and the
// value to bind as :WordSearch (wildcards added). The value never enters the text.
struct Condicao {
    QString sql;
    QString valor;
};
Condicao Predicado(const QString &operador, const QString &valor);

enum class Caixa { Maiuscula, Minuscula, Identico };
// The search line "WHERE <column expression> <condition>" and its bound value.
Condicao MontaBusca(const QString &coluna, const QString &operador, const QString &texto, Caixa caixa);
// Drops the previous search (from the WHERE marker up to the ORDER BY
// marker) and puts the marker and the new line in its place.
QStringList InsereBusca(const QStringList &linhas, const QString &linhaWhere);
// Everything from the last ORDER BY marker on is replaced by the marker and
// "ORDER BY <field>"; the search, standing before the marker, stays.
QStringList OrdenaPor(const QStringList &linhas, const QString &campo);

// Binds values by parameter name (names compare without regard to case).
void AtribuiParametros(db::TQuery &query, const U_TOLVA::Binds &valores);

// Generation 5: walks the rows; true when exactly one exists. With two or
// more the cursor goes back to the first row.
bool UmaLinhaSo(db::TDataSet &query);

// A push button of the dialogs' toolbars.
ui::TButton *Botao(QWidget *pai, const QString &nome, const QString &legenda, const QString &dica = {});

// Widens the grid's columns to their titles and the fields' sizes.
void AjustaColunas(ui::TCustomGrid *grid, db::TDataSet &dados);
// The list menu's cancel shortcut (Esc) works wherever the focus is in the
// lookup, not only on the list.
void CancelaComEsc(ui::TForm &lookup, ui::TMenuItem *cancela);

} // namespace Pesquisa

// What every lookup generation has: the query on "Data_Base", the
// toolbar with OK and Cancel, the grid over the query and the two context
// menus. Enter, double click and Esc choose or cancel; the search items are
// left to the dialog.
class TF_PesquisaBase : public ui::TForm {
public:
    db::TQuery Query;
    db::TDataSource DataSource1;
    ui::TPanel *Panel_ToolBar;
    ui::TButton *B_OK;
    ui::TButton *B_Cancela;
    ui::TDBGrid *DBGrid1;
    ui::TPopupMenu *PopupMenu1;
    ui::TMenuItem *Pesquisar1, *OK1, *Cancela1;
    ui::TPopupMenu *PopupMenu2;
    ui::TMenuItem *Localizar1;

protected:
    TF_PesquisaBase(QWidget *owner, const QString &name, const QString &legendaF3);
    // Closes the query when Open returns, however it returns.
    struct FechaQuery {
        db::TQuery &q;
        ~FechaQuery() { q.Close(); }
    };
};

enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

// What tells the generations apart.
struct GeracaoPesquisa {
    QStringList operadores;    // the operator list, in its order
    bool confirmaUnico;        // a search with exactly one hit confirms
    bool ocultaRowid;          // ROWID columns are hidden and not searchable
    bool buscaNaBarra;         // the search button sits in the toolbar
    QString nomeBusca;         // name and caption of the search button
    QString legendaBusca;
    QString legendaMenuBusca;  // caption of the grid menu's F3 item
};

class TF_PesquisaGlobal2 : public TF_PesquisaBase {
public:
    explicit TF_PesquisaGlobal2(QWidget *owner = nullptr);

    // Returns column ResultField (1-based) of the chosen row; Null when
    // cancelled or the list is empty. Named values bind by name besides
    // :WordSearch. A SELECT that fails to open raises before showing.
    rtl::Variant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                      const U_TOLVA::Binds &valores = {});
    QString Predicado(const QString &operador, const QString &valor) const;

    ui::TPanel *Panel_Pesquisa;
    ui::TComboBox *ComboBox1;
    ui::TComboBox *ComboBox2;
    ui::TEdit *Word_Search;
    ui::TRadioButton *RadioMaiuscula;
    ui::TRadioButton *RadioMinuscula;
    ui::TRadioButton *RadioIdentico;
    ui::TButton *B_Busca;  // B_Pesquisa (generation 2) or B_Localiza (generation 5)

    void FormShow(QObject *) override;
    void B_PesquisaClick(QObject *);
    void DBGrid1TitleClick(ui::TGridColumn *Column);

protected:
    TF_PesquisaGlobal2(QWidget *owner, const QString &name, GeracaoPesquisa geracao);
    rtl::Variant Abre(const QString &sql, int resultField, int defaultField, int defaultOperator, pgStyle style,
                      const QString &orderField, const U_TOLVA::Binds &valores);
    void AbreQuery();
    Pesquisa::Caixa CaixaEscolhida() const;

    GeracaoPesquisa m_geracao;
    pgStyle m_style = pgWordSearch;
};

extern TF_PesquisaGlobal2 *F_PesquisaGlobal2;
