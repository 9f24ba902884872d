// TboCobranca and its title list: ownership, dispatch to the bank, the file
// on disk (code page, line ends, byte-order marks).
#include "CnabTeste.h"

#include "boleto/boBancoRegra.h"
#include "boleto/cnab/boArquivosBanco.h"
#include "platform/rtl/Win1252.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace bo;
using namespace cnabteste;

namespace {

// A title that says when it is freed.
struct TituloVigiado : TboTitulo {
    // The flag is kept by reference, so the variable passed in must outlive the title, which still
    // writes to it while being destroyed.
    explicit TituloVigiado(bool &liberado) : Liberado(liberado) {}
    // The override compiles because the base destructor is virtual; that is also what lets a list
    // freeing the title through a TboTitulo pointer reach this line and raise the flag.
    ~TituloVigiado() override { Liberado = true; }
    bool &Liberado;
};

// EXPECT is used because ASSERT needs a void function: a failed open is reported and the caller
// gets an empty array. Without the Text flag the CR LF pairs arrive as they are on disk.
QByteArray LerBytes(const QString &arquivo)
{
    QFile f(arquivo);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// A failed ASSERT leaves this helper but not the test that called it. The file is closed when f
// goes out of scope, so the bytes are on disk before the caller reads or replaces them.
void GravarBytes(const QString &arquivo, const QByteArray &bytes)
{
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Rule classes that exist only in these tests: one reading and writing
// nothing, one refusing both with its name, one without file operations.
QString NomeTeste() { return QStringLiteral("Banco de Teste"); }

// The framework builds a new fixture for each test, so a test starts with an empty folder, a
// default collection and the three extra banks registered by SetUp.
class CobrancaTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Bank 997 stands for a bank that answers False both ways: neither call raises a message,
        // and no file appears.
        RegistrarClasseBanco({"TboBanco997", {{"GerarRemessa", &cnab::SemArquivos}, {"LerRetorno", &cnab::SemArquivos}}});
        // Bank 996 refuses both operations, and the name its refusals quote comes from the
        // GetNomeBanco entry, so that entry has to be in the same table.
        RegistrarClasseBanco({"TboBanco996",
                              {{"GetNomeBanco", &NomeTeste},
                               {"GerarRemessa", &cnab::RemessaIndisponivel},
                               {"LerRetorno", &cnab::RetornoIndisponivel}}});
        // Bank 998 is known but has an empty table, which must give a different message from 999,
        // a code with no class at all.
        RegistrarClasseBanco({"TboBanco998", {}});
        ASSERT_TRUE(dir.isValid());
        arquivo = dir.filePath("arquivo.txt");
        cob.NomeArquivo = arquivo;
    }
    void TearDown() override
    {
        // Registration goes through free functions and outlives the fixture, so the three classes
        // are taken out again; otherwise later tests in the same process would still find them.
        RemoverClasseBanco("TboBanco997");
        RemoverClasseBanco("TboBanco998");
        RemoverClasseBanco("TboBanco996");
    }
    // Adds one title of the given bank to cob. Calls add up: three of them give a remittance of
    // five records, header and trailer included.
    void Titulo(const QString &banco)
    {
        TboTitulo t;
        PreencherTitulo(t, banco);
        Colecao(cob, t);
    }
    // The folder and whatever the test left in it are deleted when the fixture is destroyed.
    QTemporaryDir dir;
    QString arquivo;
    TboCobranca cob;
};

// Columns count from 1. The bank code at 77 is what LerRetorno dispatches on, and 100225 at 95
// comes back as the file date 10 February 2025.
QString HeaderItau(const QString &banco = "341")
{
    return Linha(400, {{1, "02RETORNO01COBRANCA"}, {47, "EMPRESA EXEMPLO LTDA"}, {77, banco}, {95, "100225"}, {109, "00042"}});
}
// The amount is in cents: 15000 padded to 13 digits is read back as 150.00. The name at 325 is the
// one field that varies, so the encoding test can put accents there.
QString DetalheItau(const QString &nome)
{
    return Linha(400, {{1, "1"}, {2, "02"}, {63, "12345678"}, {109, "06"}, {153, Num(15000, 13)}, {325, nome}});
}
QString TrailerItau() { return Linha(400, {{1, "9"}}); }
// A one-title return file of the bank, in the ANSI code page.
QByteArray ArquivoItau(const QString &banco)
{
    // Three lines are the least that works here: a two-line file makes LerRetorno give False
    // before the bank is looked at. Latin-1 is enough because the text is plain ASCII.
    return (HeaderItau(banco) + "\r\n" + DetalheItau("A") + "\r\n" + TrailerItau() + "\r\n").toLatin1();
}

} // namespace

