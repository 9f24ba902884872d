// Payment-instruction rows of a title through the detail, with a stand-in
// modality form behind the interface: defaults, the save rules, the
// portfolio value, return mode and failures of the save.
#include "TitulosFixture.h"

#include "frame/common/Rotinas.h"
#include "frame/forms/C_DetailGrid2.h"
#include "frame/forms/U_PesquisaGlobal5.h"
#include "payables/TituloPagarComum.h"
#include "platform/ui/Application.h"
#include "platform/ui/Render.h"
#include "platform/rtl/Exceptions.h"
#include "support/BancoContado.h"
#include "support/FalhaInjetada.h"
#include "support/Teclado.h"

#include <QCoreApplication>
#include <QTest>

#include <optional>

using namespace titulostest;

namespace {

// The modality form as its screens will implement it: a generation-2
// record editor on the detail's instruction query. The script's modal
// action plays the user.
class TModalidadeTeste : public frame::TF_DetailGrid2, public titulopagar::ITituloPagarModalidade {
public:
    explicit TModalidadeTeste(QWidget *owner) : TF_DetailGrid2(owner, QStringLiteral("F_Titulo_Pagar_Detalhe_Modalidade"))
    {
        SetCaption(QStringLiteral("Modalidade de Pagamento"));
        MainTable = &static_cast<TF_Titulo_Pagar_Detalhe *>(owner)->Q_Titulo_Modalidade;
    }
    void NovoRegistro(db::TQuery &q) override { TF_DetailGrid2::NovoRegistro(q); }
    void AlteraRegistro(db::TQuery &q) override { TF_DetailGrid2::AlteraRegistro(q); }
    void ExcluiRegistro(db::TQuery &q) override { TF_DetailGrid2::ExcluiRegistro(q); }
    ui::TModalResult ShowModal() override { return TF_DetailGrid2::ShowModal(); }
    void SetaValorCampoBoleto(bool todos) override
    {
        if (todos)
            ++copias;
    }
    QString leiaute_pagfor() const override { return leiaute; }
    void FocaValor() override { focos << QStringLiteral("DBEdit1"); }
    void FocaFormaLancamento() override { focos << QStringLiteral("DBComboBox1"); }
    // The return mode's save: post and apply, no transaction of its own.
    void GravaDevolucao() { titulopagar::GravaSemTransacao(*MainTable); }

    int copias = 0;
    QString leiaute = QStringLiteral("CNAB 240");
    QStringList focos;
};

using TPreenche = std::function<void(db::TQuery &)>;

void Campos(db::TQuery &q, const QVariantMap &valores)
{
    for (auto it = valores.begin(); it != valores.end(); ++it)
        q.FieldByName(it.key()).SetValue(it.value());
}

class InstrucoesTest : public TitulosTest {
protected:
    void SetUp() override
    {
        TitulosTest::SetUp();
        titulopagar::RegistraModalidade([this](QWidget *detalhe) {
            forma = ui::TForm::Create<TModalidadeTeste>(detalhe);
            return std::unique_ptr<titulopagar::ITituloPagarModalidade>(forma);
        });
    }
    void TearDown() override
    {
        // Every question was answered and every form closed.
        EXPECT_TRUE(script->Problems().isEmpty()) << script->Problems().join(" | ").toStdString();
        EXPECT_EQ(script->Pending(), 0);
        TitulosTest::TearDown();
        titulopagar::RegistraModalidade(nullptr);
    }
    db::TQuery &Linhas() { return Detalhe().Q_Titulo_Modalidade; }
    int Contagem(double chave = 8)
    {
        return Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = :C"),
                     {{QStringLiteral("C"), chave}})
            .toInt();
    }
    QVariant Coluna(const char *coluna, const QString &condicao = QStringLiteral("SEQUENCIAL_TITULO_PAGAR = 8"))
    {
        return Valor(QStringLiteral("SELECT ") + QString::fromLatin1(coluna) +
                     QStringLiteral(" FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE WHERE ") + condicao);
    }
    // The user fills the row in the modality form and saves it; a refused
    // save answers No to the closing question.
    void Usuario(TPreenche preenche, bool *recusou = nullptr)
    {
        script->OnModal([this, preenche, recusou](ui::TForm &) {
            preenche(Linhas());
            bool falhou = false;
            try {
                if (Detalhe().ModoDevolucao())
                    forma->GravaDevolucao();
                else
                    forma->B_GravaClick(nullptr);
            } catch (const std::exception &) {
                falhou = true;
            }
            base->OnCommit = nullptr;
            if (recusou)
                *recusou = falhou;
            if (forma->Visible()) {
                if (falhou)
                    script->Answer(ui::mrNo);
                forma->Close();
            }
        });
    }
    // Runs `acao` inside the shown detail of title `chave`, then closes it
    // without saving anything left.
    void NoDetalhe(double chave, std::function<void()> acao)
    {
        Abre(chave);
        Detalhe().AtivaOuDesativa = true;
        script->OnModal([this, acao](ui::TForm &) {
            try {
                acao();
            } catch (const rtl::EAbort &) {
            }
            if (!Detalhe().Visible())
                return;
            db::TQuery &t = *Detalhe().MainTable;
            if (t.State() == db::dsEdit || t.State() == db::dsInsert)
                t.Cancel();
            t.CancelUpdates();
            Detalhe().Close();
        });
        Detalhe().ShowModal();
    }
    // Adds one row through the detail's Add (two clicks from browse state:
    // the first only puts the title into edit).
    bool Adiciona(TPreenche preenche)
    {
        bool recusou = false;
        if (Detalhe().MainTable->State() == db::dsBrowse)
            Detalhe().SpeedButton1Click(nullptr);
        Usuario(preenche, &recusou);
        Detalhe().SpeedButton1Click(nullptr);
        return !recusou;
    }

