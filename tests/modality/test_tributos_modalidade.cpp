// Bills and taxes paid by their collection barcode on the six pages that
// take one: the barcode or its four blocks are checked by the collection
// rules before the row is written, and the entry layout sets what is editable.
#include "CodigosTeste.h"
#include "ModalidadeFixture.h"
#include "TelaTeste.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"

using namespace modalidadetest;
using namespace codigosteste;
using namespace telateste;

namespace {

// Widget names of one bank's page, kept as strings because the tests look the widgets up on the
// form by object name; a renamed widget therefore breaks a test when it runs, not when it
// compiles. In grupo, item 0 is the barcode layout and item 1 the four-block layout.
// valorDocumento is true where leaving the barcode edit also fills VALOR_DOCUMENTO, which is
// expected of bank 33 alone.
struct Pagina {
    double banco;
    const char *codigo, *bloco1, *bloco2, *grupo, *vencimento, *limpaCodigo, *limpaBlocos;
    bool valorDocumento;
};

// Shared by the tests below, each of which loops over the whole list, so a row added here is
// covered by all of them. The names keep the mixed case of the form and must be copied exactly.
const QList<Pagina> &Paginas()
{
    static const QList<Pagina> p{
        {33, "edtCodBarraSantanderCtaTriComCodigoBarra", "edtLinDig1SantanderCtaTriComCodigoBarra",
         "edtLinDig2SantanderCtaTriComCodigoBarra", "rgTipoLayoutSantanderCtaTriComCodigoBarra",
         "edtDataVencimentoSantanderCtaTriComCodigoBarra", "SpeedButton24", "SpeedButton28", true},
        {41, "EdtCodBarraBanrisulCtaTriComCodigoBarra", "EdtLinDig1BanrisulCtaTriComCodigoBarra",
         "edtLinDig2BanrisulCtaTriComCodigoBarra", "RdGTipoLayoutTributosBanrisul", "edtDataVencimentoBanrisulCtaTriComCodigoBarra",
         "SpeedButton39", "btnBanrisulCodBrrasLimpaLinhaDigitavel", false},
        {237, "edtCodBarraBradescoCtaTriComCodigoBarra", "edtLinDig1BradescoCtaTriComCodigoBarra",
         "edtLinDig2BradescoCtaTriComCodigoBarra", "rgTipoLayoutBradescoCtaTriComCodigoBarra", "edtDataVencimentoCtaTriComCodigoBarra",
         "SpeedButton27", "SpeedButton13", false},
        {637, "EdtCodBarraSofisaCtaTriComCodigoBarra", "EdtLinDig1SofisaCtaTriComCodigoBarra", "EdtLinDig2SofisaCtaTriComCodigoBarra",
         "RdGTipoLayoutTributosSofisa", "EdtDataVencimentoSofisaCtaTriComCodigoBarra", "btnCodBarraSofisaCtaTriComCodigoBarra",
         "btnSofisaCodBrrasLimpaLinhaDigitavel", false},
        {748, "EdtCodBarraSicrediCtaTriComCodigoBarra", "EdtLinDig1SicrediCtaTriComCodigoBarra",
         "EdtLinDig2SicrediCtaTriComCodigoBarra", "RdGTipoLayoutTributosSicredi", "EdtDataVencimentoSicrediCtaTriComCodigoBarra",
         "Spb_CodBarraSicrediCtaTriComCodigoBarra", "Spb_SicrediCodBrrasLimpaLinhaDigitavel", false},
        {756, "EdtCodBarraSicoobCtaTriComCodigoBarra", "EdtLinDig1SicoobCtaTriComCodigoBarra", "EdtLinDig2SicoobCtaTriComCodigoBarra",
         "RdGTipoLayoutTributosSicoob", "EdtDataVencimentoSicoobCtaTriComCodigoBarra", "SpeedButton30", "SpeedButton32", false},
    };
    return p;
}

// Name of the edit for block i, counted from zero. Only blocks 1 and 2 are in the table; the
// others come from the name of block 2. For bank 33, i = 3 turns
// edtLinDig2SantanderCtaTriComCodigoBarra into edtLinDig4SantanderCtaTriComCodigoBarra.
QString Bloco(const Pagina &p, int i)
{
    // Block 1 can't be built from the name of block 2, since the prefix may differ in case: bank
    // 41 has EdtLinDig1 but edtLinDig2.
    if (i == 0)
        return QString::fromLatin1(p.bloco1);
    // For i = 1 the replacement gives LinDig2 again, so the name comes back unchanged.
    return QString::fromLatin1(p.bloco2).replace("LinDig2", QStringLiteral("LinDig%1").arg(i + 1));
}

class TributosTest : public ModalidadeTest {
protected:
    // Gives the caller a fresh instruction of the page's bank, with the barcode layout chosen. The
    // tests call it again in mid-loop whenever they need a row that no earlier code has filled.
    void Prepara(const Pagina &p)
    {
        // The tests of this fixture never post, so the row of the previous page or case is still
        // being inserted or edited here. It is cancelled first so that its values don't carry over
        // to the next one.
        if (Instrucoes().State() == db::dsInsert || Instrucoes().State() == db::dsEdit)
            Instrucoes().Cancel();
        NovaInstrucao(p.banco, QStringLiteral("11"));
        F<ui::TCustomRadioGroup>(p.grupo)->SetItemIndex(0);
    }
    ui::TCustomEdit *E(const QString &n) { return form->C<ui::TCustomEdit>(n); }
    // Runs the exit handler directly, without moving the focus, so an exception from the handler
    // reaches the calling test and can be expected there.
    void Sai(const QString &n) { E(n)->OnExit(E(n)); }
    QString S(const char *c) { return Instrucoes().FieldByName(c).AsString(); }
};

} // namespace

