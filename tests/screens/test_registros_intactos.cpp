// Every record editor of the module opened on each demo record a clerk
// reaches it with, and left at once without a key typed, by Esc and by its
// Sair button: nothing is asked or shown, and no row of the database
// changed. The contracts are reached from their browse; their expenses,
// linked invoices and payment orders from their tabs; the titles from their
// contract's "Títulos a Pagar" tab (and the titles no contract's tab lists
// as the contract detail opens a title); the title's cost lines,
// attachments and payment instructions from its tabs; the bank detail from
// the modality form's bank register.
#include "ContratosFixture.h"

#include "banks/U_Banco.h"
#include "contracts/U_ContratoCambioDetalheAbas.h"
#include "contracts/U_ContratoCambioTitulosPagar.h"
#include "contracts/U_ContratoCambioValoresAplicados.h"
#include "frame/U_Erro.h"
#include "frame/forms/C_EntryGrid5.h"
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_Detalhe_Anexos.h"
#include "payables/U_Titulo_Pagar_Detalhe_Custo.h"
#include "payables/sessao/Balcao.h"
#include "platform/db/Database.h"
#include "platform/ui/PageControl.h"
#include "support/Catalogo.h"
#include "support/Teclado.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMap>
#include <QSet>
#include <QTabBar>
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace titulopagar {
void RegistraTelasContrato();
}

namespace {

enum class Saida { Esc, Sair };

// Each table's rows as text, in an order of their own.
using Retrato = QMap<QString, QStringList>;

class RegistrosIntactos : public contratostest::ContratosTest, public ::testing::WithParamInterface<Saida> {
protected:
    void SetUp() override
    {
        RegistraAbasContratoCambio();
        titulopagar::RegistraTelasContrato();
        RegistraFormularioModalidade();
        ContratosTest::SetUp();
        for (const catalogo::Objeto &o : catalogo::Objetos(*host))
            if (!o.visao) {
                QStringList nomes;
                for (const catalogo::Coluna &c : catalogo::Colunas(*host, o.nome))
                    nomes << c.nome;
                colunas.insert(o.nome, nomes);
            }
    }
    void TearDown() override
    {
        if (titulos)
            titulos->Free();
        titulos = nullptr;
        ContratosTest::TearDown();
    }

    // Every row as its columns' names and values, the key first.
    Retrato Tira()
    {
        Retrato r;
        for (auto it = colunas.begin(); it != colunas.end(); ++it) {
            QStringList linhas;
            for (const QVariantList &l : host->SelectRows(QStringLiteral("SELECT * FROM \"%1\"").arg(it.key()))) {
                QStringList valores;
                for (int i = 0; i < l.size(); ++i)
                    valores << it.value().value(i) + u'=' + (l[i].isNull() ? QStringLiteral("<null>") : l[i].toString());
                linhas << valores.join(u' ');
            }
            linhas.sort();
            r.insert(it.key(), linhas);
        }
        return r;
    }
    // What changed, by table: a row of the same key by the columns that
    // differ, any other row whole.
    static QStringList Diferencas(const Retrato &antes, const Retrato &depois, const QSet<QString> &consentidas)
    {
        QStringList r;
        for (auto it = antes.begin(); it != antes.end(); ++it) {
            const QStringList agora = depois.value(it.key());
            if (agora == it.value())
                continue;
            QStringList saiu, entrou;
            for (const QString &l : it.value())
                if (!agora.contains(l))
                    saiu << l;
            for (const QString &l : agora)
                if (!it.value().contains(l))
                    entrou << l;
            for (const QString &l : saiu) {
                const QStringList velhas = l.split(u' ');
                auto mesma = std::find_if(entrou.begin(), entrou.end(),
                                          [&](const QString &n) { return n.section(u' ', 0, 0) == velhas.value(0); });
                if (mesma == entrou.end()) {
                    r << it.key() + QStringLiteral(" - ") + l;
                    continue;
                }
                const QStringList novas = mesma->split(u' ');
                QStringList mudou;
                for (int i = 0; i < velhas.size() && i < novas.size(); ++i)
                    if (velhas[i] != novas[i] && !consentidas.contains(it.key() + u'.' + velhas[i].section(u'=', 0, 0)))
                        mudou << velhas[i] + QStringLiteral(" -> ") + novas[i].section(u'=', 1);
                if (!mudou.isEmpty())
                    r << it.key() + u' ' + velhas.value(0) + QStringLiteral(": ") + mudou.join(QStringLiteral(", "));
                entrou.erase(mesma);
            }
            for (const QString &l : entrou)
                r << it.key() + QStringLiteral(" + ") + l;
        }
        return r;
    }

