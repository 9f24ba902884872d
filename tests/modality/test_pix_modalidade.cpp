// The PIX key on the four pages that take it: typing, the checks on leaving
// the key, the length per kind and the Banrisul bank-data switch.
#include "ModalidadeFixture.h"
#include "support/Teclado.h"

#include "platform/rtl/Exceptions.h"

#include <QRadioButton>

using namespace modalidadetest;

using testsupport::Digita;

namespace {

// One page that takes a PIX key: its bank, the group that picks the kind, the key's memo, and
// whether a change of kind empties the key.
struct PaginaPix {
    double banco;
    const char *grupo;
    const char *chave;
    bool esvazia;
};
// The order matters to the Banrisul test, which takes its page as Paginas[3].
const PaginaPix Paginas[] = {
    {341, "cxTipoChave", "memoChave", true},
    {237, "cxDBRG_tipo_chave_pix", "DBM_chave_pix", false},
    {637, "ckb_Sofisa_tipo_chave_pix", "edt_Sofisa_chave_pix", false},
    {41, "ckb_Banrisul_tipo_chave_pix", "edt_Banrisul_chave_pix", false},
};

// A kind picked as the user picks it.
void Escolhe(ui::TCustomRadioGroup *g, int item) { g->findChildren<QRadioButton *>().at(item)->click(); }

const QString ErroEmail = QStringLiteral("O padrão do Tipo Chave E-mail está incorreto\r\nFavor verificar.");
const QString ErroCpf = QStringLiteral("Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!\r\nFavor verificar.");

class PixTest : public ModalidadeTest {
protected:
    // Shows the page for payment type 45 and makes it ready for typing: the group enabled, the
    // memo writable and focused. It must run before Escolhe, Digita or Sai, which use the two
    // pointers it sets.
    void Mostra(const PaginaPix &p)
    {
        NovaInstrucao(p.banco, QStringLiteral("45"));
        grupo = F<ui::TCustomRadioGroup>(p.grupo);
        chave = F<ui::TMemo>(p.chave);
        ASSERT_TRUE(grupo && chave);
        grupo->SetEnabled(true);
        chave->SetReadOnly(false);
        chave->setFocus();
    }
    // Runs the exit check alone. The last PIX test calls DoExit instead, because it also needs the
    // key to reach the row.
    void Sai() { chave->OnExit(chave); }
    ui::TCustomRadioGroup *grupo = nullptr;
    ui::TMemo *chave = nullptr;
};

} // namespace

TEST_F(PixTest, TelefoneECpfSoAceitamDigitosEOTelefoneGanhaOPrefixo)
{
    for (const PaginaPix &p : Paginas) {
        SCOPED_TRACE(p.chave);
        Mostra(p);
        Escolhe(grupo, 0);
        // Fourteen is the prefix "+55" with eleven digits, two for the area and nine for the
        // number; it also fits the fourteen digits of a CNPJ.
        EXPECT_EQ(chave->MaxLength, 14);
        chave->SetText({});
        // The first digit typed into an empty key brings "+55" with it, and the letter and the
        // bracket are dropped: "1a(9" becomes "+5519".
        Digita(chave, QStringLiteral("1a(9"));
        EXPECT_EQ(chave->Text(), "+5519");
        // A key that already holds more than one character takes no prefix.
        chave->SetText(QStringLiteral("12"));
        // The caret goes to the end so that the 3 is added after "12" and not before it.
        chave->SetSelStart(2);
        Digita(chave, QStringLiteral("3"));
        EXPECT_EQ(chave->Text(), "123");
        Escolhe(grupo, 2);
        chave->SetText({});
        // The CPF/CNPJ kind drops the punctuation and adds no prefix, so only the nine digits
        // remain.
        Digita(chave, QStringLiteral("123.456-78/9"));
        EXPECT_EQ(chave->Text(), "123456789");
        Instrucoes().Cancel();
    }
}

