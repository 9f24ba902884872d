#pragma once
// The payment-modality form as the title detail drives it: one payment
// instruction of the title through the record editor's protocol. The form
// belongs to the payment-modality screens; until they register it the
// detail's instruction buttons refuse with a message.
#include <QWidget>
#include <functional>
#include <memory>

namespace db {
class TQuery;
}

namespace titulopagar {

class ITituloPagarModalidade {
public:
    virtual ~ITituloPagarModalidade() = default;
    virtual void NovoRegistro(db::TQuery &instrucoes) = 0;
    virtual void AlteraRegistro(db::TQuery &instrucoes) = 0;
    virtual void ExcluiRegistro(db::TQuery &instrucoes) = 0;
};

// Creates the form owned by the detail (it dies with it).
using FabricaModalidade = std::function<std::unique_ptr<ITituloPagarModalidade>(QWidget *detalhe)>;
void RegistraModalidade(FabricaModalidade fabrica);
// nullptr while nothing is registered.
std::unique_ptr<ITituloPagarModalidade> CriaModalidade(QWidget *detalhe);

} // namespace titulopagar
