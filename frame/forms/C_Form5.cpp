/*
 * Feeds TSingleForm the texts, glyph position and Enter rule of the generation 5 screens.
 */
#include "frame/forms/C_Form5.h"

namespace frame {

namespace {
const TSingleTraits kSingle5{"Fechar a tela", "&Sair", true, &RegraSingleForm5};
}

TF_Single_Form5::TF_Single_Form5(QWidget *owner, const QString &name) : TSingleForm(owner, name, kSingle5) {}

} // namespace frame
