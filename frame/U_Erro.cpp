/*
 * Turns an exception into a message window. Translate takes the exception's text and sends it to
 * TrataContabilizacao when it contains CTB_ONLINE, otherwise to MostraTraduzida, which asks the
 * database for a wording the user can read. When either path throws, MostraBruta shows the raw
 * text without touching the database. The two Mostra methods store the raw text in
 * sMensagemTecnica before showing the form, because the copy command reads it from there. The flag
 * m_traduzindo marks that a message is being worked on, so that a second exception arriving
 * meanwhile takes a simpler way out.
 */
#include "frame/U_Erro.h"

#include "frame/U_ProcessarContabilizacaoInconsistencia.h"
#include "frame/common/U_TOLVA.h"
#include "platform/db/Query.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QClipboard>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>

namespace frame {

TF_Erro *F_Erro = nullptr;

// An rtl::Exception hands over its own message, so it is tried first; for other exceptions the
// bytes of what() are read as UTF-8.
QString MensagemDe(const std::exception &E)
{
    if (auto *e = dynamic_cast<const rtl::Exception *>(&E))
        return e->Message();
    return QString::fromUtf8(E.what());
}

namespace {

const QString kMarcaContabil = QStringLiteral("CTB_ONLINE");

QPixmap Fundo(int w, int h)
{
    // A new pixmap has undefined contents, so the gradient has to cover the full area before the
    // frame and the top bar are drawn.
    QPixmap p(w, h);
    QPainter painter(&p);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(1, QColor(222, 231, 243));
    painter.fillRect(0, 0, w, h, g);
    painter.setPen(QColor(10, 36, 106));
    // An outline drawn with a one-pixel pen reaches one pixel past the given size. At 430 by 190
    // the minus one puts the right edge on column 429 and the bottom on row 189, the last ones
    // inside.
    painter.drawRect(0, 0, w - 1, h - 1);
    painter.fillRect(0, 0, w, 4, QColor(10, 36, 106));
    return p;
}

// Runs an anonymous block on "Data_Base"; a statement that fails leaves
// nothing behind on the database's list.
void ExecutaBloco(const QStringList &linhas)
{
    db::TQuery q(QStringLiteral("Data_Base"));
    // The lines are joined with nothing between them, so each must bring its own blank or
    // semicolon: "BEGIN" followed by "  TOLVA_FIS..." stays two words thanks to the leading
    // blanks.
    q.SQL().Add(linhas.join(QString()));
    try {
        q.ExecSQL();
    } catch (...) {
        U_TOLVA::EsqueceConsultaFalha(q);
        throw;
    }
}

} // namespace

TF_Erro::TF_Erro(QWidget *owner) : ui::TForm(owner, QStringLiteral("F_Erro"))
{
    SetCaption(QStringLiteral("Mensagem"));
    SetBorderStyle(ui::bsNone);
    SetColor(ui::clWhite);
    SetClientSize(430, 190);

    Image1 = new ui::TImage(this, QStringLiteral("Image1"));
    Image1->SetBounds(0, 0, 430, 190);
    Image1->Stretch = true;
    Image1->SetPicture(Fundo(430, 190));
    Image2 = new ui::TImage(this, QStringLiteral("Image2"));
    Image2->SetBounds(16, 20, 48, 48);
    Image2->SetPicture(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));

