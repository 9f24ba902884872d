#include "boleto/boCobranca.h"

#include "boleto/boBancoRegra.h"
#include "platform/rtl/BlockMemory.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/Text.h"

#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace bo {

namespace {

[[noreturn, gnu::cold]] void RecusarDigito(QChar c)
{
    throw rtl::EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(c));
}

// A copy of a length known when compiling: inlined, no library call.
template <int N>
void Copiar(const char16_t *De, char16_t *Para)
{
    std::memcpy(Para, De, N * sizeof(char16_t));
}

// The check-digit loops run this per digit: the refusal stays out of line.
inline int ValorDe(QChar c)
{
    const char16_t u = c.unicode();
    if (u < u'0' || u > u'9') RecusarDigito(c);
    return u - u'0';
}

} // namespace

int ValorDigito(QChar c)
{
    return ValorDe(c);
}

namespace {

// Day numbers of the factor's two bases: 1997-10-07 and the restart at 1000
// on 2025-02-22 (exactly 10000 days later).
constexpr double BaseFator = 35710;
constexpr double BaseFatorReinicio = 45710;

// The largest amount the 10-digit value field holds, in cents.
constexpr std::int64_t MaiorValorCentavos = 9999999999LL;

} // namespace

namespace {

// The check digits read their text from the right and refuse its first
// non-digit from there. The loops weigh every character without a test and
// only note whether one was not a digit, so they run without branches.
[[noreturn, gnu::cold]] void RecusarTexto(QStringView Texto)
{
    for (qsizetype i = Texto.size() - 1; i >= 0; --i) ValorDe(Texto[i]);
    std::abort();  // only called for a text holding a non-digit
}

} // namespace

namespace {

// Weights read from the right, laid out so that a text of up to 64
// characters finds its own at the end of the row: loops over them run from
// the left without a counter of their own.
constexpr qsizetype LarguraPesos = 64;
using TPesos = std::array<std::uint8_t, LarguraPesos>;

// 2, 3, ..., Base, 2, 3, ... from the right.
constexpr TPesos PesosModulo11(int Base)
{
    TPesos p{};
    for (qsizetype k = 0; k < LarguraPesos; ++k) p[LarguraPesos - 1 - k] = std::uint8_t(2 + k % (Base - 1));
    return p;
}

// The bases the banks use, 2 to 10; others weigh by counting.
constexpr auto PesosPorBase = [] {
    std::array<TPesos, 11> t{};
    for (int b = 2; b <= 10; ++b) t[b] = PesosModulo11(b);
    return t;
}();

// 2, 1, 2, 1, ... from the right.
constexpr TPesos PesosModulo10 = [] {
    TPesos p{};
    for (qsizetype k = 0; k < LarguraPesos; ++k) p[LarguraPesos - 1 - k] = std::uint8_t(k % 2 == 0 ? 2 : 1);
    return p;
}();

// The weighing loops over a text of at most 64 characters, inlined where
// the length is known so that the code's and the line's fields are weighed
// unrolled. Fora notes a character that is not a digit.
[[gnu::always_inline]] inline unsigned SomaModulo10(const char16_t *p, qsizetype n, unsigned &Fora)
{
    const std::uint8_t *w = PesosModulo10.data() + LarguraPesos - n;
    unsigned soma = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned x = unsigned(p[i] - u'0');
        Fora |= x > 9;
        // A doubled digit counts the sum of its digits: 2x, less 9 from 10 up.
        const unsigned y = x * w[i];
        soma += y - (y > 9 ? 9 : 0);
    }
    return soma;
}

[[gnu::always_inline]] inline unsigned SomaModulo11(const char16_t *p, qsizetype n, const TPesos &Pesos,
                                                    unsigned &Fora)
{
    const std::uint8_t *w = Pesos.data() + LarguraPesos - n;
    unsigned soma = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned x = unsigned(p[i] - u'0');
        Fora |= x > 9;
        soma += x * w[i];
    }
    return soma;
}

int DigitoDaSoma10(unsigned Soma)
{
    const int digito = 10 - int(Soma % 10);
    return digito == 10 ? 0 : digito;
}

