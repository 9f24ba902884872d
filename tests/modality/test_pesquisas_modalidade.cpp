// The code fields: bank lookups and the exits that name the bank, choose
// the barcode type, find the INSS payment code and the CitiBank branch.
#include "ModalidadeFixture.h"

#include "frame/forms/U_PesquisaGlobal.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Application.h"

using namespace modalidadetest;

namespace {

// Despite its name, this is the message for a bank that was not found.
const QString Localizado = QStringLiteral("Banco do Fornecedor não Localizado! Por favor, verifique!");

class PesquisasTest : public ModalidadeTest {
protected:
    // The lookup form is a global that outlives a single test, so it is created only when there is
    // none yet.
    void SetUp() override
    {
        ModalidadeTest::SetUp();
        if (!F_PesquisaGlobal)
            ui::Application()->CreateForm(F_PesquisaGlobal);
    }
    // Runs the field's exit handler directly. An EAbort raised in it passes through to the caller,
    // which the refusal cases below depend on.
    void Sai(const char *nome)
    {
        ui::TControl *c = ui::AsControl(F(nome));
        ASSERT_TRUE(c && c->OnExit) << nome;
        c->OnExit(F(nome));
    }
    // A null column reads as "", so the checks for a cleared value accept null and empty alike.
    QString V(const char *coluna) { return form->Valor(QString::fromLatin1(coluna)).toString(); }
    // The lookup searches for the text and takes the first row.
    void Escolhe(const QString &texto, QString *sql = nullptr)
    {
        // This only queues the answer; it runs when the lookup opens, so call Escolhe before the
        // click. The query text is copied after the search has built it, and sql must still exist
        // at that moment.
        script->OnModal([texto, sql](ui::TForm &f) {
            auto &d = static_cast<TF_PesquisaGlobal &>(f);
            d.Word_Search->SetText(texto);
            d.B_Pesquisa->Click();
            if (sql)
                *sql = d.Query.SQL().Text();
            d.SetModalResult(ui::mrOk);
        });
    }
};

} // namespace

TEST_F(PesquisasTest, AsSaidasDoBancoDeCreditoNasQuatroManeiras)
{
    // nome is what BANCO_CREDITO must hold after the exit, and aborta tells whether the handler
    // must also raise EAbort.
    struct Caso {
        const char *edit;
        double codigo;
        const char *nome;
        QString mensagem;
        bool aborta;
    };
    // A known code writes the bank's name. An unknown one clears it, and the field decides the
    // rest: dbeCodBancoFornItau is silent, dbeCodBancoFornBradesco shows a message, and DBEdit156
    // shows one and aborts. Code 0 leaves the old name in place.
    const Caso casos[] = {
        {"dbeCodBancoFornReal", 33, "BANCO SANTANDER (BRASIL) S.A.", {}, false},
        {"dbeCodBancoFornItau", 999, "", {}, false},
        {"dbeCodBancoFornBradesco", 999, "", "Banco não encontrado. Verifique!", false},
        {"dbeCodBancoFornBradesco", 341, "ITAU UNIBANCO S.A.", {}, false},
        {"DBEdit19", 999, "", {}, false},
        {"DBEdit6", 0, "ANTES", {}, false},
        {"DBEdit156", 999, "", Localizado, true},
        {"edtBanrisulBancoFornecedor", 999, "", Localizado, true},
        {"edtSafraBancoFornecedor", 999, "", Localizado, true},
        {"edtSofisaBancoFornecedor", 237, "BANCO BRADESCO S.A.", {}, false},
        {"Edt_CredioBancoFornecedorSicredi", 999, "", "Banco do fornecedor não localizado! Por favor, verifique.", true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.edit);
        NovaInstrucao(1);
        form->Poe(QStringLiteral("CODIGO_BANCO_FORNECEDOR"), c.codigo);
        // "ANTES" tells a name that was cleared from one that was never touched.
        form->Poe(QStringLiteral("BANCO_CREDITO"), QStringLiteral("ANTES"));
        // The code is put in the edit as well as in the row, so the result is the same whichever
        // of the two a handler reads.
        F<ui::TCustomEdit>(c.edit)->SetText(QString::number(c.codigo));
        script->Take();
        if (c.aborta)
            EXPECT_THROW(Sai(c.edit), rtl::EAbort);
        else
            EXPECT_NO_THROW(Sai(c.edit));
        EXPECT_EQ(V("BANCO_CREDITO"), c.nome);
        EXPECT_EQ(script->Texts(), c.mensagem.isEmpty() ? QStringList{} : QStringList{c.mensagem});
        Instrucoes().Cancel();
    }
    // Banco do Brasil: bank 1 clears the clearing chamber.
    NovaInstrucao(1);
    form->Poe(QStringLiteral("CODIGO_BANCO_FORNECEDOR"), 1);
    // A filled chamber is needed first, or the empty value expected after the exit would prove
    // nothing.
    form->Poe(QStringLiteral("CODIGO_COMPENSACAO"), QStringLiteral("018"));
    Sai("dbeCodBancoForn");
    EXPECT_EQ(V("BANCO_CREDITO"), "BANCO DO BRASIL S.A.");
    EXPECT_EQ(V("CODIGO_COMPENSACAO"), "");
    // DDA: another bank than 237 shows the DDA fields.
    for (const auto &[codigo, mostra] : {std::pair{341.0, true}, std::pair{237.0, false}}) {
        // 341 comes first and must show the panel, so that 237 then has something to hide.
        form->Poe(QStringLiteral("CODIGO_BANCO_FORNECEDOR"), codigo);
        Sai("DBEdit115");
        EXPECT_EQ(ui::AsControl(F("Panel14"))->Visible(), mostra) << codigo;
    }
    Instrucoes().Cancel();
}

