// The serial port: names, settings, packets split from any chunking, a real
// byte stream through a pseudo-terminal, failures reported, the setup dialog.
#include "platform/serial/ComPort.h"
#include "platform/serial/SetupDialog.h"

#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Render.h"

#include <QBuffer>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>
#include "support/TestDir.h"

using namespace serial;

namespace {

// Checks the serial code from the inside out: first the packet splitter alone, then port names and
// settings, then whole ports with a data packet attached. Bytes reach a packet either through a
// pseudo-terminal and the event loop or by a direct HandleData call, and both ways must give the
// same ordered packets. The setup dialog is driven by a script that stands in for the user. A port
// is configured first and opened afterwards, and a refused open or setting is expected as
// EComPort.
struct SplitCase {
    const char *name;
    QStringList chunks;
    QStringList packets;
    QStringList discarded;
    QString left;  // kept for the next chunk
    // Large enough that the bound plays no part unless a row lowers it.
    int maxBuffer = 1024;
    // When empty, a packet begins right where the one before it ended.
    QString start;
};

class Splitter : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Splitter, PacketsDoNotDependOnHowTheBytesArrive)
{
    const SplitCase &c = GetParam();
    // One splitter takes all chunks of a row, because an unfinished packet or half a stop string
    // has to survive from one Feed to the next.
    TPacketSplitter s;
    s.StopString = "\r\n";
    s.StartString = c.start;
    s.MaxBufferSize = c.maxBuffer;
    QStringList packets, discarded;
    for (const QString &chunk : c.chunks) {
        const auto r = s.Feed(chunk);
        packets << r.packets;
        discarded << r.discarded;
    }
    EXPECT_EQ(packets, c.packets);
    EXPECT_EQ(discarded, c.discarded);
    // What is left must be exact: text lost here would be missing from the next packet, and a
    // surplus would be put in front of it.
    EXPECT_EQ(s.Buffer(), c.left);
}

