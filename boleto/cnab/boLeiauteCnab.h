#pragma once
// Fixed-width records of the collection files. Each record layout is a table
// of fields (position, width, form, source); one writer walks a table to build
// a record and one reader walks a table to take a record apart, so a layout
// is written down once and every rule of a form lives in one place.
#include "boleto/boCobranca.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StringList.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace bo {
class TboCobranca;
}

namespace bo::cnab {

// ------------------------------------------------------------------ writing

enum class TForma : std::uint8_t {
    N,   // digits only, right-aligned, zero-filled; a value wider than the field raises
    NE,  // a code written with separators (postal code): its digits, exactly as many as the field
    X,   // text, left-aligned, blank-filled, cut on the right
    X0,  // text, left-aligned, zero-filled on the right
    XR,  // text, right-aligned, blank-filled on the left
    B,   // blanks
    Z,   // zeros
    L,   // the literal held in the field's name
    D,   // date that must be set: ddmmyy (width 6) or ddmmyyyy (width 8)
    Dz,  // optional date: zeros when not set
    T,   // time of day hhmmss
    V    // amount in cents, zero-filled; negative or too wide raises
};

// What a source sees: the collection, the record's title (the first title for
// file records) and the title's index in the list.
struct TContexto {
    const TboCobranca &Cobranca;
    const TboTitulo &Titulo;
    int Indice = 0;
    QString Banco;  // three-digit code of the bank whose layout is written
};

// Tags a date so a source can hand one back.
struct TData {
    rtl::TDateTime Valor = 0;
};

struct TValor {
    // A text that lives on (a title's field) is referred to, not copied; one
    // made for the field is kept.
    TValor(const QString &texto) : Referido(texto), Refere(true) {}
    TValor(const TTexto &texto) : Referido(texto.Vista()), Refere(true) {}
    TValor(QString &&texto) : Texto(std::move(texto)) {}
    TValor(const char *texto) : Literal(texto) {}
    TValor(qint64 numero) : Numero(numero), Numerico(true) {}
    TValor(int numero) : Numero(numero), Numerico(true) {}
    TValor(TData data) : Data(data.Valor) {}
    TValor(rtl::Currency moeda) : Moeda(moeda) {}

    QString Texto;
    QStringView Referido;  // used in place of Texto when Refere
    bool Refere = false;
    const char *Literal = nullptr;  // a static Latin-1 text, used in place of Texto without a copy
    qint64 Numero = 0;  // counts and days, written without passing through text
    bool Numerico = false;
    rtl::TDateTime Data = 0;
    rtl::Currency Moeda;
};

using TFonte = TValor (*)(const TContexto &);

struct TCampo {
    int Inicio;
    int Tamanho;
    TForma Forma;
    const char *Nome;  // the literal for L; the field's name in messages otherwise
    TFonte Fonte = nullptr;
};

// One table from runs written apart, so a run that several layouts share is
// written once; MontarRegistro still checks that the runs join without gap.
template <std::size_t... N>
constexpr std::array<TCampo, (N + ...)> Juntar(const TCampo (&...partes)[N])
{
    std::array<TCampo, (N + ...)> r{};
    std::size_t i = 0;
    ((std::copy(std::begin(partes), std::end(partes), r.begin() + i), i += N), ...);
    return r;
}

// Builds one record from its table. The table must cover 1..length without
// gaps; a field whose value does not fit raises an rtl::Exception that names
// the record, the field, its positions and the title.
QString MontarRegistro(std::span<const TCampo> leiaute, const char *registro, const TContexto &contexto);
// The same into registro, whose buffer is reused.
void MontarRegistro(std::span<const TCampo> leiaute, const char *nome, const TContexto &contexto, QString &registro);

// Where the records of a remittance go, in file order.
class TSaidaRegistros {
public:
    virtual ~TSaidaRegistros() = default;
    virtual void Registro(QStringView registro) = 0;