TEST_F(TributosTest, CodigoComESemVencimentoEmCadaPagina)
{
    // Due 31/12/2099: after the title's issue, so it counts; 01/01/2020 is before it.
    const QString comData = Arrecadacao(u'5', u'8', 12345, "20991231");
    // The amounts are in cents: 990 here becomes 9.90 in VALOR, as 12345 above becomes 123.45.
    const QString segmento6 = Arrecadacao(u'6', u'6', 990, "20991231");
    const QString antiga = Arrecadacao(u'2', u'7', 500, "20200101");
    // Eight nines can't be a calendar date, as there is no month 99, so this code has an amount
    // but no due date.
    const QString semData = Arrecadacao(u'4', u'9', 700, "99999999");
    for (const Pagina &p : Paginas()) {
        const std::string caso = std::to_string(int(p.banco));
        Prepara(p);
        E(p.codigo)->SetText(comData);
        Instrucoes().FieldByName("CODIGO_BARRA_BOLETO").SetAsString(comData);
        Sai(p.codigo);
        EXPECT_DOUBLE_EQ(Instrucoes().FieldByName("VALOR").AsFloat(), 123.45) << caso;
        EXPECT_DOUBLE_EQ(Instrucoes().FieldByName("DATA_VENCIMENTO_BOLETO").AsDateTime(), rtl::EncodeDate(2099, 12, 31)) << caso;
        EXPECT_EQ(S("LINHA_DIGITAVEL_BOLETO"), LinhaArrecadacao(comData)) << caso;
        // Both sides are booleans: the column must be filled on the page with valorDocumento set
        // and must stay null on the others.
        EXPECT_EQ(Instrucoes().FieldByName("VALOR_DOCUMENTO").IsNull(), !p.valorDocumento) << caso;
        // Segment 6 keeps its date further on.
        E(p.codigo)->SetText(segmento6);
        // This runs on the same row without a new Prepara, so it also shows that a second code
        // replaces what the first one wrote: VALOR goes from 123.45 to 9.90.
        Sai(p.codigo);
        EXPECT_DOUBLE_EQ(Instrucoes().FieldByName("VALOR").AsFloat(), 9.90) << caso;
        EXPECT_EQ(S("LINHA_DIGITAVEL_BOLETO"), LinhaArrecadacao(segmento6)) << caso;
        // Without a date that counts, the due date is left as it was.
        Prepara(p);
        // Taken after the new Prepara, so it is the due date a fresh instruction starts with and
        // not the 2099 one written above. Comparing the variants also covers a column that starts
        // out null.
        const QVariant vencimento = Instrucoes().FieldByName("DATA_VENCIMENTO_BOLETO").Value();
        for (const QString &c : {antiga, semData}) {
            E(p.codigo)->SetText(c);
            Sai(p.codigo);
            EXPECT_EQ(Instrucoes().FieldByName("DATA_VENCIMENTO_BOLETO").Value(), vencimento) << caso;
            // The typeable line is still written, so a missing date doesn't mean the code was
            // refused.
            EXPECT_EQ(S("LINHA_DIGITAVEL_BOLETO"), LinhaArrecadacao(c)) << caso;
        }
        // Accepted codes show no message. One check at the end covers every exit run for this
        // page.
        EXPECT_TRUE(script->Take().isEmpty()) << caso;
    }
}

