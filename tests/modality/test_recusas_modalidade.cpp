// Every check the modality form makes on leaving a field, driven as a clerk
// drives it on each page of each bank: a bad value typed and left with Tab is
// refused with the check's message, the row keeps what it held, Grava (a
// tool bar button, which takes no focus) is refused with the same message,
// and the database never receives the refused value. Typed and saved at once,
// without leaving the field, the value meets the same check.
#include "CodigosTeste.h"
#include "TelaTeste.h"

#include <QRadioButton>

using namespace modalidadetest;
using namespace codigosteste;
using namespace telateste;

namespace {

const QString Aleatoria = QStringLiteral("Tipo Chave Aleatória precisa conter 32 dígitos hexadecimais no formato "
                                         "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX!\r\nFavor verificar.");
const QString DvCodigo = QStringLiteral("Atenção! Dígito Verificador não confere!");
const QString DvBloco = QStringLiteral("Atenção! Dígito Verificardo não confere!");
const QString BancoFornecedor = QStringLiteral("Banco do Fornecedor não Localizado! Por favor, verifique!");
// The amount edits of cents say it, and a plain edit's money field naming itself.
const QString Dinheiro = QStringLiteral("'99999999999999999999999' é um valor grande demais: um valor em dinheiro vai até "
                                        "9.999.999.999.999,99.");
const QString DinheiroDoCampo = QStringLiteral("'99999999999999999999999' é um valor grande demais para o campo VALOR: um valor "
                                               "em dinheiro vai até 9.999.999.999.999,99.");

const char *const Tributos = "Pagamento de Contas e Tributos com Código de Barras";

struct Recusa {
    double banco;
    const char *leiaute, *legenda;  // the payment type that brings the page to the front
    const char *grupo;               // a choice the clerk makes first (the key's kind, the entry layout)
    int item;
    const char *controle, *coluna;
    QString ruim, mensagem;
    bool semTab = false;  // typed, then Grava straight away
};

QList<Recusa> Recusas()
{
    // A 40-character key of no kind: the longest a random key may be typed.
    const QString chave = QStringLiteral("ZZZZZZZZ-ZZZZ-ZZZZ-ZZZZ-ZZZZZZZZZZZZZZZZ");
    const QString tributo = Troca(Arrecadacao(u'5', u'8', 12345, "20991231"), 20);
    const QString bloco = Troca(LinhaArrecadacao(Arrecadacao(u'5', u'8', 12345, "20991231")).left(12), 11);
    QList<Recusa> r{
        {341, "CNAB 240", "PIX TRANSFERÊNCIA", "cxTipoChave", 3, "memoChave", "CHAVE_PIX", chave, Aleatoria},
        {237, "CNAB 240", "Pix Transferência", "cxDBRG_tipo_chave_pix", 3, "DBM_chave_pix", "CHAVE_PIX", chave, Aleatoria},
        {637, "CNAB 240", "PIX Transferência", "ckb_Sofisa_tipo_chave_pix", 3, "edt_Sofisa_chave_pix", "CHAVE_PIX", chave, Aleatoria},
        {41, "CNAB 240", "Transferências via PIX", "ckb_Banrisul_tipo_chave_pix", 3, "edt_Banrisul_chave_pix", "CHAVE_PIX", chave,
         Aleatoria},
        {756, "CNAB 240", "DOC/TED", nullptr, 0, "DBEdit156", "CODIGO_BANCO_FORNECEDOR", "998", BancoFornecedor},
        {41, "CNAB 240", "Crédito em Conta Corrente", nullptr, 0, "edtBanrisulBancoFornecedor", "CODIGO_BANCO_FORNECEDOR", "998",
         BancoFornecedor},
        {422, "CNAB 240", "TED", nullptr, 0, "edtSafraBancoFornecedor", "CODIGO_BANCO_FORNECEDOR", "998", BancoFornecedor},
        {637, "CNAB 240", "TED Outra Titularidade", nullptr, 0, "edtSofisaBancoFornecedor", "CODIGO_BANCO_FORNECEDOR", "998",
         BancoFornecedor},
        {748, "CNAB 240", "Crédito em Conta Corrente", nullptr, 0, "Edt_CredioBancoFornecedorSicredi", "CODIGO_BANCO_FORNECEDOR",
         "998", QStringLiteral("Banco do fornecedor não localizado! Por favor, verifique.")},
        {1, "CNAB 240", "Crédito em Conta Corrente", nullptr, 0, "DBEdit2", "CODIGO_BANCO_MODALIDADE", "998",
         QStringLiteral("Banco não Localizado! Por favor, verifique!")},
    };
    // The bills-and-taxes page of each bank: the barcode, and the first block of its typeable line.
    struct Tributo {
        double banco;
        const char *grupo, *codigo, *bloco;
    };
    const Tributo tributos[] = {
        {33, "rgTipoLayoutSantanderCtaTriComCodigoBarra", "edtCodBarraSantanderCtaTriComCodigoBarra",
         "edtLinDig1SantanderCtaTriComCodigoBarra"},
        {41, "RdGTipoLayoutTributosBanrisul", "EdtCodBarraBanrisulCtaTriComCodigoBarra", "EdtLinDig1BanrisulCtaTriComCodigoBarra"},
        {237, "rgTipoLayoutBradescoCtaTriComCodigoBarra", "edtCodBarraBradescoCtaTriComCodigoBarra",
         "edtLinDig1BradescoCtaTriComCodigoBarra"},
        {637, "RdGTipoLayoutTributosSofisa", "EdtCodBarraSofisaCtaTriComCodigoBarra", "EdtLinDig1SofisaCtaTriComCodigoBarra"},
        {748, "RdGTipoLayoutTributosSicredi", "EdtCodBarraSicrediCtaTriComCodigoBarra", "EdtLinDig1SicrediCtaTriComCodigoBarra"},
        {756, "RdGTipoLayoutTributosSicoob", "EdtCodBarraSicoobCtaTriComCodigoBarra", "EdtLinDig1SicoobCtaTriComCodigoBarra"},
    };
    for (const Tributo &t : tributos) {
        r << Recusa{t.banco, "CNAB 240", Tributos, t.grupo, 0, t.codigo, "CODIGO_BARRA_BOLETO", tributo, DvCodigo};
        r << Recusa{t.banco, "CNAB 240", Tributos, t.grupo, 1, t.bloco, "LINHA_DIGITAVEL_BLOCO1", bloco, DvBloco};
    }
    // Saved straight away: each PIX key, a bank code and a barcode.
    for (const char *n : {"memoChave", "DBM_chave_pix", "edt_Sofisa_chave_pix", "edt_Banrisul_chave_pix", "DBEdit156",
                          "EdtCodBarraBanrisulCtaTriComCodigoBarra"})
        for (const Recusa &t : QList<Recusa>(r))
            if (QLatin1String(t.controle) == QLatin1String(n)) {
                Recusa semTab = t;
                semTab.semTab = true;
                r << semTab;
            }
    // The amount of a credit, of a bill and of a PIX transfer: an amount no one meant.
    r << Recusa{1, "CNAB 240", "Crédito em Conta Corrente", nullptr, 0, nullptr, "VALOR", "99999999999999999999999", Dinheiro};
    r << Recusa{748, "CNAB 240", "Pagamento de Títulos de Outros Bancos", nullptr, 0, nullptr, "VALOR", "99999999999999999999999",
                Dinheiro};
    r << Recusa{341, "CNAB 240", "PIX TRANSFERÊNCIA", nullptr, 0, nullptr, "VALOR", "99999999999999999999999", Dinheiro};
    r << Recusa{399, "CNAB 240", "DOC - Documento de Crédito", nullptr, 0, "DBEdit3", "VALOR", "99999999999999999999999",
                DinheiroDoCampo};
    return r;
}

// An item of a choice picked with the mouse.
void Escolhe(ui::TCustomRadioGroup *g, int item)
{
    const QList<QRadioButton *> botoes = g->findChildren<QRadioButton *>();
    ASSERT_LT(item, botoes.size());
    testsupport::Clica(botoes.at(item));
}

// The control of the page in front bound to the column, when it alone is.
QWidget *NaTela(TF_Titulo_Pagar_Detalhe_Modalidade *form, const char *coluna)
{
    QList<QWidget *> vistos;
    for (QWidget *w : form->findChildren<QWidget *>())
        if (auto *d = dynamic_cast<ui::TDataAware *>(w); d && d->DataField() == QLatin1String(coluna) && w->isVisibleTo(form))
            vistos << w;
    return vistos.size() == 1 ? vistos[0] : nullptr;
}

} // namespace