// With a bound of 8, the ten digits of never_ending_device_is_bounded are discarded at once and
// "ab" is still read as a packet. In bound_keeps_a_started_stop the digits go too, but the
// trailing CR stays because it may begin the stop string; the LF then completes it and yields an
// empty packet.
INSTANTIATE_TEST_SUITE_P(Chunks, Splitter, ::testing::Values(
    SplitCase{"whole", {"23790001\r\n"}, {"23790001"}, {}, ""},
    SplitCase{"byte_by_byte", {"1", "2", "\r", "\n", "3", "\r", "\n"}, {"12", "3"}, {}, ""},
    SplitCase{"stop_split_across_reads", {"AB", "C\r", "\nDE", "F\r\n"}, {"ABC", "DEF"}, {}, ""},
    SplitCase{"several_in_one_read_and_a_rest", {"1\r\n2\r\n3"}, {"1", "2"}, {}, "3"},
    SplitCase{"lone_cr_is_data", {"X\r", "\r\n"}, {"X\r"}, {}, ""},
    SplitCase{"empty_packet", {"\r\n"}, {""}, {}, ""},
    SplitCase{"never_ending_device_is_bounded", {"0123456789", "ab\r\n"}, {"ab"}, {"0123456789"}, "", 8},
    SplitCase{"bound_keeps_a_started_stop", {"0123456789\r", "\n"}, {""}, {"0123456789"}, "", 8},
    SplitCase{"start_string_drops_noise", {"xx[A", "B\r\n[C\r\n"}, {"AB", "C"}, {"xx"}, "", 1024, "["}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SerialSettings, PortNamesMapToTheSystem)
{
    // COM numbers count from 1 and ttyS numbers from 0, so COM10 is ttyS9. Case, outer blanks and
    // the device prefix do not matter. COM0 has no counterpart and is taken as a plain device name
    // under /dev, while an empty name stays empty.
    const struct { const char *given, *system; } cases[] = {
        {"COM1", "/dev/ttyS0"}, {"com3", "/dev/ttyS2"}, {"\\\\.\\COM10", "/dev/ttyS9"},
        {"ttyUSB0", "/dev/ttyUSB0"}, {"/dev/ttyACM0", "/dev/ttyACM0"}, {" COM2 ", "/dev/ttyS1"},
        {"COM0", "/dev/COM0"}, {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SystemPortName(c.given), QString(c.system)) << c.given;
}

TEST(SerialSettings, DefaultsAndFlowControlKinds)
{
    TComPort port;
    EXPECT_EQ(port.Port, "COM2");
    EXPECT_EQ(port.BaudRate, br9600);
    EXPECT_EQ(port.DataBits, dbEight);
    EXPECT_EQ(port.StopBits, sbOneStopBit);
    EXPECT_EQ(port.Parity.Bits, prNone);
    // These flags together are what FlowControl() must recognise as hardware flow control further
    // down; the kind has to agree with the single flags.
    EXPECT_TRUE(port.FlowControl.OutCTSFlow);
    EXPECT_EQ(port.FlowControl.ControlRTS, rtsHandshake);
    EXPECT_EQ(port.FlowControl.ControlDTR, dtrDisable);
    EXPECT_FALSE(port.FlowControl.XonXoffIn || port.FlowControl.XonXoffOut);
    EXPECT_EQ(port.FlowControl.FlowControl(), fcHardware);
    EXPECT_FALSE(port.Connected());

    // Each kind is set and then read back, so SetFlowControl and FlowControl must be exact
    // inverses for these three.
    const struct { TFlowControl kind; bool cts, xon; TRTSFlowControl rts; } kinds[] = {
        {fcNone, false, false, rtsDisable}, {fcSoftware, false, true, rtsDisable}, {fcHardware, true, false, rtsHandshake},
    };
    for (const auto &k : kinds) {
        TComFlowControl f;
        f.SetFlowControl(k.kind);
        EXPECT_EQ(f.FlowControl(), k.kind);
        EXPECT_EQ(f.OutCTSFlow, k.cts);
        EXPECT_EQ(f.XonXoffIn && f.XonXoffOut, k.xon);
        EXPECT_EQ(f.ControlRTS, k.rts);
    }
    TComFlowControl custom;
    // One flag that belongs to none of the three kinds is enough to make the setting a custom one.
    custom.OutDSRFlow = true;
    EXPECT_EQ(custom.FlowControl(), fcCustom);
}

TEST(SerialPort, OpenFailuresSayWhatAndWhere)
{
    // The system name appears in brackets only where it differs from the name given, as with COM99
    // and ttyS98. The reason after the colon comes from the system, so only the start of the
    // message is compared.
    const struct { const char *port; TStopBits stop; const char *says; } cases[] = {
        {"COM99", sbOneStopBit, "Unable to open com port COM99 (/dev/ttyS98): "},
        {"/dev/no-such-reader", sbOneStopBit, "Unable to open com port /dev/no-such-reader: "},
        {"", sbOneStopBit, "Unable to open com port: no port name"},
        {"COM1", sbOne5StopBits, "1.5 stop bits are not supported on this system (com port COM1)"},
    };
    for (const auto &c : cases) {
        TComPort port;
        port.Port = c.port;
        port.StopBits = c.stop;
        try {
            port.Open();
            ADD_FAILURE() << "opened " << c.port;
        } catch (const EComPort &e) {
            EXPECT_TRUE(e.Message().startsWith(c.says)) << e.Message().toStdString();
        }
        EXPECT_FALSE(port.Connected());
    }
}

// A pseudo-terminal stands for the reader: what the test writes on the
// master side arrives at the port opened on the slave side.
class Pty : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[128] = {};
        // GTEST_SKIP leaves SetUp and the test body is not run, but TearDown still is, which is
        // why it tests the descriptors first. The slave stays open here as well, so that side of
        // the terminal keeps a holder while the port opens and closes it.
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            GTEST_SKIP() << "no pseudo-terminals here";
        slaveName = QString::fromLatin1(name);
    }
    void TearDown() override
    {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }
    // The assertion also catches a short write. It returns from Send only, so the calling test
    // goes on after a failure.
    void Send(const QByteArray &bytes) { ASSERT_EQ(::write(master, bytes.constData(), size_t(bytes.size())), bytes.size()); }
    // A value of -1 means there is nothing to close.
    int master = -1, slave = -1;
    QString slaveName;
};