    // Builds the record and hands it on, in a buffer kept from record to record.
    void Montar(std::span<const TCampo> leiaute, const char *nome, const TContexto &contexto)
    {
        MontarRegistro(leiaute, nome, contexto, FRegistro);
        Registro(FRegistro);
    }

private:
    QString FRegistro;
};

// Into a line list, one line per record.
class TSaidaLista : public TSaidaRegistros {
public:
    explicit TSaidaLista(rtl::TStringList &ALinhas) : FLinhas(ALinhas) {}
    void Registro(QStringView registro) override { FLinhas.Add(registro.toString()); }

private:
    rtl::TStringList &FLinhas;
};

// A remittance whose numbering field of maximo cannot count its registros
// is refused before any record is built: "A remessa teria ..."
void ExigirNumeracao(qint64 registros, int titulos, const char *composicao, qint64 maximo);

// ------------------------------------------------------------------ reading

enum class TLeitura : std::uint8_t {
    Texto,    // the characters as read
    Aparado,  // trimmed
    Inteiro,  // decimal digits; blank reads 0
    Moeda,    // cents; blank reads 0
    D6,       // ddmmyy, years above 69 in the 1900s; blank or zeros read "no date"
    D8        // ddmmyyyy; blank or zeros read "no date"
};

struct TLido {
    QString Texto;
    qint64 Inteiro = 0;
    rtl::Currency Moeda;
    rtl::TDateTime Data = 0;
};

template <class Alvo>
struct TCampoLido {
    int Inicio;
    int Tamanho;
    TLeitura Leitura;
    const char *Nome;
    void (*Destino)(Alvo &, const TLido &);
};

// Reads one field of a line (1-based positions inside the line). Raises an
// rtl::Exception naming the line, positions and field when it does not hold
// what the form expects.
// A text equal to *anterior is handed out as *anterior, sharing its
// characters, and a new one is kept there: the fields a file repeats on
// every line (account, agency, wallet) are then held once for all titles.
TLido LerCampo(const QString &linha, int numeroLinha, int inicio, int tamanho, TLeitura leitura,
               const char *nome, QString *anterior = nullptr);

template <class Alvo>
void LerRegistro(std::span<const TCampoLido<Alvo>> leiaute, const QString &linha, int numeroLinha, Alvo &alvo)
{
    for (const TCampoLido<Alvo> &c : leiaute)
        c.Destino(alvo, LerCampo(linha, numeroLinha, c.Inicio, c.Tamanho, c.Leitura, c.Nome));
}

// The same for the many records of one layout, each text field compared
// with the one of the record before (anteriores, one per field of the layout).
template <class Alvo>
void LerRegistro(std::span<const TCampoLido<Alvo>> leiaute, const QString &linha, int numeroLinha, Alvo &alvo,
                 std::span<QString> anteriores)
{
    for (std::size_t i = 0; i < leiaute.size(); ++i) {
        const TCampoLido<Alvo> &c = leiaute[i];
        c.Destino(alvo, LerCampo(linha, numeroLinha, c.Inicio, c.Tamanho, c.Leitura, c.Nome, &anteriores[i]));
    }
}

// Raises when line numeroLinha (1-based) does not have exactly tamanho characters.
void ExigirTamanho(const QString &linha, int numeroLinha, int tamanho);
// The line's characters at 1-based positions, "" past the end.
QString Trecho(const QString &linha, int inicio, int tamanho);

// ------------------------------------------------------------------ shared rules

// Lines of a return file without the blank lines and end-of-file marks
// (Ctrl-Z) some systems leave after the trailer.
int LinhasUteis(const rtl::TStringList &linhas);
// A line of nothing but blanks, control characters and end-of-file marks.
bool LinhaVazia(QStringView linha);

// The lines of a return, in file order.
class TLinhasRetorno {
public:
    virtual ~TLinhasRetorno() = default;
    // The next line into linha; false after the last.
    virtual bool Proxima(QString &linha) = 0;
};

class TLinhasDaLista : public TLinhasRetorno {
public:
    explicit TLinhasDaLista(const rtl::TStringList &ALinhas) : FLinhas(ALinhas) {}
    bool Proxima(QString &linha) override
    {
        if (FProxima >= FLinhas.Count()) return false;
        linha = FLinhas[FProxima++];
        return true;
    }

private:
    const rtl::TStringList &FLinhas;
    int FProxima = 0;
};

// Integer codes read from a return mapped to values: codes De..Ate give Valor.
template <class V>
struct TFaixa {
    int De;
    int Ate;
    V Valor;
};
template <class V>
V ValorDaFaixa(std::span<const TFaixa<V>> tabela, qint64 codigo, V padrao)
{
    for (const TFaixa<V> &f : tabela)
        if (codigo >= f.De && codigo <= f.Ate) return f.Valor;
    return padrao;
}
using TFaixaOcorrencia = TFaixa<TTipoOcorrencia>;
inline TTipoOcorrencia OcorrenciaRetorno(std::span<const TFaixaOcorrencia> tabela, qint64 codigo)
{
    return ValorDaFaixa(tabela, codigo, toRetornoOutrasOcorrencias);
}

template <class Chave>
struct TCodigoRemessa {
    Chave Valor;
    const char *Codigo;
};
// The code of a value, nullptr when the table has none.
template <class Chave>
const char *CodigoRemessa(std::span<const TCodigoRemessa<Chave>> tabela, Chave valor)
{
    for (const auto &c : tabela)
        if (c.Valor == valor) return c.Codigo;
    return nullptr;
}

// Document kind code of a title; "99" for a kind the table does not list.
inline const char *CodigoEspecie(std::span<const TCodigoRemessa<TEspecieDocumento>> tabela, const TboTitulo &titulo)
{
    const char *codigo = CodigoRemessa(tabela, titulo.EspecieDocumento);
    return codigo ? codigo : "99";
}

// "Ocorrência inválida em remessa ..." for a title whose occurrence a layout
// cannot carry.
[[noreturn]] void RecusarOcorrencia(const TboTitulo &titulo);
// Remittance occurrence code of a title by the table; rejects the title when
// the table has none.
const char *CodigoOcorrencia(std::span<const TCodigoRemessa<TTipoOcorrencia>> tabela, const TboTitulo &titulo);

// "Não há títulos para gerar remessa" when the collection has no title.
void ExigirTitulos(const TboCobranca &ACobranca);
// "O retorno está vazio. Não há dados para processar"
[[noreturn]] void RecusarRetornoVazio();

// Payer's address as the layouts write it: street, number and complement.
QString EnderecoSacado(const TboTitulo &titulo);
// The display name the bank's rule class gives.
QString NomeBanco(const QString &codigo);

} // namespace bo::cnab