TEST_F(TelaTest, UmValorRecusadoNaSaidaNaoFicaNaLinhaNemEGravado)
{
    Reabre();
    for (const Recusa &r : Recusas()) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4")
                         .arg(r.banco)
                         .arg(QString::fromUtf8(r.legenda), QLatin1String(r.controle ? r.controle : r.coluna))
                         .arg(r.semTab)
                         .toStdString());
        Adiciona(r.banco, r.leiaute, r.legenda, [&] {
            if (r.grupo)
                Escolhe(F<ui::TCustomRadioGroup>(r.grupo), r.item);
            QWidget *c = r.controle ? form->C(QLatin1String(r.controle)) : NaTela(form, r.coluna);
            ASSERT_NE(c, nullptr);
            ASSERT_TRUE(ui::AsControl(c)->CanFocus());
            const QVariant antes = Instrucoes().FieldByName(QLatin1String(r.coluna)).Value();
            script->Take();
            if (r.semTab) {
                ui::AsControl(c)->SetFocus();
                testsupport::Digita(c, r.ruim);
            } else {
                Preenche(c, r.ruim);
                EXPECT_TRUE(script->Texts().contains(r.mensagem)) << script->Texts().join(" | ").toStdString();
                EXPECT_EQ(Instrucoes().FieldByName(QLatin1String(r.coluna)).Value(), antes) << "the row keeps what it held";
                script->Take();
            }
            Grava();
            const QStringList gravando = script->Texts();
            EXPECT_TRUE(form->Visible()) << "the save is refused";
            EXPECT_TRUE(gravando.contains(r.mensagem)) << gravando.join(" | ").toStdString();
            for (const QString &t : gravando)
                EXPECT_FALSE(t.contains(QStringLiteral("Dataset"))) << t.toStdString();
            EXPECT_EQ(Instrucoes().FieldByName(QLatin1String(r.coluna)).Value(), antes);
            // The save's transaction, begun before the exit that refused, is over.
            EXPECT_FALSE(Instrucoes().DatabaseObject()->InTransaction());
        });
        // The form was closed unsaved: the title has no instruction, the refused value is nowhere.
        EXPECT_TRUE(Gravados().isEmpty());
        Limpa();
    }
}