template <qsizetype N>
int DigitoModulo10De(const char16_t *p)
{
    static_assert(N <= LarguraPesos);
    unsigned fora = 0;
    const unsigned soma = SomaModulo10(p, N, fora);
    if (fora) RecusarTexto(QStringView(p, N));
    return DigitoDaSoma10(soma);
}

template <qsizetype N>
int SomaPesosModulo11De(const char16_t *p)
{
    static_assert(N <= LarguraPesos);
    unsigned fora = 0;
    const unsigned soma = SomaModulo11(p, N, PesosPorBase[9], fora);
    if (fora) RecusarTexto(QStringView(p, N));
    return int(soma);
}

} // namespace

int DigitoModulo10(QStringView Texto)
{
    const char16_t *p = Texto.utf16();
    const qsizetype n = Texto.size();
    unsigned fora = 0;
    unsigned soma = 0;
    if (n <= LarguraPesos) {
        soma = SomaModulo10(p, n, fora);
    } else {
        for (qsizetype k = 0; k < n; ++k) {
            const unsigned x = unsigned(p[n - 1 - k] - u'0');
            fora |= x > 9;
            const unsigned y = k % 2 == 0 ? 2 * x : x;
            soma += y - (y > 9 ? 9 : 0);
        }
    }
    if (fora) RecusarTexto(Texto);
    return DigitoDaSoma10(soma);
}

int SomaPesosModulo11(QStringView Texto, int Base)
{
    if (Base < 2) Base = 2;
    const char16_t *p = Texto.utf16();
    const qsizetype n = Texto.size();
    unsigned fora = 0;
    unsigned soma = 0;
    if (n <= LarguraPesos && Base < int(PesosPorBase.size())) {
        soma = SomaModulo11(p, n, PesosPorBase[size_t(Base)], fora);
    } else {
        unsigned peso = 2;
        for (qsizetype k = 0; k < n; ++k) {
            const unsigned x = unsigned(p[n - 1 - k] - u'0');
            fora |= x > 9;
            soma += x * peso;
            peso = peso >= unsigned(Base) ? 2 : peso + 1;
        }
    }
    if (fora) RecusarTexto(Texto);
    return int(soma);
}

namespace {

constexpr char16_t Pesos1973[] = u"019731973197319731973";
constexpr qsizetype MaximoPesos1973 = std::size(Pesos1973) - 1;

} // namespace

int SomaPesos1973(QStringView Valor)
{
    if (Valor.size() > MaximoPesos1973)
        throw rtl::Exception(
            QStringLiteral("O texto %1 tem mais de %2 dígitos para o módulo 10 de pesos 1973")
                .arg(Valor).arg(MaximoPesos1973));
    int soma = 0;
    for (qsizetype i = 0; i < Valor.size(); ++i) soma += ValorDe(Valor[i]) * (Pesos1973[i] - u'0');
    return soma;
}

namespace {

QChar DobrarAcento(char16_t u)
{
    switch (u) {
    case u'À': case u'Á': case u'Â': case u'Ã': case u'Ä': return QLatin1Char('A');
    case u'Ç': return QLatin1Char('C');
    case u'È': case u'É': case u'Ê': case u'Ë': return QLatin1Char('E');
    case u'Ì': case u'Í': case u'Î': case u'Ï': return QLatin1Char('I');
    case u'Ñ': return QLatin1Char('N');
    case u'Ò': case u'Ó': case u'Ô': case u'Õ': case u'Ö': return QLatin1Char('O');
    case u'Ù': case u'Ú': case u'Û': case u'Ü': return QLatin1Char('U');
    default: return QLatin1Char(' ');
    }
}

bool SinalPermitido(char16_t u)
{
    static constexpr char16_t sinais[] = u"`~'\"!@#$%^&*()_-+=|/\\{}[]:;,.<>";
    for (char16_t s : sinais)
        if (s && s == u) return true;
    return false;
}

// Upper case one character by one, so no letter turns into two (ß stays
// one character and is blanked like any other outside the allowed set).
QChar CaractereCampoGeral(QChar c);

// Digits, capitals and blanks stand as they are: the common case, inline.
inline QChar CaractereCampo(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || u == u' ') return c;
    return CaractereCampoGeral(c);
}