TEST_F(PixTest, ASaidaConfereEmailECpfEPoeAChaveEmMaiusculas)
{
    // fica is the text expected on screen after the exit: in capitals when the key is accepted, as
    // it was when it is refused.
    struct Caso {
        int tipo;
        const char *chave;
        QString erro;
        const char *fica;
    };
    // Twelve digits fall between the two lengths allowed, 11 and 14, and are refused. An empty key
    // or one of blanks only is not checked at all, and the blanks stay.
    const Caso casos[] = {
        {1, "fulano.exemplo.com", ErroEmail, "fulano.exemplo.com"},
        {1, "fulano@exemplo.com", {}, "FULANO@EXEMPLO.COM"},
        {1, "", {}, ""},
        {2, "123456789012", ErroCpf, "123456789012"},
        {2, "12345678909", {}, "12345678909"},
        {2, "11222333000181", {}, "11222333000181"},
        {2, "  ", {}, "  "},
        {3, "123e4567-e89b-12d3-a456-426614174000", {}, "123E4567-E89B-12D3-A456-426614174000"},
        {0, "+5511987654321", {}, "+5511987654321"},
    };
    for (const PaginaPix &p : Paginas) {
        Mostra(p);
        for (const Caso &c : casos) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(p.chave, c.chave).toStdString());
            // The kind is chosen before the text is set, because on the Itaú page choosing a kind
            // empties the key.
            Escolhe(grupo, c.tipo);
            chave->SetText(QString::fromLatin1(c.chave));
            script->Take();
            if (c.erro.isEmpty())
                EXPECT_NO_THROW(Sai());
            else
                EXPECT_THROW(Sai(), rtl::EAbort);
            EXPECT_EQ(script->Texts(), c.erro.isEmpty() ? QStringList{} : QStringList{c.erro});
            EXPECT_EQ(chave->Text(), c.fica);
        }
        Instrucoes().Cancel();
    }
}

TEST_F(PixTest, ATrocaDoTipoMudaOLimiteESoNoItauEsvaziaAChave)
{
    for (const PaginaPix &p : Paginas) {
        SCOPED_TRACE(p.chave);
        Mostra(p);
        Escolhe(grupo, 1);
        EXPECT_EQ(chave->MaxLength, 77);
        chave->SetText(QStringLiteral("A@B.COM"));
        Escolhe(grupo, 2);
        EXPECT_EQ(chave->MaxLength, 14);
        // Seven characters fit the new limit of 14, so on the pages that keep the key it stays
        // whole, though it is no CPF.
        EXPECT_EQ(chave->Text(), p.esvazia ? QString() : QStringLiteral("A@B.COM"));
        Escolhe(grupo, 3);
        EXPECT_EQ(chave->MaxLength, 40);
        // A kind set by code (a row loaded) changes nothing.
        chave->SetText(QStringLiteral("X"));
        // Setting the index by code must not act like a click: the limit stays at the 40 of kind
        // 3, and not the 14 of kind 0.
        grupo->SetItemIndex(0);
        EXPECT_EQ(chave->MaxLength, 40);
        EXPECT_EQ(chave->Text(), "X");
        // The limit stops typing, it does not cut.
        Escolhe(grupo, 3);
        // The key is filled to exactly the limit, so the typed B would be the forty-first
        // character and must be dropped.
        chave->SetText(QString(40, QLatin1Char('A')));
        chave->SetSelStart(40);
        Digita(chave, QStringLiteral("B"));
        EXPECT_EQ(chave->Text().size(), 40);
        Instrucoes().Cancel();
    }
}

TEST_F(PixTest, NoBanrisulOsDadosBancariosSoSeEditamSemChave)
{
    Mostra(Paginas[3]);
    const char *dados[] = {"edtBanrisulAgenciaFornecedor", "edtBanrisulBancoFornecedor", "edtBanrisulDigitoAgenciaFornecedor",
                           "edtBanrisulContaCorrenteFornecedor", "edtBanrisulDigitoContaCorrenteFornecedor"};
    auto *botao = F<ui::TSpeedButton>("btnBanrisulBancoFornecedor");
    // Counts how many of the five bank fields can be edited, so 5 means all open and 0 all locked.
    auto editaveis = [&] {
        int n = 0;
        for (const char *d : dados)
            n += F<ui::TCustomEdit>(d)->ReadOnly() ? 0 : 1;
        return n;
    };
    // The last kind stands for a transfer without a key, which needs the bank data instead.
    Escolhe(grupo, 4);
    EXPECT_EQ(editaveis(), 5);
    EXPECT_TRUE(botao->Enabled());
    Escolhe(grupo, 0);
    EXPECT_EQ(editaveis(), 0);
    EXPECT_FALSE(botao->Enabled());
    // Kind 0 is still selected here, but a disabled group counts as having no key, so the fields
    // open again.
    grupo->SetEnabled(false);
    grupo->OnClick(grupo);
    EXPECT_EQ(editaveis(), 5);
    EXPECT_TRUE(botao->Enabled());
}