TEST_F(Pty, PacketsFromARealByteStreamReachTheUiThread)
{
    ui::TForm form(nullptr, "F");
    auto *led = new ui::TComLed(&form, "ComLed1");
    QStringList states;
    led->OnStateChange = [&](QObject *, bool on) { states << (on ? "on" : "off"); };
    TComPort port(&form, "ComPortLeitor");
    port.AddLed(led);
    TComDataPacket packet(&form, "ComDataPacketLeitor");
    packet.SetComPort(&port);
    packet.SetStopString("\r\n");
    QStringList got;
    bool onUiThread = true;
    packet.OnPacket = [&](QObject *sender, const QString &s) {
        EXPECT_EQ(sender, &packet);
        // The &= keeps a single wrong thread visible even if later packets arrive on the right
        // one.
        onUiThread &= QThread::currentThread() == form.thread();
        got << s;
    };
    port.Port = slaveName;
    // Six rounds give six "on,off" pairs on the light. 9600 comes last and so is the rate used for
    // the rest of the test.
    for (TBaudRate rate : {br2400, br4800, br14400, br19200, br38400, br9600}) {
        port.BaudRate = rate;
        port.Open();
        ASSERT_TRUE(port.Connected()) << int(rate);
        port.Close();
    }
    // A terminal takes only eight data bits; parity, stop bits and flow
    // control apply to the open port.
    port.Open();
    // prNone comes last, so the data below travels without parity, with one stop bit and hardware
    // flow control.
    for (TParityBits parity : {prOdd, prEven, prMark, prSpace, prNone}) {
        port.Parity.Bits = parity;
        port.StopBits = parity == prEven ? sbTwoStopBits : sbOneStopBit;
        port.FlowControl.SetFlowControl(parity == prOdd ? fcSoftware : parity == prMark ? fcNone : fcHardware);
        port.ApplySettings();
    }
    port.DataBits = dbSeven;
    try {
        port.ApplySettings();
        ADD_FAILURE() << "seven data bits on a terminal";
    } catch (const EComPort &e) {
        EXPECT_TRUE(e.Message().startsWith("Unable to set 7 data bits on com port " + slaveName)) << e.Message().toStdString();
    }
    // Eight bits must be restored before settings can be applied again. The light is still on
    // afterwards: a refused setting does not close the port.
    port.DataBits = dbEight;
    port.ApplySettings();
    EXPECT_TRUE(led->State());

    // The pieces join to 237933812860000, CR LF, 8461, CR LF, 846. Only two packets are complete,
    // and "846" has to wait for the "2" and stop string sent below.
    Send("23793381286");
    Send("0000\r");
    Send("\n8461\r\n846");
    // qWaitFor runs the event loop while it waits; without that the handler on this thread would
    // get no packets.
    EXPECT_TRUE(QTest::qWaitFor([&] { return got.size() == 2; }, 5000));
    Send("2\r\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return got.size() == 3; }, 5000));
    EXPECT_EQ(got, QStringList({"237933812860000", "8461", "8462"}));
    EXPECT_TRUE(onUiThread);

    // The device goes away: the port closes and its light goes off.
    ::close(master);
    // Marked as closed so that TearDown does not close a number the system may have given out
    // again.
    master = -1;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !port.Connected(); }, 5000));
    EXPECT_FALSE(led->State());
    // Seven pairs: six from the baud rate loop and one for the last open, ended by the lost
    // device.
    EXPECT_EQ(states.join(','), "on,off,on,off,on,off,on,off,on,off,on,off,on,off");
}

