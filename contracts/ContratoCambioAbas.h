#pragma once
// What the contract detail hands to the screens of its tabs, and the small
// routines those screens share: refusals, rights and the shared lookup.
#include "frame/common/U_TOLVA.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Types.h"

#include <QString>
#include <functional>

class QWidget;
namespace db {
class TDataSource;
class TQuery;
}

namespace contratos {

// The contract detail as its tabs see it.
struct TContratoCambioContexto {
    // Owner of the screens a tab creates.
    QWidget *Detalhe = nullptr;
    // The contract record (the browse's main query, positioned on the contract).
    db::TQuery *Contrato = nullptr;
    // The data source the contract's controls are bound to.
    db::TDataSource *DS_Contrato = nullptr;
    // The detail's save step (transaction, cached updates applied).
    std::function<void()> Grava;
};

// Saves the contract while it is in edit (or insert, when `tambemInsercao`)
// and, when `reedita`, puts it back into edit, so child rows always refer to
// a stored contract.
void GravaContrato(const TContratoCambioContexto &ctx, bool tambemInsercao = true, bool reedita = true);

// A message with the OK button.
void Mensagem(const QString &texto, ui::TMsgDlgType tipo = ui::TMsgDlgType::mtWarning);
// The workbook of the last interest calculation, in the user's own temporary
// folder; "" when that folder cannot be had (the file is then not written).
QString ArquivoPlanilhaJuros();

// The message, then the silent abort.
[[noreturn]] void Recusa(const QString &texto, ui::TMsgDlgType tipo = ui::TMsgDlgType::mtWarning);

// The session user's rights; a denied one refuses with its message.
enum class TDireito { Inclusao, Alteracao, Exclusao };
bool TemDireito(TDireito direito);
void ExigeDireito(TDireito direito);

// The shared generation-5 lookup in word-search style, no order column.
rtl::Variant Pesquisa5(const QString &sql, int resultField, int defaultField, int defaultOperator,
                       const U_TOLVA::Binds &binds = {});

// A key typed by the user: a whole number above 0, else nothing.
bool ChaveInteira(const QString &texto, qint64 &chave);

// Null and empty count as 0.
double Numero(const QVariant &v);

} // namespace contratos
