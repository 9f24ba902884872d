/*
 * Declares the form that edits the current rule of the data source it receives. The credit and
 * debit sides mirror each other, each with a code box, a search button, a description text and its
 * own handlers.
 */
#pragma once
// Editor of one statement-reconciliation rule of a bank: the statement text
// and the bank histories booked for credits and debits.
#include "frame/forms/C_DetailGrid2.h"

#include "platform/db/DataSource.h"
#include "platform/ui/DBControls.h"

class TF_Banco_Detalhe_Extrato_Bancario : public frame::TF_DetailGrid2 {
    Q_OBJECT
public:
    TF_Banco_Detalhe_Extrato_Bancario(QWidget *owner, db::TDataSource *dsRegra);
    ~TF_Banco_Detalhe_Extrato_Bancario() override;

    ui::TPanel *Panel1;
    ui::TDBEdit *DBEdit1, *DBEdit2, *DBEdit3;
    ui::TSpeedButton *b_banco, *b_bancoDeb;
    ui::TDBText *DBText1, *DBText2;
    ui::TDBCheckBox *DBCheckBox1;
    ui::TDBRadioGroup *rdgFormaBuscaHist;

    void FormShow(QObject *Sender) override;
    void Novo() override;
    void DBEdit2Exit(QObject *Sender);
    void DBEdit3Exit(QObject *Sender);
    void DBEdit2KeyDown(QObject *Sender, ui::Word &Key, ui::TShiftState Shift);
    void DBEdit3KeyDown(QObject *Sender, ui::Word &Key, ui::TShiftState Shift);
    void b_bancoClick(QObject *Sender);
    void b_bancoDebClick(QObject *Sender);

private:
    // Kept from the constructor and read again whenever a code is checked or searched, so the data
    // source must stay alive as long as the form is in use.
    db::TDataSource *m_ds;
};

extern TF_Banco_Detalhe_Extrato_Bancario *F_Banco_Detalhe_Extrato_Bancario;