    TModalidadeTeste *forma = nullptr;
};

const QVariantMap kCredito = {{"CODIGO_BANCO_MODALIDADE", 1}, {"CODIGO_BANCO_FORNECEDOR", 1}, {"VALOR", 1000.0}};

// The same, through a path that counts the turns a clerk far from the
// server waits for (none on the file).
class InstrucoesContadasTest : public InstrucoesTest {
protected:
    std::unique_ptr<db::Connection> AbreBanco() override { return contado.Abre(InstrucoesTest::AbreBanco()); }
    long long Voltas(const std::function<void()> &passo) { return contado.VoltasDoPasso(passo); }
    static long long Menor(int vezes, const std::function<long long()> &passo)
    {
        return testsupport::BancoContado::Menor(vezes, passo);
    }
    testsupport::BancoContado contado;
};

} // namespace

TEST_F(InstrucoesTest, NovaLinhaTrazOsPadroesEOsDadosDoFornecedor)
{
    QVariantMap lida;
    NoDetalhe(8, [&] {
        Adiciona([&](db::TQuery &q) {
            for (const char *n : {"MODALIDADE_PAGAMENTO", "DESCRICAO_MODALIDADE", "CODIGO_INDICE", "VALOR", "TIPO_CONTA",
                                  "PAGAMENTO_FGTS", "SEQUENCIAL_TITULO_PAGAR"})
                lida.insert(QString::fromLatin1(n), q.FieldValues(QString::fromLatin1(n)));
            Campos(q, kCredito);
        });
    });
    EXPECT_EQ(lida.value("MODALIDADE_PAGAMENTO").toString(), "01");
    EXPECT_EQ(lida.value("DESCRICAO_MODALIDADE").toString(), "Crédito Conta Corrente");
    EXPECT_EQ(lida.value("CODIGO_INDICE").toInt(), 1);
    EXPECT_EQ(lida.value("PAGAMENTO_FGTS").toInt(), 0);
    EXPECT_EQ(lida.value("SEQUENCIAL_TITULO_PAGAR").toInt(), 8);
    // The whole updated value of a title with no rows yet.
    EXPECT_DOUBLE_EQ(lida.value("VALOR").toDouble(), 7500);
    EXPECT_EQ(lida.value("TIPO_CONTA").toString(), "1");
    EXPECT_EQ(Contagem(), 1);
    // Read back, the supplier's account fills what the row leaves empty.
    Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR_MODALIDADE SET CONTA_CORRENTE_FORNECEDOR = NULL, LINHA_DIGITAVEL_BOLETO = :L"),
            {{QStringLiteral("L"), QStringLiteral("111111111111222222222222333333333333444444444444")}});
    QStringList lidos;
    NoDetalhe(8, [&] {
        for (const char *n : {"CONTA_CORRENTE_FORNECEDOR", "BANCO_MODALIDADE", "LEIAUTE_PAGFOR", "LINHA_DIGITAVEL_BLOCO3",
                              "VALOR_TOTAL_LANCADO"})
            lidos << Linhas().FieldByName(QString::fromLatin1(n)).AsString();
        ui::RenderToPng(Detalhe().TabSheet4, DirPng() + QStringLiteral("instrucoes_aba.png"), 880, 350);
    });
    EXPECT_EQ(lidos, (QStringList{"300450", "BANCO DO BRASIL S.A.", "CNAB 240", "333333333333", "1000"}));
}

