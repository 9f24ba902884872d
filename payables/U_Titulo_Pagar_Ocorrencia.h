#pragma once
// Read-only viewer of an occurrence's note.
#include "frame/forms/C_Form5.h"

#include "platform/ui/Controls.h"

class TF_Titulo_Pagar_Ocorrencia : public frame::TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Titulo_Pagar_Ocorrencia(QWidget *owner);
    ui::TMemo *mObservacao;
};

// Shows a note in the viewer, modally, and releases it.
void MostraObservacaoOcorrencia(const QString &observacao);
