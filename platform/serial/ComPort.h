#pragma once
// The serial port and its data packets, with the names of the ComPort
// component pack, over Qt SerialPort. Data arrives on the thread that owns
// the port (the UI thread), so packet handlers run there like every other
// handler, through the application's dispatcher.
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Types.h"

#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QSerialPort;

namespace ui {
class TComLed;
}

namespace serial {

// Rates by their value; any other value of the enum type is taken as a custom rate.
enum TBaudRate : int {
    br110 = 110, br300 = 300, br600 = 600, br1200 = 1200, br2400 = 2400, br4800 = 4800, br9600 = 9600,
    br14400 = 14400, br19200 = 19200, br38400 = 38400, br56000 = 56000, br57600 = 57600, br115200 = 115200
};
enum TDataBits { dbFive = 5, dbSix = 6, dbSeven = 7, dbEight = 8 };
enum TStopBits { sbOneStopBit, sbOne5StopBits, sbTwoStopBits };
enum TParityBits { prNone, prOdd, prEven, prMark, prSpace };
enum TFlowControl { fcHardware, fcSoftware, fcNone, fcCustom };
enum TDTRFlowControl { dtrDisable, dtrEnable, dtrHandshake };
enum TRTSFlowControl { rtsDisable, rtsEnable, rtsHandshake, rtsToggle };

struct TComParity {
    TParityBits Bits = prNone;
};

// The pack's flow settings; FlowControl() names the usual combinations.
struct TComFlowControl {
    TDTRFlowControl ControlDTR = dtrDisable;
    TRTSFlowControl ControlRTS = rtsHandshake;
    bool OutCTSFlow = true;
    bool OutDSRFlow = false;
    bool XonXoffOut = false;
    bool XonXoffIn = false;
    TFlowControl FlowControl() const;
    void SetFlowControl(TFlowControl f);
};

// A failure of the port: opening, settings the system refuses, lost device.
class EComPort : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// "COMn" is the n-th serial port of the system (/dev/ttyS<n-1>); a path is
// taken as it is, and any other name as a device under /dev.
QString SystemPortName(const QString &port);
// The ports the system offers, as names SystemPortName takes back.
QStringList EnumComPorts();

class TComDataPacket;

class TComPort : public QObject {
    Q_OBJECT
public:
    explicit TComPort(QObject *owner = nullptr, const QString &name = {});
    ~TComPort() override;

    QString Name() const { return objectName(); }
    QString Port = QStringLiteral("COM2");
    TBaudRate BaudRate = br9600;
    TDataBits DataBits = dbEight;
    TStopBits StopBits = sbOneStopBit;
    TComParity Parity;
    TComFlowControl FlowControl;

    bool Connected() const;
    // Raises EComPort when the device cannot be opened or refuses a setting.
    void Open();
    void Close();
    // Applies the settings to the open port (Open does it by itself).
    void ApplySettings();
    // The pack's setup dialog: the choice lasts for this object only.
    // True when confirmed.
    bool ShowSetupDialog();

    // Reads from this device instead of a serial device (tests, other
    // transports). Not owned; Open() opens it for reading when it is closed.
    void SetDevice(QIODevice *device);

    ui::TNotifyEvent OnAfterOpen, OnAfterClose;
    // Every chunk received, before the packets see it.
    std::function<void(QObject *Sender, int Count)> OnRxChar;

    // The pack's connection lights: a light follows Connected.
    void AddLed(ui::TComLed *led);

private:
    friend class TComDataPacket;
    void AddPacket(TComDataPacket *p);
    void RemovePacket(TComDataPacket *p);
    void ReadAvailable();
    void DeviceFailed();
    void ConnectionChanged();
    QIODevice *Device() const;
    QSerialPort *m_serial = nullptr;
    QPointer<QIODevice> m_device;
    bool m_deviceOpened = false;  // by us, so closed by us
    bool m_deviceActive = false;
    bool m_failing = false;
    QList<TComDataPacket *> m_packets;
    QList<QPointer<ui::TComLed>> m_leds;
};

// Splits a byte stream into packets between a start and a stop string.
// A partial packet is kept across chunks; more than MaxBufferSize
// characters without a packet end are discarded, so that a device that
// never sends the stop cannot grow memory without limit.
class TPacketSplitter {
public:
    QString StartString;
    QString StopString;
    bool IncludeStrings = false;
    bool CaseInsensitive = false;
    int MaxBufferSize = 1024;
    struct Result {
        QStringList packets;
        QStringList discarded;
    };
    Result Feed(const QString &chunk);
    const QString &Buffer() const { return m_buffer; }
    void Reset() { m_buffer.clear(); }
private:
    int Find(const QString &what, int from) const;
    int PartialTail(const QString &what) const;
    QString m_buffer;
};

class TComDataPacket : public QObject {
    Q_OBJECT
public:
    explicit TComDataPacket(QObject *owner = nullptr, const QString &name = {});
    ~TComDataPacket() override;
    QString Name() const { return objectName(); }
    TComPort *ComPort() const { return m_port; }
    void SetComPort(TComPort *port);
    QString StartString() const { return m_splitter.StartString; }
    void SetStartString(const QString &s) { m_splitter.StartString = s; }
    QString StopString() const { return m_splitter.StopString; }
    void SetStopString(const QString &s) { m_splitter.StopString = s; }
    bool IncludeStrings() const { return m_splitter.IncludeStrings; }
    void SetIncludeStrings(bool on) { m_splitter.IncludeStrings = on; }
    int MaxBufferSize() const { return m_splitter.MaxBufferSize; }
    void SetMaxBufferSize(int n) { m_splitter.MaxBufferSize = n; }
    // Forgets a partial packet.
    void ResetBuffer() { m_splitter.Reset(); }

    std::function<void(QObject *Sender, const QString &Str)> OnPacket;
    std::function<void(QObject *Sender, const QString &Str)> OnDiscard;

    // Received text, as the port hands it over.
    void HandleData(const QString &text);

private:
    friend class TComPort;
    TComPort *m_port = nullptr;
    TPacketSplitter m_splitter;
    QStringList m_queue;
    bool m_delivering = false;
};

} // namespace serial