TEST(TituloList, OwnsItsTitlesAndAddCopies)
{
    auto lista = std::make_unique<TboTituloList>();
    TboTitulo original;
    original.NossoNumero = "1";
    // Add answers the index of the new title, 0 in an empty list.
    EXPECT_EQ(lista->Add(original), 0);
    original.NossoNumero = "2";
    EXPECT_EQ(lista->GetItem(0).NossoNumero, "1");
    EXPECT_NE(&lista->GetItem(0), &original);

    bool inseridoLiberado = false, substituidoLiberado = false, restanteLiberado = false;
    auto proprio = std::make_unique<TituloVigiado>(inseridoLiberado);
    // The plain pointer is taken before ownership moves into the list. It serves as the title's
    // identity for IndexOf and Remove, and dangles once Remove has freed the title.
    TboTitulo *inserido = proprio.get();
    // Inserting at 0 pushes the copy made by Add to index 1, which is the position the SetItem
    // calls below replace.
    lista->Insert(0, std::move(proprio));
    EXPECT_EQ(lista->IndexOf(inserido), 0);
    // The search goes by address, not by content: the list holds a copy of original, so original
    // itself is not found.
    EXPECT_EQ(lista->IndexOf(&original), -1);

    // This watched title replaces the copy at index 1 and is itself replaced by the next SetItem,
    // which must free it and so raise its flag.
    lista->SetItem(1, std::make_unique<TituloVigiado>(substituidoLiberado));
    auto novo = std::make_unique<TboTitulo>();
    novo->NossoNumero = "3";
    lista->SetItem(1, std::move(novo));
    EXPECT_TRUE(substituidoLiberado);
    EXPECT_EQ((*lista)[1].NossoNumero, "3");

    // The second argument is where the search starts. With two titles, starting at 1 finds the
    // plain title there, and starting at 2 has nothing left to look at.
    EXPECT_EQ(lista->FindInstanceOf<TboTitulo>(true, 1), 1);
    EXPECT_EQ(lista->FindInstanceOf<TboTitulo>(false, 2), -1);
    EXPECT_FALSE(inseridoLiberado);
    // Remove answers the index the title had and frees it; a title that is not in the list gives
    // -1 and changes nothing.
    EXPECT_EQ(lista->Remove(inserido), 0);
    EXPECT_TRUE(inseridoLiberado);
    EXPECT_EQ(lista->Remove(&original), -1);
    EXPECT_THROW(lista->GetItem(5), rtl::EListError);
    EXPECT_THROW(lista->SetItem(5, std::make_unique<TboTitulo>()), rtl::EListError);

    // Count() is a valid place to insert and means append, while index 5 in a list of one title
    // was refused just above.
    lista->Insert(lista->Count(), std::make_unique<TituloVigiado>(restanteLiberado));
    TboCobranca cob;
    // The collection takes the whole list over; lista is null from here on, and the titles must
    // survive the handover.
    cob.SetTitulos(std::move(lista));
    EXPECT_FALSE(restanteLiberado);
    cob.SetTitulos(std::make_unique<TboTituloList>());  // the list held before is freed with its titles
    EXPECT_TRUE(restanteLiberado);
    EXPECT_EQ(cob.Titulos().Count(), 0);
}

TEST_F(CobrancaTeste, RemittanceDispatchAndItsMessages)
{
    // An empty collection is refused first, since without a title there is no bank to dispatch to.
    EXPECT_EQ(Mensagem([&] { cob.GerarRemessa(); }),
              "Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia");
    struct Caso {
        QString banco;
        QString mensagem;
    };
    // The cases follow the dispatch: an empty code is reported as 000, 999 has no class, 998 has a
    // class without the operation, and 996 has an operation that refuses by name.
    const Caso casos[] = {
        {"", "Processamento de arquivos remessa / retorno para o banco 000 não está disponível"},
        {"999", "Processamento de arquivos remessa / retorno para o banco 999 não está disponível"},
        {"998", "A geração de arquivo remessa para o banco 998 não está disponível"},
        {"996", "Geração de arquivo remessa não está disponível para o banco 996 - Banco de Teste"},
    };
    for (const Caso &c : casos) {
        cob.Titulos().Clear();
        Titulo(c.banco);
        EXPECT_EQ(Mensagem([&] { cob.GerarRemessa(); }), c.mensagem);
    }
    cob.Titulos().Clear();
    Titulo("997");
    EXPECT_FALSE(cob.GerarRemessa());
    EXPECT_FALSE(QFile::exists(arquivo));
}

