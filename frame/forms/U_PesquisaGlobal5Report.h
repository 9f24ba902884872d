#pragma once
// Multi-selection lookup of the report screens: a generation-5 lookup on a
// DevExpress grid that returns a list of keys (ticked rows) and can narrow
// the list to active or inactive rows through an active-flag column.
#include "frame/forms/U_PesquisaGlobal5.h"

#include <optional>

struct TParametrosPesquisa {
    QString Sql;
    // Multi-selection: the column returned per ticked row, counted from 0
    // (SEL is column 0).
    QVariant ResultField = 1;
    QVariant DefaultField = 2;
    QVariant DefaultOperator = 3;  // 3 = "Contendo"
    QString nomeCampoAtivo;
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false;
    bool EscondeCheckAtivoInativo = false;
    // Values the SELECT refers to as :name.
    U_TOLVA::Binds Parametros;
};

class TF_PesquisaGlobal5Report : public ui::TForm {
public:
    static constexpr int kColunasExibidas = 9;

    explicit TF_PesquisaGlobal5Report(QWidget *owner = nullptr);

    TParametrosPesquisa parametrosPesquisa;

    // The chosen values as text; none when cancelled or nothing was chosen.
    // Single selection: every column of the row. Multi-selection: column
    // ResultField of each ticked row, or of the one row left by a search.
    // A failure resets the parameters and passes on, with no list.
    std::optional<QStringList> Open();
    QString Predicado(const QString &operador, const QString &valor) const;
    void LimpaParametros();

    db::TQuery Query;
    db::TDataSource DataSource1;
    ui::TPanel *Panel_ToolBar;
    ui::TButton *B_OK, *B_Cancela, *B_Localiza;
    ui::TPanel *Panel_Pesquisa;
    ui::TRadioButton *RadioMaiuscula, *RadioMinuscula, *RadioIdentico;
    ui::TComboBox *ComboBox1, *ComboBox2;
    ui::TEdit *Word_Search;
    ui::TPanel *pnlAtivo;
    ui::TCheckBox *chkAtivos, *chkInativos;
    ui::TPanel *pnlMultiplasSelecao;
    ui::TButton *b_SelecionarTodos, *b_DesmarcarTodos, *b_InverterSelecao;
    ui::TcxGrid *cxGrid1;
    ui::TcxGridDBTableView *cxGrid1DBTableView1;
    ui::TGridColumn *grdColunSelecionado;
    QList<ui::TGridColumn *> grdColunas;  // the nine display columns
    ui::TGridColumn *grdAtivo;
    ui::TPopupMenu *PopupMenu1;
    ui::TMenuItem *Pesquisar1, *OK1, *Cancela1;
    ui::TPopupMenu *PopupMenu2;
    ui::TMenuItem *Localizar1;

    void FormShow(QObject *) override;
    void B_LocalizaClick(QObject *);
    void Marca(int como);  // 1 tick all, 0 untick all, -1 invert

private:
    void MontaConsulta();
    void LigaColunas();
    std::optional<QStringList> Resultado();
    bool m_ajustandoAtivos = false;
};

extern TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report;
