#pragma once
// The payment-type resets of the newer CNAB 240 tabs: a new instruction's
// columns brought in line with its payment type (other payments' data
// cleared, credit defaults, clearing house), as data for the form to apply.
#include "modality/RegrasCampos.h"

namespace modalidade {

struct EntradaReinicio {
    double banco = 0;
    QString modalidade;
    bool inserindo = false;
    QString lembrada;  // the payment type the resets last applied (V_ModalidadePagamento)
    // The row's current column values (null for a column not read).
    std::function<QVariant(const QString &coluna)> coluna;
    // The supplier's column in its register (Banrisul PIX key and kind).
    std::function<QVariant(const QString &coluna)> fornecedor;
    int itemTipoChave = -1;  // chosen item of Banrisul's PIX key kind group
};

struct Reinicio : Regras {
    std::optional<QString> lembrada;  // set: the new remembered payment type
};

// Nothing for a row not being inserted, or for a bank without a reset.
Reinicio ReiniciaModalidade(const EntradaReinicio &entrada);
// The form's routine of that reset, empty for a bank without one.
QString RotinaReinicio(double banco);

} // namespace modalidade