    // Leaves the screen shown as the clerk would: Esc where the focus is, or
    // a click on its Sair button.
    void Deixa(ui::TForm &f)
    {
        if (GetParam() == Saida::Esc) {
            QWidget *w = QApplication::focusWidget();
            if (!w || w->window() != f.window())
                w = &f;
            // A browse leaves by its own key, Alt+F4; an editor by Esc.
            const bool browse = dynamic_cast<frame::TEntryGridBase *>(&f) != nullptr;
            const Qt::Key tecla = browse ? Qt::Key_F4 : Qt::Key_Escape;
            const Qt::KeyboardModifiers mod = browse ? Qt::AltModifier : Qt::NoModifier;
            QKeyEvent press(QEvent::KeyPress, tecla, mod);
            QCoreApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, tecla, mod);
            QCoreApplication::sendEvent(w, &release);
        } else {
            auto *sair = f.findChild<QWidget *>(QStringLiteral("B_Sair"));
            ASSERT_NE(sair, nullptr) << f.objectName().toStdString();
            testsupport::Clica(sair);
        }
    }

    // Opens a screen by `abre`, lets `dentro` visit what it opens, leaves it,
    // and checks that nothing was shown, asked or written meanwhile. A screen
    // that did not open leaves no action behind for the next one.
    // A title whose cost lines do not add up to its value is held open by
    // the allocation rule; that refusal is the rule's, checked apart: the
    // title is then ended as the rule leaves it, and no save question nor
    // written row may come with it.
    void Visita(const QString &onde, const std::function<void()> &abre, const std::function<void(ui::TForm &)> &dentro = {},
                bool rateioPendente = false)
    {
        SCOPED_TRACE(onde.toStdString());
        // What the screens this one opens were allowed counts as allowed here too.
        const Aceitos deFora = std::exchange(aceitos, Aceitos{consentidas, {}, {}});
        const Retrato antes = Tira();
        const qsizetype vistos = script->Shown().size();
        const qsizetype problemas = script->Problems().size();
        auto estado = std::make_shared<int>(0);   // 0 waiting, 1 opened, 2 discarded
        QStringList erros;
        QString retido;
        script->OnModal([this, estado, dentro, rateioPendente, &erros, &retido](ui::TForm &f) {
            if (*estado == 2) {
                f.Close();
                return;
            }
            *estado = 1;
            if (auto *erro = dynamic_cast<frame::TF_Erro *>(&f)) {
                erros << erro->Memo1->Lines().join(u' ');
                f.Close();
                return;
            }
            if (dentro)
                dentro(f);
            Deixa(f);
            if (rateioPendente && f.Modal())
                retido = QStringLiteral("modal form ") + f.Name() + QStringLiteral(" was left open");
        });
        abre();
        if (*estado == 0) {
            *estado = 2;
            ui::TForm *vazio = ui::TForm::Create<ui::TForm>(nullptr);
            vazio->ShowModal();
            vazio->Free();
        }
        EXPECT_EQ(*estado, 1);
        EXPECT_EQ(erros, QStringList());
        QStringList textos = TextosDesde(vistos);
        QStringList problemasAgora = script->Problems().mid(problemas);
        if (rateioPendente) {
            for (const QString &t : textos)
                if (t.startsWith(QStringLiteral("O total do rateio custo")))
                    aceitos.textos << t;
            if (!retido.isEmpty())
                aceitos.problemas << retido;
        }
        for (const QString &t : aceitos.textos)
            textos.removeOne(t);
        for (const QString &p : aceitos.problemas)
            problemasAgora.removeOne(p);
        EXPECT_EQ(textos, QStringList());
        EXPECT_EQ(problemasAgora, QStringList());
        EXPECT_EQ(Diferencas(antes, Tira(), aceitos.colunas), QStringList());
        aceitos.colunas.unite(deFora.colunas);
        aceitos.textos << deFora.textos;
        aceitos.problemas << deFora.problemas;
        EXPECT_FALSE(db::TDatabase::Find(QStringLiteral("Data_Base"))->InTransaction());
        ++visitas[onde.section(u' ', 0, 0)];
    }