QChar CaractereCampoGeral(QChar c)
{
    char16_t u = c.unicode();
    if (u >= u'a' && u <= u'z') return QChar(char16_t(u - 32));
    if ((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u' ') return c;
    if (u < 128) return SinalPermitido(u) ? c : QLatin1Char(' ');
    // A few letters (dotless i, long s) have an ASCII capital, which is kept.
    const char16_t maiuscula = QChar(u).toUpper().unicode();
    if (maiuscula < 128) return CaractereCampoGeral(QChar(maiuscula));
    return DobrarAcento(maiuscula);
}

} // namespace

// ------------------------------------------------------------------- routines

namespace {

qint64 FatorVencimento(rtl::TDateTime DataVencimento)
{
    if (DataVencimento == 0) return 0;
    if (DataVencimento < BaseFator)
        throw rtl::Exception(
            QStringLiteral("A data de vencimento %1 é anterior à data-base do fator de vencimento (07/10/1997)")
                .arg(rtl::DateToStr(DataVencimento)));
    if (DataVencimento >= BaseFatorReinicio) return qint64(std::trunc(DataVencimento - BaseFatorReinicio)) + 1000;
    return qint64(std::trunc(DataVencimento - BaseFator));
}

// Check digits as texts of static data: handing one out allocates nothing.
QString Digito(int d)
{
    static const QString digitos[] = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                      QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                                      QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                                      QStringLiteral("9"), QStringLiteral("10")};
    return d >= 0 && d <= 10 ? digitos[d] : QString::number(d);
}

} // namespace

QString CalcularFatorVencimento(rtl::TDateTime DataVencimento)
{
    if (DataVencimento == 0) return QStringLiteral("0000");
    return QString::number(FatorVencimento(DataVencimento));
}

QString Modulo10(const QString &Valor)
{
    return Digito(DigitoModulo10(Valor));
}

QString Modulo11(const QString &Valor, int Base, bool Resto)
{
    const int r = SomaPesosModulo11(Valor, Base) % 11;
    if (Resto) return Digito(r);
    return Digito(r <= 1 ? 0 : 11 - r);
}

QString DigitoModulo11(const QString &Valor)
{
    return Modulo11(Valor, 9, false);
}

QString Modulo11Safra(const QString &Valor, int Base, bool Resto)
{
    const int r = SomaPesosModulo11(Valor, Base) % 11;
    if (Resto) return Digito(r);
    if (r == 0) return Digito(1);
    if (r == 1) return Digito(0);
    return Digito(11 - r);
}

QString Modulo10Pesos1973(const QString &Valor)
{
    return Digito(SomaPesos1973(Valor) % 10);
}

void EscreverCampo(QStringView Texto, int Tamanho, char16_t *Saida, bool AlinharEsquerda, QChar Preenchimento)
{
    char16_t p = Preenchimento.unicode();
    if (!((p >= u'0' && p <= u'9') || (p >= u'a' && p <= u'z') || (p >= u'A' && p <= u'Z')))
        p = u' ';
    else if (p >= u'a')
        p = char16_t(p - 32);
    if (Tamanho <= 0) return;

    // Trim blanks and control characters, then shape what is left.
    qsizetype ini = 0, fim = Texto.size();
    while (ini < fim && Texto[ini].unicode() <= u' ') ++ini;
    while (fim > ini && Texto[fim - 1].unicode() <= u' ') --fim;
    const qsizetype usados = std::min<qsizetype>(fim - ini, Tamanho);
    // Most fields are digits: copied as they are unless one is not.
    auto moldar = [](const QChar *de, qsizetype n, char16_t *para) {
        unsigned fora = 0;
        for (qsizetype i = 0; i < n; ++i) {
            para[i] = de[i].unicode();
            fora |= unsigned(para[i] - u'0') > 9;
        }
        if (fora)
            for (qsizetype i = 0; i < n; ++i) para[i] = CaractereCampo(de[i]).unicode();
    };
    if (AlinharEsquerda) {
        moldar(Texto.data() + ini, usados, Saida);
        std::fill(Saida + usados, Saida + Tamanho, p);
    } else {
        std::fill(Saida, Saida + (Tamanho - usados), p);
        moldar(Texto.data() + fim - usados, usados, Saida + Tamanho - usados);
    }
}

