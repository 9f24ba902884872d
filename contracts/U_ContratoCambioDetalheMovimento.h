/*
 * Declares a form that works on the current row of the detail's movement query: the search buttons
 * and exit handlers both write to that row, and showing the form sets its locks from the query's
 * state.
 */
#pragma once
// Editor of one bank movement or financial expense of a contract, on the
// contract detail's movement query.
#include "frame/forms/C_DetailGrid5.h"

#include "platform/ui/DBControls.h"

class TF_ContratoCambioDetalhe;

class TF_ContratoCambioDetalheMovimento : public frame::TF_DetailGrid5 {
public:
    explicit TF_ContratoCambioDetalheMovimento(TF_ContratoCambioDetalhe *detalhe);
    ~TF_ContratoCambioDetalheMovimento() override;

    // The form reads the queries, the data source and the chart-of-accounts flag through this
    // pointer, so the detail has to outlive it.
    TF_ContratoCambioDetalhe *Detalhe;
    ui::TDBEdit *DBEdit1, *DBEditNOME_CONTA_CORRENTE, *DBEdit2, *DBEditDESCRICAO_HISTORICO, *DBEdit3,
        *DBEditDESCRICAO_EMPENHO, *DBEdit5;
    ui::TSpeedButton *b_PesquisaConta, *b_PesquisaHistorico, *b_PesquisaEmpenho;
    ui::TLabel *lbEmpenho, *LabelValor;
    ui::TcxDBDateEdit *cxDBDateEdit1;
    // Expense mode: only histories of debit species.
    bool vDespesasFinanceiras = false;

    void FormShow(QObject *Sender) override;
    void b_PesquisaContaClick(QObject *Sender);
    void b_PesquisaHistoricoClick(QObject *Sender);
    void b_PesquisaEmpenhoClick(QObject *Sender);
    void DBEdit1Exit(QObject *Sender);
    void DBEdit2Exit(QObject *Sender);
    void DBEdit3Exit(QObject *Sender);

private:
    void RotuloValor(const QString &cifra);
    bool Pesquisa(ui::TDBEdit *edit, const QString &sql, int resultField, const QString &campo, const QVariantMap &binds);
};

extern TF_ContratoCambioDetalheMovimento *F_ContratoCambioDetalheMovimento;
