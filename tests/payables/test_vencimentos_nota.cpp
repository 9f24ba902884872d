/*
 * Opens the window of an entry invoice's due dates from a query standing on that invoice, and
 * checks which payable titles it lists, in what order and with what display text. The rows are
 * read by a callback handed to the script before the call, and the callback closes the form
 * itself. The same query then serves, empty and closed, to check that no window opens without an
 * invoice.
 */
#include "TitulosFixture.h"

#include "payables/U_Titulo_Pagar_Vencimentos_Notas_Entrada.h"
#include "platform/ui/Render.h"

using namespace titulostest;

TEST_F(TitulosTest, VencimentosDaNotaDeEntrada)
{
    // Title 6 belongs to the invoice without a due-date row; title 8 has a
    // row of another invoice and is not listed; title 5 is named by a row.
    Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = 1, ORIGEM = 'T' WHERE SEQUENCIAL_TITULO_PAGAR = 6"));
    Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = 1 WHERE SEQUENCIAL_TITULO_PAGAR = 8"));
    Executa(QStringLiteral("INSERT INTO TOLVA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, NOTA_ENTRADA, CODIGO_EMPRESA, "
                           "CODIGO_FORNECEDOR, ORIGEM) VALUES (2, 4472, 1, 2, 'M')"));
    Executa(QStringLiteral("INSERT INTO TOLVA_MAT.VENCIMENTOS_NOTA (SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR, VALOR_PAGO) VALUES (2, 8, 0)"));
    db::TQuery notas(QStringLiteral("Data_Base"));
    notas.SQL().SetText(QStringLiteral("SELECT SEQUENCIAL_NOTA_ENTRADA FROM TOLVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :N"));
    notas.ParamByName(QStringLiteral("N")).SetValue(1);
    notas.Open();
    QStringList linhas;
    script->OnModal([&linhas](ui::TForm &f) {
        auto &t = static_cast<TF_Titulo_Pagar_Vencimentos_Notas_Entrada &>(f);
        db::TQuery &q = t.Q_VencimentosNotaEntrada;
        for (q.First(); !q.Eof(); q.Next())
            linhas << q.FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).toString() + " " +
                          q.FieldValues(QStringLiteral("ORIGEM")).toString() + " " + q.FieldByName(QStringLiteral("VALOR")).DisplayText() +
                          " " + q.FieldByName(QStringLiteral("VALOR_LIQUIDADO")).DisplayText();
        ui::RenderToPng(&t, DirPng() + QStringLiteral("vencimentos_nota.png"));
        f.Close();
    });
    AbreVencimentosNotaEntrada(&notas);
    // Ordered by emission: title 6 (40 days ago) before title 5 (15 days ago).
    EXPECT_EQ(linhas, (QStringList{"6 Contatos 15.000,00 5.000,00", "5 Notas de Entradas 9.000,00 0,00"}));

    // No current invoice: nothing opens.
    notas.Close();
    // No invoice has the number 999, so the query is open but has no row; further down it is
    // closed altogether, which is a separate case.
    notas.ParamByName(QStringLiteral("N")).SetValue(999);
    notas.Open();
    // Empties the list of windows shown so far, so that the last check covers just the two calls
    // below.
    script->Take();
    AbreVencimentosNotaEntrada(&notas);
    notas.Close();
    AbreVencimentosNotaEntrada(&notas);
    EXPECT_TRUE(script->Shown().isEmpty());
}