TEST_F(PesquisasTest, AEscolhaDoBancoGravaOCodigoERodaASaidaDoCampo)
{
    NovaInstrucao(748);
    QString sql;
    // The answer is queued before the click, because the click opens the lookup and returns only
    // after it has closed.
    Escolhe(QStringLiteral("ITAU"), &sql);
    F<ui::TSpeedButton>("SpB_CredioBancoFornecedorSicredi")->OnClick(nullptr);
    // The search text must travel as a parameter: the query holds the :WordSearch mark, not the
    // typed word.
    EXPECT_TRUE(sql.contains(QStringLiteral("Nome Like :WordSearch"))) << sql.toStdString();
    EXPECT_EQ(form->Valor(QStringLiteral("CODIGO_BANCO_FORNECEDOR")).toDouble(), 341);
    // The edit shows the chosen code, so its exit names the bank.
    EXPECT_EQ(V("BANCO_CREDITO"), "ITAU UNIBANCO S.A.");
    // A cancelled lookup changes nothing.
    script->OnModal([](ui::TForm &f) { f.Close(); });
    // 341 is still in the row from the first choice, so a cancelled lookup that wrote anything
    // would show here.
    F<ui::TSpeedButton>("psqBancoBB1")->OnClick(nullptr);
    EXPECT_EQ(form->Valor(QStringLiteral("CODIGO_BANCO_FORNECEDOR")).toDouble(), 341);
    Instrucoes().Cancel();
}

