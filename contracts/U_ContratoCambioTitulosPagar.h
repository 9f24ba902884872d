#pragma once
// The "Títulos a Pagar" tab of the contract detail: the payable titles tied
// to the contract (the automatic title of an ACC or ACE contract and the
// titles linked by hand), linking and unlinking titles, selection, the
// side delete, and creating or changing a title through the payable-title
// screens.
#include "contracts/ContratoCambioAbas.h"

#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Grids.h"

#include <QObject>

class TContratoCambioTitulosPagar : public QObject {
    Q_OBJECT
public:
    // Lays the tab's controls into `aba`.
    TContratoCambioTitulosPagar(QWidget *aba, contratos::TContratoCambioContexto contexto);
    ~TContratoCambioTitulosPagar() override;

    contratos::TContratoCambioContexto Contexto;

    ui::TLabel *lblTituloPagar;
    ui::TEdit *edtTitulosPagarDesagio;
    ui::TSpeedButton *btnPesqTitulosPagarDesagio;
    ui::TButton *btnTitulosPagarDesagioAdicionarTitulo, *btnTitulosPagarDesagioExcluirTitulo;
    ui::TSpeedButton *btnTitulosPagarDesagioAdicionar, *btnTitulosPagarDesagioAlterar, *btnTitulosPagarDesagioExcluir;
    ui::TSpeedButton *b_SelecionarTodos, *b_DesmarcarTodos, *b_InverterSelecao;
    ui::TLabel *lblTituloGeradoAutomatico;
    ui::TPanel *pnlTituloGeradoAutomatico;
    ui::TcxGrid *grdTitulosPagarDesagio;
    ui::TcxGridDBBandedTableView *view_TitulosPagarDesagio;
    ui::TGridColumn *view_TitulosPagarDesagioSelecao;

    db::TQuery Q_TitulosPagarDesagio;
    db::TUpdateSQL Up_TitulosPagarDesagio;
    db::TDataSource DS_TitulosPagarDesagio;

    // Reopens the list for the contract, positioned on `chave` when above 0.
    void AbreTitulos(double chave = 0);

    bool TituloPodeSerVinculado(const QString &chave);
    void MarcaTodosTitulos(int valor);
    void InverteSelecaoTitulos();
    int QuantidadeTitulosSelecionados();
    void DesvinculaTitulosSelecionados();
    QString ProximoNumeroTitulo();

    void edtTitulosPagarDesagioChange(QObject *Sender);
    void edtTitulosPagarDesagioExit(QObject *Sender);
    void btnPesqTitulosPagarDesagioClick(QObject *Sender);
    void btnTitulosPagarDesagioAdicionarTituloClick(QObject *Sender);
    void btnTitulosPagarDesagioExcluirTituloClick(QObject *Sender);
    void btnTitulosPagarDesagioExcluirClick(QObject *Sender);
    void btnTitulosPagarDesagioAdicionarClick(QObject *Sender);
    void btnTitulosPagarDesagioAlterarClick(QObject *Sender);
    void view_TitulosPagarDesagioSelecaoPropertiesEditValueChanged(QObject *Sender);

private:
    double IdContrato() const;
    double EmpresaContrato() const;
    void Q_TitulosPagarDesagioAfterOpen();
    void AtivaBotoesLista();
    // Marks every row but the automatic one; `valor` -1 inverts.
    void MarcaTitulos(int valor);
};
