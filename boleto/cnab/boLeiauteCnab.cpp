/*
 * Builds fixed-width CNAB records from layout tables and reads fields back out of received lines.
 * MontarRegistro walks a table, asks each field's source for its value and hands it to the writer
 * for the field's form, which writes straight into the record buffer. LerCampo goes the other way,
 * cutting a field out of a line and converting it as TLeitura says. Positions count from 1 in both
 * directions. Data that does not fit or parse raises rtl::Exception naming the positions, while a
 * faulty table raises std::logic_error.
 */
#include "boleto/cnab/boLeiauteCnab.h"

#include "boleto/cnab/boArquivoCobranca.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Text.h"

#include <algorithm>
#include <stdexcept>

namespace bo::cnab {

namespace {

const QChar Zero = QLatin1Char('0');
const QChar Branco = QLatin1Char(' ');

// Reads ctx.Titulo for the message, so the context needs a valid title for every kind of record.
[[noreturn]] void RecusarCampo(const TCampo &c, const char *registro, const TContexto &ctx, const QString &problema)
{
    // The last four texts go into a single arg call, which replaces its placeholders in one pass,
    // so a percent sign inside problema is not taken for another placeholder. The end position is
    // inclusive: start 10 and width 5 give 10 to 14.
    throw rtl::Exception(QStringLiteral("Campo %1 (posições %2 a %3) do registro %4: %5 - Nosso número: %6 / Seu número: %7")
                             .arg(QLatin1String(c.Nome))
                             .arg(c.Inicio)
                             .arg(c.Inicio + c.Tamanho - 1)
                             .arg(QLatin1String(registro), problema, ctx.Titulo.NossoNumero.toString(), ctx.Titulo.SeuNumero.toString()));
}

// Accepts ASCII digits only, and is true for an empty text. The numeric reader and writer rely on
// that to treat a blank as zero.
bool SoDigitos(QStringView texto)
{
    for (const QChar ch : texto)
        if (ch < Zero || ch > QLatin1Char('9')) return false;
    return true;
}

bool SoZeros(QStringView texto)
{
    for (const QChar ch : texto)
        if (ch != Zero) return false;
    return true;
}

// Fills n characters as plain 16-bit units, which the compiler turns into a
// block store (a fill of QChar goes one character at a time).
void Preencher(QChar *p, qsizetype n, QChar c)
{
    std::fill_n(reinterpret_cast<char16_t *>(p), n, c.unicode());
}

// Writes v as n digits, zero-filled on the left; v is known to fit. The
// zeros most amounts start with are filled, not divided out.
void Digitos(QChar *p, qint64 v, int n)
{
    // For v = 1234 and n = 6 the loop writes 4, 3, 2, 1 into indexes 5 down to 2 and stops with i
    // = 1, so i + 1 = 2 zeros remain to be filled. For v = 0 it never runs and the whole field is
    // filled.
    std::uint64_t resto = std::uint64_t(v);
    int i = n - 1;
    for (; i >= 0 && resto != 0; --i, resto /= 10) p[i] = QChar(char16_t(u'0' + resto % 10));
    Preencher(p, i + 1, Zero);
}

// Zero counts as one digit. A negative number would too, so callers refuse negatives before they
// trust the count.
int QuantosDigitos(qint64 v)
{
    int n = 1;
    while (v >= 10) v /= 10, ++n;
    return n;
}

// The text of a value; a literal is widened into a buffer of its own, so
// the common short codes cost no allocation.
class TTextoDoValor {
public:
    // The view points into this object or into v, so both must outlive its use. Numero is not
    // looked at: a source for a text form has to supply text.
    explicit TTextoDoValor(const TValor &v)
    {
        if (!v.Literal) {
            FVista = v.Refere ? v.Referido : QStringView(v.Texto);
            return;
        }
        const qsizetype n = qsizetype(qstrlen(v.Literal));
        if (n > qsizetype(std::size(FCurto))) {
            FLongo = QString::fromLatin1(v.Literal, n);
            FVista = FLongo;
            return;
        }
        // The cast to uchar keeps Latin-1 bytes above 127 in range: 0xE7 becomes U+00E7 instead of
        // being sign-extended.
        for (qsizetype i = 0; i < n; ++i) FCurto[i] = char16_t(uchar(v.Literal[i]));
        FVista = QStringView(FCurto, n);
    }
    // A copy would keep a view into the FCurto of the object it was copied from.
    TTextoDoValor(const TTextoDoValor &) = delete;
    TTextoDoValor &operator=(const TTextoDoValor &) = delete;
    QStringView Vista() const { return FVista; }

private:
    char16_t FCurto[64];
    QString FLongo;
    QStringView FVista;
};

// Digits right-aligned; leading zeros beyond the width are harmless, any
// other digit that would be cut off is an error.
void EscreverNumerico(QChar *p, const TCampo &c, const char *nome, const TContexto &ctx, const TValor &valor)
{
    if (valor.Numerico) {
        if (valor.Numero < 0 || QuantosDigitos(valor.Numero) > c.Tamanho)
            RecusarCampo(c, nome, ctx, QStringLiteral("o valor '%1' não cabe em %2 posições").arg(valor.Numero).arg(c.Tamanho));
        Digitos(p, valor.Numero, c.Tamanho);
        return;
    }
    const TTextoDoValor original(valor);
    const QStringView texto = original.Vista().trimmed();
    if (!SoDigitos(texto))
        RecusarCampo(c, nome, ctx, QStringLiteral("o valor '%1' deve ter apenas dígitos").arg(original.Vista()));
    // With "00123" in a field of 4, inicio stops at 2, three digits remain and one zero is put
    // back: "0123". "12345" is refused. An empty text becomes all zeros.
    qsizetype inicio = 0;
    while (inicio < texto.size() && texto[inicio] == Zero) ++inicio;
    const qsizetype digitos = texto.size() - inicio;
    if (digitos > c.Tamanho)
        RecusarCampo(c, nome, ctx, QStringLiteral("o valor '%1' não cabe em %2 posições").arg(original.Vista()).arg(c.Tamanho));
    const qsizetype preencher = c.Tamanho - digitos;
    Preencher(p, preencher, Zero);
    std::copy(texto.begin() + inicio, texto.end(), p + preencher);
}

// Keeps only the digits of a code and demands exactly as many as the field is wide, with no
// padding: "12.345-6" fills a field of 6 as 123456, but is refused in a field of 7.
void EscreverCodigo(QChar *p, const TCampo &c, const char *nome, const TContexto &ctx, QStringView valor)
{
    int digitos = 0;
    for (const QChar ch : valor)
        if (ch >= Zero && ch <= QLatin1Char('9')) {
            // Surplus digits are counted but not written, so the check below sees the true total
            // and the next field is not overrun.
            if (digitos < c.Tamanho) p[digitos] = ch;
            ++digitos;
        }
    if (digitos != c.Tamanho)
        RecusarCampo(c, nome, ctx, QStringLiteral("o valor '%1' deve ter %2 dígitos").arg(valor).arg(c.Tamanho));
}

void EscreverData(QChar *p, const TCampo &c, const char *nome, const TContexto &ctx, rtl::TDateTime data)
{
    // Day 0 stands for a date not given: form D refuses it, Dz writes zeros.
    if (data == 0) {
        if (c.Forma == TForma::D) RecusarCampo(c, nome, ctx, QStringLiteral("data não informada"));
        Preencher(p, c.Tamanho, Zero);
        return;
    }
    // Straight from the day count: going through a local date-time costs a
    // time-zone look-up per field.
    static const qint64 DiaBase = QDate(1899, 12, 30).toJulianDay();
    int ano = 0, mes = 0, dia = 0;
    QDate::fromJulianDay(DiaBase + qint64(rtl::DateOf(data))).getDate(&ano, &mes, &dia);
    // A two-digit year is written only from 1970 to 2069, the same window LerCampo uses to restore
    // the century, so a date survives the round trip.
    if (ano < 1 || (c.Tamanho == 6 && (ano < 1970 || ano > 2069)))
        RecusarCampo(c, nome, ctx, QStringLiteral("a data %1 não cabe no formato do campo").arg(rtl::DateToStr(data)));
    Digitos(p, dia, 2);
    Digitos(p + 2, mes, 2);
    // The year takes what is left after day and month: 5 March 2024 becomes 050324 in six
    // positions and 05032024 in eight.
    Digitos(p + 4, c.Tamanho == 6 ? ano % 100 : ano, c.Tamanho - 4);
}

// Writes six characters whatever width the table gives, so a T field must be declared six wide.
void EscreverHora(QChar *p, rtl::TDateTime data)
{
    int hora = 0, minuto = 0, segundo = 0, ms = 0;
    rtl::DecodeTime(data, hora, minuto, segundo, ms);
    Digitos(p, hora, 2);
    Digitos(p + 2, minuto, 2);
    Digitos(p + 4, segundo, 2);
}

void EscreverValor(QChar *p, const TCampo &c, const char *nome, const TContexto &ctx, rtl::Currency valor)
{
    // The amount goes out in cents with no decimal separator: 1234.56 in 13 positions is
    // 0000000123456.
    const qint64 centavos = valor.Cents();
    if (centavos < 0)
        RecusarCampo(c, nome, ctx, QStringLiteral("valor negativo %1").arg(valor.ToString()));
    if (QuantosDigitos(centavos) > c.Tamanho)
        RecusarCampo(c, nome, ctx, QStringLiteral("o valor %1 não cabe em %2 posições").arg(valor.ToString()).arg(c.Tamanho));
    Digitos(p, centavos, c.Tamanho);
}

void EscreverTexto(QChar *p, const TCampo &c, const TValor &valor, bool esquerda, QChar preenchimento)
{
    // The temporary lives until the call ends, which keeps its view valid; a view stored for later
    // would dangle.
    EscreverCampo(TTextoDoValor(valor).Vista(), c.Tamanho, reinterpret_cast<char16_t *>(p), esquerda, preenchimento);
}

// The value of a run of digits known to fit.
qint64 Numero(QStringView digitos)
{
    qint64 v = 0;
    for (const QChar ch : digitos) v = v * 10 + (ch.unicode() - u'0');
    return v;
}

[[noreturn]] void RecusarLinha(int numeroLinha, int inicio, int tamanho, const char *nome, const QString &esperado,
                               const QString &encontrado)
{
    throw rtl::Exception(QStringLiteral("Linha %1, posições %2 a %3 (%4): esperado %5, encontrado '%6'")
                             .arg(numeroLinha)
                             .arg(inicio)
                             .arg(inicio + tamanho - 1)
                             .arg(QLatin1String(nome), esperado, encontrado));
}

} // namespace

QString MontarRegistro(std::span<const TCampo> leiaute, const char *nome, const TContexto &ctx)
{
    QString registro;
    MontarRegistro(leiaute, nome, ctx, registro);
    return registro;
}

// Reuses the caller's string, so one buffer can serve many records. If a field is refused midway,
// registro is left partly written and must be discarded.
void MontarRegistro(std::span<const TCampo> leiaute, const char *nome, const TContexto &ctx, QString &registro)
{
    if (leiaute.empty()) {
        registro = QString();
        return;
    }
    // The last field fixes the width: start 395 and width 6 give 395 + 6 - 1 = 400. The contiguity
    // check in the loop keeps the other fields inside it.
    const int tamanho = leiaute.back().Inicio + leiaute.back().Tamanho - 1;
    registro.resize(tamanho);
    QChar *const base = registro.data();
    // Must come before the fields are written, since form B relies on the blanks already being
    // there.
    Preencher(base, tamanho, Branco);
    int proximo = 1;
    for (const TCampo &c : leiaute) {
        if (c.Inicio != proximo) throw std::logic_error("CNAB layout table has a gap or overlap");
        proximo += c.Tamanho;
        QChar *const p = base + c.Inicio - 1;
        switch (c.Forma) {
        case TForma::B: break;
        case TForma::Z: Preencher(p, c.Tamanho, Zero); break;
        case TForma::L: {
            // In an L field Nome is the text to write, not a label.
            const QLatin1String literal(c.Nome);
            if (literal.size() != c.Tamanho) throw std::logic_error("CNAB literal of the wrong width");
            std::copy(literal.begin(), literal.end(), p);
            break;
        }
        case TForma::N: EscreverNumerico(p, c, nome, ctx, c.Fonte(ctx)); break;
        case TForma::NE: EscreverCodigo(p, c, nome, ctx, TTextoDoValor(c.Fonte(ctx)).Vista()); break;
        case TForma::X: EscreverTexto(p, c, c.Fonte(ctx), true, Branco); break;
        case TForma::X0: EscreverTexto(p, c, c.Fonte(ctx), true, Zero); break;
        case TForma::XR: EscreverTexto(p, c, c.Fonte(ctx), false, Branco); break;
        case TForma::D:
        case TForma::Dz: EscreverData(p, c, nome, ctx, c.Fonte(ctx).Data); break;
        case TForma::T: EscreverHora(p, c.Fonte(ctx).Data); break;
        case TForma::V: EscreverValor(p, c, nome, ctx, c.Fonte(ctx).Moeda); break;
        }
    }
}

// A count equal to maximo is still accepted.
void ExigirNumeracao(qint64 registros, int titulos, const char *composicao, qint64 maximo)
{
    if (registros > maximo)
        throw rtl::Exception(QStringLiteral("A remessa teria %1 registros (%2 títulos, %3); o máximo é %4")
                                 .arg(registros)
                                 .arg(titulos)
                                 .arg(QString::fromUtf8(composicao))
                                 .arg(maximo));
}

QString Trecho(const QString &linha, int inicio, int tamanho)
{
    return rtl::Copy(linha, inicio, tamanho);
}

void ExigirTamanho(const QString &linha, int numeroLinha, int tamanho)
{
    // The length must match exactly, so a line break left on the line would count against it.
    if (linha.size() != tamanho)
        throw rtl::Exception(QStringLiteral("Linha %1: registro de %2 caracteres; esperado %3")
                                 .arg(numeroLinha)
                                 .arg(linha.size())
                                 .arg(tamanho));
}

// anterior, if given, holds the last non-empty text read. When the new text is equal, the stored
// QString is returned and shares its buffer, which saves an allocation for values repeated from
// line to line. It serves only the two text modes.
TLido LerCampo(const QString &linha, int numeroLinha, int inicio, int tamanho, TLeitura leitura, const char *nome,
               QString *anterior)
{
    auto texto = [anterior](QStringView lido) {
        if (!anterior || lido.isEmpty()) return lido.toString();
        if (*anterior != lido) *anterior = lido.toString();
        return *anterior;
    };
    // A longer line is accepted here; only one that ends before the field does is refused. Start
    // 148 and width 5 need at least 152 characters.
    if (inicio + tamanho - 1 > linha.size())
        RecusarLinha(numeroLinha, inicio, tamanho, nome, QStringLiteral("%1 caracteres").arg(tamanho),
                     linha.mid(inicio - 1));
    const QStringView bruto = QStringView(linha).mid(inicio - 1, tamanho);
    TLido lido;
    if (leitura == TLeitura::Texto) {
        lido.Texto = texto(bruto);
        return lido;
    }
    const QStringView aparado = bruto.trimmed();
    switch (leitura) {
    case TLeitura::Texto: break;
    case TLeitura::Aparado: lido.Texto = texto(aparado); break;
    case TLeitura::Inteiro:
    case TLeitura::Moeda:
        if (!SoDigitos(aparado)) RecusarLinha(numeroLinha, inicio, tamanho, nome, QStringLiteral("um número"), bruto.toString());
        // Numero has no overflow check, and 18 digits are sure to fit in a qint64. A blank field
        // reads as 0.
        lido.Inteiro = aparado.size() <= 18 ? Numero(aparado) : aparado.toLongLong();
        if (leitura == TLeitura::Moeda) lido.Moeda = rtl::Currency::FromCents(lido.Inteiro);
        break;
    case TLeitura::D6:
    case TLeitura::D8: {
        const int largura = leitura == TLeitura::D6 ? 6 : 8;
        const QString formato = leitura == TLeitura::D6 ? QStringLiteral("uma data ddmmaa") : QStringLiteral("uma data ddmmaaaa");
        // Blank or all zeros means no date, so Data stays untouched and nothing is refused.
        if (aparado.isEmpty() || SoZeros(aparado)) break;
        // The width has to be checked before the text is cut up, as mid would otherwise give short
        // or shifted parts.
        if (aparado.size() != largura || !SoDigitos(aparado))
            RecusarLinha(numeroLinha, inicio, tamanho, nome, formato, bruto.toString());
        const int dia = int(Numero(aparado.mid(0, 2)));
        const int mes = int(Numero(aparado.mid(2, 2)));
        int ano = int(Numero(aparado.mid(4)));
        // Years 70 to 99 become 1970 to 1999, and 00 to 69 become 2000 to 2069.
        if (largura == 6) ano += ano > 69 ? 1900 : 2000;
        if (!rtl::TryEncodeDate(ano, mes, dia, lido.Data))
            RecusarLinha(numeroLinha, inicio, tamanho, nome, formato, bruto.toString());
        break;
    }
    }
    return lido;
}

bool LinhaVazia(QStringView linha)
{
    // Everything up to the space counts as blank, so tabs, control codes and a closing 0x1A mark
    // do not make a line useful.
    for (const QChar ch : linha)
        if (ch > Branco && ch != QChar(0x1A)) return false;
    return true;
}

// Drops blank lines from the end only: five lines with the last two blank give 3. Blank lines in
// between still count, so line indexes stay true.
int LinhasUteis(const rtl::TStringList &linhas)
{
    int n = linhas.Count();
    while (n > 0 && LinhaVazia(linhas[n - 1])) --n;
    return n;
}

void RecusarOcorrencia(const TboTitulo &titulo)
{
    throw rtl::Exception(QStringLiteral("Ocorrência inválida em remessa - Nosso número: %1 / Seu número: %2")
                             .arg(titulo.NossoNumero.toString(), titulo.SeuNumero.toString()));
}

// Never returns null: an occurrence missing from the table ends in the exception, which also
// identifies the title.
const char *CodigoOcorrencia(std::span<const TCodigoRemessa<TTipoOcorrencia>> tabela, const TboTitulo &titulo)
{
    const char *codigo = CodigoRemessa(tabela, titulo.TipoOcorrencia);
    if (!codigo) RecusarOcorrencia(titulo);
    return codigo;
}

void ExigirTitulos(const TboCobranca &ACobranca)
{
    if (ACobranca.Titulos().IsEmpty()) throw rtl::Exception(QStringLiteral("Não há títulos para gerar remessa"));
}

void RecusarRetornoVazio()
{
    throw rtl::Exception(QStringLiteral("O retorno está vazio. Não há dados para processar"));
}

QString EnderecoSacado(const TboTitulo &titulo)
{
    const TboEndereco &e = titulo.Sacado->Endereco;
    QString endereco;
    // The 2 covers the separators, which are added even around empty parts: "Rua A", "10" and no
    // complement give "Rua A 10" with a trailing space.
    endereco.reserve(e.Rua.size() + e.Numero.size() + e.Complemento.size() + 2);
    endereco.append(e.Rua.Vista()).append(Branco).append(e.Numero.Vista()).append(Branco).append(e.Complemento.Vista());
    return endereco;
}

QString NomeBanco(const QString &codigo)
{
    // The name comes from a temporary TboBanco, which needs its code set before Nome is asked.
    TboBanco banco;
    banco.SetCodigo(codigo);
    return banco.Nome();
}

} // namespace bo::cnab