QString FormatarCampo(const QString &Texto, int Tamanho, bool AlinharEsquerda, QChar Preenchimento)
{
    if (Tamanho <= 0) return QString();
    // Most fields arrive already shaped (digits filling the width, nothing
    // to trim): they are handed back as they are, without a copy.
    if (Texto.size() == Tamanho && Texto.front().unicode() > u' ' && Texto.back().unicode() > u' ') {
        qsizetype i = 0;
        while (i < Tamanho && CaractereCampo(Texto[i]) == Texto[i]) ++i;
        if (i == Tamanho) return Texto;
    }
    QString resultado(Tamanho, Qt::Uninitialized);
    EscreverCampo(Texto, Tamanho, reinterpret_cast<char16_t *>(resultado.data()), AlinharEsquerda, Preenchimento);
    return resultado;
}

QString FormatarMascara(const QString &Mascara, const QString &Texto)
{
    return rtl::FormatMaskText(Mascara, Texto);
}

QString RemoverZerosEsquerda(const QString &Texto)
{
    return SemZerosEsquerda(Texto).toString();
}

QStringView SemZerosEsquerda(QStringView Texto)
{
    for (qsizetype i = 0; i < Texto.size(); ++i) {
        const char16_t u = Texto[i].unicode();
        if (u == u'-' || (u >= u'1' && u <= u'9')) return Texto.sliced(i);
    }
    return QStringView();
}

// ---------------------------------------------------------------- model

void TboEndereco::Assign(const TboEndereco &AEndereco)
{
    Rua = AEndereco.Rua;
    Numero = AEndereco.Numero;
    Complemento = AEndereco.Complemento;
    Bairro = AEndereco.Bairro;
    Cidade = AEndereco.Cidade;
    Estado = AEndereco.Estado;
    CEP = AEndereco.CEP;
    EMail = AEndereco.EMail;
}

void TboBanco::Assign(const TboBanco &ABanco)
{
    SetCodigo(ABanco.Codigo());
}

void TboBanco::SetCodigo(const QString &Value)
{
    QString codigo = FormatarCampo(Value, 3);
    if (codigo == QLatin1String("000")) codigo.clear();
    FCodigo = codigo;
}

QString TboBanco::Digito() const
{
    return FCodigo.isEmpty() ? QString() : Modulo11(FCodigo, 9, false);
}

QString TboBanco::Nome() const
{
    return ChamarOperacaoBanco(FCodigo, &TRegrasBanco::GetNomeBanco,
                                              QStringLiteral("O banco %s não está disponível"),
                                              QStringLiteral("O nome do banco %s não está disponível"));
}

void TboContaBancaria::Assign(const TboContaBancaria &AContaBancaria)
{
    Banco.Assign(AContaBancaria.Banco);
    CodigoAgencia = AContaBancaria.CodigoAgencia;
    DigitoAgencia = AContaBancaria.DigitoAgencia;
    PostoAgencia = AContaBancaria.PostoAgencia;
    NumeroConta = AContaBancaria.NumeroConta;
    DigitoConta = AContaBancaria.DigitoConta;
    NomeCliente = AContaBancaria.NomeCliente;
    TipoConta = AContaBancaria.TipoConta;
    UsoBanco = AContaBancaria.UsoBanco;
    TipoContrato = AContaBancaria.TipoContrato;
    NumeroContrato = AContaBancaria.NumeroContrato;
    DigitoContrato = AContaBancaria.DigitoContrato;
}

void TboPessoa::Assign(const TboPessoa &APessoa)
{
    TipoInscricao = APessoa.TipoInscricao;
    NumeroCPFCGC = APessoa.NumeroCPFCGC;
    Nome = APessoa.Nome;
    EnderecoCedente = APessoa.EnderecoCedente;
    RazaoSocial = APessoa.RazaoSocial;
    Endereco.Assign(APessoa.Endereco);
    ContaBancaria.Assign(APessoa.ContaBancaria);
}

