// The serial barcode reader on the form: the port set from the
// workstation's settings, a read code in the entry of the paying bank's
// page, the lights' labels. The reader is a pseudo-terminal.
#include "ModalidadeFixture.h"

#include "frame/common/U_TOLVA.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <pty.h>
#include <unistd.h>

using namespace modalidadetest;

namespace {

// The open failure is compared as one whole string inside a one-element list, so a changed word, a
// lost \r or a second message fails the test.
const QString ErroAbertura = QStringLiteral(
    "Problemas ao abrir conexão com o leitor de CodBar!\rVerifique as suas configurações no cadastro de parâmetros ou no "
    "botão \"Leitor\" desta Tela!");
// Forty-seven digits, the length of a bill's typeable line. The test sends them padded with blanks
// and expects exactly these digits back.
const QString Boleto = QStringLiteral("23793381286000782713695000063305975520000370000");

class LeitorTest : public ModalidadeTest {
protected:
    // Teardown runs from the user of the terminal to its owner: the form's port is closed first,
    // then the descriptors, and the base class goes last because the port is reached through form.
    void TearDown() override
    {
        form->ComPortLeitor.Close();
        // Only a test that called Pty has descriptors to close; the others still hold -1 here.
        for (int fd : {mestre, escravo})
            if (fd >= 0)
                ::close(fd);
        ModalidadeTest::TearDown();
    }
    // Leaves exactly one settings row, keyed by company 1 and this workstation's name in capitals.
    // It only writes the table: the port changes when the form next reads the settings, so call it
    // before NovaInstrucao or ConfiguraLeitorCodBar.
    void Parametros(const QString &porta, int baud, int dados, double parada, const QString &paridade, const QString &fluxo)
    {
        Executa(QStringLiteral("DELETE FROM TOLVA_PCP.PARAMETRO_BALANCA"));
        Executa(QStringLiteral("INSERT INTO TOLVA_PCP.PARAMETRO_BALANCA (CODIGO_EMPRESA, ESTACAO, PORTA_LEITOR, BITS_SEGUNDOS_LEITOR,"
                               " BITS_DADOS_LEITOR, BITS_PARADA_LEITOR, PARIDADE_LEITOR, CONTROLE_FLUXO_LEITOR)"
                               " VALUES (1, :E, :P, :B, :D, :S, :R, :F)"),
                {{"E", U_TOLVA::NomeTerminal().toUpper()}, {"P", porta}, {"B", baud}, {"D", dados}, {"S", parada},
                 {"R", paridade}, {"F", fluxo}});
    }
    // Opens the terminal pair and returns the device name the form is to open, while the test
    // writes to mestre. The check is an EXPECT because an ASSERT cannot be used in a function that
    // returns a value.
    QString Pty()
    {
        char nome[256] = {};
        EXPECT_EQ(::openpty(&mestre, &escravo, nome, nullptr, nullptr), 0);
        return QString::fromLocal8Bit(nome);
    }
    // The reader types; the events run until the entry shows something.
    void Le(const QByteArray &bytes, ui::TCustomEdit *destino)
    {
        // A short write would lose the end of the code and its terminator, so all the bytes must
        // go in one call.
        ASSERT_EQ(::write(mestre, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        // The entry must be empty beforehand, or the loop ends before the bytes are read.
        // WaitForMoreEvents sleeps until the port signals instead of spinning.
        while (destino->Text().isEmpty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    int mestre = -1, escravo = -1;
};

} // namespace

TEST_F(LeitorTest, UmCodigoLidoChegaAoCampoDoBancoEDaPagina)
{
    // The settings must be in the table before the instruction is shown, since that showing is
    // what opens the port.
    Parametros(Pty(), 9600, 8, 1, QStringLiteral("Nenhum"), QStringLiteral("Nenhum"));
    NovaInstrucao(33, QStringLiteral("30"));
    ASSERT_TRUE(form->ComPortLeitor.Connected()) << script->Texts().join('\n').toStdString();
    // The stop string marks the end of one reading, which is why the bytes sent below finish with
    // \r\n.
    EXPECT_EQ(form->ComDataPacketLeitor.StopString(), "\r\n");
    EXPECT_EQ(F<ui::TLabel>("lblCodBarraSantander")->Caption(), "Leitor CodBar ativado");
    EXPECT_EQ(F<ui::TLabel>("lblCodBarraItau")->Caption(), "Leitor CodBar ativado");
    auto *boleto = F<ui::TCustomEdit>("edtCodBarSantander");
    // The blanks on both sides stand for a reader that pads its output; the entry must receive the
    // digits alone.
    Le("   " + Boleto.toLatin1() + "  \r\n", boleto);
    EXPECT_EQ(boleto->Text(), Boleto);
    // Bank 33 has two barcode entries. Type 30 fills the first and must leave the one for type 11
    // empty.
    EXPECT_TRUE(F<ui::TCustomEdit>("edtCodBarraSantanderCtaTriComCodigoBarra")->Text().isEmpty());
    EXPECT_TRUE(script->Texts().isEmpty());
    Instrucoes().Cancel();

    // A showing without settings closes the reader, and the lights say so.
    Executa(QStringLiteral("DELETE FROM TOLVA_PCP.PARAMETRO_BALANCA"));
    NovaInstrucao(33, QStringLiteral("30"));
    EXPECT_FALSE(form->ComPortLeitor.Connected());
    EXPECT_EQ(F<ui::TLabel>("lblCodBarraSantander")->Caption(), "Leitor CodBar desativado");
    EXPECT_TRUE(script->Texts().isEmpty());
    Instrucoes().Cancel();
}

TEST_F(LeitorTest, AsConfiguracoesChegamAPortaEUmaPortaQueNaoAbreAvisa)
{
    // The first five members go into the settings row and the last five are what the port must
    // hold afterwards.
    struct Caso {
        int baud, dados;
        double parada;
        const char *paridade, *fluxo;
        serial::TBaudRate baudFica;
        serial::TDataBits dadosFica;
        serial::TStopBits paradaFica;
        serial::TParityBits paridadeFica;
        serial::TFlowControl fluxoFica;
    };
    // The order of the rows matters because they share one port. 115200 baud and 9 data bits match
    // no choice, so the third row still expects the 38400 and five bits of the second. Parity is
    // matched by spelling: "Ímpar" gives odd, while "Impar" without the accent is expected to give
    // space. An unknown flow control such as "outro" gives none.
    const Caso casos[] = {
        {2400, 7, 1, "Par", "Hardware", serial::br2400, serial::dbSeven, serial::sbOneStopBit, serial::prEven, serial::fcHardware},
        {38400, 5, 1.5, "Ímpar", "Software", serial::br38400, serial::dbFive, serial::sbOne5StopBits, serial::prOdd, serial::fcSoftware},
        {115200, 9, 2, "Impar", "Nenhum", serial::br38400, serial::dbFive, serial::sbTwoStopBits, serial::prSpace, serial::fcNone},
        {14400, 6, 0, "Marca", "outro", serial::br14400, serial::dbSix, serial::sbTwoStopBits, serial::prMark, serial::fcNone},
        {4800, 8, 1, "Nenhum", "Nenhum", serial::br4800, serial::dbEight, serial::sbOneStopBit, serial::prNone, serial::fcNone},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.paridade);
        // A path that does not exist makes the opening fail in each round, yet the settings must
        // already have been copied to the port by then.
        Parametros(QStringLiteral("/nao/existe/leitor"), c.baud, c.dados, c.parada, QString::fromUtf8(c.paridade),
                   QString::fromLatin1(c.fluxo));
        // Emptying the script here leaves only this round's message for the comparison at the end
        // of the loop.
        script->Take();
        form->ExecutaRotina(QStringLiteral("ConfiguraLeitorCodBar"));
        const serial::TComPort &p = form->ComPortLeitor;
        EXPECT_EQ(p.Port, "/nao/existe/leitor");
        EXPECT_EQ(p.BaudRate, c.baudFica);
        EXPECT_EQ(p.DataBits, c.dadosFica);
        EXPECT_EQ(p.StopBits, c.paradaFica);
        EXPECT_EQ(p.Parity.Bits, c.paridadeFica);
        EXPECT_EQ(p.FlowControl.FlowControl(), c.fluxoFica);
        EXPECT_FALSE(p.Connected());
        EXPECT_EQ(script->Texts(), QStringList{ErroAbertura});
    }
}

TEST_F(LeitorTest, CadaBancoETipoTemSeuCampo)
{
    // The bank, the payment type and, for bank 237, the layout together choose the entry named in
    // campo.
    struct Caso {
        double banco;
        const char *tipo, *leiaute, *campo;
    };
    // Bank 237 shows why the layout counts: type 31 goes to edtCodBarBradesco under CNAB 240 but
    // to ed_Codigo_Barra under PAGFOR.
    const Caso casos[] = {
        {1, "30", "", "edtCodBarBB"},
        {33, "11", "", "edtCodBarraSantanderCtaTriComCodigoBarra"},
        {33, "30", "", "edtCodBarSantander"},
        {41, "11", "", "EdtCodBarraBanrisulCtaTriComCodigoBarra"},
        {41, "31", "", "edtBanrisulCodBarraTT"},
        {237, "11", "CNAB 240", "edtCodBarraBradescoCtaTriComCodigoBarra"},
        {237, "31", "CNAB 240", "edtCodBarBradesco"},
        {237, "31", "PAGFOR", "ed_Codigo_Barra"},
        {341, "11", "", "edtCodBarItau"},
        {356, "31", "", "edtCodBarReal"},
        {399, "31", "", "edtCodBarHSBC"},
        {409, "31", "", "edtCodBarUnb"},
        {422, "11", "", "edtSafraCodBarraTT"},
        {637, "11", "", "EdtCodBarraSofisaCtaTriComCodigoBarra"},
        {637, "31", "", "edtSofisaCodBarraTT"},
        {745, "31", "", "edtCodBarCtb"},
        {748, "11", "", "EdtCodBarraSicrediCtaTriComCodigoBarra"},
        {748, "31", "", "Edt_CodBarraSicredi"},
        {756, "11", "", "EdtCodBarraSicoobCtaTriComCodigoBarra"},
        {756, "31", "", "EdtCodBarraSicoob"},
    };
    // A bare inserted row is enough here, because the packet handler is expected to choose by the
    // row's values and not by the page in front.
    db::TQuery &q = Reabre();
    form->MainTable = &q;
    q.Insert();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.campo);
        q.FieldByName(QStringLiteral("CODIGO_BANCO_MODALIDADE")).SetAsFloat(c.banco);
        q.FieldByName(QStringLiteral("MODALIDADE_PAGAMENTO")).SetAsString(QString::fromLatin1(c.tipo));
        form->leiautePagfor = QString::fromLatin1(c.leiaute);
        auto *e = F<ui::TCustomEdit>(c.campo);
        ASSERT_NE(e, nullptr);
        e->SetText({});
        // The handler is called directly, so no port is needed; " 123 " must arrive as "123".
        form->ComDataPacketLeitor.OnPacket(&form->ComDataPacketLeitor, QStringLiteral(" 123 "));
        EXPECT_EQ(e->Text(), "123");
    }
    // No entry belongs to bank 104, so the reading is answered with a request to inform the bank.
    q.FieldByName(QStringLiteral("CODIGO_BANCO_MODALIDADE")).SetAsFloat(104);
    script->Take();
    form->ComDataPacketLeitor.OnPacket(&form->ComDataPacketLeitor, QStringLiteral("123"));
    EXPECT_EQ(script->Texts(), QStringList{"Atenção!\rInforme o Banco da Modalidade para Ler o Codbar!"});
    q.Cancel();
}