// Every bank without files of its own answers as the bank's table says:
// twelve give False and write nothing, the others refuse by name.
TEST_F(CobrancaTeste, BanksWithoutFilesAnswerByTheirTable)
{
    // These codes go both into a title and into the header of a return file, so one list exercises
    // both directions.
    const QStringList semArquivos = {"094", "133", "208", "224", "237", "274",
                                     "329", "336", "457", "707", "748", "756"};
    const std::pair<const char *, const char *> recusam[] = {
        {"001", "Banco do Brasil SA"}, {"004", "BANCO DO NORDESTE"}, {"021", "BANESTES"}, {"033", "Santander"},
        {"212", " Banco Original S/A"}, {"246", "ABC do Brasil"}, {"275", "Banco Real S.A."}, {"347", "SUDAMERIS"},
        {"356", "Banco Real ABN AMRO"}, {"399", "HSBC"}, {"409", "UNIBANCO"}, {"422", "Banco Safra"},
        {"453", "BANCO RURAL"}, {"479", "Bank Boston"}, {"594", "ASA SCD."}, {"604", "BANCO INDUSTRIAL DO BRASIL"},
        {"637", "Banco Sofisa S.A."}, {"643", "Banco Pine S/A"}, {"745", "CITIBANK"}};
    for (const QString &banco : semArquivos) {
        cob.Titulos().Clear();
        Titulo(banco);
        EXPECT_FALSE(cob.GerarRemessa()) << banco.toStdString();
        EXPECT_FALSE(QFile::exists(arquivo)) << banco.toStdString();
        // The header carries the bank's code, and the title added for the remittance is still in
        // the list. The count of 0 after the read shows that the old titles go even when the
        // result is False.
        GravarBytes(arquivo, ArquivoItau(banco));
        EXPECT_FALSE(cob.LerRetorno()) << banco.toStdString();
        EXPECT_EQ(cob.Titulos().Count(), 0) << banco.toStdString();
        // The next round expects no file after GerarRemessa, so the return file of this round has
        // to go first.
        QFile::remove(arquivo);
    }
    cob.Titulos().Clear();
    Titulo("212");
    // The name comes from the bank's rule, leading blank included.
    EXPECT_EQ(Mensagem([&] { cob.GerarRemessa(); }),
              "Geração de arquivo remessa não está disponível para o banco 212 -  Banco Original S/A");
    for (const auto &[banco, nome] : recusam) {
        SCOPED_TRACE(banco);
        cob.Titulos().Clear();
        Titulo(banco);
        EXPECT_EQ(Mensagem([&] { cob.GerarRemessa(); }),
                  QString("Geração de arquivo remessa não está disponível para o banco %1 - %2").arg(banco, nome));
        GravarBytes(arquivo, ArquivoItau(banco));
        EXPECT_EQ(Mensagem([&] { cob.LerRetorno(); }),
                  QString("Processamento de arquivo retorno não está disponível para o banco %1 - %2").arg(banco, nome));
        QFile::remove(arquivo);
    }
    GravarBytes(arquivo, ArquivoItau("001"));
    EXPECT_EQ(Mensagem([&] { cob.LerRetorno(); }),
              "Processamento de arquivo retorno não está disponível para o banco 001 - Banco do Brasil SA");
    // Bank 237 again, now with the title of the last refusing bank still in the list: the bank
    // comes from the file, not from the titles held.
    GravarBytes(arquivo, ArquivoItau("237"));
    EXPECT_FALSE(cob.LerRetorno());
    EXPECT_EQ(cob.Titulos().Count(), 0);
}

