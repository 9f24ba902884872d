#pragma once
// Lookup dialog, generation 5: generation 2 plus an initial sort column,
// automatic choice when a search finds exactly one row, and hidden ROWID
// columns (still counted when columns are numbered).
#include "frame/forms/U_PesquisaGlobal2.h"

class TF_PesquisaGlobal5 : public TF_PesquisaGlobal2 {
public:
    explicit TF_PesquisaGlobal5(QWidget *owner = nullptr);

    // OrderField names a column of the SELECT to sort by, or is empty.
    rtl::Variant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                      const QString &OrderField, const U_TOLVA::Binds &valores = {});

    ui::TButton *B_Localiza() const { return B_Busca; }
};

extern TF_PesquisaGlobal5 *F_PesquisaGlobal5;

// The operators of generation 5 and of the multi-selection lookup, in their order.
const QStringList &OperadoresGeracao5();
