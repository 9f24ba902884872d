#pragma once
// Request and response bodies of the central bank's PIX API (locations,
// problems, immediate and due-date charges). Bodies are written as UTF-8
// JSON; what is read keeps the provider's key order.
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

namespace pix {

using ordered_json = nlohmann::ordered_json;

enum class TPxPIXTipoCobranca { tcoNenhuma, tcoCob, tcoCobV };
enum class TPxPIXStatusCobranca {
    stcNENHUM,
    stcATIVA,
    stcCONCLUIDA,
    stcREMOVIDA_PELO_USUARIO_RECEBEDOR,
    stcREMOVIDA_PELO_PSP
};

QString StatusCobrancaToString(TPxPIXStatusCobranca s);
TPxPIXStatusCobranca StringToStatusCobranca(const QString &s);

// Parses UTF-8 (falling back to Windows-1252) JSON; raises on invalid JSON.
ordered_json ParseJson(const QByteArray &body);
QByteArray JsonBytes(const ordered_json &j);  // compact UTF-8
QString JsonText(const ordered_json &j);

struct TPxPIXViolacao {
    QString razao, propriedade;
};

struct TPxPIXProblema {
    QString type, title, detail, correlationId;
    int status = 0;
    QList<TPxPIXViolacao> violacoes;
    void Clear() { *this = TPxPIXProblema(); }
    bool IsEmpty() const { return status == 0 && title.isEmpty() && detail.isEmpty() && type.isEmpty(); }
    void LoadFromJson(const ordered_json &j);
};

struct TPxPIXLocationCobSolicitada {
    TPxPIXTipoCobranca tipoCob = TPxPIXTipoCobranca::tcoNenhuma;
    void Clear() { *this = TPxPIXLocationCobSolicitada(); }
    QString AsJSON() const;
};

struct TPxPIXLocation {
    qint64 id = 0;
    QString location;
    TPxPIXTipoCobranca tipoCob = TPxPIXTipoCobranca::tcoNenhuma;
    QString criacao;  // RFC 3339 as sent
    void LoadFromJson(const ordered_json &j);
};

struct TPxPIXLocationCompleta : TPxPIXLocation {
    QString txid;
    void Clear() { *this = TPxPIXLocationCompleta(); }
    void LoadFromJson(const ordered_json &j);
};

struct TPxPIXDevedor {
    QString cpf, cnpj, nome;
    bool IsEmpty() const { return cpf.isEmpty() && cnpj.isEmpty() && nome.isEmpty(); }
    bool operator==(const TPxPIXDevedor &) const = default;
};

// Immediate charge request (PUT /cob/{txid}).
struct TPxPIXCobSolicitada {
    int expiracao = 0;
    TPxPIXDevedor devedor;
    rtl::Currency original;
    int modalidadeAlteracao = 0;
    QString chave;
    QString solicitacaoPagador;
    void Clear() { *this = TPxPIXCobSolicitada(); }
    ordered_json ToJson() const;
};

struct TPxPIXPagamento {
    QString endToEndId, txid;
    rtl::Currency valor;
    rtl::TDateTime horario = 0;
};

// An immediate or due-date charge as the provider returns it; Json keeps
// the body as read, in its own key order.
struct TPxPIXCobCompleta {
    QString txid;
    int revisao = 0;
    TPxPIXStatusCobranca status = TPxPIXStatusCobranca::stcNENHUM;
    TPxPIXLocation loc;
    QString location;
    QString pixCopiaECola;
    QString chave;
    rtl::Currency original;
    TPxPIXDevedor devedor;
    QList<TPxPIXPagamento> pix;
    ordered_json Json = ordered_json::object();
    void Clear() { *this = TPxPIXCobCompleta(); }
    void LoadFromJson(const ordered_json &j);
    QString AsJSON() const { return JsonText(Json); }
};

struct TPxPIXModalidadeValor {
    int modalidade = 0;
    rtl::Currency valorPerc;
};

struct TPxPIXDescontoDataFixa {
    rtl::TDateTime data = 0;
    rtl::Currency valorPerc;
};

// Due-date charge request (PUT /cobv/{txid}).
struct TPxPIXCobVSolicitada {
    rtl::TDateTime dataDeVencimento = 0;
    int validadeAposVencimento = 0;
    TPxPIXDevedor devedor;
    rtl::Currency original;
    TPxPIXModalidadeValor multa, juros;
    int descontoModalidade = 0;
    rtl::Currency descontoValorPerc;
    QList<TPxPIXDescontoDataFixa> descontoDataFixa;
    QString chave;
    QString solicitacaoPagador;
    void Clear() { *this = TPxPIXCobVSolicitada(); }
    ordered_json ToJson() const;
};

// Revision of a charge (PATCH): only the new status.
struct TPxPIXCobRevisada {
    TPxPIXStatusCobranca status = TPxPIXStatusCobranca::stcNENHUM;
    void Clear() { *this = TPxPIXCobRevisada(); }
    ordered_json ToJson() const;
};

} // namespace pix
