/*
 * Converts between the PIX API's JSON bodies and the request and response structs. Outgoing
 * structs build an ordered_json, leaving out optional parts that are empty or zero, and JsonBytes
 * or JsonText turns it into text. Incoming bytes go through ParseJson and then a LoadFromJson,
 * whose small readers (str, num, sub) replace a missing value with an empty one instead of
 * raising. Amounts cross as text through ValorPixTexto and ValorPixDeTexto.
 */
#include "boleto/pix/PixSchemas.h"
#include "boleto/pix/PixUtil.h"
#include "platform/rtl/Win1252.h"
#include <QDateTime>

namespace pix {

namespace {

// A missing key, a null or a j that is not an object gives an empty string. Other non-strings give
// their JSON text, so an amount sent as the number 10.5 still reaches ValorPixDeTexto as "10.5".
QString str(const ordered_json &j, const char *key)
{
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// Accepts integers, fractions cut toward zero (3.9 gives 3) and digits sent as text ("12" gives
// 12); anything else counts as 0.
qint64 num(const ordered_json &j, const char *key)
{
    auto it = j.find(key);
    if (it == j.end())
        return 0;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_number())
        return qint64(it->get<double>());
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>()).toLongLong();
    return 0;
}

// Returns a reference into j or to a shared empty object, so nested reads need no check of their
// own. The reference must not be used after j is gone.
const ordered_json &sub(const ordered_json &j, const char *key)
{
    static const ordered_json empty = ordered_json::object();
    auto it = j.find(key);
    return (it != j.end() && it->is_object()) ? *it : empty;
}

std::string s(const QString &q) { return q.toStdString(); }
std::string amount(rtl::Currency v) { return s(ValorPixTexto(v)); }

TPxPIXTipoCobranca tipoCob(const QString &t)
{
    if (t == QLatin1String("cob"))
        return TPxPIXTipoCobranca::tcoCob;
    if (t == QLatin1String("cobv"))
        return TPxPIXTipoCobranca::tcoCobV;
    return TPxPIXTipoCobranca::tcoNenhuma;
}

// The time is converted to the machine's zone: 12:00Z becomes 09:00 at UTC-3. Unreadable text
// gives 0.
rtl::TDateTime rfc3339(const QString &text)
{
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    return dt.isValid() ? rtl::FromQDateTime(dt.toLocalTime()) : 0.0;
}

void devedorFromJson(TPxPIXDevedor &d, const ordered_json &j)
{
    d.cpf = str(j, "cpf");
    d.cnpj = str(j, "cnpj");
    d.nome = str(j, "nome");
}

void devedorToJson(ordered_json &body, const TPxPIXDevedor &d)
{
    // An empty payer leaves the devedor key out altogether.
    if (d.IsEmpty())
        return;
    ordered_json dev = ordered_json::object();
    if (!d.cpf.isEmpty())
        dev["cpf"] = s(d.cpf);
    if (!d.cnpj.isEmpty())
        dev["cnpj"] = s(d.cnpj);
    if (!d.nome.isEmpty())
        dev["nome"] = s(d.nome);
    body["devedor"] = dev;
}

} // namespace

QString StatusCobrancaToString(TPxPIXStatusCobranca st)
{
    switch (st) {
    case TPxPIXStatusCobranca::stcATIVA: return QStringLiteral("ATIVA");
    case TPxPIXStatusCobranca::stcCONCLUIDA: return QStringLiteral("CONCLUIDA");
    case TPxPIXStatusCobranca::stcREMOVIDA_PELO_USUARIO_RECEBEDOR: return QStringLiteral("REMOVIDA_PELO_USUARIO_RECEBEDOR");
    case TPxPIXStatusCobranca::stcREMOVIDA_PELO_PSP: return QStringLiteral("REMOVIDA_PELO_PSP");
    default: return {};
    }
}

// Matches after trimming and upper-casing, so " ativa" is stcATIVA; unknown text becomes
// stcNENHUM.
TPxPIXStatusCobranca StringToStatusCobranca(const QString &t)
{
    for (auto st : {TPxPIXStatusCobranca::stcATIVA, TPxPIXStatusCobranca::stcCONCLUIDA,
                    TPxPIXStatusCobranca::stcREMOVIDA_PELO_USUARIO_RECEBEDOR, TPxPIXStatusCobranca::stcREMOVIDA_PELO_PSP})
        if (StatusCobrancaToString(st) == t.trimmed().toUpper())
            return st;
    return TPxPIXStatusCobranca::stcNENHUM;
}

ordered_json ParseJson(const QByteArray &body)
{
    QByteArray bytes = body;
    // Invalid bytes decode to U+FFFD and do not survive the round trip: a lone E7, which is ç in
    // Windows-1252, comes back as EF BF BD, and the difference selects the fallback.
    if (QString::fromUtf8(bytes).toUtf8() != bytes)  // not UTF-8: the single-byte code page
        bytes = rtl::Win1252::Decode(body).toUtf8();
    try {
        return ordered_json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const nlohmann::json::exception &e) {
        throw EPxPixException(QStringLiteral("Resposta JSON inválida: %1").arg(QString::fromUtf8(e.what())));
    }
}