TEST_F(TributosTest, CodigosRecusadosNadaEscrevem)
{
    const QString bom = Arrecadacao(u'5', u'8', 12345, "20991231");
    QString letra = bom;
    // The length stays right and only one character is not a digit; the answer is the same message
    // as for a wrong count.
    letra[30] = u'A';
    QString boleto = bom;
    // Only the first digit changes. Collection codes start with 8, so the code no longer counts as
    // one.
    boleto[0] = u'3';
    const QString qtd = "Atenção! Quantidade de dígitos do Código de Barra Incorreta!";
    // Each bad code with the message it must give. The first two are one character short and one
    // too long. Position 3, counted from zero, is the general check digit of a collection code and
    // position 20 lies in the data it covers, so changing either one makes the two disagree.
    const QList<QPair<QString, QString>> casos{
        {bom.left(43), qtd},
        {bom + "1", qtd},
        {letra, qtd},
        {Troca(bom, 3), "Atenção! Dígito Verificador não confere!"},
        {Troca(bom, 20), "Atenção! Dígito Verificador não confere!"},
        {boleto, "Atenção! Código de Barra Incorreto!\rO código não é de arrecadação (produto, segmento ou tipo de valor)."},
    };
    for (const Pagina &p : Paginas())
        for (const auto &[codigo, mensagem] : casos) {
            const std::string caso = QStringLiteral("%1 %2").arg(p.banco).arg(codigo).toStdString();
            Prepara(p);
            // The columns an accepted code would fill. They are read before the exit and compared
            // after it, because a fresh row may already hold defaults and testing for null would
            // not do.
            const QStringList colunas{"VALOR", "DATA_VENCIMENTO_BOLETO", "LINHA_DIGITAVEL_BOLETO", "VALOR_DOCUMENTO"};
            QVariantList antes;
            for (const QString &c : colunas)
                antes << Instrucoes().FieldByName(c).Value();
            E(p.codigo)->SetText(codigo);
            // The refusal must abort the exit, not just warn. The message is checked apart from
            // the exception, through the script.
            EXPECT_THROW(Sai(p.codigo), rtl::EAbort) << caso;
            EXPECT_EQ(script->Texts(), QStringList{mensagem}) << caso;
            // Empties the collected messages; the check above wants exactly one, so a leftover
            // would fail the next case.
            script->Take();
            for (int i = 0; i < colunas.size(); ++i)
                EXPECT_EQ(Instrucoes().FieldByName(colunas[i]).Value(), antes[i]) << caso << " " << colunas[i].toStdString();
        }
}

TEST_F(TributosTest, BlocosDaLinhaDigitavel)
{
    const QString codigo = Arrecadacao(u'1', u'6', 4200, "20991231");
    // Has 48 digits: four blocks of 12, each made of 11 barcode digits and a check digit of its
    // own.
    const QString linha = LinhaArrecadacao(codigo);
    for (const Pagina &p : Paginas()) {
        const std::string caso = std::to_string(int(p.banco));
        Prepara(p);
        // In the barcode layout the blocks are read-only and their exits do nothing.
        EXPECT_TRUE(E(p.bloco1)->ReadOnly()) << caso;
        EXPECT_FALSE(E(p.codigo)->ReadOnly()) << caso;
        // Three digits would be refused as a short block in the other layout, so the silence below
        // shows that the exit checks nothing here.
        E(p.bloco2)->SetText("123");
        Sai(p.bloco2);
        EXPECT_TRUE(script->Take().isEmpty()) << caso;
        F<ui::TCustomRadioGroup>(p.grupo)->SetItemIndex(1);
        // The handler is run by hand after the item is set, so the switch of the read-only edits
        // doesn't depend on the index change raising the click.
        F<ui::TCustomRadioGroup>(p.grupo)->OnClick(nullptr);
        EXPECT_FALSE(E(p.bloco1)->ReadOnly()) << caso;
        EXPECT_TRUE(E(p.codigo)->ReadOnly()) << caso;
        // 11 digits; a complete block 2 before block 1; a wrong digit.
        E(p.bloco2)->SetText(linha.mid(12, 11));
        EXPECT_THROW(Sai(p.bloco2), rtl::EAbort) << caso;
        // The block itself is complete and correct; it is refused only because block 1 is still
        // empty.
        E(p.bloco2)->SetText(linha.mid(12, 12));
        EXPECT_THROW(Sai(p.bloco2), rtl::EAbort) << caso;
        // Index 11 is the last digit of the block, its check digit. The length is right, so this
        // gets past the 12-digit rule.
        E(p.bloco1)->SetText(Troca(linha.left(12), 11));
        EXPECT_THROW(Sai(p.bloco1), rtl::EAbort) << caso;
        // One message for each of the three refusals above, in the order they were run.
        EXPECT_EQ(script->Texts(),
                  (QStringList{"Atenção! O Bloco da Linha digitável deverá conter 12 dígitos. Por favor verifique.",
                               "Atenção! O Bloco 1 deve ser preenchido antes de preencher os demais blocos. Por favor verifique.",
                               "Atenção! Dígito Verificardo não confere!"}))
            << caso;
        script->Take();
        // None of the refused blocks may leave a barcode behind, not even a partial one.
        EXPECT_TRUE(Instrucoes().FieldByName("CODIGO_BARRA_BOLETO").IsNull()) << caso;
        // All four right: the barcode, amount and due date follow.
        for (int i = 0; i < 4; ++i)
            E(Bloco(p, i))->SetText(linha.mid(12 * i, 12));
        // Only the exit of the last block is run, so it has to put the code together from all four
        // edits.
        Sai(Bloco(p, 3));
        EXPECT_EQ(S("CODIGO_BARRA_BOLETO"), codigo) << caso;
        EXPECT_DOUBLE_EQ(Instrucoes().FieldByName("VALOR").AsFloat(), 42.0) << caso;
        EXPECT_DOUBLE_EQ(Instrucoes().FieldByName("DATA_VENCIMENTO_BOLETO").AsDateTime(), rtl::EncodeDate(2099, 12, 31)) << caso;
        EXPECT_TRUE(script->Take().isEmpty()) << caso;
        // The clear buttons empty the codes, not the amount.
        F<ui::TSpeedButton>(p.limpaBlocos)->Click();
        EXPECT_TRUE(Instrucoes().FieldByName("LINHA_DIGITAVEL_BOLETO").IsNull()) << caso;
        EXPECT_TRUE(E(p.bloco1)->Text().isEmpty()) << caso;
        F<ui::TSpeedButton>(p.limpaCodigo)->Click();
        EXPECT_TRUE(Instrucoes().FieldByName("CODIGO_BARRA_BOLETO").IsNull()) << caso;
        EXPECT_DOUBLE_EQ(Instrucoes().FieldByName("VALOR").AsFloat(), 42.0) << caso;
    }
}

