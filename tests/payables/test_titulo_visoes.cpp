// What happened to a title's money, as the detail shows it: the payment
// history with invoice payments, pending ones and a reversal pair, the
// totals per currency and the panels, conversions, advances, the
// compensation of an advance, the cancellations; and the origin choice with
// its invoice unlinking, written only by the title's save.
#include "TitulosFixture.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Render.h"
#include "support/FalhaInjetada.h"

#include <QRadioButton>
#include <QTest>
#include <optional>

using namespace titulostest;

namespace {

class VisoesTest : public TitulosTest {
protected:
    // Shows the detail of a title, runs `acao` and closes without saving.
    void Mostra(double chave, std::function<void(TF_Titulo_Pagar_Detalhe &)> acao, bool edita = false)
    {
        Abre(chave);
        Detalhe().AtivaOuDesativa = true;
        script->OnModal([this, acao, edita](ui::TForm &) {
            TF_Titulo_Pagar_Detalhe &d = Detalhe();
            if (edita)
                d.MainTable->Edit();
            try {
                acao(d);
            } catch (const rtl::EAbort &) {
            }
            if (d.MainTable->State() != db::dsBrowse)
                d.MainTable->Cancel();
            d.SetModalResult(ui::mrCancel);
        });
        Detalhe().ShowModal();
    }
    void SetUp() override
    {
        TitulosTest::SetUp();
    }
    // Shown by its own state, whichever tab is active.
    bool Visivel(QWidget *w) { return !w->isHidden(); }
    void Png(TF_Titulo_Pagar_Detalhe &d, const QString &nome)
    {
        EXPECT_TRUE(ui::RenderToPng(&d, DirPng() + QStringLiteral("titulo_") + nome + QStringLiteral(".png"), 900, 600));
    }
};

TEST_F(VisoesTest, HistoricoComFaturasPendentesEEstornoETotaisPorMoeda)
{
    // Title 6 (national): a bank payment of 5000; an invoice payment of 300,
    // one awaiting approval of 50, and a reversal pair of 100.
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.PAGAMENTO_FATURA (ID_PAGAMENTO_FATURA, SEQUENCIAL_TITULO_PAGAR, ORIGEM_LANCAMENTO, "
                           "DATA, DATA_CRIACAO, VALOR_LIQUIDO, VALOR_BRUTO) VALUES (1, 6, 'LTR', :D, :D, 300, 300)"),
            {{QStringLiteral("D"), hoje - 4}});
    Executa(QStringLiteral("INSERT INTO TOLVA_GER.PAGAMENTO_FATURA_WF (ID_PAGAMENTO_FATURA_WF, SEQUENCIAL_TITULO_PAGAR, SITUACAO, "
                           "DATA, DATA_CRIACAO, VALOR_LIQUIDO, VALOR_BRUTO) VALUES (1, 6, 'P', :D, :D, 50, 50), (2, 6, 'A', :D, :D, 70, 70)"),
            {{QStringLiteral("D"), hoje - 3}});
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.ESTORNO_PAGAMENTO (ID_ESTORNO_PAGAMENTO, ID_MOVIMENTO_ESTORNADO, ID_MOVIMENTO_GERADO, "
                           "DATA, DATA_CRIACAO, USUARIO) VALUES (7, 2, 3, :D, :D, 'TOLVA')"),
            {{QStringLiteral("D"), hoje - 2}});
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.ESTORNO_PAGAMENTO_TITULO (ID_ESTORNO_PAGAMENTO, SEQUENCIAL_TITULO_PAGAR, MOEDA_PAGAMENTO, "
                           "VALOR_LIQUIDO, VALOR_BRUTO) VALUES (7, 6, 1, 100, 100)"));
    Mostra(6, [this](TF_Titulo_Pagar_Detalhe &d) {
        db::TQuery &b = d.Q_Baixa;
        ASSERT_EQ(b.RecordCount(), 5);
        QStringList situacoes, documentos;
        QList<int> estornos;
        for (b.First(); !b.Eof(); b.Next()) {
            situacoes << b.FieldValues(QStringLiteral("SITUACAO")).toString();
            documentos << b.FieldValues(QStringLiteral("DOCUMENTO")).toString();
            estornos << b.FieldValues(QStringLiteral("ESTORNO")).toInt();
        }
        EXPECT_EQ(situacoes, (QStringList{"Aprovado", "Aprovado", "Aguardando Aprovação", "Aprovado", "Aprovado"}));
        EXPECT_EQ(documentos[0], "(2) TED 000481");
        EXPECT_EQ(documentos[1], "(DUP) BV-2211-1");
        EXPECT_EQ(estornos, (QList<int>{0, 0, 0, 0, 1}));
        b.First();
        EXPECT_EQ(b.FieldValues(QStringLiteral("CONCILIADO")).toString(), "*");
        // Approved rows add up, a reversal pair nets to zero.
        EXPECT_DOUBLE_EQ(b.FieldValues(QStringLiteral("VALOR_LIQUIDADO")).toDouble(), 5300);
        b.Next();
        EXPECT_EQ(b.FieldValues(QStringLiteral("DESCRICAO_ORIGEM_LANCAMENTO")).toString(), "Receber");
        EXPECT_TRUE(d.b_imprimir->Enabled());
        // The reversal is drawn in red, the reversed payment in black.
        d.PageControl1->SetActivePage(d.TabSheet3);
        for (int linha : {3, 4}) {
            ui::TGridDrawInfo info;
            info.Row = linha;
            d.DBGrid1DrawColumnCell(nullptr, info);
            EXPECT_EQ(info.FontColor, linha == 4 ? ui::clRed : ui::clBlack) << linha;
        }
        // National currency: legend and the widened national panel only.
        EXPECT_TRUE(Visivel(d.pMoedaNacional));
        EXPECT_FALSE(Visivel(d.pCotacao));
        EXPECT_FALSE(Visivel(d.pMoedaEstrangeira));
        // The configured foreign currency keeps its row, with its symbol.
        EXPECT_EQ(d.LbEstrangeira1->Caption(), "Liquidado (US$) ");
        EXPECT_FALSE(Visivel(d.LbEstrangeira2));
        EXPECT_DOUBLE_EQ(d.Q_Resumo.FieldValues(QStringLiteral("valor_liquidado_n")).toDouble(), 5300);
        EXPECT_TRUE(d.lbMoedaNacional->Caption().startsWith(QStringLiteral("Moeda Nacional (R$)")));
        // The advance that paid part of the title, and its tab.
        EXPECT_TRUE(d.tabTitulosAdiantamento->TabVisible());
        EXPECT_DOUBLE_EQ(d.Q_TitulosAdiantamento.FieldValues(QStringLiteral("TOTAL_PAGO")).toDouble(), 1000);
        // A national title that is only viewed stays as stored.
        EXPECT_EQ(d.MainTable->State(), db::dsBrowse);
        EXPECT_FALSE(Visivel(d.pnlFechamentoCambio));
        Png(d, QStringLiteral("historico"));
        d.PageControl1->SetActivePage(d.tabTitulosAdiantamento);
        Png(d, QStringLiteral("adiantamentos"));
        d.PageControl1->SetActivePage(d.TabSheet1);
        Png(d, QStringLiteral("documento"));
    });
    EXPECT_TRUE(script->Problems().isEmpty()) << script->Problems().join('|').toStdString();
}

