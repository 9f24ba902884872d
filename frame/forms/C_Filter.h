#pragma once
// OK/Cancel dialog: both buttons only close it; each descendant sets its
// own result and acts on it.
#include "frame/forms/C_Global_Form.h"

namespace frame {

class TFilter : public ui::TForm, public TToolbarStrip {
    Q_OBJECT
public:
    explicit TFilter(QWidget *owner = nullptr, const QString &name = "Filter");
    ui::TSpeedButton *B_OK;
    ui::TSpeedButton *B_Cancela;

    void FormKeyPress(QObject *Sender, QChar &Key) override;
    virtual void B_OKClick(QObject *Sender);
    virtual void B_CancelaClick(QObject *Sender);
};

} // namespace frame