TEST_F(CobrancaTeste, RemittanceFileIsWindows1252WithCrLfAfterEveryRecord)
{
    Titulo("341");
    // Accents are replaced by plain letters in the record, so CONCEICAO AVILA is expected below
    // and no byte of the file reaches 0x80.
    cob.Titulos()[0].Sacado->Nome = "Conceição Ávila";
    // The old file is longer than the 1206 bytes about to be written, so any remainder of it would
    // show in the size.
    GravarBytes(arquivo, QByteArray(5000, 'x'));  // overwritten
    ASSERT_EQ(cob.TipoMovimento, tmRetorno);
    ASSERT_TRUE(cob.GerarRemessa());
    EXPECT_EQ(cob.TipoMovimento, tmRemessa);
    const QByteArray bytes = LerBytes(arquivo);
    // Header, one title and trailer, each of 400 characters plus CR LF: 3 * 402 = 1206 bytes.
    ASSERT_EQ(bytes.size(), 3 * 402);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bytes.mid(i * 402 + 400, 2), QByteArray("\r\n"));
    // The cast matters where char is signed: a byte such as 0xC7 would be negative there and would
    // pass a plain comparison with 0x80.
    for (char b : bytes) ASSERT_TRUE(static_cast<unsigned char>(b) < 0x80);
    // The detail is the second record and starts at byte 402; the name begins at column 235, which
    // is offset 234 within it.
    EXPECT_EQ(bytes.mid(402 + 234, 15), QByteArray("CONCEICAO AVILA"));
    EXPECT_EQ(cob.Titulos().Count(), 1);
    EXPECT_EQ(cob.NumeroArquivo, 42);

    // GerarRemessa turned tmRetorno into tmRemessa above, but a test remittance is already a
    // remittance and must keep its own movement.
    cob.TipoMovimento = tmRemessaTeste;
    ASSERT_TRUE(cob.GerarRemessa());
    EXPECT_EQ(cob.TipoMovimento, tmRemessaTeste);
}

TEST_F(CobrancaTeste, FailedRemittanceLeavesTheFileAlone)
{
    Titulo("341");
    // The writer of bank 341 does not accept this occurrence, and its message identifies the title
    // by both of its numbers.
    cob.Titulos()[0].TipoOcorrencia = toRemessaConcederDesconto;
    GravarBytes(arquivo, "anterior");
    EXPECT_EQ(Mensagem([&] { cob.GerarRemessa(); }),
              "Ocorrência inválida em remessa - Nosso número: 12345678 / Seu número: SN0001");
    EXPECT_EQ(LerBytes(arquivo), QByteArray("anterior"));
}

