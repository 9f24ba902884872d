// Boleto codes typed on the boleto page of every bank tab: checked before
// anything is split, split into the mapped columns all or nothing, and the
// barcode and line columns of the tabs that keep them.
#include "CodigosTeste.h"
#include "ModalidadeFixture.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"

using namespace modalidadetest;
using namespace codigosteste;

namespace {

// One bank tab as the tests drive it: the bank and layout that open it, plus the object names of
// the code edit and of the radio group that says how the typed text is read. Index 0 of that group
// means barcode and index 1 means line, the same two values CONFIG_BOLETO keeps in TIPO.
struct Aba {
    double banco;
    const char *leiaute;
    // Has to be a boleto type of that very bank, since the codes differ from bank to bank: "31"
    // for most rows, "COB" for 422, "081" for 745. With a type that pays no boleto the split is
    // skipped, as the "01" case below shows.
    const char *tipo;  // a payment type whose codes are checked
    const char *codigo, *grupo;
};

const QList<Aba> &Abas()
{
    // Tests pick rows by position: 0 is bank 1, 1 is 33, 5 is 341, 9 is 422 and 12 is 748. Add new
    // tabs at the end, or adjust those indices. Bank 237 has two rows because each of its layouts
    // has its own edit and radio group.
    static const QList<Aba> a{
        {1, "CNAB 240", "31", "edtCodBarBB", "rgTipoLayoutBB"},
        {33, "CNAB 240", "30", "edtCodBarSantander", "rgTipoLayoutSantander"},
        {41, "CNAB 240", "31", "edtBanrisulCodBarraTT", "rgpBanrisulTipoLayout"},
        {237, "PAGFOR", "31", "ed_Codigo_Barra", "rg_Linha_Barra"},
        {237, "CNAB 240", "30", "edtCodBarBradesco", "rgTipoLayoutBradesco"},
        {341, "CNAB 240", "31", "edtCodBarItau", "rgTipoLayoutItau"},
        {356, "CNAB 240", "30", "edtCodBarReal", "rgTipoLayoutReal"},
        {399, "CNAB 240", "31", "edtCodBarHSBC", "rgTipoLayoutHSBC"},
        {409, "CNAB 240", "31", "edtCodBarUnb", "rgTipoLayoutUnb"},
        {422, "CNAB 240", "COB", "edtSafraCodBarraTT", "rgpSafraTipoLayout"},
        {637, "CNAB 240", "30", "edtSofisaCodBarraTT", "rgpSofisaTipoLayout"},
        {745, "CNAB 240", "081", "edtCodBarCtb", "rgTipoLayoutCtb"},
        {748, "CNAB 240", "31", "Edt_CodBarraSicredi", "RdGTipoLayoutSicredi"},
        {756, "CNAB 240", "30", "EdtCodBarraSicoob", "RdGTipoLayoutSicoob"},
    };
    return a;
}

class CodigoBarrasTest : public ModalidadeTest {
protected:
    // Builds the column map that every tab in these tests shares. Prepara sets supplier bank 341
    // and type 50 on each instruction, so the paying bank changes from tab to tab while the map
    // stays the same. Type 51 gets no map rows here, which the collection test relies on.
    void SetUp() override
    {
        ModalidadeTest::SetUp();
        // Type 50 of bank 341: the factor, the value, the currency and two
        // pieces of one text column, in both layouts.
        Executa(QStringLiteral("INSERT INTO TOLVA_FIN.TIPO_CODBAR (ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO, CODIGO_BARRA_PADRAO)"
                               " VALUES (50, 341, 'BOLETO ITAU', 1), (51, 341, 'SEM MAPA', 0)"));
        int seq = 500;
        // Adds one piece of the map: TAMANHO characters from POSICAO, counted from 1, go to
        // NOME_CAMPO. The last argument is the layout the piece belongs to, 0 for the barcode and
        // 1 for the line, and ORDEM starts again at 1 for each.
        auto def = [&](int ordem, const char *desc, const char *campo, int pos, int tam, int tipo) {
            Executa(QStringLiteral("INSERT INTO TOLVA_FIN.CONFIG_BOLETO (SEQUENCIAL_CONFIG_BOLETO, CODIGO_BANCO, ID_TIPO_CODBAR, ORDEM,"
                                   " DESCRICAO, NOME_CAMPO, POSICAO, TAMANHO, TIPO) VALUES (:S, 341, 50, :O, :D, :C, :P, :T, :K)"),
                    {{"S", ++seq}, {"O", ordem}, {"D", desc}, {"C", campo}, {"P", pos}, {"T", tam}, {"K", tipo}});
        };
        def(1, "Fator", "FATOR_VENCIMENTO", 6, 4, 0);
        def(2, "Valor", "VALOR_DOCUMENTO", 10, 10, 0);
        def(3, "Moeda", "MOEDA", 4, 1, 0);
        // Two pieces name the same column and must be joined in ORDEM: characters 1 to 3 followed
        // by 20 and 21 give a text of five.
        def(4, "Rastreamento", "CODIGO_RASTREAMENTO", 1, 3, 0);
        def(5, "Rastreamento", "CODIGO_RASTREAMENTO", 20, 2, 0);
        // In a 47-digit line the factor takes 34 to 37 and the value 38 to 47, the last fourteen
        // digits. No tracking piece is mapped for the line, so the line half of the first test
        // leaves that column out.
        def(1, "Fator", "FATOR_VENCIMENTO", 34, 4, 1);
        def(2, "Valor", "VALOR_DOCUMENTO", 38, 10, 1);
        def(3, "Moeda", "MOEDA", 4, 1, 1);
    }
    // Gives each case a new instruction with the supplier's bank and barcode type the map is keyed
    // by. It can be called repeatedly within a test.
    void Prepara(const Aba &a)
    {
        // The previous case leaves its record open with its own columns filled. Cancelling drops
        // it, so a value found later can only come from the code typed after this call.
        if (Instrucoes().State() == db::dsInsert || Instrucoes().State() == db::dsEdit)
            Instrucoes().Cancel();
        NovaInstrucao(a.banco, QString::fromLatin1(a.tipo), QString::fromLatin1(a.leiaute));
        Instrucoes().FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsFloat(341);
        Instrucoes().FieldByName("ID_TIPO_CODBAR").SetAsFloat(50);
        // Only the five tabs listed in BancoEdit get the bank typed into an edit as well as set in
        // the field. For the others the lookup gives an empty name and the null check skips them.
        if (auto *b = form->C<ui::TCustomEdit>(BancoEdit(a)))
            b->SetText(QStringLiteral("341"));
    }
    QString BancoEdit(const Aba &a)
    {
        static const QHash<QString, QString> b{{"edtBanrisulCodBarraTT", "edtBanrisulBancoFornecedorTT"},
                                               {"edtSafraCodBarraTT", "edtSafraBancoFornecedorTT"},
                                               {"edtSofisaCodBarraTT", "edtSofisaBancoFornecedorTT"},
                                               {"Edt_CodBarraSicredi", "DBEdt_CodBancoFornSicredi"},
                                               {"EdtCodBarraSicoob", "DBEdtCodBancoFornSicoob"}};
        return b.value(QString::fromLatin1(a.codigo));
    }
    ui::TCustomEdit *Edit(const Aba &a) { return F<ui::TCustomEdit>(a.codigo); }
    // Chooses the layout and fills the edit without calling its key or exit handler. The test then
    // decides which path reads the code: Enter, Sai or the save.
    void Digita(const Aba &a, const QString &codigo, int leiaute)
    {
        F<ui::TCustomRadioGroup>(a.grupo)->SetItemIndex(leiaute);
        Edit(a)->SetText(codigo);
    }
    // Calls the handler directly, so an EAbort raised by a refused code reaches the EXPECT_THROW
    // around the call.
    void Enter(const Aba &a)
    {
        ui::Word k = ui::VK_RETURN;
        Edit(a)->OnKeyDown(Edit(a), k, {});
    }
    void Sai(const Aba &a) { Edit(a)->OnExit(Edit(a)); }
    QString S(const char *c) { return Instrucoes().FieldByName(c).AsString(); }
    double N(const char *c) { return Instrucoes().FieldByName(c).AsFloat(); }
};

} // namespace