// One row of each kind inserted, changed and deleted through the detail.
TEST_F(InstrucoesTest, CadaTipoDeInstrucaoEntraMudaESai)
{
    const QString boleto = QStringLiteral("23793381286000000000300000000401084340000007500");
    struct TTipo {
        const char *nome;
        QVariantMap campos;
        const char *coluna;
        QVariant esperado;
    } tipos[] = {
        {"crédito", kCredito, "CODIGO_BANCO_FORNECEDOR", 1},
        {"boleto", {{"CODIGO_BANCO_MODALIDADE", 237}, {"MODALIDADE_PAGAMENTO", "11"}, {"CODIGO_BARRA_BOLETO", boleto.left(44)},
                    {"DATA_VENCIMENTO_BOLETO", hoje + 24}, {"DATA_PAGAMENTO_BOLETO", hoje + 20}, {"VALOR_DOCUMENTO", 7500.0},
                    {"VALOR", 1000.0}},
         "CODIGO_BANCO", 237},
        {"tributo", {{"CODIGO_BANCO_MODALIDADE", 756}, {"MODALIDADE_PAGAMENTO", "16"}, {"NUMERO_REFERENCIA_TRIBUTO", "REF-1"},
                     {"CODIGO_RECEITA_TRIBUTO", "0561"}, {"VALOR", 1000.0}},
         "NUMERO_REFERENCIA_TRIBUTO", "REF-1"},
        {"pix", {{"CODIGO_BANCO_MODALIDADE", 341}, {"MODALIDADE_PAGAMENTO", "45"}, {"TIPO_CHAVE", "02"},
                 {"CHAVE_PIX", "pagar@embalagens.com.br"}, {"FINALIDADE_DOC", "20"}, {"TIPO_CONTA", "1"}, {"VALOR", 1000.0}},
         "TIPO_CONTA", "01"},
        {"pix qr", {{"CODIGO_BANCO_MODALIDADE", 237}, {"MODALIDADE_PAGAMENTO", "47"}, {"PIX_QRCODE", "00020126580014br.gov.bcb.pix"},
                    {"FINALIDADE_DOC", "20"}, {"TIPO_CONTA", "2"}, {"VALOR", 1000.0}},
         "TIPO_CONTA", "02"},
    };
    for (const TTipo &t : tipos) {
        SCOPED_TRACE(t.nome);
        NoDetalhe(8, [&] { EXPECT_TRUE(Adiciona([&](db::TQuery &q) { Campos(q, t.campos); })); });
        ASSERT_EQ(Contagem(), 1) << script->Texts().join(" | ").toStdString();
        EXPECT_EQ(Coluna(t.coluna).toString(), t.esperado.toString());
        EXPECT_GE(forma->copias, 1);
        // Changed through Modify.
        NoDetalhe(8, [&] {
            Usuario([](db::TQuery &q) { q.FieldByName(QStringLiteral("VALOR")).SetAsFloat(1234.56); });
            Detalhe().SpeedButton2Click(nullptr);
        });
        EXPECT_DOUBLE_EQ(Coluna("VALOR").toDouble(), 1234.56);
        // Deleted through Delete, after the question.
        NoDetalhe(8, [&] {
            script->Answer(ui::mrYes);
            Detalhe().SpeedButton3Click(nullptr);
        });
        EXPECT_EQ(Contagem(), 0);
        EXPECT_TRUE(script->Texts().contains(QStringLiteral("Deseja excluir registro?")));
        script->Take();
    }
}

// Modifica and Exclui act on an instruction: disabled while the title has
// none (the grid's double click and Enter open nothing), enabled once the
// clerk has saved one, disabled again once it is deleted.
TEST_F(InstrucoesTest, ModificaEExcluiSoComInstrucoes)
{
    ASSERT_EQ(Contagem(), 0);
    NoDetalhe(8, [&] {
        TF_Titulo_Pagar_Detalhe &d = Detalhe();
        d.PageControl1->SetActivePage(d.TabSheet4);
        auto estados = [&] {
            return QStringLiteral("%1%2%3").arg(d.SpeedButton1->Enabled()).arg(d.SpeedButton2->Enabled()).arg(d.SpeedButton3->Enabled());
        };
        EXPECT_EQ(estados(), "100");
        const qsizetype vistos = script->Shown().size();
        QTest::mouseDClick(d.DBGrid3->viewport(), Qt::LeftButton, {}, d.DBGrid3->viewport()->rect().center());
        d.SetActiveControl(d.DBGrid3);
        QTest::keyClick(d.DBGrid3, Qt::Key_Return);
        EXPECT_EQ(script->Shown().size(), vistos) << script->Texts().join(" | ").toStdString();
        // On a title in browse the first click only puts it into edit.
        if (d.MainTable->State() == db::dsBrowse)
            testsupport::Clica(d.SpeedButton1);
        Usuario([](db::TQuery &q) { Campos(q, kCredito); });
        testsupport::Clica(d.SpeedButton1);
        ASSERT_EQ(Contagem(), 1) << script->Texts().join(" | ").toStdString();
        EXPECT_EQ(estados(), "111");
        script->Answer(ui::mrYes);
        testsupport::Clica(d.SpeedButton3);
        EXPECT_EQ(Contagem(), 0);
        EXPECT_EQ(estados(), "100");
    });
}