TEST_F(VisoesTest, TituloEmMoedaEstrangeiraMostraQuatroPaineisELiquidadoPorMoeda)
{
    // Title 8 (dollars) paid in dollars.
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, MOEDA_PAGAMENTO, DATA, "
                           "DATA_CRIACAO, VALOR_LIQUIDO, VALOR_BRUTO, VALOR_COTACAO) VALUES (40, 8, 2, :D, :D, 1000, 1000, 5.35)"),
            {{QStringLiteral("D"), hoje - 1}});
    Mostra(8, [this](TF_Titulo_Pagar_Detalhe &d) {
        d.PageControl1->SetActivePage(d.TabSheet3);
        for (QWidget *p : std::initializer_list<QWidget *>{d.pLegenda, d.pMoedaNacional, d.pCotacao, d.pMoedaEstrangeira})
            EXPECT_TRUE(Visivel(p)) << p->objectName().toStdString();
        EXPECT_TRUE(Visivel(d.LbEstrangeira1));
        EXPECT_FALSE(Visivel(d.LbEstrangeira2));
        EXPECT_EQ(d.LbEstrangeira1->Caption(), "Liquidado (US$) ");
        EXPECT_DOUBLE_EQ(d.Q_Resumo.FieldValues(QStringLiteral("valor_liquidado1_e")).toDouble(), 1000);
        EXPECT_DOUBLE_EQ(d.Q_Resumo.FieldValues(QStringLiteral("valor_liquidado_n")).toDouble(), 0);
        EXPECT_DOUBLE_EQ(d.Q_ConfigTolva.FieldValues(QStringLiteral("MOEDA_INTERNACIONAL1")).toDouble(), 2);
        EXPECT_TRUE(Visivel(d.pnlFechamentoCambio));
        Png(d, QStringLiteral("historico_moeda_estrangeira"));
    });
    // The close restores the captions the show extended.
    EXPECT_EQ(Detalhe().LbEstrangeira1->Caption(), "Liquidado");
    EXPECT_EQ(Detalhe().lbMoedaNacional->Caption(), "Moeda Nacional");
}

