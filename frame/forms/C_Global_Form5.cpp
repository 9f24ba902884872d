/*
 * Adds a one-pixel panel inside the toolbar, which exists by then because the base constructor has
 * already built the strip.
 */
#include "frame/forms/C_Global_Form5.h"

namespace frame {

TF_Global_Form5::TF_Global_Form5(QWidget *owner, const QString &name) : TF_Global_Form(owner, name)
{
    Panel_Separator_1 = new ui::TPanel(ToolBar1, QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->SetAlign(ui::alBottom);
    Panel_Separator_1->SetHeight(1);
    Panel_Separator_1->SetColor(ui::clWhite);
}

} // namespace frame