    // A click on the tab of `aba`, as the clerk chooses it; false when the
    // screen shows no such tab.
    static bool ClicaAba(ui::TTabSheet *aba)
    {
        ui::TPageControl *pc = aba->PageControl();
        const int i = pc->VisibleTabs().indexOf(aba->Caption());
        if (i < 0)
            return false;
        QTabBar *barra = pc->TabBar();
        const QPoint p = barra->tabRect(i).center();
        QMouseEvent press(QEvent::MouseButtonPress, p, barra->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(barra, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, barra->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(barra, &release);
        EXPECT_EQ(pc->ActivePage(), aba) << aba->objectName().toStdString();
        return pc->ActivePage() == aba;
    }

    // Each row of `lista` in turn (the clerk clicks it), its editor opened by `botao`.
    void CadaLinha(db::TQuery &lista, const QString &chave, const QString &onde, QWidget *botao,
                   const std::function<void(ui::TForm &)> &dentro = {})
    {
        QVariantList chaves;
        if (!lista.Active())
            return;
        for (lista.First(); !lista.Eof(); lista.Next())
            chaves << lista.FieldValues(chave);
        for (const QVariant &c : chaves) {
            ASSERT_TRUE(lista.Locate(chave, c)) << onde.toStdString();
            // A button the clerk cannot press opens nothing the clerk reaches.
            if (!botao->isEnabled())
                continue;
            Visita(onde + u' ' + c.toString(), [&] { testsupport::Clica(botao); }, dentro);
        }
    }

    bool RateioPendente(const QVariant &titulo)
    {
        const QVariantList l = host->SelectRows(QStringLiteral(
            "SELECT T.VALOR, (SELECT SUM(C.VALOR) FROM \"TOLVA_FIN.CUSTO_TITULO_PAGAR\" C WHERE C.SEQUENCIAL_TITULO_PAGAR = "
            "T.SEQUENCIAL_TITULO_PAGAR) FROM \"TOLVA_FIN.TITULO_PAGAR\" T WHERE T.SEQUENCIAL_TITULO_PAGAR = ?1"), {titulo}).value(0);
        return std::llround(l.value(0).toDouble() * 100) != std::llround(l.value(1).toDouble() * 100);
    }

    // A title opened by `abre` with its tabs' editors, then once more alone:
    // the portfolio value the first opening may store (the show stores it
    // when it differs from the stored one) is stored by then, and opening
    // the title again writes nothing at all.
    void VisitaTitulo(const QVariant &chave, const std::function<void()> &abre)
    {
        const bool pendente = RateioPendente(chave);
        consentidas = {QStringLiteral("TOLVA_FIN.TITULO_PAGAR.VALOR_CARTEIRA")};
        Visita(QStringLiteral("título ") + chave.toString(), abre, [this](ui::TForm &t) { DentroDoTitulo(t); }, pendente);
        consentidas.clear();
        Visita(QStringLiteral("título ") + chave.toString() + QStringLiteral(" de novo"), abre, {}, pendente);
    }

    // The title detail's tabs and the editors they open.
    void DentroDoTitulo(ui::TForm &f)
    {
        auto &d = static_cast<TF_Titulo_Pagar_Detalhe &>(f);
        if (ClicaAba(d.TabSheet2))
            CadaLinha(d.Distribuicao->Q_Custo_Titulo_Pagar, QStringLiteral("ID_CUSTO_TITULO_PAGAR"), QStringLiteral("custo"),
                      d.b_modifica);
        if (ClicaAba(d.tabAnexos))
            CadaLinha(d.Anexos->Q_TituloPagarAnexos, QStringLiteral("ID_TITULO_PAGAR_ANEXOS"), QStringLiteral("anexo"),
                      d.Anexos->B_ModificaAnexos);
        if (ClicaAba(d.TabSheet4))
            CadaLinha(d.Q_Titulo_Modalidade, QStringLiteral("ID_TITULO_PAGAR_MODALIDADE"), QStringLiteral("instrução"),
                      d.SpeedButton2, [this](ui::TForm &m) { DentroDaModalidade(m); });
        ClicaAba(d.TabSheet1);
    }

    // The bank register the modality form opens, and each bank's detail, once.
    void DentroDaModalidade(ui::TForm &m)
    {
        if (bancosVistos)
            return;
        bancosVistos = true;
        auto *cadastro = m.findChild<QWidget *>(QStringLiteral("cadBanco"));
        ASSERT_NE(cadastro, nullptr);
        ui::ActivateSheetsOf(cadastro);
        Visita(QStringLiteral("bancos"), [&] { testsupport::Clica(cadastro); }, [this](ui::TForm &b) {
            auto &bancos = static_cast<TF_Banco &>(b);
            CadaLinha(bancos.Q_Banco, QStringLiteral("CODIGO_BANCO"), QStringLiteral("banco"), bancos.B_Altera);
        });
    }

    // The columns of each table, in their order.
    QMap<QString, QStringList> colunas;
    TF_Titulo_Pagar *titulos = nullptr;
    bool bancosVistos = false;
    // Columns a show stores by rule, "table.column", for the next visit.
    QSet<QString> consentidas;
    // What the visit under way, and those it made, allowed: the columns
    // stored by rule, the allocation rule's refusals and the held screens.
    struct Aceitos {
        QSet<QString> colunas;
        QStringList textos, problemas;
    } aceitos;
    // Screens visited, by kind.
    QMap<QString, int> visitas;
};

TEST_P(RegistrosIntactos, OsContratosEOQueElesAbrem)
{
    ASSERT_NE(AbreBrowse(), nullptr);
    QVariantList contratos;
    for (int empresa : {1, 2}) {
        browse->DBLookupComboBox1->SetKeyValue(empresa);
        testsupport::Clica(browse->B_Localiza);
        db::TQuery &q = *browse->MainTable;
        ASSERT_FALSE(q.IsEmpty()) << empresa;
        QVariantList chaves;
        for (q.First(); !q.Eof(); q.Next())
            chaves << q.FieldValues(QStringLiteral("ID_CONTRATO_CAMBIO"));
        for (const QVariant &c : chaves) {
            VaiPara(c.toDouble());
            contratos << c;
            Visita(QStringLiteral("contrato ") + c.toString(), [&] { testsupport::Clica(browse->B_Altera); }, [this](ui::TForm &f) {
                auto &d = static_cast<TF_ContratoCambioDetalhe &>(f);
                if (ClicaAba(d.TabMovimentoFechado))
                    CadaLinha(d.Q_MovimentoContrato, QStringLiteral("ID_CONTRATO_CAMBIO_MOVIMENTO"), QStringLiteral("movimento"),
                              d.B_Altera);
                if (ClicaAba(d.TabDespesasFinanceiras))
                    CadaLinha(d.Q_MovimentoContrato, QStringLiteral("ID_CONTRATO_CAMBIO_MOVIMENTO"), QStringLiteral("despesa"),
                              d.b_AlteraDespesa);
                if (ClicaAba(d.TabValoresAplicados)) {
                    auto *va = d.TabValoresAplicados->findChild<TContratoCambioValoresAplicados *>();
                    ASSERT_NE(va, nullptr);
                    CadaLinha(va->Q_ValoresAplicados, QStringLiteral("ID_MOVIMENTO_CONTRATO_CAMBIO"), QStringLiteral("invoice"),
                              va->btnAlterarValoresAplicados);
                }
                if (ClicaAba(d.tabOrdensPagamento))
                    CadaLinha(d.Q_OrdensPagamento, QStringLiteral("ID_ORDEM_PAGAMENTO_CONTRATO"), QStringLiteral("ordem"),
                              d.btnAlteraOrdemPagamento);
                ASSERT_TRUE(ClicaAba(d.TabTitulosPagarDesagio));
                auto *tp = d.TabTitulosPagarDesagio->findChild<TContratoCambioTitulosPagar *>();
                ASSERT_NE(tp, nullptr);
                db::TQuery &lista = tp->Q_TitulosPagarDesagio;
                QVariantList chaves;
                for (lista.First(); !lista.Eof(); lista.Next())
                    chaves << lista.FieldValues(QStringLiteral("CHAVE"));
                for (const QVariant &c : chaves)
                    VisitaTitulo(c, [&] {
                        ASSERT_TRUE(lista.Locate(QStringLiteral("CHAVE"), c));
                        testsupport::Clica(tp->btnTitulosPagarDesagioAlterar);
                    });
                ClicaAba(d.TabGeral);
            });
        }
    }
    EXPECT_EQ(contratos.size(), 6);
    for (const char *tela : {"contrato", "despesa", "invoice", "ordem", "título", "custo"})
        EXPECT_GT(visitas.value(QString::fromUtf8(tela)), 0) << tela;
}

// The titles no contract's tab lists (among them the contracts' own titles,
// whose numbers the demo gives another suffix), opened as the contract
// detail opens one.
TEST_P(RegistrosIntactos, OsTitulosForaDosContratos)
{
    ASSERT_NE(AbreBrowse(), nullptr);
    const QVariantList chaves = [this] {
        QVariantList r;
        for (const QVariantList &l : host->SelectRows(QStringLiteral(
                 "SELECT SEQUENCIAL_TITULO_PAGAR FROM \"TOLVA_FIN.TITULO_PAGAR\" WHERE ID_CONTRATO_CAMBIO IS NULL ORDER BY 1")))
            r << l.value(0);
        return r;
    }();
    ASSERT_FALSE(chaves.isEmpty());
    for (const QVariant &c : chaves) {
        VisitaTitulo(c, [&] {
            balcao::AbreTitulos(titulos, c.toDouble());
            F_Titulo_Pagar_Detalhe->ShowModal();
        });
    }
    for (const char *tela : {"título", "anexo", "instrução", "bancos", "banco"})
        EXPECT_GT(visitas.value(QString::fromUtf8(tela)), 0) << tela;
}

INSTANTIATE_TEST_SUITE_P(Saidas, RegistrosIntactos, ::testing::Values(Saida::Esc, Saida::Sair),
                         [](const ::testing::TestParamInfo<Saida> &i) {
                             return std::string(i.param == Saida::Esc ? "Esc" : "Sair");
                         });

} // namespace