TEST_F(VisoesTest, ConversaoCancelamentosECompensacaoDoAdiantamento)
{
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.CONVERSAO_TITULO_PAGAR (SEQUENCIAL_CONVERSAO, CODIGO_EMPRESA, DATA, VALOR) VALUES (1, 1, :D, 15000)"),
            {{QStringLiteral("D"), hoje - 2}});
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.ITEM_CONVERSAO_PAGAR (SEQUENCIAL_CONVERSAO, SEQUENCIAL_TITULO_ORIGEM, SEQUENCIAL_TITULO_DESTINO, VALOR) "
                           "VALUES (1, 6, NULL, 15000), (1, NULL, 8, NULL)"));
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.HISTORICO_CANCELAMENTO_LIQUIDA (TIPO, ID_DOCUMENTO, DATA_CRIACAO, DATA, USUARIO, VALOR) "
                           "VALUES ('P', 6, :D, :D, 'TOLVA', 250), ('R', 6, :D, :D, 'TOLVA', 999)"),
            {{QStringLiteral("D"), hoje - 1}});
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.HISTORICO_CANCELAMENTO_PAGFOR (SEQUENCIAL_TITULO_PAGAR, RETORNO, DATA_BAIXA, USUARIO, DATA) "
                           "VALUES (6, 'R', 1, 'TOLVA', :D)"),
            {{QStringLiteral("D"), hoje - 1}});
    // Title 6's supplier is client 3: a compensation with receivables shows the sales order.
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.TRANSACAO_RECEBER_PAGAR (ID_TRANSACAO, SEQUENCIAL_RECEBIMENTO_FATURA) VALUES (1, 1)"));
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.TRANSACAO_TITULO_PAGAR (ID_TRANSACAO, SEQUENCIAL_TITULO_PAGAR, VALOR) VALUES (1, 6, 10)"));
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.TRANSACAO_TIPO_BAIXA (ID_TRANSACAO, CODIGO_TIPO_BAIXA, CODIGO_INDICE) VALUES (1, 4, 1)"));
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.TRANSACAO_LIQUIDACAO (ID_TRANSACAO, DATA, VALOR) VALUES (1, :D, 10)"),
            {{QStringLiteral("D"), hoje}});
    const bool recebimento = Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.RECEBIMENTO_FATURA WHERE SEQUENCIAL_RECEBIMENTO_FATURA = 1")).toInt() > 0;
    Mostra(6, [this, recebimento](TF_Titulo_Pagar_Detalhe &d) {
        EXPECT_TRUE(d.tbs_Conversao->TabVisible());
        ASSERT_EQ(d.Q_ConversaoOrigem.RecordCount(), 1);
        EXPECT_EQ(d.Q_ConversaoDestino.FieldValues(QStringLiteral("Chave")).toInt(), 8);
        // The title on screen stands out in the conversion grid.
        ui::TGridDrawInfo info;
        info.Row = 0;
        d.dbg_OrigemDrawColumnCell(nullptr, info);
        EXPECT_EQ(info.FontColor, ui::clNavy);
        EXPECT_TRUE(info.Bold);
        ASSERT_EQ(d.Q_HistoricoCancelamento.RecordCount(), 1);
        EXPECT_DOUBLE_EQ(d.Q_HistoricoCancelamento.FieldValues(QStringLiteral("VALOR")).toDouble(), 250);
        EXPECT_TRUE(d.TabSheet7->TabVisible());
        EXPECT_EQ(d.Q_HistoricoCancelamentoPagFor.FieldValues(QStringLiteral("RETORNO")).toString(), "Rejeitado");
        EXPECT_TRUE(d.Q_HistoricoCancelamentoPagFor.FieldByName(QStringLiteral("DATA_BAIXA")).IsNull());
        if (recebimento)
            EXPECT_TRUE(Visivel(d.pnlOrdemVenda));
        for (ui::TTabSheet *aba : {d.tbs_Conversao, d.tbHistoricoCancelamentoBaixa, d.TabSheet7}) {
            d.PageControl1->SetActivePage(aba);
            Png(d, aba->Name());
        }
    });
    // Title 8 is no compensated title: no sales-order panel.
    Mostra(8, [this](TF_Titulo_Pagar_Detalhe &d) { EXPECT_FALSE(Visivel(d.pnlOrdemVenda)); });

    // The advance 9 settled 1000 of title 6: its tab is the compensation.
    Mostra(9, [this](TF_Titulo_Pagar_Detalhe &d) {
        EXPECT_EQ(d.TabSheet6->Caption(), "Compensação");
        EXPECT_TRUE(Visivel(d.gbTipoBaixa));
        ASSERT_EQ(d.Q_TipoBaixa.RecordCount(), 1);
        EXPECT_EQ(d.Q_TipoBaixa.FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).toInt(), 6);
        if (!d.Q_Total.IsEmpty()) {
            EXPECT_DOUBLE_EQ(d.Q_Total.FieldValues(QStringLiteral("VALOR_ADIANTAMENTO")).toDouble(), 2000);
            EXPECT_DOUBLE_EQ(d.Q_Total.FieldValues(QStringLiteral("T_COMPENSADO")).toDouble(), 1000);
            EXPECT_DOUBLE_EQ(d.Q_Total.FieldValues(QStringLiteral("SALDO")).toDouble(), 1000);
        }
        d.PageControl1->SetActivePage(d.TabSheet6);
        Png(d, QStringLiteral("compensacao"));
    });
    // Title 5's tab lists its purchase invoice, with the attachments button.
    Mostra(5, [this](TF_Titulo_Pagar_Detalhe &d) {
        EXPECT_EQ(d.TabSheet6->Caption(), "Nota Entrada");
        ASSERT_EQ(d.Q_NotaEntrada.RecordCount(), 1);
        EXPECT_EQ(d.Q_NotaEntrada.FieldValues(QStringLiteral("NOTA_ENTRADA")).toInt(), 4471);
        EXPECT_TRUE(d.b_AnexosNota->Enabled());
        d.PageControl1->SetActivePage(d.TabSheet6);
        Png(d, QStringLiteral("nota_entrada"));
        for (ui::TTabSheet *aba : {d.TabSheet2, d.tbFavorecido, d.TabSheet4, d.TabSheet5, d.tabAnexos}) {
            d.PageControl1->SetActivePage(aba);
            Png(d, aba->Name());
        }
    });
}

