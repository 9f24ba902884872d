/*
 * Builds the caption, border, toolbar and two buttons of a small dialog, and passes key presses to
 * the shared TrataEnter with RegraFilter.
 */
#include "frame/forms/C_Filter.h"

namespace frame {

TFilter::TFilter(QWidget *owner, const QString &name) : ui::TForm(owner, name)
{
    SetCaption(QStringLiteral("Filter"));
    SetBorderStyle(ui::bsSingle);
    KeyPreview = true;
    resize(420, 260);
    static_cast<TToolbarStrip &>(*this) = MontaToolbarStrip(this, 67, 25);
    B_OK = AdicionaBotao(ToolBar1, QStringLiteral("B_OK"), QStringLiteral("&OK"), QString());
    B_Cancela = AdicionaBotao(ToolBar1, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString());
    // The handlers go through virtual methods, so a descendant's override runs without wiring the
    // buttons again.
    B_OK->OnClick = [this](QObject *s) { B_OKClick(s); };
    B_Cancela->OnClick = [this](QObject *s) { B_CancelaClick(s); };
}

void TFilter::FormKeyPress(QObject *, QChar &Key) { TrataEnter(*this, Key, RegraFilter); }
void TFilter::B_OKClick(QObject *) { Close(); }
void TFilter::B_CancelaClick(QObject *) { Close(); }

} // namespace frame
