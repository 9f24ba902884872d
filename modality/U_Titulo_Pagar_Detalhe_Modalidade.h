#pragma once
// The payment-modality form: one payment instruction of a payable title,
// edited on the page of its paying bank. The controls come from the layout
// tables (U_Titulo_Pagar_Detalhe_Modalidade_Layout*.cpp) and are found by
// name; handler families in their own sources bind to them by name.
#include "frame/forms/C_DetailGrid2.h"
#include "payables/ITituloPagarModalidade.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/serial/ComPort.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/PageControl.h"

#include <QHash>
#include <functional>
#include <map>

class QScrollArea;
class TF_Titulo_Pagar;
class TF_Titulo_Pagar_Detalhe;

class TF_Titulo_Pagar_Detalhe_Modalidade : public frame::TF_DetailGrid2, public titulopagar::ITituloPagarModalidade {
    Q_OBJECT
public:
    // `detalhe`: the payable-title detail that owns the form (may be null in tests).
    explicit TF_Titulo_Pagar_Detalhe_Modalidade(QWidget *owner);
    ~TF_Titulo_Pagar_Detalhe_Modalidade() override;

    // ---- the title detail's protocol
    void NovoRegistro(db::TQuery &instrucoes) override;
    void AlteraRegistro(db::TQuery &instrucoes) override;
    void ExcluiRegistro(db::TQuery &instrucoes) override;
    ui::TModalResult ShowModal() override { return TF_DetailGrid2::ShowModal(); }
    // Through the boleto-field family's routine "SetaValorCampoBoleto".
    void SetaValorCampoBoleto(bool todosCampos) override;
    QString leiaute_pagfor() const override { return leiautePagfor; }
    void FocaValor() override;
    void FocaFormaLancamento() override;

    // ---- components by name
    template <class T = QWidget>
    T *C(const QString &nome) const
    {
        return qobject_cast<T *>(m_componentes.value(nome));
    }
    QStringList NomesComponentes() const { return m_componentes.keys(); }
    ui::TPageControl *PageControl1 = nullptr;
    ui::TDBEdit *DBEdit2 = nullptr;
    ui::TSpeedButton *SpeedButton6 = nullptr, *SpeedButton7 = nullptr, *B_AtualizaCadForn = nullptr, *B_Leitor = nullptr;

    // ---- data
    // Every data-aware control of the instruction is bound here; it serves MainTable.
    db::TDataSource DS_Titulo_Modalidade;
    db::TQuery Q_Grid{QStringLiteral("Data_Base")};
    db::TUpdateSQL Upd_Grid;
    db::TDataSource DS_Grid;
    db::TQuery Q_ParametroPerifericos{QStringLiteral("Data_Base")};
    db::TQuery Q_ModalidadePagFor{QStringLiteral("Data_Base")}, Q_FinalidadeDocPagto{QStringLiteral("Data_Base")},
        Q_CompTipoServicoPagto{QStringLiteral("Data_Base")}, Q_FinalidadeTedPagto{QStringLiteral("Data_Base")};
    db::TDataSource DS_ModalidadePagFor, DS_FinalidadeDocPagto, DS_CompTipoServicoPagto, DS_FinalidadeTedPagto;
    db::TQuery Q_EmpresaLocal{QStringLiteral("Data_Base")};
    serial::TComPort ComPortLeitor;
    serial::TComDataPacket ComDataPacketLeitor;

    // The paying bank's layout (LEIAUTE_PAGFOR): "CNAB 240" sends bank 237 to its CNAB 240 tab.
    QString leiautePagfor;
    double NovoCodBanco = 0;
    QString SQL_TipoDocUnb, SQL_FilialCitiBank, SQL_Boleto;

    // ---- the payable title and its detail
    TF_Titulo_Pagar_Detalhe *Detalhe() const { return m_detalhe; }
    TF_Titulo_Pagar *Titulo() const;
    // A column of the title's row; null without a title.
    QVariant CampoTitulo(const QString &coluna) const;
    int UtilizaDevolucao() const;
    bool NotaEntradaFechada() const;

    // ---- the row
    bool Inserindo() const;
    bool EditandoOuInserindo() const;
    db::TField *Campo(const QString &coluna) const;  // nullptr without a row or column
    QVariant Valor(const QString &coluna) const;
    void Poe(const QString &coluna, const QVariant &valor);  // invalid QVariant: clear
    double BancoModalidade() const;
    QString Modalidade() const;

