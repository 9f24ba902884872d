#pragma once
// Occurrences of a payable title: the "Ocorrências" tab of the title detail
// with its add and delete rules, and the editor of one occurrence.
#include "frame/forms/C_DetailGrid2.h"

#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"

#include <QObject>
#include <QPointer>

class TF_Titulo_Pagar_Detalhe;
class TF_Titulo_Pagar_Detalhe_Ocorrencia;

// Built on the detail's "Ocorrências" page; drives its buttons
// b_add_ocorrencia and b_del_ocorrencia.
class TTituloPagarOcorrencias : public QObject {
    Q_OBJECT
public:
    explicit TTituloPagarOcorrencias(TF_Titulo_Pagar_Detalhe &detalhe);
    ~TTituloPagarOcorrencias() override;

    TF_Titulo_Pagar_Detalhe &Detalhe;
    db::TQuery Q_HistoricoOcorrencia;
    db::TDataSource DS_HistoricoOcorrencia;
    db::TUpdateSQL Upd_HistoricoOcorrencia;
    ui::TDBGrid *DBGrid4;
    ui::TPopupMenu *PopupMenu4;
    ui::TMenuItem *Adiciona2, *Exclui2;
    TF_Titulo_Pagar_Detalhe_Ocorrencia *Editor = nullptr;

    // Opens the list for the detail's title (the detail's show calls it).
    void Abre();
    void b_add_ocorrenciaClick(QObject *Sender);
    void b_del_ocorrenciaClick(QObject *Sender);
    void Adiciona2Click(QObject *Sender);
    void Exclui2Click(QObject *Sender);
    void DBGrid4CellClick(QObject *Sender, ui::TGridColumn *Column);
    void Q_HistoricoOcorrenciaAfterInsert(db::TDataSet &DataSet);
    void Q_HistoricoOcorrenciaBeforePost(db::TDataSet &DataSet);
    void Q_HistoricoOcorrenciaAfterPost(db::TDataSet &DataSet);
    void Q_HistoricoOcorrenciaBeforeDelete(db::TDataSet &DataSet);

    // "Operação não permitida! Usuário: ..." for a kind the user may not use.
    static QString MensagemSemPermissao(const QString &descricao);

private:
    // The grid dies with its page, maybe before this object.
    QPointer<ui::TDBGrid> m_grade;
    void GravaTitulo();
    TF_Titulo_Pagar_Detalhe_Ocorrencia &Edita();
};

class TF_Titulo_Pagar_Detalhe_Ocorrencia : public frame::TF_DetailGrid2 {
    Q_OBJECT
public:
    TF_Titulo_Pagar_Detalhe_Ocorrencia(QWidget *owner, TTituloPagarOcorrencias *ocorrencias);

    TTituloPagarOcorrencias *Ocorrencias;
    ui::TAdrockDBDateTimeEdit *AdrockDBDateTimeEdit1;
    ui::TDBEdit *DBEdit1;
    ui::TSpeedButton *b_ocorrencia;
    ui::TDBText *DBText3;
    ui::TMaskEdit *AdrockMaskEdit1;
    ui::TDBMemo *DBMemo1;

    void FormShow(QObject *Sender) override;
    void B_NovoClick(QObject *Sender) override;
    void b_ocorrenciaClick(QObject *Sender);
    void DBEdit1KeyDown(QObject *Sender, ui::Word &Key, ui::TShiftState Shift);
    void DBEdit1Exit(QObject *Sender);
    void AdrockMaskEdit1Change(QObject *Sender);

private:
    // The kind the complement was last prepared for: leaving the code box
    // again with the same kind keeps what the user typed.
    QVariant m_tipoPreparado;
};
