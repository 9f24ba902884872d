#pragma once
// The generation-5 report frame: the same layout, titled "Visualização",
// with its own footer line and the logo loaded again before each page header.
#include "frame/forms/U_Relatorio_Default.h"

class TF_Relatorio_Default5 : public TF_Relatorio_Default {
public:
    TF_Relatorio_Default5();
    report::Shape *ShapeRodape() const { return LinhaRodape; }
};