void TboCedente::Assign(const TboCedente &ACedente)
{
    TboPessoa::Assign(ACedente);
    CodigoConvenio = ACedente.CodigoConvenio;
    CodigoCedente = ACedente.CodigoCedente;
    DigitoCodigoCedente = ACedente.DigitoCodigoCedente;
    LinhaDigitavelRecibPagador = ACedente.LinhaDigitavelRecibPagador;
    Cedente7posicoes = ACedente.Cedente7posicoes;
}

TboTitulo::TboTitulo()
    : LocalPagamento(QStringLiteral("PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO"))
{
}

TboTitulo::~TboTitulo() = default;

namespace {

rtl::TObjectPool &poolTitulos()
{
    static auto *pool = new rtl::TObjectPool(sizeof(TboTitulo));  // outlives the titles of static objects
    return *pool;
}

} // namespace

// A derived title has a size of its own and goes to the heap.
void *TboTitulo::operator new(size_t size)
{
    return size == sizeof(TboTitulo) ? poolTitulos().Take() : ::operator new(size);
}

void TboTitulo::operator delete(void *memory, size_t size)
{
    if (size == sizeof(TboTitulo))
        poolTitulos().Give(memory);
    else
        ::operator delete(memory);
}

void TboTitulo::Assign(const TboTitulo &ATitulo)
{
    OcorrenciaOriginal = ATitulo.OcorrenciaOriginal;
    TipoOcorrencia = ATitulo.TipoOcorrencia;
    MotivoRejeicaoComando = ATitulo.MotivoRejeicaoComando;
    Cedente.Atribuir(ATitulo.Cedente);
    Sacado.Atribuir(ATitulo.Sacado);
    SacadoAvalista.Atribuir(ATitulo.SacadoAvalista);
    LocalPagamento = ATitulo.LocalPagamento;
    SeuNumero = ATitulo.SeuNumero;
    NossoNumero = ATitulo.NossoNumero;
    NumeroDocumento = ATitulo.NumeroDocumento;
    Carteira = ATitulo.Carteira;
    AceiteDocumento = ATitulo.AceiteDocumento;
    ImprimeComprovanteEntrega = ATitulo.ImprimeComprovanteEntrega;
    ImprimeFichaRegistro = ATitulo.ImprimeFichaRegistro;
    EspecieDocumento = ATitulo.EspecieDocumento;
    DataProcessamento = ATitulo.DataProcessamento;
    DataDocumento = ATitulo.DataDocumento;
    DataVencimento = ATitulo.DataVencimento;
    DataOcorrencia = ATitulo.DataOcorrencia;
    DataCredito = ATitulo.DataCredito;
    DataAbatimento = ATitulo.DataAbatimento;
    DataDesconto = ATitulo.DataDesconto;
    DataMoraJuros = ATitulo.DataMoraJuros;
    DataProtesto = ATitulo.DataProtesto;
    DataBaixa = ATitulo.DataBaixa;
    ValorDocumento = ATitulo.ValorDocumento;
    ValorDespesaCobranca = ATitulo.ValorDespesaCobranca;
    ValorAbatimento = ATitulo.ValorAbatimento;
    ValorDesconto = ATitulo.ValorDesconto;
    ValorMoraJuros = ATitulo.ValorMoraJuros;
    ValorIOF = ATitulo.ValorIOF;
    ValorOutrasDespesas = ATitulo.ValorOutrasDespesas;
    ValorOutrosCreditos = ATitulo.ValorOutrosCreditos;
    // The lines only: how the list sorts and splits stays the target's own.
    Instrucoes.Clear();
    Instrucoes.AddStrings(ATitulo.Instrucoes);
    EmissaoBoleto = ATitulo.EmissaoBoleto;
    DescontoAbatimento = ATitulo.DescontoAbatimento;
    ValorCobrado = ATitulo.ValorCobrado;
    Parcela = ATitulo.Parcela;
    TipoIdentificadorBoleto = ATitulo.TipoIdentificadorBoleto;
    CobrancaRegistrada = ATitulo.CobrancaRegistrada;
    GeraObsevacaoPadraoVariaveis = ATitulo.GeraObsevacaoPadraoVariaveis;
}

