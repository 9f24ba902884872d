/*
 * Hands the base report its fixed title, footer texts and logo flag.
 */
#include "frame/forms/U_Relatorio_Default5.h"

TF_Relatorio_Default5::TF_Relatorio_Default5()
    : TF_Relatorio_Default({"Visualização", " TOLVA - Sistemas Corporativos", "ShapeRodape", true})
{
}
