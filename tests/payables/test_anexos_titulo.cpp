/*
 * Exercises the attachments of payable titles end to end: the attachments tab and its modal
 * editor, the copy written to a temporary folder and handed to the shell, and the list shown for
 * an entry invoice. The fixture points TMPDIR at a folder of its own and replaces the shell hook
 * with a recorder, so a test judges an opening by the recorded path and by the bytes found there.
 * Dialogs are scripted: answers and modal handlers are queued before the click that needs them,
 * and the messages shown are compared afterwards.
 */
#include "TitulosFixture.h"

#include "payables/U_Titulo_Pagar_Detalhe_Anexos.h"
#include "platform/rtl/Environment.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Render.h"

#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

using namespace titulostest;

namespace {

// Compared word for word, so a change to either refusal in the editor must be repeated here.
const QString kSemArquivo = QStringLiteral("OPERAÇÃO NÃO PERMITIDA! É Obrigatório anexar um arquivo. Por favor verifique.");
const QString kSemDescricao =
    QStringLiteral("OPERAÇÃO NÃO PERMITIDA! É Obrigatório informar a Descrição do Arquivo. Por favor verifique.");

// Gives the permission bits of the entry itself: lstat does not follow a link at the end of the
// path. A path that cannot be examined gives -1, which matches no real mode and so fails the
// comparison.
int Modo(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

TEST(AnexosNomes, NomeDaCopiaFicaNaPastaELimpo)
{
    // Both slash styles end a folder part, and a dot in a folder is not taken for an extension:
    // "x.a/b" gives "b". The last dot survives as the extension's, while earlier ones become
    // underscores, as in "x_tar.gz"; an extension repeated inside the name disappears, so
    // "a.pdf.b.pdf" gives "a_b.pdf". When no usable name is left the result is "anexo".
    const struct {
        const char *armazenado, *copia;
    } casos[] = {
        {"relatório final v2.pdf", "relatório_final_v2.pdf"},
        {"a.pdf.b.pdf", "a_b.pdf"},
        {"sem extensao", "sem_extensao"},
        {"../../etc/passwd", "passwd"},
        {"..\\..\\Windows\\win.ini", "win.ini"},
        {"x.a/b", "b"},
        {"notas/danfe-4471.txt", "danfe-4471.txt"},
        {"../", "anexo"},
        {"..", "anexo"},
        {"", "anexo"},
        {"nota.p|f", "nota.p_f"},
        {"a\nb:c.txt", "a_b_c.txt"},
        {"x.tar.gz", "x_tar.gz"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(anexos::NomeCopia(QString::fromUtf8(c.armazenado)), QString::fromUtf8(c.copia)) << c.armazenado;
    // The cleaning step alone knows no extension, so the dot is replaced like the other marks, one
    // underscore for each character; accented letters stay.
    EXPECT_EQ(anexos::LimpaNomeArquivo(QStringLiteral("a \"%*,./:<>?\\|ção")), QStringLiteral("a_____________ção"));
}

// Base of the attachment tests: isolates the temporary folder and the shell, and offers helpers
// that open the tab, drive the editor and read stored bytes.
class AnexosTest : public TitulosTest {
protected:
    void SetUp() override
    {
        TitulosTest::SetUp();
        ASSERT_TRUE(tmp.isValid());
        antigoTmp = qgetenv("TMPDIR");
        // Must precede the first copy, since the copy folder is looked for below the temporary
        // directory.
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        // The hook is global and the lambda holds this fixture, so TearDown has to clear it before
        // the object dies.
        anexos::AbreNoShell = [this](const QString &p) {
            abertos << p;
            return shellAceita;
        };
    }
    void TearDown() override
    {
        anexos::AbreNoShell = nullptr;
        qputenv("TMPDIR", antigoTmp);
        TitulosTest::TearDown();
    }
    // Opens the title and puts it in edit state before opening its attachments, as a user changing
    // the title would. Tests that just open a copy skip this helper and leave the title unedited.
    TTituloPagarAnexos &Aba(double titulo)
    {
        db::TQuery &t = Abre(titulo);
        t.Edit();
        auto *a = Detalhe().Anexos;
        a->Abre();
        return *a;
    }
    // Runs `acao` in the editor while it is shown modally, then saves it.
    void NoEditor(std::function<void(TF_Titulo_Pagar_Detalhe_Anexos &)> acao, bool grava = true)
    {
        // The action is captured by value because the handler runs later, inside the click that
        // shows the form, when this helper has already returned.
        script->OnModal([acao, grava](ui::TForm &f) {
            // An unchecked cast: the next modal form after this call has to be the attachment
            // editor.
            auto &e = static_cast<TF_Titulo_Pagar_Detalhe_Anexos &>(f);
            // A refused save ends in EAbort. Catching it here lets the handler go on to close the
            // form; otherwise the modal click would not end normally.
            try {
                acao(e);
                if (grava)
                    e.B_GravaClick(nullptr);
            } catch (const rtl::EAbort &) {
            }
            // A successful save may already have closed the editor. One that is still open has its
            // pending record cancelled first, so that the close finds the dataset in browse state.
            if (e.Visible()) {
                if (e.MainTable->State() != db::dsBrowse)
                    e.MainTable->Cancel();
                e.Close();
            }
        });
    }
    // Creates a source file to attach. The prefix becomes part of the name, so "contrato.pdf" is
    // later expected as "origem-contrato.pdf"; the content is flushed when the QFile is destroyed
    // on return.
    QString Arquivo(const QString &nome, const QByteArray &conteudo)
    {
        const QString p = tmp.path() + QStringLiteral("/origem-") + nome;
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(conteudo);
        return p;
    }
    // Reads the column by a query of its own instead of the tab's dataset, so it shows what was
    // really stored.
    QByteArray Armazenado(double id)
    {
        return Valor(QStringLiteral("SELECT ARQUIVO FROM TOLVA_FIN.TITULO_PAGAR_ANEXOS WHERE ID_TITULO_PAGAR_ANEXOS = :I"),
                     {{"I", id}}).toByteArray();
    }
    QTemporaryDir tmp;
    QByteArray antigoTmp;
    // Paths handed to the shell hook, in order of opening; refused openings are recorded too.
    QStringList abertos;
    // The hook's return value; false plays a shell that cannot open the file.
    bool shellAceita = true;
};

// Follows one attachment through refusal, insertion, change of description and deletion on title
// 8, which starts without attachments.
TEST_F(AnexosTest, AdicionaGuardaOArquivoEModificarSoADescricaoMantemOsBytes)
{
    TTituloPagarAnexos &a = Aba(8);
    const QByteArray bytes("%PDF-1.4 \x00\x01\x02 fim", 19);
    const QString origem = Arquivo(QStringLiteral("contrato.pdf"), bytes);
    a.tabAnexosShow(nullptr);
    EXPECT_TRUE(a.B_AdicionaAnexos->Enabled());
    EXPECT_FALSE(a.B_ModificaAnexos->Enabled());

    // Without a file, then without a description: refused, nothing stored.
    NoEditor([this, origem](TF_Titulo_Pagar_Detalhe_Anexos &e) {
        // Saves inside the action, hence the false below: the helper must not press save a second
        // time.
        e.B_GravaClick(nullptr);
    }, false);
    a.B_AdicionaAnexosClick(nullptr);
    NoEditor([this, origem](TF_Titulo_Pagar_Detalhe_Anexos &e) {
        script->AnswerFile(origem);
        e.B_AnexoClick(nullptr);
        e.B_GravaClick(nullptr);
    }, false);
    a.B_AdicionaAnexosClick(nullptr);
    // The filter leaves out texts other than the refusals. The first attempt lacked both file and
    // description and yet gave one message, so the file is checked first and stops the save.
    EXPECT_EQ(script->Texts().filter(QStringLiteral("OPERAÇÃO")), (QStringList{kSemArquivo, kSemDescricao}));
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.TITULO_PAGAR_ANEXOS WHERE SEQUENCIAL_TITULO_PAGAR = 8")).toInt(), 0);

    // The file answer is queued before the attach button asks for it; the helper then presses save
    // itself.
    NoEditor([this, origem](TF_Titulo_Pagar_Detalhe_Anexos &e) {
        script->AnswerFile(origem);
        e.B_AnexoClick(nullptr);
        e.MainTable->FieldByName(QStringLiteral("DESCRICAO")).SetAsString(QStringLiteral("CONTRATO ASSINADO"));
        ui::RenderToPng(&e, DirPng() + QStringLiteral("anexos_editor.png"));
    });
    a.B_AdicionaAnexosClick(nullptr);
    ASSERT_EQ(a.Q_TituloPagarAnexos.RecordCount(), 1);
    const double id = a.Q_TituloPagarAnexos.FieldByName("ID_TITULO_PAGAR_ANEXOS").AsFloat();
    // The stored name is the bare file name, without the folder it was chosen from.
    EXPECT_EQ(a.Q_TituloPagarAnexos.FieldByName("NOME_ARQUIVO").AsString(), "origem-contrato.pdf");
    EXPECT_EQ(Armazenado(id), bytes);
    EXPECT_TRUE(a.B_ModificaAnexos->Enabled());

    // No file is chosen this time: an update that touches the description alone must leave the
    // stored bytes as they were.
    NoEditor([](TF_Titulo_Pagar_Detalhe_Anexos &e) {
        e.MainTable->FieldByName(QStringLiteral("DESCRICAO")).SetAsString(QStringLiteral("SEGUNDA VIA"));
    });
    a.B_ModificaAnexosClick(nullptr);
    EXPECT_EQ(Valor(QStringLiteral("SELECT DESCRICAO FROM TOLVA_FIN.TITULO_PAGAR_ANEXOS WHERE ID_TITULO_PAGAR_ANEXOS = :I"), {{"I", id}})
                  .toString(), "SEGUNDA VIA");
    EXPECT_EQ(Armazenado(id), bytes);
    Detalhe().PageControl1->SetActivePage(Detalhe().tabAnexos);
    ui::RenderToPng(&Detalhe(), DirPng() + QStringLiteral("anexos_aba.png"));

    // The answer has to be waiting before the click, because the confirmation is asked inside it.
    script->Answer(ui::mrYes);
    a.B_ExcluiAnexosClick(nullptr);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.TITULO_PAGAR_ANEXOS WHERE SEQUENCIAL_TITULO_PAGAR = 8")).toInt(), 0);
    EXPECT_FALSE(a.B_ModificaAnexos->Enabled());
}

TEST_F(AnexosTest, TelaDeAprovacaoSoAbreOArquivo)
{
    Abre(7);
    // Set before the tab opens and shows, so that the button states worked out there take it into
    // account.
    Detalhe().tela_aprovacao_titulo_chamou = QStringLiteral("SIM");
    auto *a = Detalhe().Anexos;
    a->Abre();
    a->tabAnexosShow(nullptr);
    for (QWidget *b : {static_cast<QWidget *>(a->B_AdicionaAnexos), static_cast<QWidget *>(a->B_ModificaAnexos),
                       static_cast<QWidget *>(a->B_ExcluiAnexos)})
        EXPECT_FALSE(ui::AsControl(b)->Enabled()) << b->objectName().toStdString();
    // Viewing stays possible although the three editing buttons are disabled; the expected text
    // comes from the demo data of title 7.
    a->cxGridAnexosDBTVDblClick(nullptr);
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_EQ(rtl::ReadFileBytes(abertos[0]), QByteArray("Comprovante PIX E2E0001 - R$ 2.500,00"));
}

// The copy is read through its own connection while the main one holds an open write.
TEST_F(AnexosTest, CopiaLidaPelaSegundaConexaoEmPastaParticular)
{
    // A database on file lets a second connection reach the same data, and the process id in its
    // name keeps parallel runs apart.
    auto arquivo = db::Connection::Create(db::Connection::TemporaryFileLocation(QStringLiteral("anexos_%1").arg(::getpid())),
                                          QStringLiteral("TOLVA"));
    hostdb::LoadDemoData(*arquivo);
    // From here the application works on the file database; the last line of the test puts the
    // fixture's connection back before this local one is destroyed.
    base->SetHandle(arquivo.get());
    Executa(QStringLiteral("BEGIN TOLVA.PKG_TOLVA.SET_EMPRESA(1); END;"));
    Abre(7);
    auto *a = Detalhe().Anexos;
    a->Abre();
    // The replaced bytes stay uncommitted while the copy is made. Had the copy been read through
    // the main connection, it would contain "nao gravado" instead of the committed text.
    base->StartTransaction();
    Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR_ANEXOS SET ARQUIVO = :A WHERE ID_TITULO_PAGAR_ANEXOS = 1"),
            {{"A", QByteArray("nao gravado")}});
    a->cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick(nullptr);
    base->Rollback();
    ASSERT_EQ(abertos.size(), 1);
    const QString pasta = rtl::ExtractFilePath(abertos[0]);
    EXPECT_EQ(rtl::ExtractFileName(abertos[0]), "comprovante.txt");
    EXPECT_TRUE(pasta.startsWith(rtl::TempDirectory())) << pasta.toStdString();
    // The trailing separator is removed because lstat would otherwise resolve a link instead of
    // examining the entry itself. The folder must be closed to everyone but its owner.
    EXPECT_EQ(Modo(rtl::ExcludeTrailingPathDelimiter(pasta)), 0700);
    EXPECT_EQ(Modo(abertos[0]), 0600);
    EXPECT_EQ(rtl::ReadFileBytes(abertos[0]), QByteArray("Comprovante PIX E2E0001 - R$ 2.500,00"));
    // The second connection is opened for the read and must be closed again once the copy is made.
    EXPECT_FALSE(a->DB_Anexos->Connected());
    EXPECT_TRUE(script->Texts().isEmpty());
    // The dataset is closed before its connection is exchanged.
    Detalhe().MainTable->Close();
    base->SetHandle(conn.get());
}

// Write and open failures are told with their reason; nothing is written through a link.
TEST_F(AnexosTest, FalhasDeGravacaoEAberturaSaoAvisadas)
{
    const QString pasta = anexos::PastaCopias();
    ASSERT_FALSE(pasta.isEmpty());
    const QString alvo = tmp.path() + QStringLiteral("/alvo.txt");
    QFile(alvo).open(QIODevice::WriteOnly);
    // The link takes the very name the copy will want, so following it would put the byte into
    // alvo.txt, which has to stay empty.
    ASSERT_EQ(::symlink(QFile::encodeName(alvo).constData(), QFile::encodeName(pasta + "plantado.txt").constData()), 0);
    anexos::AbreCopia(QStringLiteral("plantado.txt"), QByteArray("x"));
    EXPECT_TRUE(rtl::ReadFileBytes(alvo).isEmpty());
    ASSERT_EQ(script->Texts().size(), 1);
    // Just the start is compared, because the reason appended to it depends on the system.
    EXPECT_TRUE(script->Texts()[0].startsWith(QStringLiteral("Não foi possível gravar a cópia do anexo: "))) << script->Texts()[0].toStdString();
    EXPECT_TRUE(abertos.isEmpty());

    // Empties the recorded messages so that the next count covers the second failure alone.
    script->Take();
    shellAceita = false;
    anexos::AbreCopia(QStringLiteral("bom.txt"), QByteArray("y"));
    ASSERT_EQ(script->Texts().size(), 1);
    EXPECT_TRUE(script->Texts()[0].startsWith(QStringLiteral("Não foi possível abrir o anexo"))) << script->Texts()[0].toStdString();

    // A copy folder that is a link is refused.
    script->Take();
    const QString real = rtl::ExcludeTrailingPathDelimiter(pasta);
    // The real folder has to go first, otherwise the link could not take its name.
    QDir(real).removeRecursively();
    QDir().mkpath(tmp.path() + "/outra");
    ASSERT_EQ(::symlink(QFile::encodeName(tmp.path() + "/outra").constData(), QFile::encodeName(real).constData()), 0);
    EXPECT_TRUE(anexos::PastaCopias().isEmpty());
    anexos::AbreCopia(QStringLiteral("c.txt"), QByteArray("z"));
    EXPECT_FALSE(QFile::exists(tmp.path() + "/outra/c.txt"));
    // The direct folder call and the failed copy together leave one message, so the clerk is not
    // told twice.
    EXPECT_EQ(script->Texts().size(), 1);
}

TEST_F(AnexosTest, NotaSemAnexosAvisaEComAnexosLista)
{
    Executa(QStringLiteral("DELETE FROM TOLVA_MAT.NOTA_ENTRADA_ANEXOS"));
    // No modal handler is queued here: without attachments the message is expected in place of the
    // list.
    AbreAnexosNotaEntrada(1);
    EXPECT_EQ(script->Texts(), QStringList{QStringLiteral("ATENÇÃO! A Nota Fiscal selecionada não possue anexos.")});
    script->Take();
    // Attaches to title 5, which belongs to invoice 1, under a name with a folder part; the copy
    // opened below must be called plain "boleto.pdf".
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.TITULO_PAGAR_ANEXOS (ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, DESCRICAO, "
                           "NOME_ARQUIVO, ARQUIVO) VALUES (7, 5, 'BOLETO', '../boleto.pdf', :A)"),
            {{"A", QByteArray("boleto")}});
    script->OnModal([this](ui::TForm &f) {
        auto &l = static_cast<TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada &>(f);
        EXPECT_EQ(l.Q_NotaEntradaAnexos.RecordCount(), 1);
        EXPECT_EQ(l.Q_NotaEntradaAnexos.FieldByName("ORIGEM").AsString(), "Título - FR-88120");
        ui::RenderToPng(&l, DirPng() + QStringLiteral("anexos_nota.png"));
        l.cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick(nullptr);
        l.Close();
    });
    AbreAnexosNotaEntrada(1);
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_EQ(rtl::ExtractFileName(abertos[0]), "boleto.pdf");
    EXPECT_EQ(rtl::ReadFileBytes(abertos[0]), QByteArray("boleto"));
}

// A title that pays a cattle settlement of the invoice shows its attachments too.
TEST_F(AnexosTest, NotaListaOsAnexosDoTituloDoAcertoDeGado)
{
    Executa(QStringLiteral("DELETE FROM TOLVA_MAT.NOTA_ENTRADA_ANEXOS"));
    // Builds the chain the list has to follow: invoice 1 to settlement 1, and settlement 1 to
    // title 8, which holds the attachment.
    Executa(QStringLiteral("INSERT INTO TOLVA_PEC.ACERTO (ID_ACERTO, ORDEM_GADO, DATA) VALUES (1, 'OG-77', :D)"), {{"D", hoje}});
    Executa(QStringLiteral("INSERT INTO TOLVA_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA) VALUES (1, 1)"));
    Executa(QStringLiteral("INSERT INTO TOLVA_PEC.ACERTO_FORMA_PAGAMENTO (ID_ACERTO, SEQUENCIAL_TITULO_PAGAR) VALUES (1, 8)"));
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.TITULO_PAGAR_ANEXOS (ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, DESCRICAO, "
                           "NOME_ARQUIVO, ARQUIVO) VALUES (7, 8, 'ROMANEIO', 'romaneio.pdf', :A)"),
            {{"A", QByteArray("r")}});
    QStringList origens;
    script->OnModal([&origens](ui::TForm &f) {
        auto &l = static_cast<TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada &>(f);
        for (l.Q_NotaEntradaAnexos.First(); !l.Q_NotaEntradaAnexos.Eof(); l.Q_NotaEntradaAnexos.Next())
            origens << l.Q_NotaEntradaAnexos.FieldByName("ORIGEM").AsString();
        l.Close();
    });
    AbreAnexosNotaEntrada(1);
    // Comparing the whole list also rejects a second row, so the joins must not repeat the
    // attachment.
    EXPECT_EQ(origens, QStringList{QStringLiteral("Título - EMB-3090")});
}
