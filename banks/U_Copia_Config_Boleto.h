#pragma once
// Copies a barcode type with its field map to another bank.
#include "frame/forms/C_Filter.h"

#include "platform/ui/Controls.h"

class TF_Copia_Config_Boleto : public frame::TFilter {
    Q_OBJECT
public:
    explicit TF_Copia_Config_Boleto(QWidget *owner = nullptr);

    double codigoBancoOrigem = 0;
    double idTipoCodBarOrigem = 0;

    ui::TPanel *Panel1;
    ui::TLabel *L_BancoOrigem, *L_TipoCodBarOrigem, *Label36;
    ui::TNumEdit *edtBanco;
    ui::TSpeedButton *b_banco;

    void B_OKClick(QObject *Sender) override;
    void edtBancoExit(QObject *Sender);
    void edtBancoKeyDown(QObject *Sender, ui::Word &Key, ui::TShiftState Shift);
    void b_bancoClick(QObject *Sender);
    // Inserts the copy of the origin type and its map for the destination
    // bank; nothing when the origin type is gone. Runs inside the caller's
    // transaction.
    void Q_ExecCopia(double idTipoCodBarOrigem, double codigoBancoDestino);
};
