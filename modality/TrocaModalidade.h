#pragma once
// The payment-type change of the older bank tabs: the chosen item of the
// tab's combo gives the row's payment type code, its defaults and the
// columns of other payments that it clears.
#include "modality/RegrasCampos.h"

namespace modalidade {

struct EntradaTroca {
    double banco = 0;             // CODIGO_BANCO_MODALIDADE
    QString leiaute;              // the form's leiaute_pagfor
    int item = -1;                // chosen item, in the order of the tab's table
    QString legenda;              // caption of the chosen item; when set, it decides the item
    bool inserindo = false;
    bool editando = false;
    // The row's current column values.
    std::function<QVariant(const QString &coluna)> coluna;
    // The supplier's column in its register (PIX key and kind).
    std::function<QVariant(const QString &coluna)> fornecedor;
    QString observacaoPagfor;     // the title's OBSERVACAO_PAGFOR
};

struct Aviso {
    QString titulo;  // set: a message box with this caption; empty: a warning dialog
    QString texto;
};

struct Troca : Regras {
    std::optional<QString> codigo;  // the new MODALIDADE_PAGAMENTO; nullopt: no item, no code
    QList<Aviso> avisos;            // shown before the columns are written
    bool ajustaCampos = false;      // AjustaCamposModalidade follows
};

// The combo of the row's bank tab; empty for a bank without one.
QString ComboModalidade(double banco, const QString &leiaute);
// The captions of a tab's combo, in the order of its table.
QStringList ItensModalidade(const QString &combo);
Troca TrocaModalidade(const EntradaTroca &entrada);

} // namespace modalidade