void TboTitulo::CompartilharBlocos(const TboTitulo &AOutro)
{
    Cedente.Unificar(AOutro.Cedente);
    Sacado.Unificar(AOutro.Sacado);
    SacadoAvalista.Unificar(AOutro.SacadoAvalista);
}

QString TboTitulo::DigitoNossoNumero() const
{
    return ChamarOperacaoBanco(
        Cedente->ContaBancaria.Banco.Codigo(), &TRegrasBanco::CalcularDigitoNossoNumero,
        QStringLiteral("Os boletos para o banco %s não estão disponíveis"),
        QStringLiteral("O cálculo do dígito do nosso número para o banco %s não está disponível"), *this);
}

std::unique_ptr<TboCobCodBar> TboTitulo::CodigoBarra()
{
    static const QString SemClasse = QStringLiteral("Os boletos para o banco %s não estão disponíveis");
    static const QString SemOperacao =
        QStringLiteral("A geração de código de barras para títulos do banco %s não está disponível");
    const QString codigoBanco = std::as_const(Cedente)->ContaBancaria.Banco.Codigo();
    const TRegrasBanco *regras = RegrasDoBanco(codigoBanco);
    // The field keeps the factor's last four digits.
    const qint64 fator = FatorVencimento(DataVencimento) % 10000;

    // The value field holds 10 digits of cents: a larger (or negative) amount
    // would shift every later field of the code.
    const std::int64_t centavos = ValorDocumento.Cents();
    if (centavos < 0 || centavos > MaiorValorCentavos)
        throw rtl::Exception(
            QStringLiteral("O valor do documento %1 não cabe no código de barras (de 0,00 a 99.999.999,99)")
                .arg(rtl::FormatCurr(QStringLiteral("#,##0.00"), ValorDocumento)));

    if (!regras) detalhe::SemRegraBanco(SemClasse, CodigoRegraBanco(codigoBanco));
    if (!regras->GetCampoLivreCodigoBarra) detalhe::SemRegraBanco(SemOperacao, regras->Codigo);
    TTextoCampo livre;
    if (regras->EscreverCampoLivre)
        regras->EscreverCampoLivre(*this, livre);
    else
        livre << regras->GetCampoLivreCodigoBarra(*this);
    // The rules' code is the bank's, in three characters.
    const char16_t *banco = QStringView(regras->Codigo).utf16();
    if (std::equal(banco, banco + 3, u"021"))
        ChaveASBACE = livre.Texto();
    else if (!ChaveASBACE.isEmpty())
        ChaveASBACE.clear();

    // Bank (always three characters), currency, general digit, factor,
    // value, free field.
    const qsizetype n = 19 + livre.Tamanho();
    QString codigo(n, Qt::Uninitialized);
    char16_t *c = reinterpret_cast<char16_t *>(codigo.data());
    // In 32-bit parts of at most five digits, which divide faster.
    auto numero = [](char16_t *fim, std::uint32_t v, int k) {
        for (; k > 0; --k, v /= 10) *--fim = char16_t(u'0' + v % 10);
    };
    numero(c + 9, std::uint32_t(fator), 4);
    numero(c + 14, std::uint32_t(centavos / 100000), 5);
    numero(c + 19, std::uint32_t(centavos % 100000), 5);
    std::copy_n(livre.Vista().utf16(), livre.Tamanho(), c + 19);
    // The digit weighs the code without its own place: the first four shift
    // into that place for the sum.
    Copiar<3>(banco, c + 1);
    c[4] = u'9';
    const int r = (n == 44 ? SomaPesosModulo11De<43>(c + 1) : SomaPesosModulo11(QStringView(c + 1, n - 1), 9)) % 11;
    Copiar<3>(banco, c);
    c[3] = u'9';
    c[4] = char16_t(u'0' + (r <= 1 || r == 10 ? 1 : 11 - r));

    auto resultado = std::make_unique<TboCobCodBar>();
    resultado->Codigo = std::move(codigo);
    return resultado;
}

// ---------------------------------------------------------------- barcode

