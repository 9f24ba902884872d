// The detail's code fields as a user meets them: F3 and the lookup buttons,
// the exits that fill descriptions or refuse codes, the number cleaning,
// the value of a new title, the due dates, the origin choice.
#include "TitulosFixture.h"

#include "frame/forms/U_PesquisaGlobal.h"
#include "frame/forms/U_PesquisaGlobal5.h"
#include "platform/rtl/Exceptions.h"

#include <QTest>

using namespace titulostest;

namespace {

// Drives the title detail form as a clerk would, with focus changes, F3 and button clicks, and
// checks what each exit leaves in the data set. NoDetalhe opens the form on a stored title and
// runs the test's steps while it is modal. A step writes a field through F, calls Reload on the
// edit and moves the focus with Sai. Refusals are then looked for in two places: exceptions end up
// in erros, message boxes in the script's texts.
class CamposTest : public TitulosTest {
protected:
    void SetUp() override
    {
        TitulosTest::SetUp();
        // Each lookup form is a global, created only while its pointer is null, so one that
        // already exists is used again.
        if (!F_PesquisaGlobal)
            ui::Application()->CreateForm(F_PesquisaGlobal);
        if (!F_PesquisaGlobal5)
            ui::Application()->CreateForm(F_PesquisaGlobal5);
        // Exceptions that reach the application handler are kept as text, so a test can assert on
        // a refusal that the form raises instead of showing in a box.
        ui::Application()->OnException = [this](QObject *, const std::exception &e) { erros << QString::fromUtf8(e.what()); };
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it has to go before the fixture does; a later
        // exception would otherwise write into a destroyed erros.
        ui::Application()->OnException = nullptr;
        TitulosTest::TearDown();
    }
    // Shows the detail on a title in edit, runs `acao`, then closes without saving.
    void NoDetalhe(double chave, std::function<void(TF_Titulo_Pagar_Detalhe &)> acao)
    {
        Abre(chave);
        Detalhe().AtivaOuDesativa = true;
        // The steps are queued before ShowModal, which does not return until the form has a modal
        // result.
        script->OnModal([this, acao](ui::TForm &) {
            TF_Titulo_Pagar_Detalhe &d = Detalhe();
            d.MainTable->Edit();
            // EAbort is the silent exception that ends an action without a message. Swallowing it
            // here lets the Cancel and the modal result below still run; any other exception goes
            // on.
            try {
                acao(d);
            } catch (const rtl::EAbort &) {
            }
            // Cancel drops the field changes made by the steps, but not rows that a test changed
            // directly with Executa.
            d.MainTable->Cancel();
            d.SetModalResult(ui::mrCancel);
        });
        Detalhe().ShowModal();
    }
    // Looks the field up by name in the detail's data set on each call, so it refers to whichever
    // title is current.
    db::TField &F(const char *nome) { return Detalhe().MainTable->FieldByName(QString::fromLatin1(nome)); }
    // The user leaves `edit` for `proximo`: its exit runs; false when it kept the focus.
    bool Sai(TF_Titulo_Pagar_Detalhe &d, QWidget *edit, QWidget *proximo)
    {
        d.SetActiveControl(edit);
        // Both conditions count: an exit may let the focus go and still send it to a control other
        // than proximo, and that is reported as false too.
        return d.SetActiveControl(proximo) && d.ActiveControl() == proximo;
    }
    // Grows through the whole test, so a refusal is looked for with contains, and an empty list
    // means that no step raised anything.
    QStringList erros;
};

TEST_F(CamposTest, F3NoCampoAbreAListaSoComOBotaoHabilitadoEOEscolhidoPassaPelaSaida)
{
    NoDetalhe(8, [this](TF_Titulo_Pagar_Detalhe &d) {
        struct Caso {
            QWidget *edit;
            ui::TSpeedButton *botao;
            // The field that the lookup must fill; it also labels the case in a failure trace.
            const char *campo;
        } casos[] = {
            {d.DBEdit20, d.b_Empresa, "CODIGO_EMPRESA"}, {d.DBEdit13, d.B_Local, "CODIGO_EMPRESA_LOCAL"},
            {d.DBEdit15, d.B_Especie, "CODIGO_ESPECIE"}, {d.DBEdit2, d.b_Fornecedor, "CODIGO_FORNECEDOR"},
            {d.DBEdit10, d.b_Banco, "CODIGO_BANCO"},     {d.DBEdit4, d.b_indice, "CODIGO_INDICE"},
            {d.edtOrdemExp, d.btnOrdemVenda, "ID_ORDEM_VENDA"},
        };
        for (const Caso &c : casos) {
            SCOPED_TRACE(c.campo);
            // Edit and button are enabled by hand, so the case does not depend on what the title's
            // state allows.
            for (QWidget *w : {c.edit, static_cast<QWidget *>(c.botao)})
                ui::AsControl(w)->SetEnabled(true);
            d.pnlOrdemVenda->SetVisible(true);
            int listas = 0;
            // Accepts the list on whatever row it opens at. That is why the field is only checked
            // for not being null, not for a given code.
            script->OnModal([&listas](ui::TForm &lista) {
                ++listas;
                lista.SetModalResult(ui::mrOk);
            });
            d.SetActiveControl(c.edit);
            QTest::keyClick(c.edit, Qt::Key_F3);
            EXPECT_EQ(listas, 1);
            EXPECT_FALSE(F(c.campo).IsNull());
            // A disabled button opens nothing, by F3 or by its handler.
            c.botao->SetEnabled(false);
            QTest::keyClick(c.edit, Qt::Key_F3);
            // Calling the handler directly shows that it tests the button itself and does not rely
            // on the key press being stopped earlier. The count stays at 1 after both attempts.
            d.PesquisaCampo(c.botao);
            EXPECT_EQ(listas, 1);
            EXPECT_EQ(script->Pending(), 0);
            script->Take();
        }
        // The chosen bank came with its name through the exit.
        EXPECT_FALSE(F("NOME_BANCO").IsNull());
        // The species list offers only the user's species, bound by name.
        script->OnModal([this](ui::TForm &lista) {
            // A cast to a reference throws if another kind of form was opened, so this line also
            // checks which lookup the button uses.
            auto &p = dynamic_cast<TF_PesquisaGlobal &>(lista);
            QStringList codigos;
            for (p.Query.First(); !p.Query.Eof(); p.Query.Next())
                codigos << p.Query.Fields(1).AsString();
            // Without this check, an empty list and a user with no species would agree as 0 and 0.
            EXPECT_FALSE(codigos.isEmpty());
            EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.ESPECIE_TITULO_USUARIO WHERE USUARIO = 'TOLVA'")).toInt(),
                      codigos.size());
            lista.SetModalResult(ui::mrCancel);
        });
        // A known code is set first, so that the cancelled lookup has a value to preserve.
        F("CODIGO_ESPECIE").SetAsString(QStringLiteral("DUP"));
        d.B_Especie->SetEnabled(true);
        d.B_Especie->Click();
        EXPECT_EQ(F("CODIGO_ESPECIE").AsString(), "DUP");  // cancelled: nothing changes
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join('|').toStdString();
    EXPECT_TRUE(script->Problems().isEmpty()) << script->Problems().join('|').toStdString();
}

TEST_F(CamposTest, SaidasDosCodigosRecusamOQueOUsuarioNaoPodeUsar)
{
    // Supplier 3 is blocked (situation of its entity), supplier 4's entity inactive.
    Executa(QStringLiteral("UPDATE TOLVA_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE = 4"));
    NoDetalhe(8, [this](TF_Titulo_Pagar_Detalhe &d) {
        for (QWidget *w : std::initializer_list<QWidget *>{d.DBEdit20, d.DBEdit13, d.DBEdit15, d.DBEdit2, d.DBEdit7, d.DBEdit10})
            ui::AsControl(w)->SetEnabled(true);
        // A company the user may not use.
        Executa(QStringLiteral("DELETE FROM TOLVA.EMPRESA_USUARIO WHERE USUARIO = 'TOLVA' AND CODIGO_EMPRESA = 2"));
        F("CODIGO_EMPRESA").SetAsFloat(2);
        // Reload brings the field's new value into the edit, so the exit works on it as if it had
        // been typed.
        d.DBEdit20->Reload();
        EXPECT_FALSE(Sai(d, d.DBEdit20, d.DBEdit1));
        // The company refusal comes as an exception, hence erros; the species and supplier
        // refusals below are messages, hence the script's texts.
        EXPECT_TRUE(erros.contains(QStringLiteral("Empresa não permitida!")));
        EXPECT_EQ(d.ActiveControl(), d.DBEdit20);
        // The same exit must accept a permitted company again and bring its name, which proves
        // that the refusal left nothing behind.
        F("CODIGO_EMPRESA").SetAsFloat(1);
        d.DBEdit20->Reload();
        EXPECT_TRUE(Sai(d, d.DBEdit20, d.DBEdit1));
        EXPECT_EQ(F("RAZAO_SOCIAL_EMPRESA").AsString(),
                  Valor(QStringLiteral("SELECT RAZAO_SOCIAL FROM TOLVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1")).toString());

        // An empty species edit clears the species.
        F("CODIGO_ESPECIE").Clear();
        d.DBEdit15->Reload();
        EXPECT_FALSE(Sai(d, d.DBEdit15, d.DBEdit1));
        EXPECT_TRUE(script->Texts().contains(QStringLiteral("Espécie de título não permitida para o usuário! Por favor, verifique!")));
        EXPECT_TRUE(F("DESCRICAO_ESPECIE_TITULO").IsNull());
        F("CODIGO_ESPECIE").SetAsString(QStringLiteral("DUP"));
        d.DBEdit15->Reload();
        EXPECT_TRUE(Sai(d, d.DBEdit15, d.DBEdit1));
        EXPECT_FALSE(F("DESCRICAO_ESPECIE_TITULO").AsString().isEmpty());

        struct Fornecedor {
            int codigo;
            bool aceito;
            // Null for a supplier that is accepted, in which case no text is looked for.
            const char *mensagem;
        } fornecedores[] = {
            {1, true, nullptr},
            {4, false, "Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! "},
        };
        for (const Fornecedor &f : fornecedores) {
            script->Take();
            F("CODIGO_FORNECEDOR").SetAsFloat(f.codigo);
            d.DBEdit2->Reload();
            EXPECT_EQ(Sai(d, d.DBEdit2, d.DBEdit1), f.aceito) << f.codigo;
            // A refused supplier keeps the name just read.
            EXPECT_FALSE(F("RAZAO_SOCIAL_FORNECEDOR").IsNull()) << f.codigo;
            if (f.mensagem) {
                EXPECT_TRUE(script->Texts().contains(QString::fromUtf8(f.mensagem))) << f.codigo;
            }
            d.SetActiveControl(d.DBEdit1);
        }
        // A blocked supplier: the warning box, even though its name was filled.
        script->Take();
        Executa(QStringLiteral("UPDATE TOLVA_VEN.ENTIDADE SET ATIVA = 1 WHERE ID_ENTIDADE = 4"));
        Executa(QStringLiteral("UPDATE TOLVA_MAT.FORNECEDOR SET ID_ENTIDADE = 2 WHERE CODIGO_FORNECEDOR = 4"));
        Executa(QStringLiteral("UPDATE TOLVA_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE = 2"));
        F("CODIGO_FORNECEDOR").SetAsFloat(4);
        d.DBEdit2->Reload();
        // The database function decides whether supplier 4 counts as blocked after the updates
        // above; the refusal is asserted only when it answers B.
        const bool bloqueado = Valor(QStringLiteral("SELECT TOLVA_MAT.SITUACAO_FORNECEDOR(4) FROM DUAL")).toString() == QLatin1String("B");
        if (bloqueado) {
            EXPECT_FALSE(Sai(d, d.DBEdit2, d.DBEdit1));
            EXPECT_EQ(F("RAZAO_SOCIAL_FORNECEDOR").AsString(), "EMBALAGENS CENTRO-OESTE S.A.");
        }
        // An unknown supplier clears the name, for the save to refuse.
        d.SetActiveControl(d.DBEdit1);
        F("CODIGO_FORNECEDOR").SetAsFloat(999);
        d.DBEdit2->Reload();
        EXPECT_TRUE(Sai(d, d.DBEdit2, d.DBEdit1));
        EXPECT_TRUE(F("RAZAO_SOCIAL_FORNECEDOR").IsNull());
        // The bank's name follows its code.
        F("CODIGO_BANCO").SetAsFloat(341);
        d.DBEdit10->Reload();
        EXPECT_TRUE(Sai(d, d.DBEdit10, d.DBEdit1));
        EXPECT_EQ(F("NOME_BANCO").AsString(), "ITAU UNIBANCO S.A.");
    });
}

TEST_F(CamposTest, NumeroLimpoDatasEContrato)
{
    // Accented letters lose their accent, but Ç and Ñ stay, and signs become dots. In the first
    // pair Á gives A, Ç stays, $ gives a dot, 1 and the hyphen stay, and ã gives a. In the second,
    // @ gives one dot and the six signs after 2026 give six.
    const struct {
        const char *digitado, *gravado;
    } numeros[] = {
        {"ÁÇ$1-ã", "AÇ.1-a"},
        {"NF@2026^`~ª´º", "NF.2026......"},
        {"ÑÈÌÒÙ-ü", "ÑEIOU-u"},
    };
    for (const auto &n : numeros)
        EXPECT_EQ(TF_Titulo_Pagar_Detalhe::LimpaNumeroTitulo(QString::fromUtf8(n.digitado)), QString::fromUtf8(n.gravado));
    NoDetalhe(8, [this](TF_Titulo_Pagar_Detalhe &d) {
        for (QWidget *w : std::initializer_list<QWidget *>{d.DBEdit1, d.DBDateEdit2, d.DBDateEdit3, d.DBDateEdit4})
            ui::AsControl(w)->SetEnabled(true);
        d.SetActiveControl(d.DBEdit1);
        // The same cleaning, now through the exit: Ã becomes A and $ becomes a dot, so the field
        // ends in "-A.".
        F("NUMERO_TITULO").SetAsString(QString::fromUtf8("EMB-3090-Ã$"));
        d.DBEdit1->Reload();
        EXPECT_TRUE(Sai(d, d.DBEdit1, d.DBDateEdit2));
        EXPECT_EQ(F("NUMERO_TITULO").AsString(), "EMB-3090-A.");

        // The original due date fills an empty due date.
        F("DATA_VENCIMENTO").Clear();
        F("DATA_VENCIMENTO_ORIGINAL").SetAsFloat(hoje + 40);
        d.DBDateEdit3->Reload();
        EXPECT_TRUE(Sai(d, d.DBDateEdit2, d.DBEdit1));
        // Dates are day numbers whose fraction is the time of day; floor compares the day alone.
        EXPECT_DOUBLE_EQ(std::floor(F("DATA_VENCIMENTO").AsFloat()), hoje + 40);
        // A discount limit after the due date is cleared, and the exit goes on.
        F("DATA_DESCONTO").SetAsFloat(hoje + 41);
        // The result of Sai is ignored on purpose: the exit sends the focus on to the discount
        // date, so Sai answers false although the due date was accepted.
        Sai(d, d.DBDateEdit3, d.DBEdit1);
        EXPECT_EQ(d.ActiveControl(), d.DBDateEdit4);
        EXPECT_TRUE(script->Texts().contains(
            QStringLiteral("ATENÇÃO: A Data Limite para o Desconto não pode ser maior que a Data de Vencimento do Título!")));
        EXPECT_TRUE(F("DATA_DESCONTO").IsNull());
        // No due date: refused, the focus stays.
        F("DATA_VENCIMENTO").Clear();
        d.DBDateEdit3->Reload();
        EXPECT_FALSE(Sai(d, d.DBDateEdit3, d.DBEdit1));
        EXPECT_TRUE(script->Texts().contains(QStringLiteral("Atenção! Informe a data de vencimento! ")));
        // The due date is put back before the focus moves, because this exit refuses an empty one
        // and would hold the focus through the contract steps.
        F("DATA_VENCIMENTO").SetAsFloat(hoje + 40);
        d.DBDateEdit3->Reload();
        d.SetActiveControl(d.DBEdit1);

        // Contracts of the supplier, or of none, pass; others are refused.
        Executa(QStringLiteral("UPDATE TOLVA_FIN.CONTRATO SET CODIGO_FORNECEDOR = 1 WHERE ID_CONTRATO = 1"));
        F("ORIGEM").SetAsString(QStringLiteral("T"));
        F("CODIGO_FORNECEDOR").SetAsFloat(4);
        // A hidden or disabled edit cannot take the focus, and without the focus there is no exit
        // to run.
        d.DBEdit18->SetVisible(true);
        d.DBEdit18->SetEnabled(true);
        script->Take();
        F("ID_CONTRATO").SetAsFloat(1);
        d.DBEdit18->Reload();
        EXPECT_FALSE(Sai(d, d.DBEdit18, d.DBEdit1));
        EXPECT_TRUE(script->Texts().contains(QStringLiteral("Este contrato não pertence a este fornecedor !")));
        // Only the supplier changes: contract 1 now belongs to supplier 1, so the code refused for
        // supplier 4 passes.
        F("CODIGO_FORNECEDOR").SetAsFloat(1);
        EXPECT_TRUE(Sai(d, d.DBEdit18, d.DBEdit1));
    });
}

TEST_F(CamposTest, ValorDeTituloNovoPelaCotacaoEMoedaDoDia)
{
    // A day's quotation for the euro, a third currency.
    Executa(QStringLiteral("DELETE FROM TOLVA_FIN.MOVIMENTO_INDICE WHERE CODIGO_INDICE = 2 AND TRUNC(DATA) = :D"),
            {{QStringLiteral("D"), hoje}});
    // Inserted after the delete above, so that 5.2 is the only quotation of currency 2 for the
    // day.
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.MOVIMENTO_INDICE (CODIGO_INDICE, DATA, VALOR) VALUES (2, :D, 5.2)"),
            {{QStringLiteral("D"), hoje}});
    struct Caso {
        int indice;
        // The total stays in the title's currency and the title value is converted: 100 in
        // currency 2 at 5.2 gives a total of 100 and a title value of 520. Currency 1 leaves both
        // at 100.
        double total, titulo;
    } casos[] = {{1, 100, 100}, {2, 100, 520}};
    for (const Caso &c : casos) {
        // Key -1 matches no title, so the query opens empty and the new row is the only one.
        Abre(-1);
        Detalhe().AtivaOuDesativa = true;
        script->OnModal([&](ui::TForm &) {
            TF_Titulo_Pagar_Detalhe &d = Detalhe();
            d.DBEdit7->SetEnabled(true);
            F("CODIGO_INDICE").SetAsFloat(c.indice);
            F("DATA_EMISSAO").SetAsFloat(hoje);
            F("VALOR").SetAsFloat(100);
            d.DBEdit7->Reload();
            EXPECT_TRUE(Sai(d, d.DBEdit7, d.DBEdit1));
            EXPECT_DOUBLE_EQ(F("VALOR_TOTAL").AsFloat(), c.total) << c.indice;
            EXPECT_DOUBLE_EQ(F("VALOR_TITULO").AsFloat(), c.titulo) << c.indice;
            EXPECT_DOUBLE_EQ(F("VALOR_ABERTO").AsFloat(), 100) << c.indice;
            d.MainTable->Cancel();
            d.SetModalResult(ui::mrCancel);
        });
        // NoDetalhe puts a stored title in edit, which does not suit a new one; here the row is
        // inserted in the browse's query before the detail is shown.
        browse->Q_TituloPagar.Insert();
        Detalhe().ShowModal();
    }
    // The day's quotation only for a third currency.
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.INDICE (CODIGO_INDICE, DESCRICAO, CIFRA) VALUES (9, 'EURO', 'EUR')"));
    NoDetalhe(8, [this](TF_Titulo_Pagar_Detalhe &d) {
        d.DBEdit4->SetEnabled(true);
        // Currency 1 shows neither control, 2 shows only the exchange closing, and 9 shows both.
        for (int indice : {1, 2, 9}) {
            F("CODIGO_INDICE").SetAsFloat(indice);
            d.DBEdit4->Reload();
            EXPECT_TRUE(Sai(d, d.DBEdit4, d.DBEdit1));
            // isVisibleTo asks whether the label would show if its page did, so the answer does
            // not depend on which tab is in front.
            EXPECT_EQ(d.Label45->isVisibleTo(d.TabSheet1), indice == 9) << indice;
            // The exchange closing belongs to foreign currencies only.
            EXPECT_EQ(d.pnlFechamentoCambio->isVisibleTo(d.TabSheet1), indice != 1) << indice;
        }
        // The loop ends on currency 9, so its description is the one left in the field.
        EXPECT_EQ(F("DESCRICAO_INDICE").AsString(), "EURO");
        // An empty currency is refused without stopping the exit.
        F("CODIGO_INDICE").Clear();
        d.DBEdit4->Reload();
        d.SetActiveControl(d.DBEdit4);
        d.SetActiveControl(d.DBEdit1);
        EXPECT_TRUE(script->Texts().contains(QStringLiteral("Moeda Inválida")));
    });
}

} // namespace
