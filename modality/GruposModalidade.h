#pragma once
// The small rules of the radio groups on the bank tabs: what leaving or
// clicking a group sets, for the form's handlers to apply.
#include "modality/RegrasCampos.h"

namespace modalidade {

// Bradesco DOC/TED kind clicked: item 1 ("D", same holder) shows the judicial purposes.
Regras CliqueTipoDocTed(int item);
// Leaving the DOC/TED kind: an empty purpose becomes 1 and the focus moves on.
Regras SaidaTipoDocTed(const QVariant &finalidadeDoc, bool finalidadeVisivel);
// Leaving the DOC purpose: an empty or one-digit account type becomes "01".
Regras SaidaFinalidadeDoc(const QVariant &tipoConta);
// Leaving the DDA account type: the document type defaults while its group is shown.
Regras SaidaTipoContaDda(const QVariant &tipoDocumento, bool documentoVisivel);
// Leaving HSBC's account type: an empty purpose becomes 20.
Regras SaidaTipoContaHsbc(const QVariant &finalidadeDoc);

// Banrisul's clearing house clicked (also bound to Safra's group, reading Banrisul's).
struct CliqueCamara : Regras {
    bool recusa = false;  // the notice is shown and the click aborted
};
CliqueCamara CliqueCamaraBanrisul(bool grupoHabilitado, int item, const QString &modalidade, bool editandoOuInserindo);
extern const QString TituloOpcaoIndisponivel;
extern const QString SomentePixTransferencia;

// A "Pagamento de FGTS" box changed: a new row with FGTS gets contributor type 2.
// nullopt: the row is neither edited nor inserted and nothing runs.
std::optional<Regras> MudancaFgts(bool editandoOuInserindo, bool inserindo, int pagamentoFgts);

// The barcode label retitled by a boleto layout group; empty for another group.
QString RotuloDoLeiaute(const QString &grupo);

} // namespace modalidade
