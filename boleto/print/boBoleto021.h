#pragma once
// Banestes's boleto: its mark in every section and the ASBACE key.
#include "boleto/print/boBoleto5.h"

namespace bo {

class TBoleto021 : public TFormBoleto {
public:
    TBoleto021() : TFormBoleto(TModeloBoleto::Banestes) {}
};

} // namespace bo