    PopupMenu1 = new ui::TPopupMenu(this, QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->Add(QStringLiteral("Copiarinformaestcnicas1"), QStringLiteral("Copiar informações técnicas"));
    Fechar1 = PopupMenu1->Add(QStringLiteral("Fechar1"), QStringLiteral("Fechar"), ui::TextToShortCut(QStringLiteral("Enter")));

    Memo1 = new ui::TMemo(this, QStringLiteral("Memo1"));
    Memo1->SetBounds(80, 20, 334, 118);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->SetReadOnly(true);
    Memo1->SetColor(ui::clWhite);
    Memo1->PopupMenu = PopupMenu1;

    SpeedButton1 = new ui::TSpeedButton(this, QStringLiteral("SpeedButton1"));
    SpeedButton1->SetCaption(QStringLiteral("&OK"));
    SpeedButton1->SetBounds(334, 150, 80, 28);
    SpeedButton1->setCursor(Qt::PointingHandCursor);

    SpeedButton1->OnClick = [this](QObject *s) { SpeedButton1Click(s); };
    // The menu entry shares the button's handler, which makes its Enter shortcut another way to
    // press OK.
    Fechar1->OnClick = [this](QObject *s) { SpeedButton1Click(s); };
    Copiarinformaestcnicas1->OnClick = [this](QObject *s) { Copiarinformaestcnicas1Click(s); };
}

void TF_Erro::SpeedButton1Click(QObject *)
{
    SetModalResult(ui::mrOk);
}

// Pairs the text the user saw, read back from the memo, with the raw one. The two halves are equal
// when no translation was found.
QString TF_Erro::InformacoesTecnicas() const
{
    rtl::TStringList lista;
    lista.Add(QStringLiteral("****** Mensagem Exibida ******"));
    lista.Add(Memo1->Text());
    lista.Add(QString());
    lista.Add(QStringLiteral("****** Mensagem Técnica ******"));
    lista.Add(sMensagemTecnica);
    return lista.Text();
}

void TF_Erro::Copiarinformaestcnicas1Click(QObject *)
{
    QGuiApplication::clipboard()->setText(InformacoesTecnicas());
}

void TF_Erro::MostraBruta(const QString &mensagem)
{
    sMensagemTecnica = mensagem;
    Memo1->SetText(mensagem);
    ShowModal();
}

void TF_Erro::MostraTraduzida(const QString &mensagem)
{
    sMensagemTecnica = mensagem;
    QString texto;
    {
        // The inner block destroys the query before ShowModal, so it does not stay alive while the
        // dialog waits for the user.
        db::TQuery q(QStringLiteral("Data_Base"));
        try {
            q.SQL().Add(QStringLiteral("select tolva.pkg_erro.mensagem_erro(:1) mensagem from dual"));
            q.ParamByName(QStringLiteral("1")).SetAsString(mensagem);
            q.Open();
            texto = q.FieldByName(QStringLiteral("mensagem")).AsString();
        } catch (...) {
            // No translation to be had (the connection may be gone): the raw text.
            U_TOLVA::EsqueceConsultaFalha(q);
            texto.clear();
        }
    }
    // An empty answer from the database counts as no translation, just like a failed query, and
    // the raw message is shown.
    Memo1->SetText(texto.isEmpty() ? mensagem : texto);
    ShowModal();
}

// Has the database write down the inconsistencies, shows them if there are rows, then clears them.
// If the first block throws, nothing else here runs and Translate falls back to the raw text.
void TF_Erro::TrataContabilizacao(const QString &mensagem)
{
    ExecutaBloco({QStringLiteral("BEGIN"), QStringLiteral("  TOLVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;"),
                  QStringLiteral("END;")});
    bool mostrou = false;
    std::exception_ptr falha;
    try {
        ui::Application()->CreateForm(F_ProcessarContabilizacaoInconsistencia);
        db::TQuery &q = F_ProcessarContabilizacaoInconsistencia->Q_Inconsistencia;
        // The form's constructor has already opened this query, so it is closed and read again
        // before testing for rows.
        q.Close();
        U_TOLVA::AbreConsultaSegura(q);
        if (!q.IsEmpty()) {
            mostrou = true;
            F_ProcessarContabilizacaoInconsistencia->ShowModal();
        }
    } catch (...) {
        // The failure is held back instead of leaving at once, because the form must still be
        // freed and the recorded rows cleared.
        falha = std::current_exception();
    }
    if (F_ProcessarContabilizacaoInconsistencia)
        F_ProcessarContabilizacaoInconsistencia->Free();
    // The global would otherwise keep pointing at the freed form, and the null test above would no
    // longer protect the next call.
    F_ProcessarContabilizacaoInconsistencia = nullptr;
    ExecutaBloco({QStringLiteral("BEGIN"), QStringLiteral("  TOLVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;"),
                  QStringLiteral("  DELETE TOLVA_FIS.INCONSISTENCIA_CONTABILIZACAO;"), QStringLiteral("END;")});
    // Translate catches this and shows the accounting message raw; the text of the window's own
    // failure is not shown.
    if (falha)
        std::rethrow_exception(falha);
    // The accounting failed and its action was undone: without a list to show,
    // the user still has to learn of it.
    if (!mostrou)
        MostraTraduzida(mensagem);
}

void TF_Erro::Translate(QObject *, const std::exception &E)
{
    const QString mensagem = MensagemDe(E);
    // A value typed that is no value (an amount, a date) is the clerk's to
    // correct, and is told as the screens tell their own refusals: the
    // database has nothing to translate and there is nothing technical to copy.
    if (m_traduzindo || Modal() || dynamic_cast<const rtl::EConvertError *>(&E)) {
        try {
            ui::MessageDlg(mensagem, ui::mtError, ui::mbOK);
        } catch (...) {
        }
        return;
    }
    // Set before the database work, since translating runs queries and modal windows, during which
    // another exception can arrive here.
    m_traduzindo = true;
    try {
        if (mensagem.contains(kMarcaContabil))
            TrataContabilizacao(mensagem);
        else
            MostraTraduzida(mensagem);
    } catch (...) {
        try {
            // A dialog that is already on screen cannot be shown modally a second time, so in that
            // case the exception is dropped.
            if (!Modal())
                MostraBruta(mensagem);
        } catch (...) {
        }
    }
    // Reached on both outcomes, as the handlers above swallow what they catch. Left at true, it
    // would send later errors to the plain message box.
    m_traduzindo = false;
}

} // namespace frame
