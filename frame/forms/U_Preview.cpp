/*
 * Shows a report's pages in a modal window with paging, zoom and printing. Execute stores the
 * report and opens the window, while preparing the pages waits until the page box is entered,
 * which FormShow brings about. From then on the buttons, the keys and the page box steer Model,
 * and its signals write the page number and status back to the controls. Executed tells whether
 * the pages of the current showing have been prepared.
 */
#include "frame/forms/U_Preview.h"

#include "platform/report/Printing.h"
#include "platform/ui/Application.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TF_Preview *F_Preview = nullptr;

namespace {

ui::TButton *Botao(QWidget *pai, const QString &nome, const QString &legenda, const QString &dica)
{
    auto *b = new ui::TButton(pai, nome);
    b->SetCaption(legenda);
    b->SetHint(dica);
    return b;
}

// Translates the form's key codes into Qt's for report::PreviewKey. The result 0 means the key has
// no part in paging and is left alone.
int TeclaQt(ui::Word vk)
{
    switch (vk) {
    case ui::VK_PRIOR: return Qt::Key_PageUp;
    case ui::VK_NEXT: return Qt::Key_PageDown;
    case ui::VK_HOME: return Qt::Key_Home;
    case ui::VK_END: return Qt::Key_End;
    case ui::VK_UP: return Qt::Key_Up;
    case ui::VK_DOWN: return Qt::Key_Down;
    case ui::VK_LEFT: return Qt::Key_Left;
    case ui::VK_RIGHT: return Qt::Key_Right;
    default: return 0;
    }
}

} // namespace

TF_Preview::TF_Preview(QWidget *owner) : TForm(owner, "F_Preview")
{
    SetCaption("Visualização");
    SetWindowState(ui::wsMaximized);
    resize(900, 640);

    auto *barra = new ui::TPanel(this, "Panel_ToolBar");
    auto *b = new QHBoxLayout(barra);
    b->setContentsMargins(2, 2, 2, 2);
    B_Sair = Botao(barra, "B_Sair", "&Sair", "Fechar a janela");
    B_Imprime = Botao(barra, "B_Imprime", "&Imprime", "Imprimir o relatório");
    B_Primeira = Botao(barra, "B_Primeira", "|<", "Primeira página");
    B_Anterior = Botao(barra, "B_Anterior", "<", "Página anterior");
    B_Proxima = Botao(barra, "B_Proxima", ">", "Próxima página");
    B_Ultima = Botao(barra, "B_Ultima", ">|", "Última página");
    NumEdit1 = new ui::TNumEdit(barra, "NumEdit1");
    NumEdit1->SetHint("Ir para a página ...");
    NumEdit1->setAlignment(Qt::AlignCenter);
    NumEdit1->setFixedWidth(60);
    NumEdit1->SetValue(1);
    AdrockComboBox1 = new ui::TComboBox(barra, "AdrockComboBox1");
    AdrockComboBox1->SetStyle(ui::csDropDownList);
    AdrockComboBox1->SetItems(report::PreviewModel::ZoomChoices());
    for (QWidget *w : std::initializer_list<QWidget *>{B_Sair, B_Imprime, B_Primeira, B_Anterior, B_Proxima, B_Ultima})
        b->addWidget(w);
    b->addSpacing(12);
    b->addWidget(new ui::TLabel(barra, "Label1", "Paginação"));
    b->addWidget(NumEdit1);
    b->addSpacing(12);
    b->addWidget(new ui::TLabel(barra, "Label2", "Zoom"));
    b->addWidget(AdrockComboBox1);
    b->addStretch();
    // The page box takes the focus first.
    NumEdit1->TabOrder = 0;

    ppViewer1 = new report::ReportViewer(m_paginas, Model, this);
    ppViewer1->setObjectName("ppViewer1");
    L_Status = new ui::TLabel(this, "L_Status");

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(barra);
    layout->addWidget(ppViewer1, 1);
    layout->addWidget(L_Status);

    PopupMenu1 = new ui::TPopupMenu(this, "PopupMenu1");
    Imprime1 = PopupMenu1->Add("Imprime1", "Imprime", ui::scCtrl | 'P');
    IrParaPagina1 = PopupMenu1->Add("IrParaPagina1", "Ir para página ...", ui::scCtrl | 'G');
    Zoom1 = PopupMenu1->Add("Zoom1", "Zoom", ui::scCtrl | 'Z');
    Sair1 = PopupMenu1->Add("Sair1", "Sair", ui::VK_ESCAPE);
    PopupMenu = PopupMenu1;

    B_Sair->OnClick = [this](QObject *) { Close(); };
    Sair1->OnClick = [this](QObject *) { Close(); };
    B_Imprime->OnClick = [this](QObject *s) { B_ImprimeClick(s); };
    Imprime1->OnClick = [this](QObject *s) { B_ImprimeClick(s); };
    IrParaPagina1->OnClick = [this](QObject *) { SetActiveControl(NumEdit1); };
    Zoom1->OnClick = [this](QObject *) { SetActiveControl(AdrockComboBox1); };
    B_Primeira->OnClick = [this](QObject *) { Model.First(); };
    B_Anterior->OnClick = [this](QObject *) { Model.Prior(); };
    B_Proxima->OnClick = [this](QObject *) { Model.Next(); };
    B_Ultima->OnClick = [this](QObject *) { Model.Last(); };
    // Hands the focus back to the page box, whose key handler does the paging; otherwise the arrow
    // keys would go on changing the zoom.
    AdrockComboBox1->OnChange = [this](QObject *) {
        Model.SetZoomChoice(AdrockComboBox1->ItemIndex());
        SetActiveControl(NumEdit1);
    };
    NumEdit1->OnEnter = [this](QObject *s) { NumEdit1Enter(s); };
    NumEdit1->OnExit = [this](QObject *) { VaiParaPagina(); };
    NumEdit1->OnKeyDown = [this](QObject *s, ui::Word &k, ui::TShiftState sh) { NumEdit1KeyDown(s, k, sh); };
    // Keeps the box in step with the model, whichever button or key turned the page.
    QObject::connect(&Model, &report::PreviewModel::PageChanged, this, [this](int page) { NumEdit1->SetValue(page); });
    QObject::connect(&Model, &report::PreviewModel::StatusChanged, this,
                     [this](const QString &status) { L_Status->SetCaption(status); });
}

