/*
 * Shows a given observation text in a modal, read-only memo window that is built for each call and
 * freed afterwards.
 */
#include "payables/U_Titulo_Pagar_Ocorrencia.h"

TF_Titulo_Pagar_Ocorrencia::TF_Titulo_Pagar_Ocorrencia(QWidget *owner)
    : TF_Single_Form5(owner, QStringLiteral("F_Titulo_Pagar_Ocorrencia"))
{
    SetCaption(QStringLiteral("Observação"));
    SetClientSize(520, 300);
    mObservacao = new ui::TMemo(this, QStringLiteral("mObservacao"));
    mObservacao->SetAlign(ui::alClient);
    mObservacao->SetReadOnly(true);
    mObservacao->LinesClear();
}

void MostraObservacaoOcorrencia(const QString &observacao)
{
    auto *tela = ui::TForm::Create<TF_Titulo_Pagar_Ocorrencia>(nullptr);
    try {
        tela->mObservacao->LinesAdd(observacao);
        tela->ShowModal();
    } catch (...) {
        // The raw pointer has no automatic cleanup, so a throw from LinesAdd or ShowModal would
        // otherwise skip the Free below.
        tela->Free();
        throw;
    }
    tela->Free();
}