// The same path through any device, and packets in arrival order even when
// a handler's message box lets more data in.
TEST(SerialDevice, PacketsStayInOrderAcrossANestedLoop)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TComPort port;
    port.SetDevice(&buffer);
    TComDataPacket packet;
    packet.SetComPort(&port);
    packet.SetStopString("\r\n");
    QStringList got;
    packet.OnPacket = [&](QObject *, const QString &s) {
        got << s;
        // "2" is already waiting when "3" comes in, so the nested call must queue its packet
        // behind it instead of delivering it at once.
        if (s == "1") packet.HandleData("3\r\n");  // arrives while "1" is handled
    };
    port.Open();
    EXPECT_TRUE(port.Connected());
    packet.HandleData("1\r\n2\r\n");
    EXPECT_EQ(got, QStringList({"1", "2", "3"}));
    // A failing handler goes to the exception handler; the next packet still comes.
    QStringList errors;
    // The handler belongs to the shared application object and captures a local list, so it has to
    // be removed before this test returns.
    ui::Application()->OnException = [&](QObject *, const std::exception &e) { errors << e.what(); };
    packet.OnPacket = [&](QObject *, const QString &s) {
        if (s == "bad") throw rtl::Exception("refused");
        got << s;
    };
    packet.HandleData("bad\r\n4\r\n");
    ui::Application()->OnException = nullptr;
    EXPECT_EQ(errors, QStringList({"refused"}));
    EXPECT_EQ(got.last(), "4");
    port.Close();
    EXPECT_FALSE(port.Connected());
}

TEST(SerialSetup, TheDialogChangesThePortOnlyWhenConfirmed)
{
    TComPort port;
    ui::ScriptedInteraction script;
    script.OnModal([](ui::TForm &f) {
        auto &form = static_cast<TComSetupForm &>(f);
        // The dialog must open with the port's present settings, here the defaults.
        EXPECT_EQ(form.Combo1->Text(), "COM2");
        EXPECT_EQ(form.Combo2->Text(), "9600");
        EXPECT_EQ(form.Combo6->Text(), "Hardware");
        // Portuguese like every other screen.
        EXPECT_EQ(form.Caption(), "Configuração da porta");
        QStringList labels;
        for (const char *n : {"Combo1Label", "Combo2Label", "Combo3Label", "Combo4Label", "Combo5Label", "Combo6Label"})
            labels << form.findChild<ui::TLabel *>(n)->Caption();
        EXPECT_EQ(labels, QStringList({"Porta", "Velocidade", "Bits de dados", "Bits de parada", "Paridade",
                                       "Controle de fluxo"}));
        EXPECT_EQ(form.Combo5->Items(), QStringList({"Nenhuma", "Ímpar", "Par", "Marca", "Espaço"}));
        EXPECT_EQ(form.Combo6->Items(), QStringList({"Hardware", "Software", "Nenhum", "Personalizado"}));
        EXPECT_EQ(form.Button2->Caption(), "Cancelar");
        RenderToPng(&form, testsupport::TestFile("serial_setup.png"));
        form.Combo1->SetText("COM4");
        form.Combo2->SetText("14400");
        form.Combo3->SetText("7");
        form.Combo4->SetText("2");
        form.Combo5->SetText("Marca");
        form.Combo6->SetText("Software");
        // The fields are changed before cancelling, so a dialog that wrote to the port while being
        // edited would be caught by the checks below.
        form.SetModalResult(ui::mrCancel);
    });
    EXPECT_FALSE(port.ShowSetupDialog());
    EXPECT_EQ(port.Port, "COM2");
    EXPECT_EQ(port.BaudRate, br9600);

    script.OnModal([](ui::TForm &f) {
        auto &form = static_cast<TComSetupForm &>(f);
        form.Combo1->SetText("COM4");
        form.Combo2->SetText("14400");
        form.Combo3->SetText("7");
        form.Combo4->SetText("2");
        form.Combo5->SetText("Marca");
        form.Combo6->SetText("Software");
        // The same entries, now confirmed through the button, must reach the port.
        form.Button1->Click();
    });
    EXPECT_TRUE(port.ShowSetupDialog());
    EXPECT_EQ(port.Port, "COM4");
    EXPECT_EQ(port.BaudRate, br14400);
    EXPECT_EQ(port.DataBits, dbSeven);
    EXPECT_EQ(port.StopBits, sbTwoStopBits);
    EXPECT_EQ(port.Parity.Bits, prMark);
    EXPECT_EQ(port.FlowControl.FlowControl(), fcSoftware);
    // Confirming changes the settings but does not open the port.
    EXPECT_FALSE(port.Connected());
    EXPECT_TRUE(script.Problems().isEmpty());
}

} // namespace