QByteArray JsonBytes(const ordered_json &j)
{
    // The replace handler substitutes invalid UTF-8 inside a string, where dump would otherwise
    // throw.
    return QByteArray::fromStdString(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

QString JsonText(const ordered_json &j) { return QString::fromUtf8(JsonBytes(j)); }

void TPxPIXProblema::LoadFromJson(const ordered_json &j)
{
    // Clearing first keeps fields of an earlier answer from surviving; a body that is not an
    // object leaves the problem empty.
    Clear();
    if (!j.is_object())
        return;
    type = str(j, "type");
    title = str(j, "title");
    status = int(num(j, "status"));
    detail = str(j, "detail");
    correlationId = str(j, "correlationId");
    auto v = j.find("violacoes");
    if (v != j.end() && v->is_array())
        for (const auto &e : *v)
            violacoes.append({str(e, "razao"), str(e, "propriedade")});
}

QString TPxPIXLocationCobSolicitada::AsJSON() const
{
    ordered_json j = ordered_json::object();
    // With no type chosen the body is just {}.
    if (tipoCob != TPxPIXTipoCobranca::tcoNenhuma)
        j["tipoCob"] = tipoCob == TPxPIXTipoCobranca::tcoCob ? "cob" : "cobv";
    return JsonText(j);
}

void TPxPIXLocation::LoadFromJson(const ordered_json &j)
{
    id = num(j, "id");
    location = str(j, "location");
    // The pix:: prefix is needed because the member tipoCob hides the function of that name.
    tipoCob = pix::tipoCob(str(j, "tipoCob"));
    criacao = str(j, "criacao");
}

void TPxPIXLocationCompleta::LoadFromJson(const ordered_json &j)
{
    Clear();
    TPxPIXLocation::LoadFromJson(j);
    txid = str(j, "txid");
}

ordered_json TPxPIXCobSolicitada::ToJson() const
{
    ordered_json j = ordered_json::object();
    j["calendario"] = {{"expiracao", expiracao}};
    devedorToJson(j, devedor);
    ordered_json valor = {{"original", amount(original)}};
    if (modalidadeAlteracao != 0)
        valor["modalidadeAlteracao"] = modalidadeAlteracao;
    j["valor"] = valor;
    j["chave"] = s(chave);
    if (!solicitacaoPagador.isEmpty())
        j["solicitacaoPagador"] = s(solicitacaoPagador);
    return j;
}

void TPxPIXCobCompleta::LoadFromJson(const ordered_json &j)
{
    // Clear also empties Json, so j must not refer to this object's own Json.
    Clear();
    if (!j.is_object())
        return;
    Json = j;
    txid = str(j, "txid");
    revisao = int(num(j, "revisao"));
    status = StringToStatusCobranca(str(j, "status"));
    // A missing loc or valor is read from the shared empty object and gives id 0 or amount 0.
    loc.LoadFromJson(sub(j, "loc"));
    location = str(j, "location");
    pixCopiaECola = str(j, "pixCopiaECola");
    chave = str(j, "chave");
    original = ValorPixDeTexto(str(sub(j, "valor"), "original"));
    devedorFromJson(devedor, sub(j, "devedor"));
    auto p = j.find("pix");
    if (p != j.end() && p->is_array())
        for (const auto &e : *p)
            pix.append({str(e, "endToEndId"), str(e, "txid"), ValorPixDeTexto(str(e, "valor")),
                        rfc3339(str(e, "horario"))});
}

ordered_json TPxPIXCobVSolicitada::ToJson() const
{
    ordered_json j = ordered_json::object();
    j["calendario"] = {{"dataDeVencimento", s(rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), dataDeVencimento))},
                       {"validadeAposVencimento", validadeAposVencimento}};
    devedorToJson(j, devedor);
    ordered_json valor = {{"original", amount(original)}};
    // the schema wants modalidade and valorPerc together; mode 0 means none
    for (const auto &[name, mv] : {std::pair{"multa", multa}, std::pair{"juros", juros}})
        if (mv.modalidade != 0)
            valor[name] = {{"modalidade", mv.modalidade}, {"valorPerc", amount(mv.valorPerc)}};
    if (descontoModalidade != 0) {
        ordered_json d = {{"modalidade", descontoModalidade}};
        // Dated entries and a plain valorPerc exclude each other: mode 1 with one entry writes a
        // descontoDataFixa list of one object, while mode 3 without entries writes valorPerc
        // alone.
        if (!descontoDataFixa.isEmpty()) {
            ordered_json list = ordered_json::array();
            for (const auto &e : descontoDataFixa)
                list.push_back({{"data", s(rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), e.data))},
                                {"valorPerc", amount(e.valorPerc)}});
            d["descontoDataFixa"] = list;
        } else {
            d["valorPerc"] = amount(descontoValorPerc);
        }
        valor["desconto"] = d;
    }
    j["valor"] = valor;
    j["chave"] = s(chave);
    if (!solicitacaoPagador.isEmpty())
        j["solicitacaoPagador"] = s(solicitacaoPagador);
    return j;
}

ordered_json TPxPIXCobRevisada::ToJson() const
{
    // stcNENHUM would be written as an empty status, so the caller sets a status first.
    return {{"status", s(StatusCobrancaToString(status))}};
}

} // namespace pix