// Every refusal of the save shows its message and writes nothing.
TEST_F(InstrucoesTest, RegrasDaGravacaoRecusamSemGravar)
{
    const QString q = QStringLiteral("\r\nFavor Verificar!");
    struct TRecusa {
        QVariantMap campos;
        QString mensagem;
        const char *foco;
        QString leiaute;
    } casos[] = {
        {{{"TIPO_PESSOA_FAVORECIDO", "J"}, {"CNPJ_CPF_FAVORECIDO", "11222333000100"}}, "CNPJ do Favorecido inválido !", nullptr, {}},
        {{{"TIPO_PESSOA_FAVORECIDO", "F"}, {"RAZAO_SOCIAL_FAVORECIDO", "FULANO"}, {"CNPJ_CPF_FAVORECIDO", "  "}},
         "CPF do Favorecido inválido !", nullptr, {}},
        {{{"CODIGO_BANCO_MODALIDADE", 237}, {"MODALIDADE_PAGAMENTO", "45"}, {"TIPO_CHAVE", "01"}},
         "O tipo de chave está marcado, necessário informar a chave pix.", nullptr, {}},
        {{{"CODIGO_BANCO_MODALIDADE", 237}, {"MODALIDADE_PAGAMENTO", "45"}, {"TIPO_CHAVE", "02"}, {"CHAVE_PIX", "pagar.com.br"}},
         "O padrão do Tipo Chave E-mail está incorreto\r\nFavor verificar.", nullptr, {}},
        {{{"CODIGO_BANCO_MODALIDADE", 237}, {"MODALIDADE_PAGAMENTO", "45"}, {"TIPO_CHAVE", "03"}, {"CHAVE_PIX", "123456789012"}},
         "Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!\r\nFavor verificar.", nullptr, {}},
        {{{"CODIGO_BANCO_MODALIDADE", 237}, {"MODALIDADE_PAGAMENTO", "45"}, {"TIPO_CHAVE", "04"}, {"CHAVE_PIX", "abc"}},
         "Os Campos: Tipo de Chave, Chave Pix, Tipo de Conta e Tipo de serviço são obrigatórios para a modalidade 45." + q, nullptr, {}},
        {{{"CODIGO_BANCO_MODALIDADE", 341}, {"MODALIDADE_PAGAMENTO", "45"}, {"TIPO_CHAVE", "04"}, {"CHAVE_PIX", "abc"}},
         "Os Campos: Tipo de Chave, Chave Pix e Tipo de serviço são obrigatórios para a modalidade 45." + q, nullptr, {}},
        {{{"CODIGO_BANCO_MODALIDADE", 237}, {"MODALIDADE_PAGAMENTO", "47"}, {"FINALIDADE_DOC", "20"}},
         "Os Campos: Pix QR-CODE, Tipo de Conta e Tipo de serviço são obrigatórios para a modalidade 47." + q, nullptr, {}},
        {{{"CODIGO_BANCO_MODALIDADE", 341}, {"MODALIDADE_PAGAMENTO", "47"}, {"PIX_QRCODE", "000201"}},
         "Os Campos: Pix QR-CODE e Tipo de serviço são obrigatórios para a modalidade 47." + q, nullptr, {}},
        // One cent above the net value.
        {{{"VALOR", 7500.01}}, "O valor a pagar não pode ser maior que o valor do título!", "DBEdit1", {}},
        {{{"VALOR_DOCUMENTO", 7499.99}}, "Atenção! O valor aberto do título é diferente do valor contido na linha digitável do Boleto. Verifique!",
         "DBComboBox1", {}},
        {{{"CODIGO_BANCO_FORNECEDOR", 237}, {"MODALIDADE_PAGAMENTO", "31"}, {"CONTA_CORRENTE_FORNECEDOR", "11223-3"}},
         "Atenção! A Conta Corrente informada(11223-3) possui caracteres especiais. Verifique o cadastro de Entidades!", nullptr, {}},
        {{{"CODIGO_BANCO_MODALIDADE", QVariant()}}, "É necessário informar o Banco! ", nullptr, {}},
        {{{"CODIGO_BANCO_MODALIDADE", 399}, {"FINALIDADE_DOC", "22"}, {"CODIGO_BANCO_FORNECEDOR", 1}},
         "Atenção! Esta modalidade de pagamento só é permitida entre contas do mesmo banco", nullptr, {}},
        {{{"CODIGO_BANCO_MODALIDADE", 399}, {"FINALIDADE_DOC", "22"}, {"MODALIDADE_PAGAMENTO", "03"}, {"CODIGO_BANCO_FORNECEDOR", 399}},
         "Atenção! Esta modalidade de pagamento só é permitida entre contas de bancos diferentes", nullptr, {}},
        {{{"CODIGO_BANCO_MODALIDADE", 409}, {"MODALIDADE_PAGAMENTO", "03"}, {"CODIGO_BANCO_FORNECEDOR", 1}},
         "Atenção! Esta modalidade de pagamento só é permitida entre contas do banco 409-Unibanco!.", nullptr, {}},
        {{{"CODIGO_BANCO_MODALIDADE", 237}, {"MODALIDADE_PAGAMENTO", "11"}},
         "Atenção! É obrigatório o preenchimento do código de barras. Por favor verique.", nullptr, "CNAB 240"},
        {{{"CODIGO_BANCO_MODALIDADE", 756}, {"MODALIDADE_PAGAMENTO", "11"}, {"CODIGO_BARRA_BOLETO", "2379"}},
         "Atenção! É obrigatório o preenchimento da data vencimento Por favor verique.", nullptr, {}},
        {{{"CODIGO_BANCO_MODALIDADE", 756}, {"MODALIDADE_PAGAMENTO", "11"}, {"CODIGO_BARRA_BOLETO", "2379"},
          {"DATA_VENCIMENTO_BOLETO", hoje + 3}},
         "Atenção! É obrigatório o preenchimento da data pagamento Por favor verique.", nullptr, {}},
    };
    for (const TRecusa &c : casos) {
        SCOPED_TRACE(c.mensagem.toStdString());
        NoDetalhe(8, [&] {
            forma->leiaute = c.leiaute;
            forma->focos.clear();
            EXPECT_FALSE(Adiciona([&](db::TQuery &q) {
                Campos(q, kCredito);
                Campos(q, c.campos);
            }));
            EXPECT_EQ(forma->focos, c.foco ? QStringList{QString::fromLatin1(c.foco)} : QStringList{});
        });
        EXPECT_TRUE(script->Texts().contains(c.mensagem)) << script->Texts().join(" | ").toStdString();
        EXPECT_EQ(Contagem(), 0);
        script->Take();
    }
}