// Runs one boleto through both notations on each tab and expects the same factor and value from
// either. The two layouts differ in when they split: the barcode waits for Enter, while the line
// is split on leaving.
TEST_F(CodigoBarrasTest, BoletoComoCodigoEComoLinhaEmCadaAba)
{
    const QString codigo = BoletoCodigo(), linha = BoletoLinha();
    ASSERT_EQ(codigo.size(), 44);
    ASSERT_EQ(linha.size(), 47);
    for (const Aba &a : Abas()) {
        const std::string caso = QStringLiteral("%1 %2").arg(a.banco).arg(a.codigo).toStdString();
        Prepara(a);
        // Barcode layout: leaving checks without splitting; Enter splits.
        Digita(a, codigo, 0);
        Sai(a);
        EXPECT_TRUE(Instrucoes().FieldByName("VALOR_DOCUMENTO").IsNull()) << caso;
        Enter(a);
        // The value piece is ten digits with two implied decimals, so 0000015000 reads as 150.00.
        EXPECT_DOUBLE_EQ(N("VALOR_DOCUMENTO"), 150.0) << caso;
        // QString counts from 0 and POSICAO from 1, so position 6 of the map is index 5 here;
        // likewise position 20 is index 19 in the tracking check.
        EXPECT_EQ(S("FATOR_VENCIMENTO"), codigo.mid(5, 4)) << caso;
        EXPECT_EQ(S("MOEDA"), "9") << caso;
        EXPECT_EQ(S("CODIGO_RASTREAMENTO"), codigo.left(3) + codigo.mid(19, 2)) << caso;
        // Line layout: leaving checks and splits by the line's own map.
        Prepara(a);
        Digita(a, linha, 1);
        Sai(a);
        EXPECT_DOUBLE_EQ(N("VALOR_DOCUMENTO"), 150.0) << caso;
        EXPECT_EQ(S("FATOR_VENCIMENTO"), codigo.mid(5, 4)) << caso;
        EXPECT_TRUE(script->Problems().isEmpty()) << caso;
        EXPECT_TRUE(script->Take().isEmpty()) << caso;
    }
}

