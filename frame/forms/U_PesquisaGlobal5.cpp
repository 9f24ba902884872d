/*
 * Turns the shared lookup of generation 2 into generation 5 by passing its own operator list and
 * button texts to the base constructor.
 */
#include "frame/forms/U_PesquisaGlobal5.h"

TF_PesquisaGlobal5 *F_PesquisaGlobal5 = nullptr;

const QStringList &OperadoresGeracao5()
{
    // Default operators are given as 1-based positions in this list, so 3 must remain "Contendo".
    static const QStringList operadores{"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"};
    return operadores;
}

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget *owner)
    : TF_PesquisaGlobal2(owner, "F_PesquisaGlobal5",
                         {OperadoresGeracao5(), true, true, true, "B_Localiza", "&Localizar", "&Localizar"})
{
}

rtl::Variant TF_PesquisaGlobal5::Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                                      pgStyle Style, const QString &OrderField, const U_TOLVA::Binds &valores)
{
    return Abre(SQL, ResultField, DefaultField, DefaultOperator, Style, OrderField, valores);
}
