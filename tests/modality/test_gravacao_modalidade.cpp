// The form as the title detail opens it: add, change and delete an
// instruction through the detail's buttons, and the save's own rules.
#include "ModalidadeFixture.h"

using namespace modalidadetest;

namespace {

struct Credito {
    double banco;
    const char *leiaute;
    const char *combo;  // empty: a newer tab, the type comes from its list
    int item;
    const char *tipo;
};

} // namespace

TEST_F(ModalidadeTest, GravaUmaInstrucaoDeCreditoDeCadaBanco)
{
    const QList<Credito> casos{
        {1, "CNAB 240", "dbFormaLancamento", 0, "01"},
        {33, "CNAB 240", "dbFormaLancamentoSantander", 1, "03"},
        {41, "CNAB 240", "", -1, "01"},
        {237, "PAGFOR", "DBComboBox1", 0, "01"},
        {237, "CNAB 240", "DBCBFormaLancamentoBradesco", 3, "01"},
        {341, "CNAB 240", "dbFormaLancamentoItau", 0, "01"},
        {356, "CNAB 240", "dbFormaLancamentoReal", 0, "01"},
        {399, "CNAB 240", "DBComboBox2", 2, "03"},
        {409, "CNAB 240", "dbFormaLancamentoUnb", 0, "01"},
        {745, "CNAB 240", "dbFormaLancamentoCtb", 0, "071"},
        {637, "CNAB 240", "", -1, "01"},
        {756, "CNAB 240", "", -1, "01"},
        {422, "CNAB 240", "", -1, "CC"},
        {748, "CNAB 240", "", -1, "01"},
    };
    db::TQuery &titulo = browse->Q_TituloPagar;
    Reabre();
    for (const Credito &c : casos) {
        const QString caso = QStringLiteral("%1 %2").arg(c.banco).arg(QString::fromLatin1(c.leiaute));
        if (c.banco == 237)
            LeiauteBradesco(QString::fromLatin1(c.leiaute));
        if (titulo.State() == db::dsBrowse)
            titulo.Edit();
        script->OnModal([&](ui::TForm &) {
            db::TQuery &q = Instrucoes();
            q.FieldByName(QStringLiteral("CODIGO_BANCO_MODALIDADE")).SetAsFloat(c.banco);
            form->DBEdit2Exit(form->DBEdit2);
            if (*c.combo) {
                auto *cb = form->C<ui::TComboBox>(QString::fromLatin1(c.combo));
                q.FieldByName(QStringLiteral("DESCRICAO_MODALIDADE")).SetAsString(cb->Items().value(c.item));
                ASSERT_EQ(cb->ItemIndex(), c.item) << caso.toStdString();
                cb->OnChange(cb);
            } else {
                q.FieldByName(QStringLiteral("MODALIDADE_PAGAMENTO")).SetAsString(QString::fromLatin1(c.tipo));
                q.FieldByName(QStringLiteral("DESCRICAO_MODALIDADE")).SetAsString(QStringLiteral("Crédito em Conta Corrente"));
                form->AjustaCamposModalidade();
            }
            q.FieldByName(QStringLiteral("VALOR")).SetAsFloat(1);
            form->B_GravaClick(form->B_Grava);
        });
        try {
            Detalhe().SpeedButton1Click(nullptr);
        } catch (const std::exception &e) {
            ADD_FAILURE() << caso.toStdString() << ": " << e.what() << ": " << script->Texts().join(" | ").toStdString();
        }
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = 8"
                                       " AND CODIGO_BANCO_MODALIDADE = :B AND MODALIDADE_PAGAMENTO = :T"),
                        {{"B", c.banco}, {"T", QString::fromLatin1(c.tipo)}})
                      .toInt(),
                  c.banco == 237 && QLatin1String(c.leiaute) == QLatin1String("CNAB 240") ? 2 : 1)
            << caso.toStdString() << ": " << script->Texts().join(" | ").toStdString();
        script->Take();
    }
}
