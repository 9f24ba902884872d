#pragma once
// The port setup form that TComPort::ShowSetupDialog shows.
#include "platform/ui/Forms.h"

namespace ui {
class TButton;
class TComboBox;
}

namespace serial {

class TComPort;

class TComSetupForm : public ui::TForm {
    Q_OBJECT
public:
    explicit TComSetupForm(QWidget *owner = nullptr);
    void Load(const TComPort &port);
    void Store(TComPort &port) const;
    // Port, baud rate, data bits, stop bits, parity, flow control.
    ui::TComboBox *Combo1, *Combo2, *Combo3, *Combo4, *Combo5, *Combo6;
    ui::TButton *Button1, *Button2;
};

} // namespace serial
