#pragma once
// Root of the generation-5 simple screens: the same strip with a
// bottom-aligned white separator inside the toolbar.
#include "frame/forms/C_Global_Form.h"

namespace frame {

class TF_Global_Form5 : public TF_Global_Form {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget *owner = nullptr, const QString &name = "F_Global_Form5");
    ui::TPanel *Panel_Separator_1;
};

} // namespace frame
