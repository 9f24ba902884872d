// The contract browse: the list the host's request opens, its computed
// amounts, New, Alter and Delete through the detail, the company choice.
#include "ContratosFixture.h"

#include "frame/Library.h"
#include "frame/U_DataModule_Library.h"
#include "platform/ui/Render.h"
#include "platform/ui/Translation.h"

#include <QDir>
#include <QMap>
#include <QTableView>
#include "support/Teclado.h"
#include "support/TestDir.h"
#include "frame/forms/U_FiltroGlobal2.h"

#include <QApplication>

using namespace contratostest;

namespace {

class Browse : public ContratosTest {};

TEST_F(Browse, RegisteredScreenOpensOnTheSessionCompanysLastThirtyDays)
{
    ASSERT_TRUE(frame::TelaContratoCambioRegistrada());
    ASSERT_NE(AbreBrowse(), nullptr);
    EXPECT_EQ(browse->Caption(), "Contratos de Câmbio");
    EXPECT_TRUE(browse->Visible());
    EXPECT_EQ(browse->DBLookupComboBox1->KeyValue().toInt(), 1);
    const double hoje = std::floor(host->ServerNow());
    EXPECT_EQ(browse->edtDataFinal->Date(), hoje);
    EXPECT_EQ(browse->edtDataInicial->Date(), hoje - 30);
    // Company 2's ACE is left out; the rest of the demo falls in the period.
    EXPECT_EQ(Coluna("ID_CONTRATO_CAMBIO"), QStringList({"1", "2", "3", "4", "5"}));
    EXPECT_TRUE(browse->B_Altera->Enabled());

    // The all-companies row comes first in the list.
    browse->Q_Empresa.First();
    EXPECT_EQ(browse->Q_Empresa.FieldByName("CODIGO_EMPRESA").AsInteger(), 0);
    EXPECT_EQ(browse->Q_Empresa.FieldByName("RAZAO_SOCIAL").AsString(), "(00) <Todas> ");
    browse->DBLookupComboBox1->SetKeyValue(0);
    browse->B_Localiza->Click();
    EXPECT_EQ(browse->MainTable->RecordCount(), 6);
}

TEST_F(Browse, AmountsAndOperationTexts)
{
    // A closed exchange is read as Pronto; no quotation gives no failing division.
    Executa("UPDATE \"TOLVA_FIN.CONTRATO_CAMBIO\" SET OPERACAO = 'F' WHERE ID_CONTRATO_CAMBIO = 2");
    Executa("UPDATE \"TOLVA_FIN.CONTRATO_CAMBIO\" SET VALOR_CAMBIO = 0 WHERE ID_CONTRATO_CAMBIO = 5");
    ASSERT_NE(AbreBrowse(), nullptr);
    EXPECT_EQ(Coluna("OPERACAO"), QStringList({"P", "P", "C", "C", "E"}));
    EXPECT_EQ(Coluna("DESCRICAO_OPERACAO"), QStringList({"Pronto", "Pronto", "ACC", "ACC", "ACE"}));
    // Contract 1: linked and liquidated in full; 3: half linked, nothing
    // liquidated; 4: no links, so the differences stay empty.
    EXPECT_EQ(Coluna("SALDO_VINCULAR"), QStringList({"0", "0", "100000", "", "60000"}));
    EXPECT_EQ(Coluna("SALDO_LIQUIDAR"), QStringList({"0", "17100", "100000", "", "60000"}));
    EXPECT_EQ(Coluna("VALOR_APLICADO"), QStringList({"130000", "17100", "100000", "0", "60000"}));
    VaiPara(1);
    EXPECT_NEAR(browse->MainTable->FieldByName("VALOR_DESPESA").AsFloat(), 150 / 5.362, 1e-9);
    VaiPara(5);
    EXPECT_EQ(browse->MainTable->FieldByName("VALOR_DESPESA").AsFloat(), 0);
    VaiPara(3);
    EXPECT_EQ(browse->MainTable->FieldByName("VALOR_TOTAL").DisplayText(), "200.000,00");
    EXPECT_EQ(browse->MainTable->FieldByName("VALOR_CAMBIO").DisplayText(), "5,3480");
}

TEST_F(Browse, DueDatePeriodAndEmptyCompany)
{
    Executa("UPDATE \"TOLVA_FIN.CONTRATO_CAMBIO\" SET DATA_VALIDADE = NULL WHERE ID_CONTRATO_CAMBIO = 1");
    ASSERT_NE(AbreBrowse(), nullptr);
    browse->cbxTipoPeriodo->SetItemIndex(1);
    browse->edtDataFinal->SetDate(browse->edtDataFinal->Date() + 200);
    browse->B_Localiza->Click();
    EXPECT_EQ(Coluna("ID_CONTRATO_CAMBIO"), QStringList({"2", "3", "4", "5"}));
}

TEST_F(Browse, NewWithEveryCompanyIsRefusedBeforeAnyRowExists)
{
    ASSERT_NE(AbreBrowse(), nullptr);
    browse->DBLookupComboBox1->SetKeyValue(0);
    browse->B_Localiza->Click();
    // A value taken before and one after: nothing spent in between.
    const qint64 antes = host->NextSequenceValue(QStringLiteral("TOLVA_FIN.SQ_CONTRATO_CAMBIO"));
    browse->B_Novo->Click();
    EXPECT_EQ(script->Texts(),
              QStringList{"A Empresa precisa ser informada! Por favor escolha uma empresa diferente de (00) Todas."});
    EXPECT_EQ(browse->MainTable->State(), db::dsBrowse);
    EXPECT_EQ(browse->MainTable->RecordCount(), 6);
    EXPECT_EQ(host->NextSequenceValue(QStringLiteral("TOLVA_FIN.SQ_CONTRATO_CAMBIO")), antes + 1);
}

TEST_F(Browse, DeleteAsksAndDeletesWithoutTheDetail)
{
    Executa("INSERT INTO \"TOLVA_FIN.CONTRATO_CAMBIO\" (ID_CONTRATO_CAMBIO, CODIGO_EMPRESA, NUMERO_CONTRATO, OPERACAO,"
            " CODIGO_BANCO, MOEDA, DATA_CONTRATO, VALOR_TOTAL, VALOR_CAMBIO)"
            " VALUES (90, 1, '269990001', 'P', 1, 2, ?1, 1000, 5)",
            {host->ServerNow() - 1});
    ASSERT_NE(AbreBrowse(), nullptr);
    VaiPara(90);
    script->Answer(ui::mrNo);
    browse->B_Exclui->Click();
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM \"TOLVA_FIN.CONTRATO_CAMBIO\" WHERE ID_CONTRATO_CAMBIO = 90").toInt(), 1);
    VaiPara(90);
    script->Answer(ui::mrYes);
    browse->B_Exclui->Click();
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM \"TOLVA_FIN.CONTRATO_CAMBIO\" WHERE ID_CONTRATO_CAMBIO = 90").toInt(), 0);
    EXPECT_EQ(script->Texts(), QStringList({"Deseja excluir registro?", "Deseja excluir registro?"}));
    for (const ui::ShownDialog &d : script->Shown())
        EXPECT_NE(d.kind, ui::DialogKind::ModalForm);
}