// ---- origin

QRadioButton *Botao(TF_Titulo_Pagar_Detalhe &d, int i) { return d.RG_Origem->findChildren<QRadioButton *>().value(i); }

TEST_F(VisoesTest, ItensDaOrigemPelaConfiguracaoAcademica)
{
    for (int academico : {0, 1}) {
        Config(QStringLiteral("UTILIZA_ACADEMICO"), academico);
        if (browse)
            browse->Free();
        browse = nullptr;
        Abre(8);
        const QStringList itens = Detalhe().RG_Origem->Items();
        EXPECT_EQ(itens.size(), 7 + academico);
        EXPECT_EQ(itens.indexOf(QStringLiteral("Conversão")), 5 + academico);
        EXPECT_EQ(itens.contains(QStringLiteral("Acadêmico")), academico == 1);
    }
    // With the academic item, choosing it shows the document field; others hide it.
    Mostra(8, [this](TF_Titulo_Pagar_Detalhe &d) {
        d.RG_Origem->SetEnabled(true);
        for (int i = 0; i < 8; ++i)
            d.RG_Origem->SetItemEnabled(i, true);
        QTest::mouseClick(Botao(d, 5), Qt::LeftButton);
        EXPECT_EQ(d.MainTable->FieldValues(QStringLiteral("ORIGEM")).toString(), "C");
        EXPECT_TRUE(Visivel(d.dbdtDocumento));
        EXPECT_TRUE(Visivel(d.b_Matricula));
        // Contracts: the contract field, for a title no exchange contract points at.
        QTest::mouseClick(Botao(d, 1), Qt::LeftButton);
        EXPECT_FALSE(Visivel(d.dbdtDocumento));
        EXPECT_TRUE(Visivel(d.DBEdit18));
        EXPECT_TRUE(Visivel(d.Label40));
    }, true);
    // Title 1 belongs to an exchange contract: no contract field.
    Mostra(1, [this](TF_Titulo_Pagar_Detalhe &d) { EXPECT_FALSE(Visivel(d.DBEdit18)); }, true);
}

