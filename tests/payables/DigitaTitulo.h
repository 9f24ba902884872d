#pragma once
// The clerk's typing in the shown title detail.
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "support/Teclado.h"

#include <QTest>
#include <gtest/gtest.h>

namespace titulostest {

// Adds `texto` at the end of the title number and clicks Save.
inline void AcrescentaAoNumeroEGrava(TF_Titulo_Pagar_Detalhe &d, const QString &texto)
{
    QWidget *numero = d.findChild<QWidget *>(QStringLiteral("DBEdit1"));
    ASSERT_NE(numero, nullptr);
    numero->setFocus();
    testsupport::Tecla(numero, Qt::Key_End);
    testsupport::Digita(numero, texto);
    testsupport::Tecla(numero, Qt::Key_Tab);
    QTest::mouseClick(d.findChild<QWidget *>(QStringLiteral("B_Grava")), Qt::LeftButton);
}

} // namespace titulostest