// The file is written as its records are built: a title refused late, a
// missing folder or a link at the name must still leave nothing half
// written, the earlier file as it was and no stray file in the folder.
TEST_F(CobrancaTeste, RemittanceWrittenAsBuiltIsAllOrNothing)
{
    for (int i = 0; i < 3; ++i) Titulo("341");
    // The third title is the bad one, so the header and two good titles come before the refusal.
    cob.Titulos()[2].TipoOcorrencia = toRemessaConcederDesconto;
    GravarBytes(arquivo, "anterior");
    EXPECT_EQ(Mensagem([&] { cob.GerarRemessa(); }),
              "Ocorrência inválida em remessa - Nosso número: 12345678 / Seu número: SN0001");
    EXPECT_EQ(LerBytes(arquivo), QByteArray("anterior"));
    // Hidden files are listed too, so a temporary file with a leading dot would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"arquivo.txt"});

    // A refused title is reported before a file that cannot be written.
    cob.NomeArquivo = dir.filePath("falta/remessa.txt");
    EXPECT_EQ(Mensagem([&] { cob.GerarRemessa(); }),
              "Ocorrência inválida em remessa - Nosso número: 12345678 / Seu número: SN0001");
    // With the title accepted, the missing folder is the error that remains. The text after the
    // file name is the system's own, so this expects a Unix-like platform.
    cob.Titulos()[2].TipoOcorrencia = toRemessaRegistrar;
    EXPECT_EQ(Mensagem([&] { cob.GerarRemessa(); }),
              "Cannot create file \"" + cob.NomeArquivo + "\". No such file or directory");

    const QString alvo = dir.filePath("alvo.txt");
    GravarBytes(alvo, "alvo");
    cob.NomeArquivo = dir.filePath("link.txt");
    // The name to be written is a symbolic link to an existing file. The remittance must neither
    // follow it and overwrite the target nor replace the link.
    ASSERT_TRUE(QFile::link(alvo, cob.NomeArquivo));
    EXPECT_EQ(Mensagem([&] { cob.GerarRemessa(); }),
              "Cannot create file \"" + cob.NomeArquivo + "\". Too many levels of symbolic links");
    EXPECT_EQ(LerBytes(alvo), QByteArray("alvo"));
    // The System filter adds special files and broken links to the listing. The names come sorted,
    // which is why they are compared as one ordered list.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList({"alvo.txt", "arquivo.txt", "link.txt"}));

    // A new file is the owner's alone; a file replaced keeps its permissions.
    cob.NomeArquivo = dir.filePath("nova.txt");
    ASSERT_TRUE(cob.GerarRemessa());
    // Header, three titles and trailer make five records.
    EXPECT_EQ(LerBytes(cob.NomeArquivo).size(), 5 * 402);
    EXPECT_EQ(QFile(cob.NomeArquivo).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // Qt reports the rights of the current user apart from those of the owner. The test owns the
    // file, so both pairs of flags are needed for an exact comparison.
    const auto permissoes = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
    // Read access for group and others is what a newly created file lacks, so finding it after the
    // rewrite shows the old permissions were carried over.
    ASSERT_TRUE(QFile::setPermissions(arquivo, permissoes));
    cob.NomeArquivo = arquivo;
    ASSERT_TRUE(cob.GerarRemessa());
    EXPECT_EQ(LerBytes(arquivo).size(), 5 * 402);
    EXPECT_EQ(QFile(arquivo).permissions(), permissoes);
}

TEST_F(CobrancaTeste, ReturnLayoutRecognitionAndDispatch)
{
    // The title is there to be lost: even when the file is not found, the collection is emptied.
    Titulo("341");
    EXPECT_EQ(Mensagem([&] { cob.LerRetorno(); }), "O arquivo " + arquivo + " não foi localizado");
    EXPECT_EQ(cob.Titulos().Count(), 0);

    struct Caso {
        const char *nome;
        QStringList linhas;
        QString mensagem;
        TLayoutArquivo layout;
    };
    // Column 143 tells the direction of a 240 file: 1 marks a remittance, 2 a return.
    QString semRetorno = Linha(240, {{1, "104"}, {143, "1"}});
    // The cases go step by step through LerRetorno: line length, the mark of a return, the bank's
    // class, then its reading operation. Each has three lines, so none ends early as too short.
    const Caso casos[] = {
        {"399 characters", {Bs(399), Bs(399), Bs(399)},
         arquivo + " não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400", laOutro},
        {"240 not a return", {semRetorno, semRetorno, semRetorno},
         arquivo + " não é um arquivo de retorno de cobrança com layout CNAB240", laCNAB240},
        {"400 not a return", {Linha(400, {{1, "02RETORNO01COBRANCX"}}), TrailerItau(), TrailerItau()},
         arquivo + " não é um arquivo de retorno de cobrança com layout CNAB400", laCNAB400},
        {"bank without rules", {HeaderItau("999"), TrailerItau(), TrailerItau()},
         "Processamento de arquivos remessa / retorno para o banco 999 não está disponível", laCNAB400},
        {"bank without return reading", {HeaderItau("998"), TrailerItau(), TrailerItau()},
         "O processamento de arquivo retorno do banco 998 não está disponível", laCNAB400},
        {"bank refusing returns, 400", {HeaderItau("996"), TrailerItau(), TrailerItau()},
         "Processamento de arquivo retorno não está disponível para o banco 996 - Banco de Teste", laCNAB400},
        {"bank refusing returns, 240", {Linha(240, {{1, "996"}, {143, "2"}}), semRetorno, semRetorno},
         "Processamento de arquivo retorno não está disponível para o banco 996 - Banco de Teste", laCNAB240},
        // The code is looked up as read, not normalised into another bank's code (001, 004).
        {"bank code with a blank, 400", {HeaderItau("04 "), TrailerItau(), TrailerItau()},
         "Processamento de arquivos remessa / retorno para o banco 04  não está disponível", laCNAB400},
        {"bank code with blanks, 240", {Linha(240, {{1, "1"}, {143, "2"}}), semRetorno, semRetorno},
         "Processamento de arquivos remessa / retorno para o banco 1   não está disponível", laCNAB240},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // The layout starts at a value other than the expected one, so the last check proves that
        // LerRetorno set it, even though the call ended in an exception.
        cob.LayoutArquivo = laCNAB240 == c.layout ? laCNAB400 : laCNAB240;
        GravarBytes(arquivo, rtl::Win1252::Encode(c.linhas.join("\r\n") + "\r\n"));
        EXPECT_EQ(Mensagem([&] { cob.LerRetorno(); }), c.mensagem);
        EXPECT_EQ(cob.LayoutArquivo, c.layout);
    }

    // Two lines: nothing to read, nothing changed.
    cob.LayoutArquivo = laCNAB240;
    cob.TipoMovimento = tmRemessa;
    GravarBytes(arquivo, rtl::Win1252::Encode(HeaderItau() + "\r\n" + TrailerItau() + "\r\n"));
    // The header is a proper 400 one. Recognising it would have set laCNAB400 and tmRetorno, so
    // the old values show that the number of lines is checked first.
    EXPECT_FALSE(cob.LerRetorno());
    EXPECT_EQ(cob.LayoutArquivo, laCNAB240);
    EXPECT_EQ(cob.TipoMovimento, tmRemessa);

    // A bank that reads nothing says so instead of reporting success.
    GravarBytes(arquivo, rtl::Win1252::Encode(QStringList{HeaderItau("997"), TrailerItau(), TrailerItau()}.join("\n")));
    EXPECT_FALSE(cob.LerRetorno());
    // Unlike the two-line file, this one was recognised and dispatched, so the movement has
    // changed although the result is False.
    EXPECT_EQ(cob.TipoMovimento, tmRetorno);
    EXPECT_EQ(cob.Titulos().Count(), 0);
}

TEST_F(CobrancaTeste, ReturnFileEncodingsAndLineEnds)
{
    const QString nome = QStringLiteral("JOSÉ DA CONCEIÇÃO");
    const QStringList linhas{HeaderItau(), DetalheItau(nome), DetalheItau("MARIA"), TrailerItau()};
    struct Caso {
        const char *nome;
        QByteArray bytes;
    };
    const QString crlf = linhas.join("\r\n") + "\r\n";
    QByteArray utf16;
    utf16.append("\xFF\xFE", 2);
    // The string is named so that the buffer returned by utf16() stays valid while it is copied.
    // Its units are in the machine's byte order, so FF FE fits on a little-endian machine.
    const QString cr = linhas.join("\r");
    utf16.append(reinterpret_cast<const char *>(cr.utf16()), cr.size() * 2);
    const Caso casos[] = {
        {"ANSI with CR LF", rtl::Win1252::Encode(crlf)},
        {"ANSI with LF and no final break", rtl::Win1252::Encode(linhas.join("\n"))},
        {"UTF-8 with BOM", QByteArray("\xEF\xBB\xBF") + crlf.toUtf8()},
        {"UTF-16 LE with BOM and CR", utf16},
    };
    // The same collection reads all four files; two titles after each one means that a read
    // replaces the titles instead of adding to them.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        GravarBytes(arquivo, c.bytes);
        ASSERT_TRUE(cob.LerRetorno());
        EXPECT_EQ(cob.LayoutArquivo, laCNAB400);
        EXPECT_EQ(cob.TipoMovimento, tmRetorno);
        ASSERT_EQ(cob.Titulos().Count(), 2);
        EXPECT_EQ(cob.Titulos()[0].Sacado->Nome, Esq(nome, 30));
        EXPECT_EQ(cob.Titulos()[0].ValorDocumento, rtl::Currency::FromCents(15000));
        EXPECT_EQ(cob.DataArquivo, Dia(2025, 2, 10));
    }
}

