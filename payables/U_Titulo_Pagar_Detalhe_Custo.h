#pragma once
// Cost allocation of a payable title ("Distribuição Financeira"): the lines
// tab of the title detail with its totals, rights and save rules, and the
// record editor of one line.
#include "frame/forms/C_DetailGrid2.h"

#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Grids.h"

#include <QObject>

class TF_Titulo_Pagar_Detalhe;
class TF_Titulo_Pagar_Detalhe_Custo;

// The cost tab of a title detail. Built on the detail's "Distribuição
// Financeira" page, it drives the detail's buttons b_adiciona, b_modifica
// and b_exclui and takes over its Q_Custo_Titulo_Pagar.
class TTituloPagarDistribuicao : public QObject {
    Q_OBJECT
public:
    enum Acao { Adicionar = 0, Alterar = 1, Excluir = 2 };

    explicit TTituloPagarDistribuicao(TF_Titulo_Pagar_Detalhe &detalhe);
    ~TTituloPagarDistribuicao() override;

    TF_Titulo_Pagar_Detalhe &Detalhe;
    db::TQuery &Q_Custo_Titulo_Pagar;
    db::TQuery Q_Total_Custo;
    db::TDataSource DS_Custo_Titulo_Pagar, DS_Total_Custo;
    db::TUpdateSQL Upd_Custo_Titulo_Pagar;

    ui::TDBGrid *DBGrid2;
    ui::TLabel *L_Valor_Titulo, *L_Distribuido, *L_A_Distribuir, *Label44;
    ui::TEdit *Edit2;
    ui::TSpeedButton *SpeedButton4, *SpeedButton5;
    ui::TPanel *Panel12;
    TF_Titulo_Pagar_Detalhe_Custo *Editor;

    // True when the user may act on the lines; otherwise a message and the silent abort.
    bool VerificaPermissaoDistribuicao(int acao);
    void b_adicionaClick(QObject *Sender);
    void b_modificaClick(QObject *Sender);
    void b_excluiClick(QObject *Sender);

    void Q_Custo_Titulo_PagarAfterOpen(db::TDataSet &DataSet);
    void Q_Custo_Titulo_PagarAfterInsert(db::TDataSet &DataSet);
    void Q_Custo_Titulo_PagarBeforePost(db::TDataSet &DataSet);
    void Q_Custo_Titulo_PagarAfterPost(db::TDataSet &DataSet);
    void Q_Custo_Titulo_PagarBeforeDelete(db::TDataSet &DataSet);
    void Q_Custo_Titulo_PagarAfterScroll(db::TDataSet &DataSet);
    void Q_Total_CustoAfterOpen(db::TDataSet &DataSet);

    // Refuses (message, silent abort) a title that must be fully allocated and is not, to the cent.
    void Verifica_Rateio();
    // Regenerates the lines of a purchase-invoice title. Inside a save
    // transaction it only marks the work, done by GeraCustoPendente after the commit.
    void GeraCustoTituloPagar();
    void GeraCustoPendente();
    bool CustoPendente() const { return m_pendente; }

    void SpeedButton4Click(QObject *Sender);
    void SpeedButton5Click(QObject *Sender);
    void Edit2KeyDown(QObject *Sender, ui::Word &Key, ui::TShiftState Shift);

    // Reopens the lines (and through them the totals) on the title's key.
    void ReabreLinhas();
    void ReabreTotais();
    // The totals' statement bound to the title, closed, not opened.
    void PreparaTotais();
    // The browse's return mode: lines written here, without the editor's protocol.
    bool ModoDevolucao() const;
    void MostraEditor();
    // What is left to distribute: A_DISTRIBUIR of the totals, or the title's value without lines.
    double ADistribuir();

private:
    db::TQuery &T() const;
    QVariant Chave() const;
    bool TituloAlterado() const;
    bool NotaComCustoPropria() const;
    void Recusa(const QString &mensagem, ui::TMsgDlgType tipo);
    void Regenera();
    bool m_pendente = false;
    int m_totaisLidos = 0;   // openings of the totals, for a reopening that one just made needless
    int m_totaisDaInsercao = -1;   // the opening a new line's insertion made
};

class TF_Titulo_Pagar_Detalhe_Custo : public frame::TF_DetailGrid2 {
    Q_OBJECT
public:
    TF_Titulo_Pagar_Detalhe_Custo(QWidget *owner, TTituloPagarDistribuicao &distribuicao);

    TTituloPagarDistribuicao &Distribuicao;
    int plano_contas_unificado = 0;

    ui::TDBEdit *DBEdit1, *DBEdit2, *DBEdit3, *DBEdit4;
    ui::TDBText *DBText1, *DBText2, *DBText4, *DBText12, *DBText13;
    ui::TSpeedButton *b_empenho, *b_objeto, *btn_historico;
    ui::TGroupBox *GroupBox1;
    ui::TLabel *Label3, *L_Conta_Contabil;
    ui::TDBMemo *DBMemo1;
    ui::TPanel *Panelhistorico;

    db::TQuery Q_ContaContabil;

    // Reloads the account of the commitment and fills, clears or frees the cost object as the account asks.
    void verifica_conta_contabil(double codigo_empenho);
    // The account's reading for the empenho given, set but not opened (on
    // Q_ContaContabil or a copy of it).
    void PreparaContaContabil(db::TQuery &q, double codigo_empenho) const;
    // Reads sent ahead together, the account's reading with them where the
    // chart is unified (a field's exit, the line's save).
    void AntecipaComConta(double codigo_empenho, const QList<std::pair<QString, QVariantMap>> &leituras) const;

    void FormShow(QObject *Sender) override;
    void FormClose(QObject *Sender, ui::TCloseAction &Action) override;
    void B_GravaClick(QObject *Sender) override;
    // The save running now is its Grava button's, which closes the editor
    // after it (and the close reads the totals again).
    bool FechaAposGravar() const { return m_fechaAposGravar; }
    void DBEdit3Exit(QObject *Sender);
    void DBEdit2Exit(QObject *Sender);
    void DBEdit4Exit(QObject *Sender);
    void b_empenhoClick(QObject *Sender);
    void b_objetoClick(QObject *Sender);
    void btn_historicoClick(QObject *Sender);

private:
    db::TQuery &L() const { return Distribuicao.Q_Custo_Titulo_Pagar; }
    QVariant Empresa() const;
    void EmEdicao();
    void MostraContaContabil(bool verificado);
    QString SqlEmpenhos(bool comCodigo) const;
    QString SqlObjetos(bool comCodigo) const;
    QVariantMap ValoresDaLinha() const;
    std::pair<QString, QVariantMap> LeituraContaContabil(bool verificado) const;
    void Escolhe(ui::TDBEdit *edit, const QString &sql, int resultado, int campoPadrao, int operador,
                 const QVariantMap &valores, const QString &campo);
    bool m_fechaAposGravar = false;
};

extern TF_Titulo_Pagar_Detalhe_Custo *F_Titulo_Pagar_Detalhe_Custo;