namespace {

// A field of the line from N digits of the code: a dot after the first
// five, then the field's modulo-10 digit.
template <int N>
void CampoLinha(const char16_t *Dados, char16_t *Saida)
{
    const int dv = DigitoModulo10De<N>(Dados);
    Copiar<5>(Dados, Saida);
    Saida[5] = u'.';
    Copiar<N - 5>(Dados + 5, Saida + 6);
    Saida[N + 1] = char16_t(u'0' + dv);
}

} // namespace

QString TboCobCodBar::LinhaDigitavel() const
{
    // The line's fields are cut from fixed positions of the code: any other
    // length would give a line that looks typeable and pays nothing.
    if (Codigo.size() != 44)
        throw rtl::Exception(QStringLiteral("Código de barras com %1 caracteres: a linha digitável pede um código de 44.")
                                 .arg(Codigo.size()));
    const char16_t *c = reinterpret_cast<const char16_t *>(Codigo.constData());
    QString linha(54, Qt::Uninitialized);
    char16_t *l = reinterpret_cast<char16_t *>(linha.data());
    char16_t primeiro[9];
    Copiar<4>(c, primeiro);
    Copiar<5>(c + 19, primeiro + 4);
    CampoLinha<9>(primeiro, l);
    l[11] = u' ';
    CampoLinha<10>(c + 24, l + 12);
    l[24] = u' ';
    CampoLinha<10>(c + 34, l + 25);
    l[37] = u' ';
    l[38] = c[4];
    l[39] = u' ';
    Copiar<14>(c + 5, l + 40);
    return linha;
}

QString TboCobCodBar::GetPadraoBarras() const
{
    static const char *const padroes[10] = {"00110", "10001", "01001", "11000", "00101",
                                            "10100", "01100", "00011", "10010", "01010"};
    QByteArray digitos;
    digitos.reserve(Codigo.size() + 1);
    if (Codigo.size() % 2 == 1) digitos.append('0');
    for (QChar ch : Codigo) {
        const char16_t u = ch.unicode();
        if (u < u'0' || u > u'9') return QStringLiteral("Erro");
        digitos.append(char(u));
    }
    QString padrao;
    padrao.reserve(4 + digitos.size() * 5 + 3);
    padrao.append(QLatin1String("0000"));
    for (qsizetype i = 0; i + 1 < digitos.size(); i += 2) {
        const char *barras = padroes[digitos[i] - '0'];
        const char *espacos = padroes[digitos[i + 1] - '0'];
        for (int k = 0; k < 5; ++k) {
            padrao.append(QLatin1Char(barras[k]));
            padrao.append(QLatin1Char(espacos[k]));
        }
    }
    padrao.append(QLatin1String("100"));
    return padrao;
}

QImage TboCobCodBar::Imagem() const
{
    constexpr int Altura = 50;
    const QString padrao = GetPadraoBarras();
    if (padrao == QLatin1String("Erro")) {
        // Wide enough to read the word.
        QImage imagem(40, Altura, QImage::Format_RGB32);
        imagem.fill(Qt::white);
        // Text needs the GUI application's fonts; without one the image stays blank.
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            QPainter p(&imagem);
            p.setPen(Qt::black);
            p.drawText(QRect(0, 0, imagem.width(), Altura), Qt::AlignLeft | Qt::AlignTop, padrao);
        }
        return imagem;
    }
    int largura = 0;
    for (QChar e : padrao) largura += e == QLatin1Char('1') ? 3 : 1;
    QImage imagem(largura, Altura, QImage::Format_RGB32);
    imagem.fill(Qt::white);
    const QRgb preto = qRgb(0, 0, 0);
    int x = 0;
    for (qsizetype i = 0; i < padrao.size(); ++i) {
        const int w = padrao[i] == QLatin1Char('1') ? 3 : 1;
        if (i % 2 == 0)
            for (int y = 0; y < Altura; ++y) {
                QRgb *linha = reinterpret_cast<QRgb *>(imagem.scanLine(y));
                for (int k = 0; k < w; ++k) linha[x + k] = preto;
            }
        x += w;
    }
    return imagem;
}

} // namespace bo