// What the rules let through, and what they write into the row.
TEST_F(InstrucoesTest, RegrasDaGravacaoAceitamEAjustam)
{
    struct TAceite {
        const char *nome;
        QVariantMap campos;
        const char *coluna;
        QVariant esperado;
        int validarCnpjCpf;
    } casos[] = {
        // Exactly the net value passes.
        {"valor igual", {{"VALOR", 7500.0}}, "VALOR", 7500, 1},
        // No favoured-party check for bank 341 and modality 22, nor with the switch off.
        {"341/22", {{"CODIGO_BANCO_MODALIDADE", 341}, {"MODALIDADE_PAGAMENTO", "22"}, {"TIPO_PESSOA_FAVORECIDO", "J"},
                    {"CNPJ_CPF_FAVORECIDO", "11222333000100"}},
         "CNPJ_CPF_FAVORECIDO", "11222333000100", 1},
        {"sem validação", {{"TIPO_PESSOA_FAVORECIDO", "J"}, {"CNPJ_CPF_FAVORECIDO", "11222333000100"}}, "CNPJ_CPF_FAVORECIDO",
         "11222333000100", 0},
        {"cnpj válido", {{"TIPO_PESSOA_FAVORECIDO", "J"}, {"CNPJ_CPF_FAVORECIDO", "33.444.555/0001-81"}}, "TIPO_PESSOA_FAVORECIDO", "J", 1},
        // Bradesco credits get the agency and account digits.
        {"237/31", {{"CODIGO_BANCO_FORNECEDOR", 237}, {"MODALIDADE_PAGAMENTO", "31"}, {"CODIGO_AGENCIA_FORNECEDOR", "1842"},
                    {"CONTA_CORRENTE_FORNECEDOR", "112233"}},
         "DIGITO_CONTA_FORNECEDOR", Rotinas::CalculaDVModulo11Peso7(QStringLiteral("112233")), 1},
        // Sicoob keeps its tax fields only for modality 16.
        {"756/16", {{"CODIGO_BANCO_MODALIDADE", 756}, {"MODALIDADE_PAGAMENTO", "16"}, {"NUMERO_REFERENCIA_TRIBUTO", "R1"}},
         "NUMERO_REFERENCIA_TRIBUTO", "R1", 1},
        {"756/01", {{"CODIGO_BANCO_MODALIDADE", 756}, {"NUMERO_REFERENCIA_TRIBUTO", "R1"}}, "NUMERO_REFERENCIA_TRIBUTO", QVariant(), 1},
        {"756 banco", {{"CODIGO_BANCO_MODALIDADE", 756}}, "CODIGO_BANCO", 756, 1},
        // Santander keeps a barcode only for bills and boletos.
        {"33/01", {{"CODIGO_BANCO_MODALIDADE", 33}, {"CODIGO_BARRA_BOLETO", "2379"}}, "CODIGO_BARRA_BOLETO", QVariant(), 1},
        {"33/30", {{"CODIGO_BANCO_MODALIDADE", 33}, {"MODALIDADE_PAGAMENTO", "30"}, {"CODIGO_BARRA_BOLETO", "2379"}},
         "CODIGO_BARRA_BOLETO", "2379", 1},
    };
    for (const TAceite &c : casos) {
        SCOPED_TRACE(c.nome);
        Config(QStringLiteral("VALIDAR_CNPJ_CPF"), c.validarCnpjCpf);
        NoDetalhe(8, [&] {
            EXPECT_TRUE(Adiciona([&](db::TQuery &q) {
                Campos(q, kCredito);
                Campos(q, c.campos);
            }));
        });
        ASSERT_EQ(Contagem(), 1) << script->Texts().join(" | ").toStdString();
        EXPECT_EQ(Coluna(c.coluna).toString(), c.esperado.toString());
        Executa(QStringLiteral("DELETE FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = 8"));
        script->Take();
    }
}

// A failure while the row is written or committed leaves title and rows as
// they were. Return mode writes without a transaction of its own, so only
// the write can fail there.
TEST_F(InstrucoesTest, FalhaAoAplicarOuConfirmarNaoDeixaRastro)
{
    for (int devolucao : {0, 1}) {
        for (bool noCommit : {false, true}) {
            if (devolucao && noCommit)
                continue;
            SCOPED_TRACE(QStringLiteral("devolucao %1 commit %2").arg(devolucao).arg(noCommit).toStdString());
            std::optional<testsupport::FalhaInjetada> falha;
            if (!noCommit)
                falha.emplace(*conn, QStringLiteral("TOLVA_FIN.TITULO_PAGAR_MODALIDADE"), QStringLiteral("INSERT"));
            bool recusou = false;
            NoDetalhe(8, [&] {
                browse->utiliza_devolucao = devolucao;
                // The failure is armed once the user saves the row.
                recusou = !Adiciona([this, noCommit](db::TQuery &q) {
                    Campos(q, kCredito);
                    if (noCommit)
                        base->OnCommit = [] { throw rtl::Exception(QStringLiteral("disco cheio")); };
                });
                EXPECT_TRUE(recusou);
                browse->utiliza_devolucao = 0;
            });
            base->OnCommit = nullptr;
            falha.reset();
            EXPECT_EQ(Contagem(), 0);
            EXPECT_DOUBLE_EQ(Valor(QStringLiteral("SELECT VALOR FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8")).toDouble(), 7500);
            script->Take();
        }
    }
}