// Each bad code is tried three ways, by Enter, by leaving and by the save, and each must abort
// with the mapped columns still empty. A half-split code would leave, say, a factor without its
// value.
TEST_F(CodigoBarrasTest, CodigosRecusadosNaoChegamALinha)
{
    const QString codigo = BoletoCodigo(), linha = BoletoLinha();
    const QString msgQtdCodigo = "Atenção! Quantidade de dígitos do Código de Barra Incorreta!";
    const QString msgQtdLinha = "Atenção! Quantidade de dígitos da Linha Digitável Incorreta!";
    const QString msgDvCodigo = "Atenção! Código de Barra Incorreto!\rDígito verificador do Código de Barras não confere!";
    const QString msgDvLinha = "Atenção! Linha Digitável Incorreta!\rDac´s da Linha Digitável não conferem!";
    struct Caso {
        QString codigo;
        int leiaute;
        QString mensagem;
    };
    QString letra = codigo;
    // Still 44 characters long, but only 43 of them digits, so it must get the quantity message
    // and not the check-digit one.
    letra[20] = u'A';
    QString campoLinha = linha;  // the first field's digit
    // Moves the digit on by one and wraps 9 to 0, so it always differs from the right one and
    // stays a digit.
    campoLinha[9] = QChar(u'0' + (linha[9].digitValue() + 1) % 10);
    // The first group breaks the count: 43, 45, or a letter among 44. In the barcode, index 4 is
    // the check digit itself and index 30 a digit it covers, so both kinds of mismatch are tried.
    const QList<Caso> casos{
        {codigo.left(43), 0, msgQtdCodigo},
        {codigo + "0", 0, msgQtdCodigo},
        {letra, 0, msgQtdCodigo},
        {Troca(codigo, 4), 0, msgDvCodigo},
        {Troca(codigo, 30), 0, msgDvCodigo},
        {linha.left(46), 1, msgQtdLinha},
        {linha.left(46) + "X", 1, msgQtdLinha},
        {campoLinha, 1, msgDvLinha},
        {Troca(linha, 32), 1, msgDvLinha},  // the general digit
    };
    for (const Aba &a : Abas()) {
        for (const Caso &c : casos) {
            const std::string caso = QStringLiteral("%1 %2 %3").arg(a.banco).arg(a.codigo, c.codigo).toStdString();
            Prepara(a);
            Digita(a, c.codigo, c.leiaute);
            EXPECT_THROW(Enter(a), rtl::EAbort) << caso;
            EXPECT_THROW(Sai(a), rtl::EAbort) << caso;
            const QStringList textos = script->Texts();
            // One message from Enter and one from leaving. The assertion has to stop the test
            // here, because the next lines index both entries.
            ASSERT_EQ(textos.size(), 2) << caso;
            EXPECT_EQ(textos[0], c.mensagem) << caso;
            EXPECT_EQ(textos[1], c.mensagem) << caso;
            // Empties the recorded messages; otherwise the next case would count these two as its
            // own.
            script->Take();
            // The grid writes an empty text column back as a blank.
            for (const char *coluna : {"VALOR_DOCUMENTO", "FATOR_VENCIMENTO", "MOEDA", "CODIGO_RASTREAMENTO",
                                       "CODIGO_BARRA_BOLETO", "LINHA_DIGITAVEL_BOLETO"})
                EXPECT_TRUE(S(coluna).trimmed().isEmpty() && N("VALOR_DOCUMENTO") == 0) << caso << " " << coluna;
            // Nor is it split at the save.
            EXPECT_THROW(form->SetaValorCampoBoleto(true), rtl::EAbort) << caso;
            script->Take();
            EXPECT_TRUE(Instrucoes().FieldByName("VALOR_DOCUMENTO").IsNull()) << caso;
        }
    }
}

