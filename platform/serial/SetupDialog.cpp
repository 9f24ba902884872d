// The pack's own port setup dialog, in Portuguese like the rest of the
// screens: a form shown through the interaction service; what is chosen goes
// to the port object only.
#include "platform/serial/ComPort.h"
#include "platform/serial/SetupDialog.h"

#include "platform/ui/Controls.h"

namespace serial {

namespace {
// The position in this list is also the item index in Combo2: Load looks a rate up here and
// selects the same index, so 9600 is item 6.
const QList<int> &Rates()
{
    static const QList<int> rates = {br110, br300, br600, br1200, br2400, br4800, br9600, br14400,
                                     br19200, br38400, br56000, br57600, br115200};
    return rates;
}
// Load and Store cast between the item index and TStopBits directly, so the order of the names
// must follow the order of that enum. The parity and flow control names are tied to their enums in
// the same way.
const QStringList &StopNames()
{
    static const QStringList names = {"1", "1,5", "2"};
    return names;
}
const QStringList &ParityNames()
{
    static const QStringList names = {"Nenhuma", "Ímpar", "Par", "Marca", "Espaço"};
    return names;
}
const QStringList &FlowNames()
{
    static const QStringList names = {"Hardware", "Software", "Nenhum", "Personalizado"};
    return names;
}
} // namespace

TComSetupForm::TComSetupForm(QWidget *owner) : ui::TForm(owner, QStringLiteral("ComSetupFrm"))
{
    SetCaption(QStringLiteral("Configuração da porta"));
    SetBorderStyle(ui::bsDialog);
    SetClientSize(260, 236);
    int top = 12;
    // Captures top by reference and moves it down 32 for each row. Six rows take it from 12 to
    // 204, so the buttons sit at 208 and end at 233, inside the client height of 236.
    auto row = [&](const QString &caption, const QString &name) {
        auto *label = new ui::TLabel(this, name + "Label", caption);
        label->SetBounds(12, top + 3, 90, 18);
        auto *combo = new ui::TComboBox(this, name);
        combo->SetBounds(104, top, 144, 24);
        combo->SetStyle(ui::csDropDownList);
        top += 32;
        return combo;
    };
    Combo1 = row(QStringLiteral("Porta"), QStringLiteral("Combo1"));
    Combo1->SetStyle(ui::csDropDown);
    Combo2 = row(QStringLiteral("Velocidade"), QStringLiteral("Combo2"));
    Combo3 = row(QStringLiteral("Bits de dados"), QStringLiteral("Combo3"));
    Combo4 = row(QStringLiteral("Bits de parada"), QStringLiteral("Combo4"));
    Combo5 = row(QStringLiteral("Paridade"), QStringLiteral("Combo5"));
    Combo6 = row(QStringLiteral("Controle de fluxo"), QStringLiteral("Combo6"));
    QStringList rates;
    for (int r : Rates())
        rates << QString::number(r);
    Combo2->SetItems(rates);
    Combo3->SetItems({"5", "6", "7", "8"});
    Combo4->SetItems(StopNames());
    Combo5->SetItems(ParityNames());
    Combo6->SetItems(FlowNames());
    Button1 = new ui::TButton(this, QStringLiteral("Button1"));
    Button1->SetCaption(QStringLiteral("OK"));
    Button1->ModalResult = ui::mrOk;
    Button1->SetBounds(92, top + 4, 75, 25);
    Button2 = new ui::TButton(this, QStringLiteral("Button2"));
    Button2->SetCaption(QStringLiteral("Cancelar"));
    Button2->ModalResult = ui::mrCancel;
    Button2->SetBounds(173, top + 4, 75, 25);
}

// Fills the form from the port and leaves the port unchanged.
void TComSetupForm::Load(const TComPort &port)
{
    QStringList ports = EnumComPorts();
    // The current port may be missing from the enumerated ones; it is put first so that the form
    // can still show it.
    if (!ports.contains(port.Port))
        ports.prepend(port.Port);
    Combo1->SetItems(ports);
    Combo1->SetText(port.Port);
    const int rate = int(Rates().indexOf(int(port.BaudRate)));
    // A rate outside the list is appended as an extra item. With 13 standard rates it lands at
    // index 13, which the next statement selects.
    if (rate < 0)
        Combo2->ItemsAdd(QString::number(int(port.BaudRate)));
    Combo2->SetItemIndex(rate < 0 ? Combo2->Items().size() - 1 : rate);
    // The list starts at 5 bits, so 8 data bits is item 3; Store adds the 5 back.
    Combo3->SetItemIndex(int(port.DataBits) - 5);
    Combo4->SetItemIndex(int(port.StopBits));
    Combo5->SetItemIndex(int(port.Parity.Bits));
    Combo6->SetItemIndex(int(port.FlowControl.FlowControl()));
}

void TComSetupForm::Store(TComPort &port) const
{
    port.Port = Combo1->Text().trimmed();
    // Reads the text, not the index, so that a rate appended by Load comes back unchanged.
    port.BaudRate = TBaudRate(Combo2->Text().toInt());
    port.DataBits = TDataBits(Combo3->ItemIndex() + 5);
    port.StopBits = TStopBits(Combo4->ItemIndex());
    port.Parity.Bits = TParityBits(Combo5->ItemIndex());
    port.FlowControl.SetFlowControl(TFlowControl(Combo6->ItemIndex()));
}

// Returns true when the user confirms; on cancel the port object keeps its settings.
bool TComPort::ShowSetupDialog()
{
    auto *form = ui::TForm::Create<TComSetupForm>(nullptr);
    bool confirmed = false;
    try {
        form->Load(*this);
        confirmed = form->ShowModal() == ui::mrOk;
        if (confirmed) {
            // Store overwrites Port, so the old name has to be kept first to notice a change.
            const QString before = Port;
            form->Store(*this);
            // A different port name while connected needs a close and a new open; in the other
            // cases the settings are applied without reopening.
            if (Connected() && Port != before) {
                Close();
                Open();
            } else {
                ApplySettings();
            }
        }
    } catch (...) {
        // The form is freed on this path too, and the exception goes on to the caller.
        form->Free();
        throw;
    }
    form->Free();
    return confirmed;
}

} // namespace serial