TEST_F(Browse, ReadOnlyUserCannotCreateOrDelete)
{
    hostdb::SetSessionRights(*host, 1, 1, 1);
    ASSERT_NE(AbreBrowse(), nullptr);
    EXPECT_FALSE(browse->B_Novo->Enabled());
    EXPECT_FALSE(browse->B_Exclui->Enabled());
    // The entry points refuse too, whatever the buttons show.
    EXPECT_FALSE(Executa([&] { Detalhe().NovoRegistro(*browse->MainTable); }));
    EXPECT_EQ(browse->MainTable->State(), db::dsBrowse);
    EXPECT_FALSE(Executa([&] { Detalhe().ExcluiRegistro(*browse->MainTable, false, ui::mrYes); }));
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM \"TOLVA_FIN.CONTRATO_CAMBIO\"").toInt(), 6);
}

// The rights travel with the browse's opening reads: taken away or given
// back between two openings, each opening shows them as they are then.
TEST_F(Browse, EachOpeningShowsTheRightsAsTheyAreThen)
{
    struct Caso { int direito; bool ligados; };
    for (const Caso &c : {Caso{0, true}, Caso{1, false}, Caso{0, true}}) {
        SCOPED_TRACE(c.direito);
        hostdb::SetSessionRights(*host, c.direito, 0, c.direito);
        ASSERT_NE(AbreBrowse(), nullptr);
        EXPECT_EQ(browse->B_Novo->Enabled(), c.ligados);
        EXPECT_EQ(browse->B_Exclui->Enabled(), c.ligados);
        EXPECT_EQ(Coluna("ID_CONTRATO_CAMBIO"), QStringList({"1", "2", "3", "4", "5"}));
        browse->Free();
        browse = nullptr;
        // The clerk's next opening is another action.
        QCoreApplication::processEvents();
    }
}