TEST_F(PesquisasTest, OBancoDoTituloEscolheOTipoDeCodigoDeBarraPadrao)
{
    NovaInstrucao(341);
    // NovoCodBanco remembers the last bank handled. Zero makes the first exit count as a change of
    // bank, and only a change brings in the default type.
    form->NovoCodBanco = 0;
    form->Poe(QStringLiteral("ID_TIPO_CODBAR"), 3);
    auto *edit = F<ui::TCustomEdit>("dbtCodBancoFornItau");
    // A bank with a default type replaces the type chosen.
    form->Poe(QStringLiteral("CODIGO_BANCO_FORNECEDOR"), 1);
    edit->SetText(QStringLiteral("1"));
    Sai("dbtCodBancoFornItau");
    EXPECT_EQ(F<ui::TLabel>("lblBancoFornItau")->Caption(), "BANCO DO BRASIL S.A.");
    EXPECT_EQ(V("ID_TIPO_CODBAR"), "1");
    EXPECT_EQ(form->NovoCodBanco, 1);
    // The same bank again keeps a type chosen by hand.
    form->Poe(QStringLiteral("ID_TIPO_CODBAR"), 3);
    // NovoCodBanco is already 1, so this exit finds no change and the 3 set by hand survives.
    Sai("dbtCodBancoFornItau");
    EXPECT_EQ(V("ID_TIPO_CODBAR"), "3");
    // A bank without a default keeps the type, except on the Sicredi tab.
    form->Poe(QStringLiteral("CODIGO_BANCO_FORNECEDOR"), 33);
    Sai("dbtCodBancoFornItau");
    EXPECT_EQ(V("ID_TIPO_CODBAR"), "3");
    int grades = 0;
    // A counter takes the place of the grid's routine, to show that the Sicredi exit calls it
    // exactly once.
    form->Rotinas[QStringLiteral("AtualizaGridCamposBoleto")] = [&grades](const QString &) { ++grades; };
    // Back to zero, so that 33 is a new bank to the Sicredi exit, whatever the exits above
    // remembered.
    form->NovoCodBanco = 0;
    F<ui::TCustomEdit>("DBEdt_CodBancoFornSicredi")->SetText(QStringLiteral("33"));
    // The type and its label are filled by hand, so the test can see both being emptied.
    F<ui::TCustomEdit>("DBEd_TipoCodBarSicredi")->SetText(QStringLiteral("3"));
    F<ui::TLabel>("LblTipoCodigoBarraSicredi")->SetCaption(QStringLiteral("BOLETO BRADESCO - CARTEIRA 09"));
    Sai("DBEdt_CodBancoFornSicredi");
    EXPECT_EQ(V("ID_TIPO_CODBAR"), "");
    EXPECT_EQ(F<ui::TLabel>("LblTipoCodigoBarraSicredi")->Caption(), "");
    EXPECT_EQ(grades, 1);
    // Bradesco CNAB 240: an unknown bank is told, and the code stays.
    script->Take();
    form->Poe(QStringLiteral("CODIGO_BANCO_FORNECEDOR"), 999);
    Sai("dbtCodBancoFornBradesco");
    EXPECT_EQ(script->Texts(), QStringList{"Banco não encontrado. Verifique!"});
    EXPECT_EQ(V("CODIGO_BANCO_FORNECEDOR"), "999");
    Instrucoes().Cancel();
}

