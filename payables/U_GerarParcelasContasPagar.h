#pragma once
// Repeats the title open in the title detail into instalments: new titles
// copied from it, each with its own key, number, due date and value, with
// the cost lines copied and adjusted to the instalment's value.
#include "frame/forms/C_Form.h"

#include "platform/ui/Controls.h"

#include <QStringList>
#include <functional>

class TF_Titulo_Pagar_Detalhe;

namespace parcelas {

enum class Prazo { DataFixa = 0, DiaFixo = 1, ProjecaoDias = 2 };

// The title number split the way the instalments are numbered.
struct NumeroTitulo {
    QString prefixo, parcela, sufixo;
};
NumeroTitulo DivideNumero(const QString &numero);
// First counter: the number's instalment + 1; when that is no whole number,
// 2 in contract mode (the source is the first) and 1 otherwise.
int ContadorInicial(const NumeroTitulo &n, bool modoContrato);
QString NumeroParcela(const NumeroTitulo &n, int contador);

// What the dialog hands to the generation.
struct Pedido {
    double sequencial = 0;      // source title
    int quantidade = 0;         // count box
    Prazo prazo = Prazo::ProjecaoDias;
    double dataBase = 0;        // first due date
    int dias = 30;              // "Projeção Dias"
    bool previsao = false;      // origin "P"
    QVariant empresaLocal;      // forecast only
    QVariant dataEmissao;       // forecast only
    bool modoContrato = false;
    double valorContrato = 0;
};

struct Parcela {
    QString numero;
    double vencimento = 0;
    double valor = 0;
};

// Creates the instalments of a request in one transaction, all or none:
// every number is checked for a duplicate before anything is written.
// Refusals show their message and raise the silent abort; database errors
// roll back and propagate. Returns the key of the last title created.
class TGeracaoParcelas {
public:
    explicit TGeracaoParcelas(const Pedido &pedido) : m_pedido(pedido) {}
    // Runs before anything is written; refuses by raising (cost allocation check).
    std::function<void()> VerificaRateio;
    double Executa();
    const QList<Parcela> &Parcelas() const { return m_parcelas; }

private:
    double Vencimento(int i) const;
    double RestoNotaEntrada(double valorAteAqui) const;
    void Planeja();
    void VerificaDuplicados() const;
    void CopiaCustoParcela(double totalTitulo, double novo, double origem) const;
    Pedido m_pedido;
    QList<Parcela> m_parcelas;
};

} // namespace parcelas

class TF_GerarParcelasContasPagar : public frame::TF_Single_Form {
    Q_OBJECT
public:
    TF_GerarParcelasContasPagar(QWidget *owner, TF_Titulo_Pagar_Detalhe *detalhe);

    TF_Titulo_Pagar_Detalhe *Detalhe;
    QString v_numero_titulo;
    double v_new_sequencial = 0;
    // The detail's cost-allocation check and cost regeneration, when it has them.
    std::function<void()> Verifica_Rateio;

    ui::TEdit *Edit1, *Edit2, *edtDiaFixo, *EditEmpresaLocal;
    ui::TRadioGroup *AdrockRadioGroup1;
    ui::TcxRadioGroup *cxRadioGroup1;
    ui::TcxDateEdit *cxDateEdit1, *cxDateEdit2;
    ui::TLabel *Label6, *Label7, *Label8, *Label9, *LabelEmpresaLocal;
    ui::TPanel *PanelPrevisao;
    ui::TSpeedButton *B_OK, *B_Local;

    void FormShow(QObject *Sender) override;
    void AdrockRadioGroup1Click(QObject *Sender);
    void cxRadioGroup1Click(QObject *Sender);
    void Edit1Exit(QObject *Sender);
    void B_LocalClick(QObject *Sender);
    void EditEmpresaLocalExit(QObject *Sender);
    void B_OKClick(QObject *Sender);

private:
    bool ModoContrato() const;
    double ValorTitulo() const;
    // The count box as a whole number; -1 when it is empty.
    int Quantidade() const;
};

extern TF_GerarParcelasContasPagar *F_GerarParcelasContasPagar;

// The detail's "G&erar Parcelas" (b_parcelaClick): saves the title when
// needed, shows the dialog and reopens the title query afterwards.
// gerarCusto regenerates the cost lines of a purchase-invoice title first.
void GerarParcelasTitulo(TF_Titulo_Pagar_Detalhe &detalhe, const std::function<void()> &gerarCusto = {},
                         const std::function<void()> &verificaRateio = {});