TEST_F(CobrancaTeste, Caixa240ReturnThroughTheFile)
{
    const QString header = Linha(240, {{1, "104"}, {8, "0"}, {73, "EMPRESA"}, {143, "2"}});
    // The batch header gives the file number, 7, and a date one day before the credit date in
    // segment U, so taking the wrong one would show.
    const QString lote = Linha(240, {{1, "104"}, {8, "1"}, {9, "T01"}, {184, "00000007"}, {192, "01032025"}});
    const QString t = Linha(240, {{1, "104"}, {8, "3"}, {14, "T"}, {16, "06"}, {47, "0000000001"}, {82, Num(100, 15)}});
    const QString u = Linha(240, {{1, "104"}, {8, "3"}, {14, "U"}, {146, "02032025"}});
    const QString tl = Linha(240, {{1, "104"}, {8, "5"}});
    const QString ta = Linha(240, {{1, "104"}, {8, "9"}});
    // A title spans a T line and the U line after it, so these four segment lines make two titles.
    GravarBytes(arquivo, rtl::Win1252::Encode(QStringList{header, lote, t, u, t, u, tl, ta}.join("\r\n") + "\r\n"));
    ASSERT_TRUE(cob.LerRetorno());
    EXPECT_EQ(cob.LayoutArquivo, laCNAB240);
    EXPECT_EQ(cob.NumeroArquivo, 7);
    EXPECT_EQ(cob.Titulos().Count(), 2);
    EXPECT_EQ(cob.Titulos()[1].DataCredito, Dia(2025, 3, 2));
}
