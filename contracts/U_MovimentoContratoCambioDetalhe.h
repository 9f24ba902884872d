#pragma once
// Record editor of one movement of the movements browse: links an invoice
// to a contract for an amount within the balances, converts between the
// invoice's and the contract's currencies, liquidates or undoes a liquidation.
#include "frame/forms/C_DetailGrid5.h"

#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"

class TF_MovimentoContratoCambio;

class TF_MovimentoContratoCambioDetalhe : public frame::TF_DetailGrid5 {
    Q_OBJECT
public:
    TF_MovimentoContratoCambioDetalhe(QWidget *owner, TF_MovimentoContratoCambio *browse);

    TF_MovimentoContratoCambio *Browse;

    // The liquidation date when shown (0 when none), replaced on entering
    // its editor; 0 also stands for the editor's empty date.
    double oldDataLiquidacao = 0;
    double newDataLiquidacao = 0;
    double codigo_indice = 0;
    double V_CodigoIndiceInvoice = 0;

    ui::TSpeedButton *B_DesfazLiquidacao;
    ui::TPanel *pnlTop, *pnlTop2;
    ui::TDBText *DBText1, *DBText2, *DBText3, *DBText4, *DBText5, *DBText6;
    ui::TDBEdit *DBEdit1, *DBEdit2, *DBEdit3, *edtNotaFiscal;
    ui::TSpeedButton *SpeedButton1, *SpeedButton2, *btnNotaFiscal;
    ui::TEdit *edtSaldoVincular, *edtSaldoFinanceiroInvoice;
    ui::TLabel *Label10, *lbCotacao;
    ui::TLabel *LblCifraContratoCambio, *LblCifraSaldoInvoice, *LblCifraSaldoFinacContratoCambio,
        *LblCifraContratoInvoice, *LblCifraContratoCambioValor;
    ui::TDBNumEdit *Edt_CotacaoContratoCambio, *edtCotacao;
    ui::TDBText *Txt_ValorSaldoMoedaInvoice, *Txt_ValorMoedaContrato;
    ui::TcxDBDateEdit *cxDBDateEdit1, *cxDBDateEdit2;
    ui::TcxDBCheckBox *DBCheckBox1;

    db::TQuery Q_Parametro, Q_Invoice, Q_Total, Q_Cotacao;

    void HabilitaCampoCotacaoSaldoInvoice(const QString &cifraContrato, const QString &cifraInvoice);
    void CalculaValorMoedaContrato();
    void AtualizaValoresConvertidos();
    void DesfazLiquidacao();

    void FormShow(QObject *Sender) override;
    void FormClose(QObject *Sender, ui::TCloseAction &Action) override;
    void B_DesfazLiquidacaoClick(QObject *Sender);
    void SpeedButton1Click(QObject *Sender);
    void SpeedButton2Click(QObject *Sender);
    void btnNotaFiscalClick(QObject *Sender);
    void DBEdit1Exit(QObject *Sender);
    void DBEdit2Exit(QObject *Sender);
    void DBEdit3Exit(QObject *Sender);
    void edtNotaFiscalExit(QObject *Sender);
    void cxDBDateEdit1Exit(QObject *Sender);
    void cxDBDateEdit2Enter(QObject *Sender);
    void cxDBDateEdit2Exit(QObject *Sender);
    void Edt_CotacaoContratoCambioExit(QObject *Sender);
    void Q_TotalBeforeOpen(db::TDataSet &DataSet);
    void Q_CotacaoBeforeOpen(db::TDataSet &DataSet);

    // Reopens the balances of the record.
    void ReabreTotal();

private:
    db::TQuery &Mov() const;
    bool EmEdicao() const;
    void Editavel(QWidget *w, bool editavel);
    void PoeCifra(ui::TLabel *label, const QString &cifra);
};

extern TF_MovimentoContratoCambioDetalhe *F_MovimentoContratoCambioDetalhe;
