#pragma once
// Simple screen of generation 5: the twin of TF_Single_Form; Enter in memos
// and DevExpress grids reaches the control.
#include "frame/forms/C_Form.h"
#include "frame/forms/C_Global_Form5.h"

namespace frame {

class TF_Single_Form5 : public TSingleForm<TF_Global_Form5> {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget *owner = nullptr, const QString &name = "F_Single_Form5");
};

} // namespace frame