TEST_F(InstrucoesTest, ValorCarteiraAoAbrirAsLinhas)
{
    // Title 8: net 7500, nothing paid, no rows: stored once, by a user with the right.
    hostdb::SetSessionRights(*conn, 0, 1, 0);
    NoDetalhe(8, [] {});
    EXPECT_DOUBLE_EQ(Valor(QStringLiteral("SELECT VALOR_CARTEIRA FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8")).toDouble(), 0);
    hostdb::SetSessionRights(*conn, 0, 0, 0);
    NoDetalhe(8, [this] { EXPECT_TRUE(Detalhe().SpeedButton1->Enabled()); });
    EXPECT_DOUBLE_EQ(Valor(QStringLiteral("SELECT VALOR_CARTEIRA FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8")).toDouble(), 7500);
    // Rows of 7500 of which 200 were rejected: 200 still to cover.
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, VALOR,"
                           " MODALIDADE_PAGAMENTO, CODIGO_BANCO_MODALIDADE) VALUES (11, 8, 7300, '01', 1), (12, 8, 200, '01', 1)"));
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.ITEM_PAGAMENTO_ELETRONICO (ID_ITEM_PAGAMENTO_ELETRONICO, ID_PAGAMENTO_ELETRONICO,"
                           " ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, RETORNO) VALUES (11, 1, 12, 8, 'R')"));
    bool favorecido = true;
    NoDetalhe(8, [&] {
        EXPECT_TRUE(Detalhe().SpeedButton1->Enabled());
        favorecido = Detalhe().edtFavorecido->Enabled();
    });
    EXPECT_FALSE(favorecido);
    EXPECT_DOUBLE_EQ(Valor(QStringLiteral("SELECT VALOR_CARTEIRA FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8")).toDouble(), 200);
    // Nothing left to cover: Add disabled, portfolio 0; a new row defaults to the uncovered part.
    Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR_MODALIDADE SET VALOR = 7500 WHERE ID_TITULO_PAGAR_MODALIDADE = 11"));
    NoDetalhe(8, [this] { EXPECT_FALSE(Detalhe().SpeedButton1->Enabled()); });
    EXPECT_DOUBLE_EQ(Valor(QStringLiteral("SELECT VALOR_CARTEIRA FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8")).toDouble(), 0);
}

// Return mode: the detail puts the row into insert or edit itself and shows
// the form; a delete needs no question and is written at once.
TEST_F(InstrucoesTest, ModoDevolucaoNasInstrucoesENoTitulo)
{
    auto devolucao = [this](std::function<void()> acao) {
        NoDetalhe(8, [this, acao] {
            browse->utiliza_devolucao = 1;
            acao();
            browse->utiliza_devolucao = 0;
        });
    };
    devolucao([this] { EXPECT_TRUE(Adiciona([](db::TQuery &q) { Campos(q, kCredito); })); });
    ASSERT_EQ(Contagem(), 1);
    devolucao([this] {
        Usuario([](db::TQuery &q) { q.FieldByName(QStringLiteral("VALOR")).SetAsFloat(321); });
        Detalhe().SpeedButton2Click(nullptr);
    });
    EXPECT_DOUBLE_EQ(Coluna("VALOR").toDouble(), 321);
    // A form closed without saving leaves the row as it was.
    devolucao([this] {
        script->OnModal([this](ui::TForm &) {
            Linhas().FieldByName(QStringLiteral("VALOR")).SetAsFloat(999);
            script->Answer(ui::mrNo);
            forma->Close();
        });
        Detalhe().SpeedButton2Click(nullptr);
        EXPECT_EQ(Linhas().State(), db::dsBrowse);
    });
    EXPECT_DOUBLE_EQ(Coluna("VALOR").toDouble(), 321);
    script->Take();
    devolucao([this] { Detalhe().SpeedButton3Click(nullptr); });
    EXPECT_EQ(Contagem(), 0);
    EXPECT_FALSE(script->Texts().contains(QStringLiteral("Deseja excluir registro?")));
    // The title's save goes through Gravar; the close asks Yes or No only.
    devolucao([this] {
        Detalhe().MainTable->Edit();
        Detalhe().MainTable->FieldByName(QStringLiteral("NUMERO_TITULO")).SetAsString(QStringLiteral("DEV-1"));
        Detalhe().B_GravaClick(nullptr);
    });
    EXPECT_EQ(Valor(QStringLiteral("SELECT NUMERO_TITULO FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8")).toString(), "DEV-1");
    script->Take();
    for (int resposta : {ui::mrNo, ui::mrYes}) {
        devolucao([this, resposta] {
            Detalhe().MainTable->Edit();
            Detalhe().MainTable->FieldByName(QStringLiteral("NUMERO_TITULO")).SetAsString(QStringLiteral("DEV-2"));
            script->Answer(resposta);
            browse->utiliza_devolucao = 1;
            Detalhe().Close();
        });
        const ui::ShownDialog *pergunta = nullptr;
        for (const ui::ShownDialog &d : script->Shown())
            if (d.text == QStringLiteral("Dados alterados. Deseja gravar o registro?"))
                pergunta = &d;
        ASSERT_TRUE(pergunta);
        EXPECT_EQ(pergunta->buttons, ui::mbYesNo);
        EXPECT_EQ(Valor(QStringLiteral("SELECT NUMERO_TITULO FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8")).toString(),
                  resposta == ui::mrYes ? "DEV-2" : "DEV-1");
        script->Take();
    }
}

TEST_F(InstrucoesTest, SemFormaOsTresBotoesAvisam)
{
    // One row, so that Modifica and Exclui are enabled.
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR,"
                           " VALOR, CODIGO_BANCO_MODALIDADE, MODALIDADE_PAGAMENTO, DESCRICAO_MODALIDADE)"
                           " VALUES (9001, 8, 10, 1, '01', 'Crédito em Conta Corrente')"));
    titulopagar::RegistraModalidade(nullptr);
    NoDetalhe(8, [this] {
        Detalhe().MainTable->Edit();
        Detalhe().SpeedButton1Click(nullptr);
        Detalhe().SpeedButton2Click(nullptr);
        Detalhe().SpeedButton3Click(nullptr);
    });
    EXPECT_EQ(script->Texts().count(QStringLiteral("Modalidade de Pagamento não disponível.")), 3);
}

