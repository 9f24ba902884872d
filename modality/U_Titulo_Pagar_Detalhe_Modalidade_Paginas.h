#pragma once
// Fixed data of the form: the page of each paying bank, the page layouts of
// the older Bradesco and HSBC tabs by payment type, and the fixed lists.
#include <QList>
#include <QString>
#include <optional>

namespace modalidade {

struct AbaBanco {
    int codigo;
    bool cnab240;  // bank 237: the tab of the "CNAB 240" layout
    QString aba;
};
const QList<AbaBanco> &AbasDosBancos();

// Bradesco PAGFOR (PageControl2) by payment type.
struct PaginaPagfor {
    QString codigo;
    QString pagina;          // the one of pages 0 to 3 whose tab is shown
    QString legenda;         // empty: unchanged
    std::optional<bool> valorEditavel;      // DBEdit1
    std::optional<bool> documento;          // Label45, AdrockRadioGroup5
    std::optional<bool> horaSaldo;          // Label3, AdrockDBDateTimeEdit1
    std::optional<bool> horaSaldoDoc;       // Label2, AdrockDBDateTimeEdit4
    bool doc = false;                       // the DOC/TED groups enabled, the kind's click run
    bool limpaInstrucao = false;            // Edit1 emptied
    bool exitBanco = false;                 // edBanco's exit when a credit bank is set
};
const PaginaPagfor *PaginaPagforDe(const QString &codigo);
extern const QStringList PaginasPagfor;  // by position in PageControl2

// HSBC (PageControl3) by payment type.
struct PaginaHsbc {
    QString codigo;
    QString pagina;
    QString legenda;
    std::optional<bool> finalidade, agencia, conta, valor, previdencia;
    bool exitBanco = false;  // DBEdit13's exit when a credit bank is set
};
const PaginaHsbc *PaginaHsbcDe(const QString &codigo);

// The fixed lookups built when the form is created.
QString SqlTipoDocUnb();
QString SqlFilialCitiBank();

} // namespace modalidade