TEST_F(PesquisasTest, OCodigoDePagamentoInssEAFilialDoCitibank)
{
    // Each of these fields belongs to a different page, and all must follow the same rules; only
    // DBEdit11 differs, by staying silent on an unknown code.
    const char *edits[] = {"DBEdit11", "dbtCodigoPagamentoItau", "dbtCodigoPagamentoBradesco", "Edt_CodigoPagamentoSicoob",
                           "edtSofisaTributoCodPagamento", "edtBanrisulTributoCodPagamento", "EdtSicrediTributoCodPagamento"};
    for (const char *e : edits) {
        SCOPED_TRACE(e);
        NovaInstrucao(1);
        // Code 2208 must lead to the row whose key is 2: the exit stores the key and the
        // description beside the code.
        form->Poe(QStringLiteral("CODIGO_PARAMETRO_PAG_INSS"), 2208);
        Sai(e);
        EXPECT_EQ(V("ID_PARAMETRO_PAGAMENTO_INSS"), "2");
        EXPECT_EQ(V("DESCRICAO_PARAMETRO_PAG_INSS"), "Empresas em Geral - CNPJ - Pagamento Parcelado");
        // An unknown code clears both, the key too; HSBC tells nothing.
        script->Take();
        form->Poe(QStringLiteral("CODIGO_PARAMETRO_PAG_INSS"), 4444);
        Sai(e);
        EXPECT_EQ(V("ID_PARAMETRO_PAGAMENTO_INSS"), "");
        EXPECT_EQ(V("DESCRICAO_PARAMETRO_PAG_INSS"), "");
        EXPECT_EQ(script->Texts(), QLatin1String(e) == QLatin1String("DBEdit11")
                                       ? QStringList{}
                                       : QStringList{"Atenção! \rCódigo de Pagamento não localizado!"});
        // Code 0: nothing happens.
        form->Poe(QStringLiteral("ID_PARAMETRO_PAGAMENTO_INSS"), 1);
        // The key was just set to 1 by hand. An exit that looked up code 0 would clear it, as 4444
        // did above.
        form->Poe(QStringLiteral("CODIGO_PARAMETRO_PAG_INSS"), 0);
        Sai(e);
        EXPECT_EQ(V("ID_PARAMETRO_PAGAMENTO_INSS"), "1");
        Instrucoes().Cancel();
    }
    NovaInstrucao(745);
    // The known branch comes first and fills the label, so the unknown and the empty code must
    // each leave it blank.
    for (const auto &[codigo, filial] : {std::pair{"010", "CURITUBA"}, std::pair{"999", ""}, std::pair{"", ""}}) {
        form->Poe(QStringLiteral("CODIGO_FILIAL"), QString::fromLatin1(codigo));
        Sai("dbeFilialCitiBank");
        EXPECT_EQ(F<ui::TLabel>("lblFilialCitiBank")->Caption(), filial) << codigo;
    }
    Instrucoes().Cancel();
}

TEST_F(PesquisasTest, AsListasDoGpsEF3SoComBotaoHabilitado)
{
    NovaInstrucao(409);
    // No search word is given, so the lookup lists its rows and the test moves to code 2100 itself
    // before accepting.
    script->OnModal([](ui::TForm &f) {
        auto &d = static_cast<TF_PesquisaGlobal &>(f);
        d.B_Pesquisa->Click();
        ASSERT_TRUE(d.Query.Locate(QStringLiteral("Código"), 2100));
        d.SetModalResult(ui::mrOk);
    });
    F<ui::TSpeedButton>("psqCodPagGPSUnb")->OnClick(nullptr);
    EXPECT_EQ(V("CODIGO_RECEITA_TRIBUTO"), "2100");
    script->OnModal([](ui::TForm &f) {
        auto &d = static_cast<TF_PesquisaGlobal &>(f);
        d.B_Pesquisa->Click();
        // The full count shows that the list is not filtered when no word is typed.
        EXPECT_EQ(d.Query.RecordCount(), 76);
        ASSERT_TRUE(d.Query.Locate(QStringLiteral("Código"), 2100));
        d.SetModalResult(ui::mrOk);
    });
    F<ui::TSpeedButton>("psqTipoDocUnb")->OnClick(nullptr);
    // The row was located by code 2100, but this column takes 3 from it, unlike the GPS button
    // above, which stores the code itself.
    EXPECT_EQ(V("TIPO_DOCUMENTO"), "3");
    // F3 with the button disabled opens nothing.
    auto *b = F<ui::TSpeedButton>("psqBancoBB1");
    b->SetEnabled(false);
    ui::Word f3 = ui::VK_F3;
    auto *e = ui::AsControl(F("dbeCodBancoForn"));
    // The count of forms shown so far is kept, since earlier lookups are already in it; the key
    // press must not raise it.
    const qsizetype antes = script->Shown().size();
    e->OnKeyDown(F("dbeCodBancoForn"), f3, 0);
    EXPECT_EQ(script->Shown().size(), antes);
    // No queued answer may be left over, which shows that both lookups above really opened.
    EXPECT_EQ(script->Pending(), 0);
    Instrucoes().Cancel();
}
