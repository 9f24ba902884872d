#pragma once
// Record editor of one payable title, on the title query of the payable-title
// browse: header, the "Documento" amounts with the net value as of today,
// the payment-instruction tab and the views of the title, with the control
// states each show decides.
#include <optional>
#include "frame/forms/C_DetailGrid2.h"
#include "payables/ITituloPagarModalidade.h"

#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/LazyForm.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PageControl.h"
#include "platform/report/Report.h"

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

    // ---- currency, quotation and settlement views
    db::TQuery Q_ConfigTolva, Q_Resumo, Q_Cotacao, Q_ConversaoOrigem, Q_ConversaoDestino, Q_NotaEntrada, Q_TipoBaixa,
        Q_Total, Q_TitulosAdiantamento, Q_HistoricoCancelamento, Q_HistoricoCancelamentoPagFor;
    db::TDataSource DSQ_Baixa, DS_Resumo, DS_Cotacao, ds_ConversaoOrigem, ds_ConversaoDestino, DS_NotaEntrada,
        DS_TipoBaixa, Ds_Total, DS_TitulosAdiantamento, dsHistoricoCancelamento, DTS_HistoricoCancelamentoPagFor;
    // The payment-history query as stored, restored before every reopening.
    QString sql_baixa;
    // "Histórico Pagamento".
    ui::TDBGrid *DBGrid1;
    ui::TSpeedButton *b_imprimir;
    ui::TPanel *Panel3, *pMoedaNacional, *pLegenda, *pCotacao, *pMoedaEstrangeira;
    ui::TLabel *lbMoedaNacional, *lbMoedaEstrangeira, *LbNacional, *LbEstrangeira1, *LbEstrangeira2, *Label42;
    ui::TDBText *DBText27, *DBText41, *DBText15, *DBText43, *DBText11, *DBText35, *DBText42, *DBTextCotacaoHoje;
    // "Documento": the exchange closing of a foreign-currency title.
    ui::TPanel *pnlFechamentoCambio;
    ui::TcxDBDateEdit *DBDateEdit5;
    ui::TDBEdit *DBEdit3;
    // "Nota Entrada" / "Compensação".
    ui::TGroupBox *gbNotaEntrada, *gbTipoBaixa;
    ui::TDBGrid *DBGridNotaEntrada, *DBGridTipoBaixa;
    ui::TSpeedButton *b_Vencimentos, *b_AnexosNota;
    ui::TPanel *p_Total;
    // Conversions, advances, cancellations.
    ui::TDBGrid *dbg_Origem, *dbg_Destino, *DBGridAdiantamento, *DBGridCancelamento, *DBGridCancelamentoPagFor;
    ui::TDBText *DBTextConversao, *DBTextDataConversao, *DBTextValorConversao, *DBTextTotalPago;

    void MostraPaineisMoeda(bool estrangeira);
    void MostraFechamentoCambio();
    void ContaTitulosCompensados();
    void Q_BaixaAfterOpen(db::TDataSet &DataSet);
    void DBGrid1DrawColumnCell(QObject *Sender, ui::TGridDrawInfo &Info);
    void Q_ResumoAfterOpen(db::TDataSet &DataSet);
    void Q_CotacaoBeforeOpen(db::TDataSet &DataSet);
    void Q_CotacaoAfterOpen(db::TDataSet &DataSet);
    void Q_ConversaoOrigemAfterOpen(db::TDataSet &DataSet);
    void Q_ConversaoDestinoAfterOpen(db::TDataSet &DataSet);
    void dbg_OrigemDrawColumnCell(QObject *Sender, ui::TGridDrawInfo &Info);
    void dbg_DestinoDrawColumnCell(QObject *Sender, ui::TGridDrawInfo &Info);
    void Q_NotaEntradaBeforeOpen(db::TDataSet &DataSet);
    void Q_NotaEntradaAfterOpen(db::TDataSet &DataSet);
    void Q_NotaEntradaAfterScroll(db::TDataSet &DataSet);
    void Q_TipoBaixaAfterOpen(db::TDataSet &DataSet);
    void Q_TotalAfterOpen(db::TDataSet &DataSet);
    void Q_TitulosAdiantamentoAfterOpen(db::TDataSet &DataSet);
    void Q_HistoricoCancelamentoAfterOpen(db::TDataSet &DataSet);
    // The currency panels by the title's index, the foreign one captioned with its symbol.
    void PaineisPelaMoeda();
    // Captions of the national panel's "Liquidado" rows by the currencies paid.
    void LegendasMoedas();
    // Opens the views of the title in the order the show needs them.
    void AbreVisoes(const QVariant &chave);
    // A lookup's statement and values, for its reader and for the show
    // that sends it ahead.
    using TLeitura = std::pair<QString, QVariantMap>;
    TLeitura LeituraLegendas() const;
    TLeitura LeituraCompensados() const;
    static TLeitura LeituraCifra(const QVariant &indice);
    static TLeitura LeituraPedidoCheque(const QVariant &chave);
    static TLeitura LeituraConversao(const QVariant &chave);
    // The reads the show makes from `etapa` on, on values the title's row
    // already gives, none waiting for another's rows: sent together in the
    // order the show makes them, and taken there as it opens each (those
    // whose answers wait already go no more). A few go at what they most
    // likely are (the payments' day, no foreign payment, no conversion),
    // and are read again where that is not so.
    enum TEtapaExibicao { InicioExibicao, AposInstrucoes };
    void AntecipaExibicao(const QVariant &chave, TEtapaExibicao etapa);
    // The reads of the value's exit that wait for no other's answer.
    void AntecipaSaidaValor();
    // The views a show opens last: cancellations, compensation.
    void AbreVisoesFinais(const QVariant &chave);

    // ---- payment history report (TituloPagarHistorico.cpp)
    std::unique_ptr<report::Report> RB_Relatorio;
    ui::TPopupMenu *PopupMenuHistorico;
    ui::TMenuItem *MenuItem6;
    void b_imprimirClick(QObject *Sender);
    void MenuItem6Click(QObject *Sender);
    void RB_RelatorioBeforePrint(report::Report &Report);
    void CriaHistoricoRelatorio();

    // ---- field entry and lookups of the header and "Documento"
    ui::TLabel *Label40, *Label9, *lblOrdemVenda;
    ui::TPanel *pnlOrdemVenda;
    ui::TDBEdit *edtOrdemExp;
    ui::TSpeedButton *btnOrdemVenda;
    // A lookup button: focuses its edit, opens its list, writes the chosen
    // code and runs the edit's exit. Refused while the button is disabled.
    void PesquisaCampo(ui::TSpeedButton *botao);
    // Raises "Empresa não permitida!" with the focus back on the asking control.
    void ValidaEmpresaPermitida(const QVariant &codigo, QWidget *controle);
    void BuscaLocalCobrancaUsuario();
    void DBEdit20Exit(QObject *Sender);
    void DBEdit13Exit(QObject *Sender);
    void DBEdit15Exit(QObject *Sender);
    void DBEdit2Exit(QObject *Sender);
    void DBEdit10Exit(QObject *Sender);
    void DBEdit4Exit(QObject *Sender);
    void DBEdit18Exit(QObject *Sender);
    void edtOrdemExpExit(QObject *Sender);
    void DBEdit1Exit(QObject *Sender);
    void DBEdit7Exit(QObject *Sender);
    void DBDateEdit2Exit(QObject *Sender);
    void DBDateEdit3Exit(QObject *Sender);
    // The title number with the characters banks refuse replaced.
    static QString LimpaNumeroTitulo(const QString &numero);

    // ---- origin choice
    void RG_OrigemEnter(QObject *Sender);
    void RG_OrigemChange(QObject *Sender);
    void RG_OrigemClick(QObject *Sender);
    void RG_OrigemExit(QObject *Sender);
    void desabilita_origem_avulso();
    void habilita_origem_previsao();
    // Radio index of an origin letter in the items built at creation.
    int IndiceOrigem(const QString &origem) const;
    // The invoice unlinking the user confirmed; written inside the next save.
    bool DesvinculaNotas = false;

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
    // The save running now is followed at once, in the same step, by the
    // title's edit (whose reading of its state then travels with the commit).
    bool EditaAposGravar() const { return m_editaAposGravar; }
    // The save the tabs ask for before a row is added, run by `grava`: a
    // title in edit whose every field, once the save's checks have run,
    // holds what was read or last saved is not written again (no field of
    // the row would change). The checks, the messages and the edit that
    // follows run as before.
    void GravaAntesDaLinha(const std::function<void()> &grava);
    // The reads of a click that decide whether that save runs (the clerk's
    // rights), sent with the save's own: none waits for another's answer,
    // and a save refused leaves them unused.
    void AntecipaGravacaoAntesDaLinha(QList<TLeitura> juntas, bool editaDepois);
    // Called by the title's AfterPost: true when the post, within such a
    // save, changed nothing, and its change was forgotten unwritten.
    bool EsqueceGravacaoSemAlteracao(db::TDataSet &titulo);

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
    ui::TPanel *Panel_Modalidade;
    ui::TDBText *DBTextValorCarteira;
    ui::TDBEdit *edtFavorecido;
    ui::TSpeedButton *btnFavorecido;
    ui::TDBText *txtFavorecido, *txtCNPJ, *txtBanco, *txtAgencia, *txtConta;
    ui::TLabel *lblCNPJ;
    void Q_Titulo_ModalidadeBeforeOpen(db::TDataSet &DataSet);
    void Q_Titulo_ModalidadeAfterOpen(db::TDataSet &DataSet);
    void Q_Titulo_ModalidadeAfterInsert(db::TDataSet &DataSet);
    void Q_Titulo_ModalidadeBeforePost(db::TDataSet &DataSet);
    // What the checks of an instruction row's save read first, none waiting
    // for another's answer: the totals its amount is checked against and
    // the switches (the modality form sends them with its exit's reads).
    void LeiturasDaGravacaoDaLinha(QList<TLeitura> &leituras);
    void Q_Titulo_ModalidadeAfterPost(db::TDataSet &DataSet);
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
    void CriaCampos();
    void CriaVisoes();
    void LigaOrigem();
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
    // The payments' statement and values, with or without the instruction rows' payments.
    void PreparaBaixa(db::TQuery &q, bool semInstrucoes);
    void PreparaBaixa(db::TQuery &q, bool semInstrucoes, double hoje);
    // The day the payments went ahead at with the rows' opening, if they did.
    std::optional<double> m_diaBaixasAntecipadas;
    // What the rows' opening reads besides the rows (see
    // Q_Titulo_ModalidadeAfterOpen): the clock, the payments at `dia`, and
    // the rights and updated value (`valor`, bound here) a change of the
    // portfolio value asks for; the queries among them go into `proprias`.
    void LeiturasDaAberturaDasInstrucoes(QList<std::pair<QString, QVariantMap>> &leituras, std::vector<db::TQuery *> &proprias,
                                         db::TQuery &valor, db::TQuery &semInstrucoes, db::TQuery &todas, double dia);
    // A row saved by the modality form, which the tab's buttons reopen the
    // rows after (ReabreInstrucoes): what that reopening reads travels with
    // the save's commit.
    void AntecipaReaberturaInstrucoes();
    bool m_reabreInstrucoes = false;
    bool m_editaAposGravar = false;
    // Within GravaAntesDaLinha, the title was in edit with nothing of its
    // own waiting in the cache.
    bool m_soOAlterado = false;
    // Saves the title, then edits it again, in one step.
    void GravaEEdita();
    // VALOR_CARTEIRA recomputed by the opening of the rows, stored with the title.
    void AtualizaCarteira(double carteira, bool semLinhas);
    // The CNPJ/CPF caption and mask of the favoured party.
    void MascaraFavorecido();
    // The instruction-tab actions need the right and, when they use it, the modality form.
    enum TAcaoInstrucao { Incluir, Alterar, Excluir };
    bool PodeAlterarInstrucoes(TAcaoInstrucao acao, bool usaForma);

    void VerificaPrazoMinimo(ui::TCloseAction &Action);
};

// Made by the browse the first time it is used.
extern ui::TLazyForm<TF_Titulo_Pagar_Detalhe> F_Titulo_Pagar_Detalhe;
