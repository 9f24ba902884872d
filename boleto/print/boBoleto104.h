#pragma once
// Caixa's boleto: its own mark, headings and service memo.
#include "boleto/print/boBoleto5.h"

namespace bo {

class TBoleto104 : public TFormBoleto {
public:
    TBoleto104() : TFormBoleto(TModeloBoleto::Caixa) {}
};

} // namespace bo