// The browse opens on its list and every search ends there, so the keys
// work at once: Down moves to the next contract, Alt+Enter opens it.
TEST_F(Browse, KeysWorkOnTheListFromTheStartAndAfterEachSearch)
{
    ASSERT_NE(AbreBrowse(), nullptr);
    QWidget *lista = browse->grdContratoCambioDBTV->Site();
    EXPECT_EQ(QApplication::focusWidget(), lista);
    auto abreComAltEnter = [&](const QString &numero) {
        QString aberto;
        script->OnModal([&](ui::TForm &f) {
            aberto = browse->MainTable->FieldByName("NUMERO_CONTRATO").AsString();
            f.Close();
        });
        testsupport::Tecla(QApplication::focusWidget(), Qt::Key_Return, Qt::AltModifier);
        EXPECT_EQ(aberto, numero);
    };
    const QString primeiro = browse->MainTable->FieldByName("NUMERO_CONTRATO").AsString();
    testsupport::Tecla(QApplication::focusWidget(), Qt::Key_Down);
    const QString segundo = browse->MainTable->FieldByName("NUMERO_CONTRATO").AsString();
    EXPECT_NE(segundo, primeiro);
    abreComAltEnter(segundo);

    struct Busca {
        const char *how;
        std::function<void()> act;
        QStringList contracts;
    };
    auto escolheEmpresa = [&](const char *codigo) {
        auto *combo = browse->DBLookupComboBox1;
        const int i = combo->findText(QString::fromLatin1(codigo), Qt::MatchContains);
        ASSERT_GE(i, 0) << codigo;
        ASSERT_TRUE(testsupport::Escolhe(combo, combo->itemText(i)));
    };
    const Busca buscas[] = {
        {"every company picked from the list", [&] { escolheEmpresa("(00)"); }, {"1", "2", "3", "4", "5", "6"}},
        {"company 2 picked from the list", [&] { escolheEmpresa("02)"); }, {"6"}},
        {"Localiza clicked from the period box",
         [&] {
             testsupport::Tecla(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
             ASSERT_EQ(QApplication::focusWidget(), browse->cbxTipoPeriodo);
             testsupport::Clica(browse->B_Localiza);
         },
         {"6"}},
    };
    for (const Busca &b : buscas) {
        SCOPED_TRACE(b.how);
        b.act();
        EXPECT_EQ(Coluna("ID_CONTRATO_CAMBIO"), b.contracts);
        EXPECT_EQ(QApplication::focusWidget(), lista);
        abreComAltEnter(browse->MainTable->FieldByName("NUMERO_CONTRATO").AsString());
    }
}

// The filter dialog has a heading over each box of a criterion, and Esc
// closes it, from the box being typed in, as Cancela does: the list and
// the kept criteria stay as they were.
TEST_F(Browse, FilterDialogHeadingsAndEsc)
{
    ASSERT_NE(AbreBrowse(), nullptr);
    const QString sql = browse->MainTable->SQL().Text();
    QStringList cabecalhos;
    ui::TModalResult resposta = ui::mrNone;
    script->OnModal([&](ui::TForm &f) {
        auto &d = static_cast<TF_FiltroGlobal2 &>(f);
        // The label whose middle stands over each box.
        for (QWidget *caixa : std::initializer_list<QWidget *>{d.DBComboBox3, d.DBComboBox1, d.DBComboBox2, d.DBEdit1, d.DBEdit2}) {
            const int x0 = caixa->mapTo(&f, QPoint(0, 0)).x(), x1 = x0 + caixa->width();
            QString cabecalho;
            for (auto *l : f.findChildren<ui::TLabel *>()) {
                const int meio = l->mapTo(&f, l->rect().center()).x();
                if (l->isVisible() && meio >= x0 && meio < x1 && l->mapTo(&f, QPoint(0, 0)).y() < caixa->mapTo(&f, QPoint(0, 0)).y())
                    cabecalho = l->Caption();
            }
            cabecalhos << cabecalho;
        }
        testsupport::Clica(d.DBNavigator1->Button(ui::nbInsert));
        testsupport::Clica(d.DBEdit1);
        testsupport::Digita(QApplication::focusWidget(), QStringLiteral("2600"));
        testsupport::Tecla(QApplication::focusWidget(), Qt::Key_Escape);
        resposta = f.ModalResult();
    });
    testsupport::Clica(browse->B_Filtro);
    EXPECT_EQ(cabecalhos, QStringList({"E/OU", "Campo", "Operador", "Valor", "Valor Final"}));
    EXPECT_EQ(resposta, ui::mrCancel);
    EXPECT_TRUE(script->Problems().isEmpty()) << script->Problems().join(" | ").toStdString();
    EXPECT_EQ(browse->MainTable->SQL().Text(), sql);
    EXPECT_EQ(browse->Q_Criterio_Filtro2->RecordCount(), 0);
    EXPECT_EQ(Coluna("ID_CONTRATO_CAMBIO"), QStringList({"1", "2", "3", "4", "5"}));
}

// The host's Spanish reaches every translated caption of the browse and of
// the detail it holds, menus included, each translator on its own screen only.
TEST_F(Browse, SpanishReachesTheWholeBrowseAndItsDetail)
{
    struct Portugues {
        ~Portugues() { frame::DataModule_Library->SetActiveLanguage(1); }
    } volta;
    // Switched while the screens exist, as a second hand-over of the host does.
    ASSERT_NE(AbreBrowse(), nullptr);
    frame::DataModule_Library->SetActiveLanguage(2);
    using Textos = QList<QPair<QString, QString>>;
    const auto confere = [](ui::TForm &tela, const Textos &esperados) {
        for (const auto &[nome, texto] : esperados) {
            SCOPED_TRACE((tela.Name() + "." + nome).toStdString());
            QList<QObject *> daTela;
            for (QObject *o : tela.findChildren<QObject *>(nome)) {
                QObject *f = o;
                while (f && !qobject_cast<ui::TForm *>(f)) f = f->parent();
                if (f == &tela) daTela << o;
            }
            ASSERT_EQ(daTela.size(), 1);
            EXPECT_EQ(ui::CaptionOf(daTela[0]).value_or(QString()), texto);
        }
    };
    confere(*browse, {{"B_Novo", "&Nuevo"}, {"Novo1", "&Nuevo"}, {"B_Altera", "&Edita"}, {"Altera1", "&Edita"},
                      {"B_Exclui", "&Borra"}, {"Exclui1", "&Borra"}, {"B_Localiza", "En&contra"},
                      {"B_Filtro", "&Filtro"}, {"Filtro1", "&Filtro"}, {"B_Print", "&Imprime"},
                      {"Imprime1", "&Imprime"}, {"B_Sair", "&Salir"}, {"Sair1", "&Salir"}});
    VaiPara(3);
    bool visto = false;
    script->OnModal([&](ui::TForm &f) {
        confere(f, {{"B_Novo", "&Nuevo"}, {"Novo1", "&Nuevo"}, {"B_Sair", "&Salir"}, {"Sair1", "&Salir"},
                    {"Adiciona1", "&Añade"}, {"Exclui1", "&Borra"}, {"B_Grava", "&Grava"},
                    {"Modifica1", "&Modifica"}});
        visto = true;
        f.SetModalResult(ui::mrCancel);
    });
    browse->B_Altera->Click();
    EXPECT_TRUE(visto);
}

// The list is shown and painted without the contract detail; the first New,
// Alter or Delete builds it, every later one uses the same, and it goes with
// the browse.
TEST_F(Browse, TheDetailIsBuiltOnFirstUseAndGoesWithTheBrowse)
{
    struct Caso {
        const char *nome;
        std::function<void(TF_ContratoCambio &)> acao;
    };
    const auto fechaDetalhe = [this] { script->OnModal([](ui::TForm &f) { f.SetModalResult(ui::mrCancel); }); };
    const Caso casos[] = {
        {"Novo", [&](TF_ContratoCambio &b) { fechaDetalhe(); b.B_Novo->Click(); }},
        {"Altera", [&](TF_ContratoCambio &b) { fechaDetalhe(); b.B_Altera->Click(); }},
        {"Exclui, answered no", [&](TF_ContratoCambio &b) { script->Answer(ui::mrNo); b.B_Exclui->Click(); }},
    };
    // The detail's class has no meta-object of its own.
    const auto detalhes = [this] {
        QList<TF_ContratoCambioDetalhe *> r;
        for (QObject *o : browse->children())
            if (auto *d = dynamic_cast<TF_ContratoCambioDetalhe *>(o))
                r << d;
        return r;
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_NE(AbreBrowse(), nullptr);
        browse->grab();
        EXPECT_TRUE(detalhes().isEmpty());
        c.acao(*browse);
        const QList<TF_ContratoCambioDetalhe *> depois = detalhes();
        ASSERT_EQ(depois.size(), 1);
        EXPECT_EQ(F_ContratoCambioDetalhe, depois[0]);
        EXPECT_EQ(&browse->Detalhe(), depois[0]);
        c.acao(*browse);
        EXPECT_EQ(detalhes(), depois);
        EXPECT_EQ(browse->MainTable->State(), db::dsBrowse);
        QPointer<TF_ContratoCambioDetalhe> detalhe = depois[0];
        browse->Free();
        browse = nullptr;
        EXPECT_TRUE(detalhe.isNull());
        EXPECT_EQ(F_ContratoCambioDetalhe, nullptr);
        script->Take();
    }
}

TEST_F(Browse, RendersAsADesktopScreen)
{
    ASSERT_NE(AbreBrowse(), nullptr);
    const QString dir = testsupport::TestFile(QStringLiteral("contracts-render/"));
    QDir().mkpath(dir);
    EXPECT_TRUE(ui::RenderToPng(browse, dir + "/browse.png", 1100, 520));
}

} // namespace

