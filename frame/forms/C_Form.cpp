/*
 * Holds the parts of TSingleForm that do not depend on its root class, so the screen generations
 * share one copy of them.
 */
#include "frame/forms/C_Form.h"

namespace frame {

void SingleFormCreate()
{
    ui::Application()->ProcessMessages();
    MarcaTelaCriada();
}

void SingleFormShow(ui::TForm &form) { DefineTelaAtual(form.Name()); }
void SingleFormDestroy() { DefineTelaAtual(QString()); }

ui::TSpeedButton *MontaSair(ui::TToolBar *bar, const TSingleTraits &t)
{
    ui::TSpeedButton *b = AdicionaBotao(bar, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QString::fromUtf8(t.hintSair));
    if (t.glyphAcima)
        b->SetLayout(ui::blGlyphTop);
    return b;
}

namespace {
// Must live as long as the screens: TSingleForm keeps a reference to these traits, not a copy.
const TSingleTraits kSingle{"Cerra la pantalla", "&Salir", false, &RegraSingleForm};
}

TF_Single_Form::TF_Single_Form(QWidget *owner, const QString &name) : TSingleForm(owner, name, kSingle) {}

} // namespace frame