// A barcode typed and refused by its exit leaves the row as it was: the
// column keeps what it held, the edit what was typed, to be corrected; the
// corrected code is what the save stores.
TEST_F(TelaTest, UmCodigoRecusadoNaoFicaNaLinha)
{
    const QString primeiro = Arrecadacao(u'5', u'8', 12345, "20991231");
    // The title's own amount: a bill must pay what the title owes.
    const QString corrigido = Arrecadacao(u'2', u'6', 750000, "20991231");
    const QString pagamento = rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy"), hoje + 1);
    Reabre();
    // Each page is tried twice: with the bad code as the first one typed, and with the bad code
    // typed over one already accepted.
    for (const Pagina &p : Paginas())
        for (const bool comAnterior : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(p.banco).arg(comAnterior).toStdString());
            // Filled while the entry screen is open and compared once Adiciona has returned.
            QVariant depois;
            QString naTela, valorDepois, valorAntes;
            Adiciona(p.banco, "CNAB 240", "Pagamento de Contas e Tributos com Código de Barras", [&] {
                QWidget *codigo = form->C(QString::fromLatin1(p.codigo));
                if (comAnterior)
                    telateste::Preenche(codigo, primeiro);
                // Read after the optional first code, so with comAnterior it is the amount that
                // code brought, not the one the row started with.
                valorAntes = Instrucoes().FieldByName("VALOR").AsString();
                telateste::Preenche(codigo, Troca(primeiro, 20));
                EXPECT_EQ(script->Texts().last().toStdString(), "Atenção! Dígito Verificador não confere!");
                depois = Instrucoes().FieldByName("CODIGO_BARRA_BOLETO").Value();
                valorDepois = Instrucoes().FieldByName("VALOR").AsString();
                naTela = qobject_cast<ui::TCustomEdit *>(codigo)->Text();
                EXPECT_EQ(form->ActiveControl(), codigo) << "the refusal keeps the clerk in the field";
                telateste::Preenche(codigo, corrigido);
                Preenche(CampoDaPagina(codigo->parentWidget(), "DATA_PAGAMENTO_BOLETO"), pagamento);
                Grava();
            });
            // Without an earlier code the column must still be empty; with one it must still hold
            // that code and not the refused one.
            EXPECT_EQ(depois.toString().toStdString(), (comAnterior ? primeiro : QString()).toStdString());
            EXPECT_EQ(valorDepois.toStdString(), valorAntes.toStdString());
            EXPECT_EQ(naTela.toStdString(), Troca(primeiro, 20).toStdString());
            // Read from the table by SQL, so it checks what the save stored and not what the
            // screen's dataset holds.
            EXPECT_EQ(Valor("SELECT CODIGO_BARRA_BOLETO FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = 8")
                          .toString()
                          .toStdString(),
                      corrigido.toStdString())
                << script->Texts().join(" | ").toStdString();
            EXPECT_EQ(Gravados(), QList<double>{7500});
            // The next run pays the same title and expects a single saved instruction, so this one
            // has to go first.
            Limpa();
        }
}
