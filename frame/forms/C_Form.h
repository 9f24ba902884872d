#pragma once
// Simple screen of generation 2: a close button, Esc through a pop-up menu,
// Enter as a move to the next field, and the current-screen bookkeeping.
#include "frame/forms/C_Global_Form.h"

namespace frame {

// What tells the two simple-screen generations apart.
struct TSingleTraits {
    const char *hintSair;
    const char *captionSair1;
    bool glyphAcima;
    const TRegraEnter *regraEnter;
};

void SingleFormCreate();
void SingleFormShow(ui::TForm &form);
void SingleFormDestroy();
ui::TSpeedButton *MontaSair(ui::TToolBar *bar, const TSingleTraits &t);

// The simple screen on the root of its generation.
template <class Root>
class TSingleForm : public Root {
public:
    ui::TSpeedButton *B_Sair;
    ui::TPopupMenu *PopupMenu3;
    ui::TMenuItem *Sair1;

    void FormCreate(QObject *) override { SingleFormCreate(); }
    void FormShow(QObject *) override { SingleFormShow(*this); }
    void FormDestroy(QObject *) override { SingleFormDestroy(); }
    void FormKeyPress(QObject *, QChar &Key) override { TrataEnter(*this, Key, *m_traits.regraEnter); }
    virtual void Sair1Click(QObject *) { B_Sair->Click(); }

protected:
    TSingleForm(QWidget *owner, const QString &name, const TSingleTraits &traits) : Root(owner, name), m_traits(traits)
    {
        this->SetBorderStyle(ui::bsSizeable);
        this->KeyPreview = true;
        B_Sair = MontaSair(this->ToolBar1, traits);
        PopupMenu3 = new ui::TPopupMenu(this, QStringLiteral("PopupMenu3"));
        this->PopupMenu = PopupMenu3;
        Sair1 = AdicionaItem(PopupMenu3, "Sair1", QString::fromUtf8(traits.captionSair1), "Esc", B_Sair);
        B_Sair->OnClick = [this](QObject *s) { this->B_SairClick(s); };
        Sair1->OnClick = [this](QObject *s) { Sair1Click(s); };
    }

private:
    const TSingleTraits &m_traits;
};

class TF_Single_Form : public TSingleForm<TF_Global_Form> {
    Q_OBJECT
public:
    explicit TF_Single_Form(QWidget *owner = nullptr, const QString &name = "F_Single_Form");
};

} // namespace frame
