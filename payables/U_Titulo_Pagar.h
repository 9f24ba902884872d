#pragma once
// The payable-title browse. In this module it is created unseen as the
// holder of the title query, through which every screen reads, creates,
// changes and deletes titles; the query's insert, post and delete rules
// live here whoever drives the query.
#include "frame/forms/C_EntryGrid2.h"

#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Grids.h"

#include <QPixmap>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <utility>

class TF_Titulo_Pagar_Detalhe;
namespace report {
class Report;
}

class TF_Titulo_Pagar : public frame::TF_EntryGrid2 {
    Q_OBJECT
public:
    explicit TF_Titulo_Pagar(QWidget *owner);
    ~TF_Titulo_Pagar() override;

    db::TQuery Q_TituloPagar;
    db::TUpdateSQL UpdateSQL1;
    db::TDataSource DS_TituloPagar;
    db::TQuery Q_Empresa;
    db::TDataSource DS_Empresa;
    // Q_Empresa opened again, before the title query is: the reads that
    // opening makes travel with it.
    void AbreEmpresas();
    db::TQuery Q_BloqueiaAlteracaoTitulo;
    db::TQuery Q_ValidaEmpresa;

    ui::TDBGrid *DBGrid1;
    // Search panel (the browse is never shown in this module).
    ui::TPanel *PanelPesquisa;
    ui::TComboBox *Combo_Empresa, *ComboBox1, *ComboBox2;
    ui::TEdit *Word_Search;
    ui::TRadioButton *RadioMaiuscula, *RadioMinuscula, *RadioIdentico;
    ui::TCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4;
    ui::TSpeedButton *B_Pesquisa;

    QString sql_titulo_pagar;
    QString v_origem = QStringLiteral("O");
    bool vCapitalGiro = false;
    bool titulo = false;
    bool v_CadastroContrato = false;
    int utiliza_devolucao = 0;
    double v_EmpresaDevolucao = 0, v_ClienteDevolucao = 0, v_ValorDevolucao = 0;
    double v_ValorContrato = 0;
    bool v_atualiza_modalidade = false;

    // The sections every opening switches, in the order they are switched off.
    static const QStringList &Criterios();

    // True while inserting a title of origin "D" with an emission window.
    bool habilitarDataEmissao(db::TDataSet &dataSet);
    int DiasEmissaoTituloAvulso();
    // The company picked on the browse, 0 for none.
    double EmpresaEscolhida();
    // The reads of a new title's defaults, none waiting for another's answer.
    QList<std::pair<QString, QVariantMap>> LeiturasDoNovo();
    // The read habilitarDataEmissao would make now, for a caller sending it
    // ahead: none when it would ask nothing.
    void AntecipaDataEmissao(db::TDataSet &dataSet, QList<std::pair<QString, QVariantMap>> &leituras);
    bool ValidaDataEmissao(db::TDataSet &dataSet);
    // The reads a save of the title starts with, bound on what the record
    // holds now, sent ahead with `juntas`; with `editaDepois`, also the
    // stored state the record reads when it is edited again after the save.
    // A save that writes the title reads that state again with its commit.
    void AntecipaGravacao(QList<std::pair<QString, QVariantMap>> juntas = {}, bool editaDepois = false);
    void AtualizaDescTipoDesconto();
    // Users without the view right see only the titles they created.
    bool PodeVisualizarTitulos();
    // The reads the list's criteria make as it opens, sent ahead with
    // queries of the screen's own and other readings that go with them.
    void AntecipaCriterios(const std::vector<db::TQuery *> &tambem = {},
                           QList<std::pair<QString, QVariantMap>> leituras = {});

    // The search of the panel: company, status boxes and the search text.
    void B_PesquisaClick(QObject *Sender);
    void ComboBox1Change(QObject *Sender);
    void Combo_EmpresaCloseUp(QObject *Sender);
    // Rewrites the comparison of the chosen section; only listed operators reach the text.
    void MontaOperadorPesquisa(const QString &secao, const QString &operador);

    void FormCreate(QObject *Sender) override;
    void FormShow(QObject *Sender) override;
    void Q_TituloPagarAfterScroll(db::TDataSet &DataSet);
    void FormDestroy(QObject *Sender) override;

    void Q_TituloPagarBeforeOpen(db::TDataSet &DataSet);
    void Q_TituloPagarAfterOpen(db::TDataSet &DataSet);
    void Q_TituloPagarAfterInsert(db::TDataSet &DataSet);
    void Q_TituloPagarBeforePost(db::TDataSet &DataSet);
    void Q_TituloPagarBeforeDelete(db::TDataSet &DataSet);
    void Q_TituloPagarAfterEdit(db::TDataSet &DataSet);
    void Q_TituloPagarAfterPost(db::TDataSet &DataSet);

    // ---- browse actions, listing, cheque request and receipts
    // (TituloPagarAcoes.cpp)
    ui::TSpeedButton *B_Recibo, *b_solicitacao;
    // "PagFor" column: no pending return, awaiting the electronic-payment return.
    QPixmap Image1, Image2;
    void B_NovoClick(QObject *Sender) override;
    void B_AlteraClick(QObject *Sender) override;
    void B_ExcluiClick(QObject *Sender) override;
    void B_PrintClick(QObject *Sender) override;
    void B_ReciboClick(QObject *Sender);
    void b_solicitacaoClick(QObject *Sender);
    void DBGrid1DrawColumnCell(QObject *Sender, ui::TGridDrawInfo &Info);
    void DBGrid1MouseUp(QObject *Sender);
    // Writes the audit row inside the caller's work (never committing it) and
    // clears `log`; a failure reaches the caller with `log` kept.
    void Registra_Log_Tolva(QString &log, const QString &action, const QString &form);
    void InserirTituloPagar(const QVariant &Id_Titulo_Pagar);
    // The audit text of the current row, with or without the collection site.
    QString TextoAuditoria(const QString &rotuloChave, const QVariant &chave, bool comLocal);
    // The listing of the title query as it is open.
    std::unique_ptr<report::Report> CriaListagem();

private:
    void CriaAcoes();
    db::TField &F(const QString &name) const { return Q_TituloPagar.FieldByName(name); }
    // Message dialog with OK, then the silent abort.
    [[noreturn]] void Recusa(const QString &mensagem, int tipo);
    // The origin choice of the detail as after an edit or a post.
    void AjustaOrigemDetalhe();
    // The sales order of the current title on the detail's caption.
    void LegendaOrdemVenda(TF_Titulo_Pagar_Detalhe &detalhe);
    // The read of the row's sales order caption; none without an order.
    std::optional<std::pair<QString, QVariantMap>> LeituraOrdemVenda();
    void PreparaPesquisa(bool retornoPagFor);
    void AplicaTextoPesquisa();
};

extern TF_Titulo_Pagar *F_Titulo_Pagar;