// Covers a clerk who types a code and goes straight to saving: neither Enter nor Sai runs, so
// SetaValorCampoBoleto has to do the split itself.
TEST_F(CodigoBarrasTest, CodigoNaoConfirmadoESeparadoAoGravar)
{
    const Aba &bb = Abas()[0];
    Prepara(bb);
    Digita(bb, BoletoCodigo(), 0);
    form->SetaValorCampoBoleto(true);
    EXPECT_DOUBLE_EQ(N("VALOR_DOCUMENTO"), 150.0);
    // A payment type that pays no boleto leaves the edit alone.
    Prepara(bb);
    Instrucoes().FieldByName("MODALIDADE_PAGAMENTO").SetAsString("01");
    // Three digits would be refused as a boleto in either layout, so the absence of messages shows
    // that the code was not checked for type "01".
    Digita(bb, "123", 0);
    form->SetaValorCampoBoleto(true);
    EXPECT_TRUE(script->Take().isEmpty());
}

// Follows the columns that keep the code itself, beside those it is split into, and the supplier's
// bank as a precondition for reading a code at all.
TEST_F(CodigoBarrasTest, ColunasDeCodigoEBancoFornecedor)
{
    const QString codigo = BoletoCodigo(), linha = BoletoLinha();
    const Aba &itau = Abas()[5], &safra = Abas()[9], &santander = Abas()[1], &sicredi = Abas()[12];
    for (const Aba *a : {&itau, &safra}) {
        Prepara(*a);
        Digita(*a, codigo, 0);
        Enter(*a);
        EXPECT_EQ(S("CODIGO_BARRA_BOLETO"), codigo);
        EXPECT_TRUE(Instrucoes().FieldByName("LINHA_DIGITAVEL_BOLETO").IsNull());
        // No Prepara in between: the same record takes the line after the barcode and must end up
        // with both columns filled, 44 digits in one and 47 in the other.
        Digita(*a, linha, 1);
        Enter(*a);
        EXPECT_EQ(S("CODIGO_BARRA_BOLETO"), codigo);
        EXPECT_EQ(S("LINHA_DIGITAVEL_BOLETO"), linha);
    }
    // Santander, "11": leaving a line stores the barcode it stands for.
    Prepara(santander);
    Instrucoes().FieldByName("MODALIDADE_PAGAMENTO").SetAsString("11");
    Digita(santander, linha, 1);
    Sai(santander);
    EXPECT_EQ(S("CODIGO_BARRA_BOLETO"), codigo);
    // The newer tabs want the supplier's bank first.
    Prepara(sicredi);
    // Undoes what Prepara typed. The code that follows is a good one, so the abort can only be due
    // to the empty bank.
    F<ui::TCustomEdit>("DBEdt_CodBancoFornSicredi")->SetText({});
    Digita(sicredi, codigo, 0);
    EXPECT_THROW(Sai(sicredi), rtl::EAbort);
    ASSERT_NE(script->Last(), nullptr);
    EXPECT_EQ(script->Last()->text, "Informe o banco do fornecedor/pagamento para continuar!");
    EXPECT_EQ(script->Last()->caption, ".:: Advertência ::.");
}

// The type alone decides which rules apply: the same Itaú edit that takes a 47-digit boleto line
// must take a 48-digit collection line under "13".
TEST_F(CodigoBarrasTest, ArrecadacaoNumaPaginaDeBoleto)
{
    // Itaú "13" (utilities) pays collection codes: product 8, its own digits, a 48-digit line.
    const Aba &itau = Abas()[5];
    const QString conta = Arrecadacao(u'3', u'6', 12345, "20991231");
    const QString linha = LinhaArrecadacao(conta);
    // Four blocks of eleven digits, each followed by its own check digit: 4 x 12 = 48. Without
    // those four digits the 44 of the barcode remain, which is how the line can give back the
    // barcode column.
    ASSERT_EQ(linha.size(), 48);
    Instrucoes();
    Prepara(itau);
    Instrucoes().FieldByName("MODALIDADE_PAGAMENTO").SetAsString("13");
    // Type 51 has no map rows from SetUp, so the code is kept whole and its columns are the ones
    // to look at.
    Instrucoes().FieldByName("ID_TIPO_CODBAR").SetAsFloat(51);
    Digita(itau, conta, 0);
    Sai(itau);
    Enter(itau);
    EXPECT_EQ(S("CODIGO_BARRA_BOLETO"), conta);
    Digita(itau, linha, 1);
    Sai(itau);
    EXPECT_EQ(S("CODIGO_BARRA_BOLETO"), conta);
    EXPECT_EQ(S("LINHA_DIGITAVEL_BOLETO"), linha);
    EXPECT_TRUE(script->Take().isEmpty());
    // Index 23 is the last of the second block of twelve, its check digit, so a single block that
    // fails is enough to refuse the whole line.
    Digita(itau, Troca(linha, 23), 1);
    EXPECT_THROW(Sai(itau), rtl::EAbort);
    EXPECT_EQ(script->Texts().value(0), "Atenção! Dígito Verificardo não confere!");
}
