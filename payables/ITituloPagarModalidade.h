#pragma once
// The payment-modality form as the title detail drives it: one payment
// instruction of the title through the record editor's protocol. The form
// belongs to the payment-modality screens; until they register it the
// detail's instruction buttons refuse with a message.
#include "platform/ui/Types.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace db {
class TQuery;
}

namespace titulopagar {

class ITituloPagarModalidade {
public:
    virtual ~ITituloPagarModalidade() = default;
    // Normal mode: the form inserts, changes or deletes the row itself (a
    // row left in edit or insert when the form closes is cancelled).
    virtual void NovoRegistro(db::TQuery &instrucoes) = 0;
    virtual void AlteraRegistro(db::TQuery &instrucoes) = 0;
    virtual void ExcluiRegistro(db::TQuery &instrucoes) = 0;
    // Return mode: the detail has already put the instruction query into
    // insert or edit; the form is only shown.
    virtual ui::TModalResult ShowModal() = 0;
    // Copies the boleto-field grid into the row being saved: every grid row
    // (true) or the current one (false). A field name that names no column
    // of the row raises, which aborts the save.
    virtual void SetaValorCampoBoleto(bool todosCampos) = 0;
    // Remittance layout of the row's paying bank ("CNAB 240", ...).
    virtual QString leiaute_pagfor() const = 0;
    // Focus after a refused save, each only when the control can take it:
    // the row's value edit (DBEdit1) and its form-of-payment combo (DBComboBox1).
    virtual void FocaValor() = 0;
    virtual void FocaFormaLancamento() = 0;
    // The reads the form's show makes first on the row now being entered or
    // changed, none waiting for another's answer: the statements and values
    // (`leituras`) and the form's own queries, their values set (`proprias`),
    // for the detail to send with the reads of the row's insertion.
    virtual void LeiturasDaExibicao(QList<std::pair<QString, QVariantMap>> &leituras, std::vector<db::TQuery *> &proprias)
    {
        (void)leituras;
        (void)proprias;
    }
};

// Creates the form owned by the detail (it dies with it).
using FabricaModalidade = std::function<std::unique_ptr<ITituloPagarModalidade>(QWidget *detalhe)>;
void RegistraModalidade(FabricaModalidade fabrica);
// nullptr while nothing is registered.
std::unique_ptr<ITituloPagarModalidade> CriaModalidade(QWidget *detalhe);

} // namespace titulopagar
