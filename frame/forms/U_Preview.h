#pragma once
// The preview of the module's reports: pages, zoom, print. The caller
// creates it into F_Preview, calls Execute with its report and releases it.
#include "platform/report/PreviewWindow.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"

class TF_Preview : public ui::TForm {
public:
    explicit TF_Preview(QWidget *owner = nullptr);

    // Shows the report modally; it stays the caller's.
    void Execute(report::Report &Report);

    bool Executed = false;
    report::PreviewModel Model;
    report::ReportViewer *ppViewer1;
    ui::TButton *B_Sair, *B_Imprime;
    ui::TButton *B_Primeira, *B_Anterior, *B_Proxima, *B_Ultima;
    ui::TNumEdit *NumEdit1;
    ui::TComboBox *AdrockComboBox1;
    ui::TLabel *L_Status;
    ui::TPopupMenu *PopupMenu1;
    ui::TMenuItem *Imprime1, *IrParaPagina1, *Zoom1, *Sair1;

    void FormShow(QObject *) override;
    void NumEdit1Enter(QObject *);
    void NumEdit1KeyDown(QObject *, ui::Word &Key, ui::TShiftState Shift);
    void B_ImprimeClick(QObject *);

private:
    void VaiParaPagina();
    report::Report *m_report = nullptr;
    report::PreparedReport m_paginas;
};

extern TF_Preview *F_Preview;