namespace {

// The grid as the clerk reads it: for each contract number, the cells of the
// named columns.
QMap<QString, QStringList> Celulas(QTableView *grade, const QStringList &colunas)
{
    QAbstractItemModel *m = grade->model();
    auto coluna = [m](const QString &titulo) {
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == titulo)
                return c;
        return -1;
    };
    const int numero = coluna(QStringLiteral("Nro. Contrato"));
    QMap<QString, QStringList> r;
    for (int l = 0; l < m->rowCount(); ++l) {
        QStringList linha;
        for (const QString &c : colunas)
            linha << m->data(m->index(l, coluna(c))).toString();
        r.insert(m->data(m->index(l, numero)).toString(), linha);
    }
    return r;
}

} // namespace

// The amounts columns as shown: what a contract without any invoice link
// has no sub-total for stays empty, as the list computes it, while its
// linked total reads 0,00.
TEST_F(Browse, AmountsColumnsShowWhatTheListComputes)
{
    ASSERT_NE(AbreBrowse(), nullptr);
    const QMap<QString, QStringList> celulas =
        Celulas(browse->grdContratoCambioDBTV->Site(),
                {"Invoices Vinculadas", "Saldo a Vincular", "Valor Liquidado", "Saldo a Liquidar"});
    const QMap<QString, QStringList> esperado{
        {"260010001", {"130.000,00", "0,00", "130.000,00", "0,00"}},
        {"260010002", {"17.100,00", "0,00", "0,00", "17.100,00"}},
        {"260020001", {"100.000,00", "100.000,00", "0,00", "100.000,00"}},
        {"260020002", {"0,00", "", "", ""}},
        {"260030001", {"60.000,00", "60.000,00", "0,00", "60.000,00"}},
    };
    EXPECT_EQ(celulas, esperado);
}