// Title 6 (supplier 1): the supplier's entity registers supplier 1 itself as
// a favoured party, with its account at bank 1; supplier 3 is not registered.
TEST_F(InstrucoesTest, FavorecidoDoTitulo)
{
    if (!F_PesquisaGlobal5)
        ui::Application()->CreateForm(F_PesquisaGlobal5);
    QStringList lidos;
    QString sqlLookup;
    NoDetalhe(6, [&] {
        db::TQuery &t = *Detalhe().MainTable;
        if (t.State() == db::dsBrowse)
            t.Edit();
        t.FieldByName(QStringLiteral("CODIGO_FAVORECIDO")).SetAsFloat(3);
        EXPECT_THROW(Detalhe().edtFavorecidoExit(nullptr), rtl::EAbort);
        for (const char *n : {"RAZAO_FAVORECIDO", "CGC_FAVORECIDO", "BANCO_FAV", "CODIGO_AGENCIA_FAV", "CONTA_CORRENTE_FAV"})
            EXPECT_TRUE(t.FieldByName(QString::fromLatin1(n)).IsNull()) << n;
        // The lookup, also through F3, lists the supplier's favoured parties; the chosen one fills the tab.
        script->OnModal([&sqlLookup](ui::TForm &f) {
            auto &d = static_cast<TF_PesquisaGlobal2 &>(f);
            d.B_Busca->Click();
            sqlLookup = d.Query.SQL().Text();
            d.SetModalResult(ui::mrOk);
        });
        Detalhe().btnFavorecido->SetEnabled(true);
        ui::Word f3 = ui::VK_F3;
        Detalhe().edtFavorecidoKeyDown(nullptr, f3, 0);
        for (const char *n : {"CODIGO_FAVORECIDO", "RAZAO_FAVORECIDO", "BANCO_FAV", "CODIGO_AGENCIA_FAV", "CONTA_CORRENTE_FAV",
                              "CODIGO_BANCO_FAVORECIDO_CCE", "CONTA_FAVORECIDO_CCE", "TIPO_PESSOA_FAVORECIDO_CCE"})
            lidos << t.FieldByName(QString::fromLatin1(n)).AsString();
        lidos << Detalhe().lblCNPJ->Caption() << t.FieldByName(QStringLiteral("CGC_FAVORECIDO")).EditMask();
        ui::RenderToPng(Detalhe().tbFavorecido, DirPng() + QStringLiteral("favorecido_aba.png"), 880, 200);
    });
    EXPECT_TRUE(script->Texts().contains(QStringLiteral("Favorecido inválido, ou não ativo no Sistema!")));
    EXPECT_TRUE(sqlLookup.contains(QStringLiteral(":FORNECEDOR")));
    EXPECT_EQ(lidos, (QStringList{"1", "AGROPECUARIA BOA VISTA LTDA", "1-BANCO DO BRASIL S.A.", "2916-3", "456789-1", "1", "456789",
                                  "J", "CNPJ", "99.999.999/9999-99;0"}));
}

// Payments made through an instruction row do not count as paid outside them.
TEST_F(InstrucoesTest, PagamentosForaDasInstrucoes)
{
    double antes = -1, depois = -1;
    NoDetalhe(6, [&] { antes = Detalhe().SomaPagamentosSemModalidade(); });
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, ID_TITULO_PAGAR_MODALIDADE,"
                           " MOEDA_PAGAMENTO, CODIGO_TIPO_BAIXA, DATA, VALOR_LIQUIDO, VALOR_BRUTO) VALUES (9, 6, 3, 1, 1, :D, 400, 400),"
                           " (10, 6, NULL, 1, 1, :D, 250.5, 250.5)"),
            {{QStringLiteral("D"), hoje - 1}});
    NoDetalhe(6, [&] { depois = Detalhe().SomaPagamentosSemModalidade(); });
    EXPECT_DOUBLE_EQ(antes, 5000);
    EXPECT_DOUBLE_EQ(depois, 5250.5);
}

// A new title takes the portfolio value when its rows open, but nothing is written.
TEST_F(InstrucoesTest, TituloNovoRecebeValorCarteiraSemGravar)
{
    db::TQuery &t = Abre(-1);
    Detalhe().MainTable = &t;
    t.Insert();
    t.FieldByName(QStringLiteral("VALOR")).SetAsFloat(500);
    const int titulos = Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.TITULO_PAGAR")).toInt();
    Linhas().Close();
    Linhas().ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetValue(t.FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")));
    Linhas().Open();
    EXPECT_EQ(t.State(), db::dsInsert);
    EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("VALOR_CARTEIRA")).AsFloat(), 500);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.TITULO_PAGAR")).toInt(), titulos);
    t.Cancel();
}