TEST_F(PixTest, CadaTipoConfereAChaveDigitadaComoAChavePixDaPlataforma)
{
    const QString erroDigitos = QStringLiteral("Tipo Chave CPF/CNPJ com dígitos verificadores incorretos!\r\nFavor verificar.");
    const QString erroTelefone =
        QStringLiteral("Tipo Chave Telefone precisa conter +55, o DDD e o número (10 ou 11 dígitos)!\r\nFavor verificar.");
    const QString erroAleatoria = QStringLiteral("Tipo Chave Aleatória precisa conter 32 dígitos hexadecimais no formato "
                                                 "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX!\r\nFavor verificar.");
    struct Caso {
        int tipo;
        const char *digitado;
        QString erro;
        const char *linha;  // the key after leaving it: in the row when taken, on screen when refused
    };
    // The check digits decide between look-alikes. For 123456789 the weighted sums are 210 and
    // 255, which leave 1 and 2 modulo 11 and so give 0 and 9: 12345678909 passes and 12345678901
    // does not. Eleven ones satisfy the same sums, so their refusal needs a rule against one
    // repeated digit.
    const Caso casos[] = {
        {0, "67999887766", {}, "+5567999887766"},
        {0, "6733214000", {}, "+556733214000"},
        {0, "6799", erroTelefone, "+556799"},
        {0, "679998877661", {}, "+5567999887766"},  // a fifteenth character is not taken
        {1, "financeiro@riopardo.com.br", {}, "FINANCEIRO@RIOPARDO.COM.BR"},
        {1, "a@@b", ErroEmail, "a@@b"},
        {1, "fulano@exemplo", ErroEmail, "fulano@exemplo"},
        {1, "x' OR '1'='1", ErroEmail, "x' OR '1'='1"},
        {2, "12345678909", {}, "12345678909"},
        {2, "44555666000181", {}, "44555666000181"},
        {2, "12345678901", erroDigitos, "12345678901"},
        {2, "00000000000000", erroDigitos, "00000000000000"},
        {2, "11111111111", erroDigitos, "11111111111"},
        {2, "44555666000182", erroDigitos, "44555666000182"},
        {2, "1234567890", ErroCpf, "1234567890"},
        {3, "123e4567-e89b-12d3-a456-426614174000", {}, "123E4567-E89B-12D3-A456-426614174000"},
        {3, "abc-def", erroAleatoria, "abc-def"},
        {3, "'; DELETE FROM X; --", erroAleatoria, "'; DELETE FROM X; --"},
    };
    for (const PaginaPix &p : Paginas) {
        Mostra(p);
        for (const Caso &c : casos) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(p.chave, c.digitado).toStdString());
            Escolhe(grupo, c.tipo);
            // Three of the pages keep the old key when the kind changes, so it is cleared here for
            // the next one to be typed from nothing.
            chave->SetText({});
            // Typed and not set, so the digit filter, the prefix and the length limit all act
            // before the check sees the key.
            Digita(chave, QString::fromUtf8(c.digitado));
            script->Take();
            // The row still holds the last key accepted in an earlier case, and a refusal must
            // leave exactly that value.
            const QString antes = Instrucoes().FieldByName(QStringLiteral("CHAVE_PIX")).AsString();
            // Left as the clerk leaves it: the key reaches the row, then the check runs; a
            // refused key leaves the row as it was and stays on screen for correction.
            if (c.erro.isEmpty())
                EXPECT_NO_THROW(chave->DoExit());
            else
                EXPECT_THROW(chave->DoExit(), rtl::EAbort);
            EXPECT_EQ(script->Texts(), c.erro.isEmpty() ? QStringList{} : QStringList{c.erro});
            // On a refusal the row and the screen differ on purpose: the row keeps antes while the
            // memo shows the rejected key.
            EXPECT_EQ(Instrucoes().FieldByName(QStringLiteral("CHAVE_PIX")).AsString(),
                      c.erro.isEmpty() ? QString::fromUtf8(c.linha) : antes);
            EXPECT_EQ(chave->Text(), QString::fromUtf8(c.linha));
        }
        Instrucoes().Cancel();
    }
}