    // ---- routines of the form
    void FormCreate(QObject *Sender) override;
    void FormShow(QObject *Sender) override;
    void FormClose(QObject *Sender, ui::TCloseAction &Action) override;
    void Grava() override;
    bool GravacaoAntecipada() const override;
    void AntecipaGravacao() override;
    void B_GravaClick(QObject *Sender) override;
    void MostraTabBanco();
    // The reads of the show that wait for no other's rows, on values the
    // row and the title already give, sent together: the paying company
    // an Itaú row reads in each pass over its favoured party, the supplier's
    // bank name, the session's company, this station's barcode reader at
    // the company the session most likely has, and the supplier's account
    // columns a new row still lacks. Only for a row being changed or
    // entered; those the row's insertion sent already go no more.
    void AntecipaExibicao();
    void LeiturasDaExibicao(QList<std::pair<QString, QVariantMap>> &leituras, std::vector<db::TQuery *> &proprias) override;
    // The paying company's read and the barcode reader's, their values set.
    void PreparaEmpresaLocal();
    void PreparaPerifericos(qint64 empresa);
    void AjustaCamposModalidade();
    void AjustaModalidadeBrasil();
    void CarregaListasPagamentoBanco();
    void BuscaBancoFavorecido();
    void DBEdit2Exit(QObject *Sender);
    void SpeedButton6Click(QObject *Sender);
    void PageControl1Change(QObject *Sender);
    void AbreCadastroBanco();
    void AtalhoPesquisaF3(ui::Word Key, ui::TSpeedButton *botao);

    // Routines that handler families provide by name (AtualizaGridCamposBoleto,
    // AjustaCamposLayoutTributo, SetaValorCampoBoleto, dbeFilialCitiBankExit,
    // ConfiguraLeitorCodBar, ...). A routine not provided does nothing.
    std::map<QString, std::function<void(const QString &argumento)>> Rotinas;
    void ExecutaRotina(const QString &nome, const QString &argumento = {});
    bool TemRotina(const QString &nome) const { return Rotinas.count(nome) > 0; }
    // The names that applying the field rules did not find (empty on a sound layout).
    QStringList NomesDesconhecidos;

    // The bank register opener; replaceable so that tests need no register.
    std::function<void()> CadastroBanco;

    // Places the controls again leaving out those the rules hid.
    void Rearranja();

private:
    void Monta();
    // Fits the form to a client this tall.
    void Dimensiona(int altura);
    QScrollArea *m_rolagem = nullptr;
    void LigaEventos();
    void ReiniciaModalidadeNova();
    void AplicaTroca(const QString &combo);
    void TravaFavorecido();
    // The favoured party's bank as the paying-bank exit finds it; null when none.
    QVariant BancoDoFavorecido() const;
    void PreparaBancoDoFavorecido(db::TQuery &q) const;
    // The paying bank's exit reads, none waiting for another's answer, sent
    // together (the save runs the exit again, and finds them so too): the
    // favoured party's bank and the name of the bank the row shows for it,
    // the paying bank's name and layout, and the paying company a page laid
    // out anew reads.
    void AntecipaSaidaBanco(const QVariant &banco);
    void LeiturasDaSaidaBanco(const QVariant &banco, QList<std::pair<QString, QVariantMap>> &leituras,
                              std::vector<db::TQuery *> &proprias, db::TQuery &favorecido);

    TF_Titulo_Pagar_Detalhe *m_detalhe = nullptr;
    QHash<QString, QWidget *> m_componentes;
    QString V_ModalidadePagamento;
    // Paying bank and layout of the page last laid out: leaving the bank's
    // code unchanged (also the save's own exit step) must not lay the page out
    // again, whose resets would wipe what was typed on it since (a PIX key).
    QString m_paginaMostrada;
    static QString PaginaDoBanco(double banco, const QString &leiaute);
    // Set while the form shows the instruction of a closed purchase invoice.
    bool m_travado = false;
    void Trava(bool trava);
};

// Handler families of the form, each in its own source
// (U_Titulo_Pagar_Detalhe_Modalidade_<family>.cpp), bind their handlers to
// components by name and provide routines by name when a form is created.
using FamiliaModalidade = std::function<void(TF_Titulo_Pagar_Detalhe_Modalidade &)>;
bool RegistraFamiliaModalidade(const QString &nome, FamiliaModalidade liga);
QStringList FamiliasModalidade();

// Registers the form as the title detail's modality form (done at load).
void RegistraFormularioModalidade();
