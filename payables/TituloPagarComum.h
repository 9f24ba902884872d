#pragma once
// Small reads shared by the payable-title screens.
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace titulopagar {

double Numero(const QVariant &v);
QString Texto(const QVariant &v);
bool Vazio(const QVariant &v);
// The first column of the first row (Null when none), values bound by name.
QVariant Valor(const QString &sql, const QVariantMap &binds = {});
QString NomeEmpresa(double empresa);
// A configuration switch counts as on only when it reads exactly 1.
bool ChaveLigada(const QString &coluna);
// Focuses a control of the title detail by name, when it can take the focus.
void FocaDetalhe(const char *nome);

} // namespace titulopagar

namespace titulopagar {

// ":NOME0, :NOME1, ..." for a list of values bound one by one.
QString ListaParametros(const QString &nome, int quantos);

} // namespace titulopagar