// Only a pointer is kept, so the report has to stay alive for as long as the window is shown.
void TF_Preview::Execute(report::Report &Report)
{
    m_report = &Report;
    ShowModal();
}

void TF_Preview::FormShow(QObject *)
{
    // Cleared before the focus moves, because entering the page box prepares the report only while
    // this is false.
    Executed = false;
    AdrockComboBox1->SetItemIndex(0);
    Model.SetZoomChoice(0);
    // A new showing enters the page box again, even when it kept the focus.
    if (ActiveControl() == NumEdit1) NumEdit1Enter(NumEdit1);
    else SetActiveControl(NumEdit1);
}

// Prepares the pages once per showing: the box gains the focus many times, and later entries stop
// at Executed. The flag is set only after Prepare returns, so if that throws, the next entry tries
// again.
void TF_Preview::NumEdit1Enter(QObject *)
{
    if (Executed || !m_report) return;
    m_paginas = m_report->Prepare();
    Executed = true;
    // The model needs a page size even when the report has no pages, so A4 in the report's
    // orientation stands in.
    const QSizeF tamanho = m_paginas.PageCount() ? m_paginas.Page(0).Size() : report::A4SizePx(m_report->PageOrientation());
    Model.SetPages(m_paginas.PageCount(), tamanho);
    Model.First();
    NumEdit1->SetValue(Model.Page());
    L_Status->SetCaption(Model.StatusText());
    ppViewer1->viewport()->update();
}

// Runs on Enter and when the box loses the focus. Before the pages are prepared there is nowhere
// to go, so it does nothing. Fractions are cut off: 2.7 leads to page 2.
void TF_Preview::VaiParaPagina()
{
    if (Executed) Model.GoTo(int(NumEdit1->Value()));
}

void TF_Preview::NumEdit1KeyDown(QObject *, ui::Word &Key, ui::TShiftState Shift)
{
    if (Key == ui::VK_RETURN) {
        VaiParaPagina();
        Key = 0;
        return;
    }
    const int tecla = TeclaQt(Key);
    // Key becomes 0, meaning handled, only if the preview used it; digits and other keys still
    // reach the box for typing.
    if (tecla && report::PreviewKey(Model, tecla, (Shift & ui::ssCtrl) ? Qt::ControlModifier : Qt::NoModifier)) Key = 0;
}

void TF_Preview::B_ImprimeClick(QObject *)
{
    if (!m_report) return;
    // Printing needs the prepared pages, so they are made here if the page box has not been
    // entered yet.
    if (!Executed) NumEdit1Enter(NumEdit1);
    report::PrinterSystem::Current().Print(m_paginas, m_report->PrinterSettings());
}
