#pragma once
// The error dialog: every exception a screen lets out ends here. The
// database translates the raw message for the user; the raw text stays
// available for support. Accounting failures list their inconsistencies.
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"

#include <exception>

namespace frame {

class TF_Erro : public ui::TForm {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget *owner = nullptr);

    ui::TImage *Image1;
    ui::TImage *Image2;
    ui::TMemo *Memo1;
    ui::TPopupMenu *PopupMenu1;
    ui::TMenuItem *Copiarinformaestcnicas1;
    ui::TMenuItem *Fechar1;
    ui::TSpeedButton *SpeedButton1;
    // The raw message of the last exception shown.
    QString sMensagemTecnica;

    // The application's exception handler. Never lets an exception out; an
    // exception raised while the dialog is already showing is shown in a
    // plain error message instead.
    void Translate(QObject *Sender, const std::exception &E);
    void SpeedButton1Click(QObject *Sender);
    void Copiarinformaestcnicas1Click(QObject *Sender);
    // The text Copiarinformaestcnicas1Click puts on the clipboard.
    QString InformacoesTecnicas() const;

private:
    void MostraTraduzida(const QString &mensagem);
    void MostraBruta(const QString &mensagem);
    void TrataContabilizacao(const QString &mensagem);
    bool m_traduzindo = false;
};

extern TF_Erro *F_Erro;

// The text of an exception of any kind.
QString MensagemDe(const std::exception &E);

} // namespace frame
