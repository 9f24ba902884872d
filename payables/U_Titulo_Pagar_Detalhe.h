#pragma once
// Record editor of one payable title, on the title query of the payable-title
// browse: header, the "Documento" amounts with the net value as of today,
// the payment-instruction tab and the views of the title, with the control
// states each show decides.
#include "frame/forms/C_DetailGrid2.h"
#include "payables/ITituloPagarModalidade.h"

#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/PageControl.h"

class TF_Titulo_Pagar;
class TTituloPagarDistribuicao;
class TTituloPagarOcorrencias;
class TTituloPagarAnexos;

class TF_Titulo_Pagar_Detalhe : public frame::TF_DetailGrid2 {
    Q_OBJECT
public:
    TF_Titulo_Pagar_Detalhe(QWidget *owner, TF_Titulo_Pagar *browse);
    ~TF_Titulo_Pagar_Detalhe() override;

    TF_Titulo_Pagar *Browse;

    bool AtivaOuDesativa = false;
    bool AdiantamentoFornecedorDetalhe = false;
    bool aprovacao = false;
    bool v_nota_entrada_fechado = false;
    bool altera_distribuicao = false;
    int plano_contas_unificado = 0;
    int gerou_parcela = 0;
    bool nao_gravou = false;
    QString numero;
    int oldOrigem = -1;
    QString tela_aprovacao_titulo_chamou;

    ui::TSpeedButton *b_parcela;
    // Header.
    ui::TPanel *Panel1;
    ui::TDBText *DBText1, *DBText16, *DBText2, *DBText3, *DBText4, *DBText25;
    ui::TDBEdit *DBEdit13, *DBEdit20, *DBEdit15, *DBEdit1, *DBEdit2, *DBEdit18, *dbdtDocumento;
    ui::TSpeedButton *B_Local, *b_Empresa, *B_Especie, *b_Fornecedor, *B_Contrato, *b_Matricula;
    ui::TDBRadioGroup *RG_Origem;
    ui::TLabel *Label32;
    // Pages.
    ui::TPageControl *PageControl1;
    ui::TTabSheet *TabSheet1, *TabSheet2, *tbFavorecido, *TabSheet4, *TabSheet3, *TabSheet5, *tabAnexos, *TabSheet6,
        *TabSheet7, *tbs_Conversao, *tabTitulosAdiantamento, *tbHistoricoCancelamentoBaixa, *tbsHistoricoAprovacao;
    // "Documento".
    ui::TcxDBDateEdit *DBDateEdit1, *DBDateEdit2, *DBDateEdit3, *DBDateEdit4;
    ui::TDBEdit *DBEdit7, *DBEdit4, *DBEdit8, *dbMultaPerc, *DBEdit9, *dbMoraPerc, *DBEdit12, *DBEdit16,
        *dbEdtTaxaBoleto, *DBEdit10, *DBEdit11, *DBEdit14;
    ui::TAdrockDBCalcEdit *AdrockDBCalcEdit4;
    ui::TDBComboBox *DBComboBox1;
    ui::TDBText *DBText26, *DBText7, *DBText5, *DBText6, *DBText28;
    ui::TSpeedButton *b_indice, *b_Banco;
    ui::TLabel *Label45, *lblEmissao;
    ui::TPageControl *pgcObservacao;
    ui::TcxDBMemo *edmObservacao, *edmObservacaoPagFor;
    // "Modalidade Pagamento".
    ui::TDBGrid *DBGrid3;
    ui::TSpeedButton *SpeedButton1, *SpeedButton2, *SpeedButton3;
    ui::TPopupMenu *PopupMenu3;
    // Cost-tab buttons the control states switch (the cost lines are their own screen).
    ui::TSpeedButton *b_adiciona, *b_modifica, *b_exclui, *b_add_ocorrencia, *b_del_ocorrencia;
    // Approval history.
    ui::TDBGrid *DBGridAprovacao;

    db::TQuery Q_Titulo_Modalidade, Q_Total_Modalidade, Q_ValorAtualizado, Q_Baixa, Q_Custo_Titulo_Pagar,
        Q_HistoricoAprovacao, Q_Parametros;
    db::TDataSource DS_Titulo_Modalidade, DS_HistoricoAprovacao;

    std::unique_ptr<titulopagar::ITituloPagarModalidade> F_Titulo_Pagar_Detalhe_Modalidade;
    // The cost, occurrence and attachment tabs, children of the detail and
    // built once by its creation.
    TTituloPagarDistribuicao *Distribuicao = nullptr;
    TTituloPagarOcorrencias *Ocorrencias = nullptr;
    TTituloPagarAnexos *Anexos = nullptr;

    // ---- amounts
    double CalculaValorAtualizadoHoje();
    void Calcula_Valor_Liquido();
    double BuscaValorIndice(const QVariant &indice);
    void BuscaCifraMoeda(const QVariant &indice, QString &cifra);