// The browse's lookups travel together as it opens; what another clerk
// changed after the browse was closed shows when it is opened again, in
// a later action: nothing read for one opening serves the next.
TEST_F(Browse, OpenedAgainShowsWhatAnotherClerkChangedMeanwhile)
{
    ASSERT_NE(AbreBrowse(), nullptr);
    EXPECT_FALSE(browse->DBLookupComboBox1->Text().contains(QStringLiteral("RENOMEADA")));
    const QStringList antes = Coluna("NUMERO_CONTRATO");
    ASSERT_FALSE(antes.isEmpty());
    EXPECT_NE(antes[0], QStringLiteral("269990077"));
    EXPECT_EQ(browse->MainTable->FieldByName("NUMERO_CONTRATO").EditMask(), QStringLiteral("999999999;0"));
    browse->Free();
    browse = nullptr;
    {
        auto outro = db::Connection::Open(host->Location(), QStringLiteral("TOLVA"));
        outro->Execute("UPDATE \"TOLVA_FIS.EMPRESA\" SET RAZAO_SOCIAL = 'EMPRESA RENOMEADA' WHERE CODIGO_EMPRESA = 1");
        outro->Execute("UPDATE \"TOLVA_FIN.CONTRATO_CAMBIO\" SET NUMERO_CONTRATO = '269990077' WHERE ID_CONTRATO_CAMBIO = 1");
        outro->Execute("UPDATE \"TOLVA_VEN.PARAMETRO_EXPORTACAO\" SET MASCARA_CONTRATO_CAMBIO = '99.999' WHERE CODIGO_EMPRESA = 1");
    }
    QCoreApplication::sendPostedEvents();
    ASSERT_NE(AbreBrowse(), nullptr);
    EXPECT_TRUE(browse->DBLookupComboBox1->Text().contains(QStringLiteral("EMPRESA RENOMEADA")))
        << browse->DBLookupComboBox1->Text().toStdString();
    EXPECT_EQ(Coluna("NUMERO_CONTRATO").value(0), QStringLiteral("269990077"));
    EXPECT_EQ(browse->MainTable->FieldByName("NUMERO_CONTRATO").EditMask(), QStringLiteral("99.999;0"));
    EXPECT_EQ(browse->edtDataFinal->Date(), std::floor(host->ServerNow()));
}
