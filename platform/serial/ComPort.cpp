/*
 * Opens a serial port, or a QIODevice put in its place, and cuts what arrives into packets. Bytes
 * go from readyRead through ReadAvailable to the attached TComDataPacket objects; HandleData feeds
 * them to a TPacketSplitter, queues the finished packets and fires OnPacket. Open and Close change
 * the state first and then call ConnectionChanged, which sets the lights and fires the event. Port
 * and packets point at each other with plain pointers, so each destructor clears the other side.
 * Handlers run in the middle of these paths and may start a nested event loop or destroy a packet,
 * hence the guarded pointers and flags.
 */
#include "platform/serial/ComPort.h"

#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"

#include <QRegularExpression>
#include <QSerialPort>
#include <QSerialPortInfo>

namespace serial {

// ---- names and flow

QString SystemPortName(const QString &port)
{
    QString name = port.trimmed();
    if (name.startsWith(QLatin1String("\\\\.\\")))
        name = name.mid(4);
    static const QRegularExpression com(QStringLiteral("^COM(\\d+)$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = com.match(name);
    // "COM1" gives /dev/ttyS0 and "com3" /dev/ttyS2; "COM0" fails the test and ends as /dev/COM0.
    if (m.hasMatch() && m.captured(1).toInt() >= 1)
        return QStringLiteral("/dev/ttyS%1").arg(m.captured(1).toInt() - 1);
    if (name.isEmpty() || name.startsWith('/'))
        return name;
    return QStringLiteral("/dev/") + name;
}

QStringList EnumComPorts()
{
    QStringList out;
    // Full paths, which begin with a slash and so pass through SystemPortName unchanged.
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        out << info.systemLocation();
    // Sorted as text, so /dev/ttyS10 comes before /dev/ttyS2.
    out.sort();
    return out;
}

TFlowControl TComFlowControl::FlowControl() const
{
    // A name is given only when the fields outside that scheme are off as well; OutCTSFlow with
    // rtsEnable, for example, fits none of the three and gives fcCustom.
    const bool hardware = OutCTSFlow && ControlRTS == rtsHandshake;
    const bool software = XonXoffIn && XonXoffOut;
    if (hardware && !software && !OutDSRFlow && ControlDTR != dtrHandshake)
        return fcHardware;
    if (software && !OutCTSFlow && !OutDSRFlow && ControlRTS != rtsHandshake && ControlDTR != dtrHandshake)
        return fcSoftware;
    if (!OutCTSFlow && !OutDSRFlow && !XonXoffIn && !XonXoffOut && ControlRTS != rtsHandshake &&
        ControlDTR != dtrHandshake)
        return fcNone;
    return fcCustom;
}

void TComFlowControl::SetFlowControl(TFlowControl f)
{
    // fcCustom stands for no particular set of fields, so they stay as they are.
    if (f == fcCustom)
        return;
    OutCTSFlow = f == fcHardware;
    // Software and no flow control leave RTS disabled; a device that needs the line raised has to
    // get rtsEnable after this call.
    ControlRTS = f == fcHardware ? rtsHandshake : rtsDisable;
    XonXoffIn = XonXoffOut = f == fcSoftware;
    OutDSRFlow = false;
    // A DTR handshake left over would make FlowControl() answer fcCustom; dtrEnable does not
    // disturb it and is kept.
    if (ControlDTR == dtrHandshake)
        ControlDTR = dtrDisable;
}

// ---- the port

TComPort::TComPort(QObject *owner, const QString &name) : QObject(owner)
{
    setObjectName(name);
}

TComPort::~TComPort()
{
    // Packets may outlive the port; without this their destructors would call RemovePacket on a
    // destroyed object.
    for (TComDataPacket *p : m_packets)
        p->m_port = nullptr;
    if (m_serial && m_serial->isOpen())
        m_serial->close();
    if (m_device && m_deviceOpened)
        m_device->close();
}

QIODevice *TComPort::Device() const
{
    if (m_device)
        return m_device;
    return m_serial;
}

bool TComPort::Connected() const
{
    // The device may have been open before Open() was called, so being open is not enough to count
    // as connected.
    if (m_device)
        return m_deviceActive && m_device->isOpen();
    return m_serial && m_serial->isOpen();
}

void TComPort::SetDevice(QIODevice *device)
{
    // Must come before the new device is stored: Close works on the current one, cutting its
    // signal and closing it if this port opened it.
    Close();
    m_device = device;
}

namespace {
QSerialPort::FlowControl QtFlow(const TComFlowControl &f)
{
    // Qt takes a single scheme, so either half of the CTS/RTS pair selects hardware control, and
    // hardware wins over XON/XOFF.
    if (f.OutCTSFlow || f.ControlRTS == rtsHandshake)
        return QSerialPort::HardwareControl;
    if (f.XonXoffIn || f.XonXoffOut)
        return QSerialPort::SoftwareControl;
    return QSerialPort::NoFlowControl;
}

QSerialPort::Parity QtParity(TParityBits p)
{
    switch (p) {
    case prOdd: return QSerialPort::OddParity;
    case prEven: return QSerialPort::EvenParity;
    case prMark: return QSerialPort::MarkParity;
    case prSpace: return QSerialPort::SpaceParity;
    default: return QSerialPort::NoParity;
    }
}
} // namespace

void TComPort::ApplySettings()
{
    // A device given to SetDevice has no line settings, so nothing is applied or refused for it.
    if (!m_serial || !m_serial->isOpen())
        return;
    const QString where = Port;
    auto check = [&](bool ok, const QString &what) {
        if (!ok)
            throw EComPort(QStringLiteral("Unable to set %1 on com port %2: %3").arg(what, where, m_serial->errorString()));
    };
    // Raised before the first setting is touched. A refusal further down leaves the earlier
    // settings applied and the port open; Open closes it in that case, a direct caller has to
    // decide for itself.
    if (StopBits == sbOne5StopBits)
        throw EComPort(QStringLiteral("1.5 stop bits are not supported on this system (com port %1)").arg(where));
    check(m_serial->setBaudRate(int(BaudRate)), QStringLiteral("baud rate %1").arg(int(BaudRate)));
    // The enum's values are the bit counts themselves, as in QSerialPort, so a cast is enough.
    check(m_serial->setDataBits(QSerialPort::DataBits(int(DataBits))), QStringLiteral("%1 data bits").arg(int(DataBits)));
    check(m_serial->setStopBits(StopBits == sbTwoStopBits ? QSerialPort::TwoStop : QSerialPort::OneStop),
          QStringLiteral("stop bits"));
    check(m_serial->setParity(QtParity(Parity.Bits)), QStringLiteral("parity"));
    const QSerialPort::FlowControl flow = QtFlow(FlowControl);
    check(m_serial->setFlowControl(flow), QStringLiteral("flow control"));
    // Lines a device does not wire (USB adapters, terminals) are not an error.
    if (FlowControl.ControlDTR != dtrHandshake)
        m_serial->setDataTerminalReady(FlowControl.ControlDTR == dtrEnable);
    // Under hardware control RTS belongs to the driver, and QSerialPort refuses to set it by hand.
    if (flow != QSerialPort::HardwareControl)
        m_serial->setRequestToSend(FlowControl.ControlRTS == rtsEnable);
    // Drops the error that a refused DTR or RTS call leaves behind.
    m_serial->clearError();
}

void TComPort::Open()
{
    if (Connected())
        return;
    if (m_device) {
        // A device that is already open is used as it stands, and Close will leave it open.
        if (!m_device->isOpen()) {
            if (!m_device->open(QIODevice::ReadWrite))
                throw EComPort(QStringLiteral("Unable to open com port %1: %2").arg(Port, m_device->errorString()));
            m_deviceOpened = true;
        }
        m_deviceActive = true;
        connect(m_device, &QIODevice::readyRead, this, &TComPort::ReadAvailable, Qt::UniqueConnection);
        ConnectionChanged();
        // Data may have been waiting before readyRead was connected, and no signal would announce
        // it. Reading after ConnectionChanged lets OnAfterOpen run before the first packet.
        ReadAvailable();
        return;
    }
    const QString system = SystemPortName(Port);
    if (system.isEmpty())
        throw EComPort(QStringLiteral("Unable to open com port: no port name"));
    if (StopBits == sbOne5StopBits)
        throw EComPort(QStringLiteral("1.5 stop bits are not supported on this system (com port %1)").arg(Port));
    // Created once and reused by later opens, so its signals are connected only once.
    if (!m_serial) {
        m_serial = new QSerialPort(this);
        connect(m_serial, &QSerialPort::readyRead, this, &TComPort::ReadAvailable);
        // Only a resource or read error on an open port means a lost device; a failed open or a
        // refused setting is reported by an exception instead.
        connect(m_serial, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
            if ((e == QSerialPort::ResourceError || e == QSerialPort::ReadError) && m_serial->isOpen())
                DeviceFailed();
        });
    }
    m_serial->setPortName(system);
    if (!m_serial->open(QIODevice::ReadWrite)) {
        const QString why = m_serial->errorString();
        throw EComPort(system == Port ? QStringLiteral("Unable to open com port %1: %2").arg(Port, why)
                                      : QStringLiteral("Unable to open com port %1 (%2): %3").arg(Port, system, why));
    }
    try {
        ApplySettings();
    } catch (...) {
        // Closed directly and not through Close(): the connection was not announced yet, so no
        // OnAfterClose may follow.
        m_serial->close();
        throw;
    }
    ConnectionChanged();
}

void TComPort::Close()
{
    // Cancels a close that DeviceFailed has queued; otherwise it would shut a port reopened in the
    // meantime.
    m_failing = false;
    if (!Connected())
        return;
    QIODevice *d = Device();
    if (d == m_device.data()) {
        // The device may stay open in its owner's hands, so its signal has to be cut for data to
        // stop coming here.
        disconnect(m_device, &QIODevice::readyRead, this, &TComPort::ReadAvailable);
        m_deviceActive = false;
        if (m_deviceOpened)
            d->close();
        m_deviceOpened = false;
    } else {
        d->close();
    }
    // The start of a packet from this connection must not be joined to data of the next one.
    // Complete packets already queued are still delivered.
    for (TComDataPacket *p : m_packets)
        p->ResetBuffer();
    ConnectionChanged();
}

// A device gone while open (unplugged, hung up) fails every read: the port
// closes, once the failing read is over, and its lights go off.
void TComPort::DeviceFailed()
{
    // Further errors before the queued close runs add no second one.
    if (m_failing)
        return;
    m_failing = true;
    QMetaObject::invokeMethod(this, [this] {
        if (!m_failing)
            return;
        m_failing = false;
        Close();
    }, Qt::QueuedConnection);
}

void TComPort::ConnectionChanged()
{
    const bool on = Connected();
    for (const QPointer<ui::TComLed> &led : m_leds)
        if (led)
            led->SetState(on);
    const ui::TNotifyEvent &event = on ? OnAfterOpen : OnAfterClose;
    if (event)
        ui::Application()->Fire(this, [&] { event(this); });
}

void TComPort::AddLed(ui::TComLed *led)
{
    if (!led)
        return;
    m_leds.append(led);
    // The light shows the present state at once, without waiting for the next change.
    led->SetState(Connected());
}

void TComPort::AddPacket(TComDataPacket *p)
{
    // A packet listed twice would receive every chunk twice.
    if (!m_packets.contains(p))
        m_packets.append(p);
}

void TComPort::RemovePacket(TComDataPacket *p) { m_packets.removeAll(p); }

void TComPort::ReadAvailable()
{
    QIODevice *d = Device();
    if (!d || !d->isOpen())
        return;
    const QByteArray bytes = d->readAll();
    if (bytes.isEmpty())
        return;
    // The pack's strings are single-byte text.
    const QString text = QString::fromLatin1(bytes);
    // The bytes have already been taken from the device, so the handler learns only their number.
    if (OnRxChar)
        ui::Application()->Dispatch(this, [&] { OnRxChar(this, int(bytes.size())); });
    // A handler may destroy a packet or move it to another port, which changes m_packets; the loop
    // therefore runs over a guarded copy and checks each packet's port again.
    QList<QPointer<TComDataPacket>> packets;
    for (TComDataPacket *p : m_packets)
        packets.append(p);
    for (const QPointer<TComDataPacket> &p : packets)
        if (p && p->ComPort() == this)
            p->HandleData(text);
}

// ---- packets

int TPacketSplitter::Find(const QString &what, int from) const
{
    return int(m_buffer.indexOf(what, from, CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive));
}

// The longest end of the buffer that may still grow into `what`.
int TPacketSplitter::PartialTail(const QString &what) const
{
    const Qt::CaseSensitivity cs = CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Begins one character short of the whole string, since callers have already searched for
    // that. With "\r\n" and a buffer ending in "\r" the result is 1.
    for (int n = std::min(int(what.size()) - 1, int(m_buffer.size())); n > 0; --n)
        if (m_buffer.endsWith(what.left(n), cs))
            return n;
    return 0;
}

TPacketSplitter::Result TPacketSplitter::Feed(const QString &chunk)
{
    // With start "<" and stop ">", the chunk "x<ab" discards "x" and keeps "<ab"; the next chunk
    // "c><d" then yields "abc" and keeps "<d".
    Result out;
    m_buffer += chunk;
    for (;;) {
        int begin = 0;
        if (!StartString.isEmpty()) {
            const int s = Find(StartString, 0);
            if (s < 0) {
                // The start string may be split between chunks: with "STX" and the buffer "12S",
                // "12" is discarded and "S" waits.
                const int keep = PartialTail(StartString);
                if (m_buffer.size() > keep)
                    out.discarded << m_buffer.left(m_buffer.size() - keep);
                m_buffer = m_buffer.right(keep);
                break;
            }
            if (s > 0) {
                out.discarded << m_buffer.left(s);
                m_buffer.remove(0, s);
            }
            begin = int(StartString.size());
        }
        if (StopString.isEmpty()) {
            // Without a stop string every arrival is one packet.
            if (m_buffer.size() > begin) {
                out.packets << (IncludeStrings ? m_buffer : m_buffer.mid(begin));
                m_buffer.clear();
            }
            break;
        }
        // The search begins behind the start string, so both strings may be the same: "#12#"
        // between "#" and "#" gives "12".
        const int e = Find(StopString, begin);
        if (e < 0)
            break;
        const int end = e + int(StopString.size());
        out.packets << (IncludeStrings ? m_buffer.left(end) : m_buffer.mid(begin, e - begin));
        // Each round removes at least the stop string, so the loop ends; one chunk may yield
        // several packets.
        m_buffer.remove(0, end);
    }
    // Zero or less means no limit. The start string goes with the discarded text, so what follows
    // is discarded too until a new start arrives; only a possible beginning of the stop string is
    // kept.
    if (MaxBufferSize > 0 && m_buffer.size() > MaxBufferSize) {
        const int keep = PartialTail(StopString);
        out.discarded << m_buffer.left(m_buffer.size() - keep);
        m_buffer = m_buffer.right(keep);
    }
    return out;
}

TComDataPacket::TComDataPacket(QObject *owner, const QString &name) : QObject(owner)
{
    setObjectName(name);
}

TComDataPacket::~TComDataPacket()
{
    if (m_port)
        m_port->RemovePacket(this);
}

void TComDataPacket::SetComPort(TComPort *port)
{
    if (m_port)
        m_port->RemovePacket(this);
    m_port = port;
    if (port)
        port->AddPacket(this);
    // Half a packet from the old port must not be completed by the new one.
    m_splitter.Reset();
}

// Packets go out in arrival order, also when a handler runs a nested event
// loop (a message box) during which more data comes in.
void TComDataPacket::HandleData(const QString &text)
{
    const TPacketSplitter::Result r = m_splitter.Feed(text);
    // Discarded text is reported before the packets, even when it followed them in the chunk.
    for (const QString &d : r.discarded)
        if (OnDiscard)
            ui::Application()->Dispatch(this, [&] { OnDiscard(this, d); });
    m_queue << r.packets;
    // A call from within a handler only adds to the queue; the outer loop delivers its packets
    // after the current one.
    if (m_delivering)
        return;
    m_delivering = true;
    // The handler may destroy this object, so neither the queue nor the flag is touched again
    // without asking self.
    QPointer<TComDataPacket> self(this);
    while (self && !m_queue.isEmpty()) {
        const QString packet = m_queue.takeFirst();
        if (OnPacket)
            ui::Application()->Dispatch(this, [&] { OnPacket(this, packet); });
    }
    if (self)
        m_delivering = false;
}

} // namespace serial
