#pragma once
// Record editor of generation 2: the protocol of TDetailGridCore with its
// own traits: Grava runs the focused edit's exit handler itself, the
// questions are Portuguese in every language, deleting always asks and
// viewing re-enables saving afterwards.
#include "frame/forms/C_DetailGrid5.h"

namespace frame {

class TF_DetailGrid2 : public TDetailGridCore {
    Q_OBJECT
public:
    explicit TF_DetailGrid2(QWidget *owner = nullptr, const QString &name = "F_DetailGrid2");
    ui::TsiLang *siLang_F_DetailGrid2;
    void ExcluiRegistro(db::TQuery &MTable);

protected:
    QString TextoExcluir() const override;
    QString TextoGravar() const override;
};

} // namespace frame