    // ---- control states
    void AtivaDesativaControle();
    void RecarregaTitulo();
    void HabilitaDataEmissao();
    // The origin choice as the title's origin allows it.
    void AjustaOrigem(const QString &origem);
    // With data replication the company is fixed once the title has one.
    void TravaEmpresa();
    // The emission date accepted: its edit is closed.
    void FechaDataEmissao();
    bool TemLinhasCusto();

    // Run after a save has committed: work that commits by itself (the cost
    // lines' regeneration) belongs here, never inside the save.
    std::function<void()> AposGravar;
    // The cost allocation's routines, set by the cost lines when they attach
    // to the detail; either may refuse with the silent abort.
    std::function<void()> GeraCustoTituloPagar, Verifica_Rateio;
    void Grava() override;

    // Saves the title without a transaction of its own and puts it back into edit.
    void Gravar(db::TQuery &query);

    void FormCreate(QObject *Sender) override;
    void FormShow(QObject *Sender) override;
    void FormClose(QObject *Sender, ui::TCloseAction &Action) override;
    void FormDestroy(QObject *Sender) override;
    void B_GravaClick(QObject *Sender) override;
    void B_NovoClick(QObject *Sender) override;
    void PageControl1Change(QObject *Sender);
    void SpeedButton1Click(QObject *Sender);
    void SpeedButton2Click(QObject *Sender);
    void SpeedButton3Click(QObject *Sender);
    void DBGrid3DblClick(QObject *Sender);

    void dbMultaPercExit(QObject *Sender);
    void DBEdit8Exit(QObject *Sender);
    void dbMoraPercExit(QObject *Sender);
    void DBEdit9Exit(QObject *Sender);
    void DBEdit12Exit(QObject *Sender);
    void AdrockDBCalcEdit4Exit(QObject *Sender);
    void DBComboBox1Exit(QObject *Sender);
    void DBEdit16Exit(QObject *Sender);
    void dbEdtTaxaBoletoExit(QObject *Sender);

    // ---- payment-instruction rows and the favoured party
    // (TituloPagarInstrucoes.cpp)
    db::TUpdateSQL Upd_Titulo_Modalidade;
    db::TQuery Q_Aux;
    // Full text of the payment history, restored before every reopening.
    QString sql_baixa;
    ui::TPanel *Panel_Modalidade;
    ui::TDBText *DBTextValorCarteira;
    ui::TDBEdit *edtFavorecido;
    ui::TSpeedButton *btnFavorecido;
    ui::TDBText *txtFavorecido, *txtCNPJ, *txtBanco, *txtAgencia, *txtConta;
    ui::TLabel *lblCNPJ;
    void Q_Titulo_ModalidadeAfterOpen(db::TDataSet &DataSet);
    void Q_Titulo_ModalidadeAfterInsert(db::TDataSet &DataSet);
    void Q_Titulo_ModalidadeBeforePost(db::TDataSet &DataSet);
    // The favoured party's CNPJ or CPF of the instruction row being saved.
    void ValidaFavorecidoCnpjCpf();
    void edtFavorecidoExit(QObject *Sender);
    void edtFavorecidoKeyDown(QObject *Sender, ui::Word &Key, ui::TShiftState Shift);
    void btnFavorecidoClick(QObject *Sender);
    // Gross sum of the payment history outside instruction rows; leaves the
    // history open on its filtered text.
    double SomaPagamentosSemModalidade();
    // The browse's return mode: the detail edits the instruction rows itself.
    bool ModoDevolucao() const;

private:
    db::TQuery &T() const { return *MainTable; }
    bool EmEdicao() const;
    void Habilita(std::initializer_list<QWidget *> controles, bool on);
    void RegraEmpresa();
    void RegraAbaOrigem();
    void EstadosDaExibicao();
    void Cor(QWidget *w);
    void ReabreInstrucoes();
    // The "Modalidade Pagamento" and "Favorecido" tabs with their queries.
    void CriaInstrucoes();
    // The payment history on its full text, or without the payments of instruction rows.
    void ReabreBaixa(bool semInstrucoes);
    // VALOR_CARTEIRA recomputed by the opening of the rows, stored with the title.
    void AtualizaCarteira(double carteira, bool semLinhas);
    // The CNPJ/CPF caption and mask of the favoured party.
    void MascaraFavorecido();
    // The instruction-tab actions need the right and, when they use it, the modality form.
    enum TAcaoInstrucao { Incluir, Alterar, Excluir };
    bool PodeAlterarInstrucoes(TAcaoInstrucao acao, bool usaForma);

    void VerificaPrazoMinimo(ui::TCloseAction &Action);
};

extern TF_Titulo_Pagar_Detalhe *F_Titulo_Pagar_Detalhe;
