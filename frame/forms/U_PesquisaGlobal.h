#pragma once
// Lookup dialog, generation 1: the caller writes the SELECT into Query and
// sets ResultField and WordSearch; the typed text reaches the SELECT as the
// parameter :WordSearch.
#include "frame/forms/U_PesquisaGlobal2.h"

#include <QVariantList>

class TF_PesquisaGlobal : public TF_PesquisaBase {
public:
    explicit TF_PesquisaGlobal(QWidget *owner = nullptr);

    int ResultField = 1;
    bool WordSearch = false;
    // Every column of the row chosen by the last confirmed Open.
    QVariantList Results;

    // Column ResultField of the chosen row, Null when cancelled or the list
    // is empty. Named values bind by name besides :WordSearch.
    rtl::Variant Open(const U_TOLVA::Binds &valores = {});
    rtl::Variant GetResults(int Index) const;

    ui::TPanel *Panel_Pesquisa;
    ui::TLabel *Label1;
    ui::TRadioButton *RadioButton1, *RadioButton2, *RadioButton3;
    ui::TEdit *Word_Search;
    ui::TButton *B_Pesquisa;

    void FormShow(QObject *) override;
    void B_PesquisaClick(QObject *);

private:
    void AtribuiWordSearch();
};

extern TF_PesquisaGlobal *F_PesquisaGlobal;

// Sort by a click on a column title of any grid over a query: ascending,
// then descending on the next click of the same title. A failing text is
// put back with "Erro no filtro!" and the silent abort.
void OrdenaGridPorColuna(ui::TCustomGrid *grid, ui::TGridColumn *Column);
// The text rule of that sort, apart from the query.
QString OrdenaTextoPorColuna(const QString &sql, const QString &campo);