// The tab reopens the rows once the modality form returns: after a save,
// what that reads comes with the save's commit, and costs the clerk no
// turn of its own. The rows written and the messages shown stay.
TEST_F(InstrucoesContadasTest, ALinhaGravadaVoltaComOCommitDaGravacao)
{
    NoDetalhe(8, [&] {
        TF_Titulo_Pagar_Detalhe &d = Detalhe();
        if (d.MainTable->State() == db::dsBrowse)
            testsupport::Clica(d.SpeedButton1);
        Usuario([](db::TQuery &q) { Campos(q, kCredito); });
        testsupport::Clica(d.SpeedButton1);
        ASSERT_EQ(Contagem(), 1) << script->Texts().join(" | ").toStdString();
        script->Take();
        // Modifica: the clerk leaves the row as it was, then saves it
        // unchanged, then types a value its rule refuses.
        const long long saindo = Menor(5, [&] {
            script->OnModal([this](ui::TForm &) { forma->Close(); });
            return Voltas([&] { testsupport::Clica(d.SpeedButton2); });
        });
        const long long gravando = Menor(5, [&] {
            Usuario([](db::TQuery &) {});
            return Voltas([&] { testsupport::Clica(d.SpeedButton2); });
        });
        EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join(" | ").toStdString();
        // Saving adds its checks' turn and its write's, the commit with it;
        // the rows' reading again (the rows, then their totals), turns of
        // their own when nothing was saved, comes with that commit.
        EXPECT_LE(gravando, saindo + 1);
        Usuario([](db::TQuery &q) { Campos(q, {{"VALOR", 7500.01}}); });
        testsupport::Clica(d.SpeedButton2);
        EXPECT_TRUE(Mensagens().contains(QStringLiteral("O valor a pagar não pode ser maior que o valor do título!")))
            << Mensagens().join(" | ").toStdString();
        EXPECT_EQ(Linhas().RecordCount(), 1);
        EXPECT_DOUBLE_EQ(Linhas().FieldByName(QStringLiteral("VALOR")).AsFloat(), 1000);
    });
    EXPECT_EQ(Contagem(), 1);
    EXPECT_DOUBLE_EQ(Coluna("VALOR").toDouble(), 1000);
    EXPECT_DOUBLE_EQ(Valor(QStringLiteral("SELECT VALOR_CARTEIRA FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8")).toDouble(),
                     6500);
}

// Adiciona on a new title saves it and edits it at once: the state it was
// saved with comes with the save's commit, so that reaching the modality
// form costs the clerk no more turns than the title's save and the new
// row's insertion each alone.
TEST_F(InstrucoesContadasTest, TituloNovoChegaAFormaSemLerDeNovoOQueGravou)
{
    db::TQuery &t = Abre(-1);
    TF_Titulo_Pagar_Detalhe &d = Detalhe();
    d.MainTable = &t;
    auto novo = [&](const QString &numero) {
        if (t.State() != db::dsBrowse)
            t.Cancel();
        t.Insert();
        t.FieldByName(QStringLiteral("NUMERO_TITULO")).SetAsString(numero);
        t.FieldByName(QStringLiteral("CODIGO_FORNECEDOR")).SetAsFloat(1);
        t.FieldByName(QStringLiteral("RAZAO_SOCIAL_FORNECEDOR")).SetAsString(QStringLiteral("FORNECEDOR"));
        t.FieldByName(QStringLiteral("VALOR")).SetAsFloat(1000);
        // On the instruction tab.
        Linhas().Close();
        Linhas().ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetValue(t.FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")));
        Linhas().Open();
    };
    // Each a step of its own, the rights of the step already read (the
    // tab's buttons ask for them first).
    auto passo = [&](const std::function<long long(long long antes)> &conta) {
        QCoreApplication::sendPostedEvents();
        bool semInclusao = false, semAlteracao = false, semExclusao = false;
        frame::LeDireitos(semInclusao, semAlteracao, semExclusao);
        const long long voltas = conta(contado.Voltas());
        QCoreApplication::sendPostedEvents();
        return voltas;
    };
    // Adiciona, up to the form's showing, where the clerk leaves it.
    auto adiciona = [&] {
        return passo([&](long long antes) {
            long long ateAForma = -1;
            script->OnModal([&](ui::TForm &) {
                ateAForma = contado.Voltas() - antes;
                Linhas().Cancel();
                forma->Close();
            });
            d.SpeedButton1Click(nullptr);
            return ateAForma;
        });
    };
    // Every statement of both once, before any is counted.
    novo(QStringLiteral("NOVO-1"));
    adiciona();
    adiciona();
    int titulos = 1;
    const long long grava = Menor(3, [&] {
        novo(QStringLiteral("NOVO-%1").arg(++titulos));
        return passo([&](long long antes) {
            d.Grava();
            return contado.Voltas() - antes;
        });
    });
    t.Edit();
    const long long insere = Menor(3, [&] {
        return passo([&](long long antes) {
            Linhas().Insert();
            const long long voltas = contado.Voltas() - antes;
            Linhas().Cancel();
            return voltas;
        });
    });
    const long long novoTitulo = Menor(3, [&] {
        novo(QStringLiteral("NOVO-%1").arg(++titulos));
        return adiciona();
    });
    ASSERT_GE(novoTitulo, 0);
    EXPECT_LE(novoTitulo, grava + insere);
    EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join(" | ").toStdString();
    EXPECT_EQ(t.State(), db::dsEdit);
    const QVariant chave = t.FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"));
    const QVariantMap pelaChave{{QStringLiteral("C"), chave}};
    EXPECT_EQ(Valor(QStringLiteral("SELECT NUMERO_TITULO FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :C"), pelaChave)
                  .toString(),
              QStringLiteral("NOVO-%1").arg(titulos));
    EXPECT_EQ(t.FieldValues(QStringLiteral("SITUACAO_APROVACAO")),
              Valor(QStringLiteral("SELECT SITUACAO_APROVACAO FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :C"), pelaChave));
    EXPECT_EQ(Contagem(chave.toDouble()), 0);
    t.Cancel();
}
