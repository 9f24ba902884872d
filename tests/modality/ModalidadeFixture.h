/*
 * Gives the modality tests a ready form: it opens title 8 through the titles fixture, borrows the
 * modality form held by the title's detail, and makes the detail's instruction query editable.
 * Tests then either call NovaInstrucao, which inserts a row and runs FormShow directly, or click
 * through the detail and handle the modal form from a script. Form, detail and test share one
 * query, Q_Titulo_Modalidade, so a value a test sets there is what the form works on. SetUp must
 * finish before any helper is used.
 */
#pragma once
// The stand-in database with every paying bank the form knows, a payable
// title opened in its browse and detail, and the payment-modality form that
// the detail created for itself.
#include "../payables/TitulosFixture.h"
#include "banks/BancoRotinas.h"
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "platform/db/UpdateSQL.h"

namespace modalidadetest {

// The raw form pointer is borrowed from the detail, while the update object belongs to the fixture
// and the query merely points at it.
class ModalidadeTest : public titulostest::TitulosTest {
protected:
    void SetUp() override
    {
        TitulosTest::SetUp();
        Abre(8);
        form = dynamic_cast<TF_Titulo_Pagar_Detalhe_Modalidade *>(Detalhe().F_Titulo_Pagar_Detalhe_Modalidade.get());
        ASSERT_NE(form, nullptr);
        db::TQuery &q = Detalhe().Q_Titulo_Modalidade;
        if (!q.SQL().Text().contains(QStringLiteral("LEIAUTE_PAGFOR"), Qt::CaseInsensitive)) {
            // The columns the instruction query joins for the form.
            q.Close();
            // The digitable line is cut into four pieces of 12 characters, starting at 1, 13, 25
            // and 37. The left joins keep an instruction whose bank or INSS parameter is absent.
            q.SQL().SetText(QStringLiteral(
                "SELECT M.*, BC.NOME BANCO_CREDITO, BM.NOME BANCO_MODALIDADE, BM.LEIAUTE_PAGFOR,"
                " P.CODIGO CODIGO_PARAMETRO_PAG_INSS, SUBSTR(P.DESCRICAO, 1, 250) DESCRICAO_PARAMETRO_PAG_INSS,"
                " SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 1, 12) LINHA_DIGITAVEL_BLOCO1, SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 13, 12) LINHA_DIGITAVEL_BLOCO2,"
                " SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 25, 12) LINHA_DIGITAVEL_BLOCO3, SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 37, 12) LINHA_DIGITAVEL_BLOCO4"
                "  FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE M"
                "  LEFT JOIN TOLVA_FIN.BANCO BC ON BC.CODIGO_BANCO = M.CODIGO_BANCO_FORNECEDOR"
                "  LEFT JOIN TOLVA_FIN.BANCO BM ON BM.CODIGO_BANCO = M.CODIGO_BANCO_MODALIDADE"
                "  LEFT JOIN TOLVA_RH.PARAMETRO_PAGAMENTO_INSS P ON P.ID_PARAMETRO_PAGAMENTO_INSS = M.ID_PARAMETRO_PAGAMENTO_INSS"
                " WHERE M.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR ORDER BY M.ID_TITULO_PAGAR_MODALIDADE"));
        }
        if (!q.UpdateObject) {
            QStringList colunas;
            db::TQuery c(QStringLiteral("Data_Base"));
            c.SQL().SetText(QStringLiteral("SELECT COLUMN_NAME FROM ALL_TAB_COLUMNS WHERE OWNER = 'TOLVA_FIN' AND "
                                           "TABLE_NAME = 'TITULO_PAGAR_MODALIDADE'"));
            // Column names come from the dictionary, so the update statements follow the table as
            // the test database defines it.
            for (c.Open(); !c.Eof(); c.Next())
                colunas << c.FieldByName(QStringLiteral("COLUMN_NAME")).AsString();
            bancos::MontaAtualizacao(upd, QStringLiteral("TOLVA_FIN.TITULO_PAGAR_MODALIDADE"), colunas,
                                     QStringLiteral("ID_TITULO_PAGAR_MODALIDADE"), QStringLiteral("--PRG #6018"));
            q.UpdateObject = &upd;
        }
        form->CadastroBanco = [this] { ++cadastros; };
    }
    void TearDown() override
    {
        // The query must let go of upd before the fixture, which owns it, is destroyed.
        Detalhe().Q_Titulo_Modalidade.UpdateObject = nullptr;
        TitulosTest::TearDown();
    }
    db::TQuery &Instrucoes() { return Detalhe().Q_Titulo_Modalidade; }
    // The title's instructions read again.
    db::TQuery &Reabre()
    {
        db::TQuery &q = Instrucoes();
        q.Close();
        // The parameter is set while the query is closed, so the reopening fetches title 8.
        q.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetAsFloat(8);
        q.Open();
        return q;
    }
    // The Bradesco layout of the paying bank 237.
    void LeiauteBradesco(const QString &leiaute)
    {
        Executa(QStringLiteral("UPDATE TOLVA_FIN.BANCO SET LEIAUTE_PAGFOR = :L WHERE CODIGO_BANCO = 237"), {{"L", leiaute}});
    }
    // A new instruction of the bank shown as the form shows it, without the modal loop.
    void NovaInstrucao(double banco, const QString &tipo = {}, const QString &leiaute = QStringLiteral("CNAB 240"))
    {
        db::TQuery &q = Instrucoes();
        if (!q.Active())
            Reabre();
        q.Insert();
        q.FieldByName(QStringLiteral("CODIGO_BANCO_MODALIDADE")).SetAsFloat(banco);
        if (!tipo.isEmpty())
            q.FieldByName(QStringLiteral("MODALIDADE_PAGAMENTO")).SetAsString(tipo);
        // The layout is set by hand because FormShow on a new row keeps the one the form already
        // holds. Bank and type go in before FormShow, which picks the tab from them.
        form->MainTable = &q;
        form->leiautePagfor = leiaute;
        form->FormShow(nullptr);
    }
    template <class T = QWidget>
    T *F(const char *nome)
    {
        T *w = form->C<T>(QString::fromLatin1(nome));
        EXPECT_NE(w, nullptr) << nome;
        return w;
    }
    QStringList AbasVisiveis() { return form->PageControl1->VisibleTabs(); }

    TF_Titulo_Pagar_Detalhe_Modalidade *form = nullptr;
    db::TUpdateSQL upd;
    int cadastros = 0;
};

} // namespace modalidadetest