TEST_F(VisoesTest, DesvincularNotasSoNaGravacaoENuncaPelaMetade)
{
    auto vinculos = [this] {
        return Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_TITULO_PAGAR = 5")).toInt() * 10 +
               Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 5"
                                    " AND SEQUENCIAL_NOTA_ENTRADA IS NOT NULL")).toInt();
    };
    ASSERT_EQ(vinculos(), 11);
    const QString pergunta = QStringLiteral("As notas relacionadas ao título serão excluidas!\rConfirma a exclusão?");
    auto escolheOutrasDespesas = [](TF_Titulo_Pagar_Detalhe &d) {
        d.RG_Origem->SetEnabled(true);
        d.RG_Origem->SetItemEnabled(3, true);
        d.SetActiveControl(d.RG_Origem);
        QTest::mouseClick(Botao(d, 3), Qt::LeftButton);
    };
    // No: back to the previous origin, nothing written.
    Mostra(5, [&](TF_Titulo_Pagar_Detalhe &d) {
        script->Answer(ui::mrNo);
        escolheOutrasDespesas(d);
        EXPECT_TRUE(script->Texts().contains(pergunta));
        EXPECT_EQ(d.RG_Origem->ItemIndex(), 0);
    }, true);
    EXPECT_EQ(vinculos(), 11);

    // Yes, then a save that fails inside its transaction: nothing of it stays.
    auto falha = std::make_optional<testsupport::FalhaInjetada>(*conn, QStringLiteral("TOLVA_MAT.VENCIMENTOS_NOTA"),
                                                                QStringLiteral("DELETE"));
    Mostra(5, [&](TF_Titulo_Pagar_Detalhe &d) {
        script->Answer(ui::mrYes);
        escolheOutrasDespesas(d);
        // Answered, but written only with the title.
        EXPECT_EQ(vinculos(), 11);
        EXPECT_ANY_THROW(d.Grava());
        EXPECT_EQ(d.MainTable->State(), db::dsEdit);
    }, true);
    EXPECT_EQ(vinculos(), 11);
    EXPECT_EQ(Valor(QStringLiteral("SELECT ORIGEM FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 5")).toString(), "M");

    // Yes and a save that goes through: the origin and the unlinking together.
    falha.reset();
    Mostra(5, [&](TF_Titulo_Pagar_Detalhe &d) {
        script->Answer(ui::mrYes);
        escolheOutrasDespesas(d);
        d.Grava();
    }, true);
    EXPECT_EQ(vinculos(), 0);
    EXPECT_EQ(Valor(QStringLiteral("SELECT ORIGEM FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 5")).toString(), "D");
}

TEST_F(VisoesTest, NavegarNaConsultaMostraADescricaoDaOrdemDeVenda)
{
    Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET ID_ORDEM_VENDA = 2 WHERE SEQUENCIAL_TITULO_PAGAR = 6"));
    db::TQuery &t = Abre(0);
    ASSERT_TRUE(t.Locate(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), 6));
    EXPECT_EQ(Detalhe().lblOrdemVenda->Caption(), "CARNE BOVINA RESFRIADA - CHILE");
    ASSERT_TRUE(t.Locate(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), 8));
    EXPECT_TRUE(Detalhe().lblOrdemVenda->Caption().isEmpty());
}

