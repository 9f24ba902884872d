#pragma once
// Unregistered HSBC boletos (CNR), in the older wording of the boleto.
#include "boleto/print/boBoleto5.h"

namespace bo {

class TBoletoSemRegistro : public TFormBoleto {
public:
    TBoletoSemRegistro() : TFormBoleto(TModeloBoleto::SemRegistro) {}
};

} // namespace bo
