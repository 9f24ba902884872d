/*
 * Declares the form that edits one bank, with its own fields and three child lists kept on
 * separate tabs. The lists follow one pattern: a query supplies the rows, an update object goes
 * with it for writing changes, and a data source links it to a grid. Dataset handlers take part
 * when a row is inserted and, for two of the lists, before it is posted, while the buttons start
 * those actions. Private methods build the screen one section at a time.
 */
#pragma once
// The bank detail: identity, electronic-payment settings, the drawn cheque
// whose parts open the cheque field dialogs, and the bank's barcode types,
// statement-reconciliation rules and financial products.
#include "frame/forms/C_DetailGrid2.h"

#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/PageControl.h"

// A forward declaration is enough because this header only stores and returns a pointer. Code that
// calls into the bank form needs its full definition.
class TF_Banco;

class TF_Banco_Detalhe : public frame::TF_DetailGrid2 {
    Q_OBJECT
public:
    TF_Banco_Detalhe(QWidget *owner, TF_Banco *banco);
    ~TF_Banco_Detalhe() override;

    TF_Banco *Banco() const { return m_banco; }

    // ---- header
    ui::TPanel *Panel_Cabecalho;
    // The control pointers have no initialiser here, so none may be read before the section that
    // builds it has run.
    ui::TDBEdit *DBEdit1, *DBEdit2, *DBEdit3;
    ui::TDBCheckBox *DBCheckBox1;
    ui::TPageControl *PageControl1;
    ui::TTabSheet *TS_PagamentoEletronico, *TS_Cheque, *TS_TipoCodBar, *TS_Extrato, *TS_ProdutosFinanceiros;

    // ---- electronic payment
    ui::TDBEdit *DBEdit9, *DBEdit10, *edtCodigoISPB, *DBEdit11, *DBEdit12, *edtNumeroInicialRemessa,
        *Edt_VersaoLayoutLote;
    ui::TcxDBComboBox *cxDBComboBox1;

    // ---- cheque
    ui::TPanel *Panel_Cheque;
    ui::TSpeedButton *b_valor, *b_extenso1, *b_extenso2, *b_nominal, *b_cidade, *b_ano, *btVencimento;
    ui::TDBEdit *DBEdit5, *DBEdit6, *DBEdit7, *DBEdit8;

    // ---- barcode types
    db::TQuery Q_TipoCodBar{QStringLiteral("Data_Base")};
    // Members are destroyed in reverse order of declaration: the data source goes first, then the
    // update object, then the query. Keep this order in all three lists, so the query outlives
    // what is attached to it.
    db::TUpdateSQL Upd_TipoCodBar;
    db::TDataSource DS_TipoCodBar;
    ui::TDBGrid *DBGrid1;
    ui::TSpeedButton *bt_AdicionaTpCodBar, *bt_ModificaTpCodBar, *bt_ExcluirTpCodBar, *b_copiaTpCodBar;
    ui::TPopupMenu *PopupMenu_TipoCodBar;

    // ---- statement rules
    db::TQuery Q_HistConcBanco{QStringLiteral("Data_Base")};
    db::TUpdateSQL Upd_HistConcBanco;
    db::TDataSource DS_HistConcBanco;
    ui::TDBGrid *DBGrid3;
    ui::TSpeedButton *b_adiciona, *b_modifica, *b_exclui;
    ui::TPopupMenu *PopupMenu_Extrato;

    // ---- financial products
    db::TQuery Q_ProdutoFinanceiro{QStringLiteral("Data_Base")};
    db::TUpdateSQL Upd_BancoProdutoFinanceiro;
    db::TDataSource DS_ProdutosFinanceiros;
    ui::TDBGrid *DBGrid2;
    ui::TSpeedButton *SpeedButton2, *SpeedButton4;

    void FormCreate(QObject *Sender) override;
    void FormShow(QObject *Sender) override;
    void FormDestroy(QObject *Sender) override;

    bool PossuiHomologacaoBoleto(const QVariant &codigoBanco);
    void HabilitaCamposBanco(bool editavel);
    // A bank being created or changed is saved and put back into edit, so
    // that the rows of its lists always refer to a stored bank.
    void GravaBancoEmEdicao();

    void DBEdit1Exit(QObject *Sender);
    void edtCodigoISPBChange(QObject *Sender);
    // Key comes by reference, so the handler can replace the typed character before its caller
    // goes on with it.
    void edtCodigoISPBKeyPress(QObject *Sender, QChar &Key);

    void b_valorClick(QObject *Sender);
    void b_extenso1Click(QObject *Sender);
    void b_extenso2Click(QObject *Sender);
    void b_nominalClick(QObject *Sender);
    void b_cidadeClick(QObject *Sender);
    void b_anoClick(QObject *Sender);
    void btVencimentoClick(QObject *Sender);

    void Q_TipoCodBarAfterInsert(db::TDataSet &DataSet);
    void Q_TipoCodBarBeforePost(db::TDataSet &DataSet);
    bool ExisteTipoCodBarPadrao(const QVariant &codigoBanco, const QVariant &idTipoCodBar);
    void bt_AdicionaTpCodBarClick(QObject *Sender);
    void bt_ModificaTpCodBarClick(QObject *Sender);
    void bt_ExcluirTpCodBarClick(QObject *Sender);
    void b_copiaTpCodBarClick(QObject *Sender);
    void DBGrid1DrawColumnCell(QObject *Sender, ui::TGridDrawInfo &Info);

    void Q_HistConcBancoAfterInsert(db::TDataSet &DataSet);
    void Q_HistConcBancoBeforePost(db::TDataSet &DataSet);
    void b_adicionaClick(QObject *Sender);
    void b_modificaClick(QObject *Sender);
    void b_excluiClick(QObject *Sender);

    // This list has an insert handler but no handler before posting, unlike the barcode types and
    // the statement rules.
    void Q_ProdutoFinanceiroAfterInsert(db::TDataSet &DataSet);
    void SpeedButton2Click(QObject *Sender);
    void SpeedButton4Click(QObject *Sender);

private:
    void MontaCabecalho();
    void MontaPagamentoEletronico();
    void MontaCheque();
    void MontaTipoCodBar();
    void MontaExtrato();
    void MontaProdutos();
    // Applies a product link's cached change at once, outside the bank's save.
    void AplicaProduto();
    // A QVariant can be null, which a plain number could not express, so test it before using it
    // as a key.
    QVariant CodigoBanco() const;
    TF_Banco *m_banco;
};

// A plain global pointer: it neither owns the form nor keeps it alive.
extern TF_Banco_Detalhe *F_Banco_Detalhe;