// The browse paints without building its detail or its payment-date form;
// the detail made on first use shows the title the browse is on, and once
// the browse is gone nothing makes a detail over it.
TEST_F(VisoesTest, ConsultaPintaSemMontarODetalheQueSaiComOTituloCorrente)
{
    // Two titles the browse lists by default (open, not yet due), the first with a sales order.
    const QString abertos = QStringLiteral("SELECT %1(SEQUENCIAL_TITULO_PAGAR) FROM TOLVA_FIN.TITULO_PAGAR"
                                           " WHERE DATA_BAIXA IS NULL AND DATA_VENCIMENTO >= :HOJE AND CODIGO_EMPRESA = 1");
    const QVariant comOrdem = Valor(abertos.arg(QStringLiteral("MIN")), {{QStringLiteral("HOJE"), hoje}});
    const QVariant semOrdem = Valor(abertos.arg(QStringLiteral("MAX")), {{QStringLiteral("HOJE"), hoje}});
    ASSERT_NE(comOrdem, semOrdem);
    Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET ID_ORDEM_VENDA = 2 WHERE SEQUENCIAL_TITULO_PAGAR = :K"),
            {{QStringLiteral("K"), comOrdem}});
    browse = ui::TForm::Create<TF_Titulo_Pagar>(nullptr);
    browse->resize(1366, 768);
    browse->Show();
    ASSERT_FALSE(browse->grab().isNull());
    db::TQuery &t = browse->Q_TituloPagar;
    ASSERT_TRUE(t.Locate(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), comOrdem));
    EXPECT_EQ(F_Titulo_Pagar_Detalhe.Made(), nullptr);
    EXPECT_EQ(F_Titulo_Pagar_DataPagamento.Made(), nullptr);
    EXPECT_EQ(Detalhe().lblOrdemVenda->Caption(), "CARNE BOVINA RESFRIADA - CHILE");
    EXPECT_EQ(Detalhe().MainTable, &t);
    EXPECT_EQ(Detalhe().parent(), browse);
    // Made once: later uses find the same form, which follows the browse.
    TF_Titulo_Pagar_Detalhe *feito = F_Titulo_Pagar_Detalhe.Made();
    ASSERT_TRUE(t.Locate(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), semOrdem));
    EXPECT_EQ(&Detalhe(), feito);
    EXPECT_TRUE(Detalhe().lblOrdemVenda->Caption().isEmpty());
    ASSERT_NE(F_Titulo_Pagar_DataPagamento, nullptr);
    EXPECT_EQ(F_Titulo_Pagar_DataPagamento->parent(), browse);
    browse->Free();
    browse = nullptr;
    EXPECT_EQ(F_Titulo_Pagar_Detalhe, nullptr);
    EXPECT_EQ(F_Titulo_Pagar_DataPagamento, nullptr);
}

TEST_F(VisoesTest, ConsultaMostradaPesquisaComEmpresaF9EReciboPelaConfiguracao)
{
    for (int recibo : {0, 1}) {
        Config(QStringLiteral("RECIBO_TITULO_PAGAR"), recibo);
        Abre(-1);
        browse->utiliza_devolucao = 1;
        browse->v_CadastroContrato = true;
        browse->Show();
        EXPECT_EQ(browse->Combo_Empresa->Text(), "<Todas>");
        EXPECT_EQ(browse->B_Recibo->isVisibleTo(browse), recibo == 1);
        EXPECT_EQ(browse->v_origem, "T");
        EXPECT_EQ(browse->utiliza_devolucao, 0);
        EXPECT_FALSE(browse->v_CadastroContrato);
        // The open titles of every company, by the status box "Abertos".
        EXPECT_GT(browse->Q_TituloPagar.RecordCount(), 0);
        // F9 searches again, here for company 2 only.
        const QStringList empresas = browse->Combo_Empresa->Items();
        int segunda = -1;
        for (int i = 0; i < empresas.size(); ++i)
            if (empresas[i].startsWith(QStringLiteral("(02)")))
                segunda = i;
        ASSERT_GE(segunda, 0) << empresas.join('|').toStdString();
        browse->Combo_Empresa->SetItemIndex(segunda);
        QTest::keyClick(browse->Word_Search, Qt::Key_F9);
        EXPECT_EQ(browse->Q_TituloPagar.ParamByName(QStringLiteral("EMPRESA")).Value().toInt(), 2) << browse->Combo_Empresa->Text().toStdString();
        for (db::TQuery &q = browse->Q_TituloPagar; !q.Eof(); q.Next())
            EXPECT_EQ(q.FieldValues(QStringLiteral("CODIGO_EMPRESA")).toInt(), 2);
        browse->Hide();
    }
}

} // namespace
