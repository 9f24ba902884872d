#pragma once
// The boleto engine's data model, its text and check-digit routines and the
// computed barcode. A title is filled by the caller and asked for its
// barcode; everything bank-specific is found by name in the bank's rule
// class (boleto/boBancoRegra.h), so this unit knows no bank.
//
// Properties are public members named as the engine's callers know them;
// those with a rule behind them (a normalising setter, a computed value)
// are member functions. Printing (boleto/print) and PIX charges
// (boleto/pix) are operations on a title kept in their own units.
#include "boleto/boCampos.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StringList.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QVarLengthArray>
#include <algorithm>
#include <cstdint>
#include <memory>

namespace bo {

// ---------------------------------------------------------------- enumerations

enum TAceiteDocumento : std::uint8_t { adSim, adNao };
enum TImprimeComprovanteEntrega : std::uint8_t { aSim, aNao };
enum TImprimeFichaRegistro : std::uint8_t { tSim, tNao };
enum TEmissaoBoleto : std::uint8_t { ebBancoEmite, ebClienteEmite, ebBancoReemite, ebBancoNaoReemite };
enum TTipoInscricao : std::uint8_t { tiPessoaFisica, tiPessoaJuridica, tiOutro };
enum TLayoutArquivo : std::uint8_t { laCNAB240, laCNAB400, laOutro };
enum TTipoMovimento : std::uint8_t { tmRemessa, tmRetorno, tmRemessaTeste, tmRetornoTeste, tmOutro };

enum TEspecieDocumento : std::uint8_t {
    edAluguel, edApoliceSeguro, edCheque, edContrato, edContribuicaoConfederativa,
    edCosseguros, edDividaAtivaEstado, edDividaAtivaMunicipio, edDividaAtivaUniao,
    edDuplicataMercantil, edDuplicataMercantialIndicacao, edDuplicataRural,
    edDuplicataServico, edDuplicataServicoIndicacao, edFatura, edLetraCambio,
    edMensalidadeEscolar, edNotaCreditoComercial, edNotaCreditoExportacao,
    edNotaCreditoIndustrial, edNotaCreditoRural, edNotaDebito, edNotaPromissoria,
    edNotaPromissoriaRural, edNotaSeguro, edOutros, edParcelaConsorcio, edRecibo,
    edTriplicataMercantil, edTriplicataServico, edWarrant
};

enum TTipoOcorrencia : std::uint8_t {
    toRemessaRegistrar, toRemessaBaixar, toRemessaDebitarEmConta,
    toRemessaConcederAbatimento, toRemessaCancelarAbatimento, toRemessaConcederDesconto,
    toRemessaCancelarDesconto, toRemessaAlterarVencimento, toRemessaProtestar,
    toRemessaCancelarInstrucaoProtesto, toRemessaDispensarJuros,
    toRemessaAlterarNomeEnderecoSacado, toRemessaAlterarNumeroControle,
    toRemessaOutrasOcorrencias, toRetornoRegistroConfirmado, toRetornoRegistroRecusado,
    toRetornoComandoRecusado, toRetornoLiquidado, toRetornoLiquidadoEmCartorio,
    toRetornoLiquidadoParcialmente, toRetornoLiquidadoSaldoRestante,
    toRetornoLiquidadoSemRegistro, toRetornoLiquidadoPorConta, toRetornoBaixaSolicitada,
    toRetornoBaixado, toRetornoBaixadoPorDevolucao, toRetornoBaixadoFrancoPagamento,
    toRetornoBaixaPorProtesto, toRetornoRecebimentoInstrucaoBaixar,
    toRetornoBaixaOuLiquidacaoEstornada, toRetornoTituloEmSer,
    toRetornoRecebimentoInstrucaoConcederAbatimento, toRetornoAbatimentoConcedido,
    toRetornoRecebimentoInstrucaoCancelarAbatimento, toRetornoAbatimentoCancelado,
    toRetornoRecebimentoInstrucaoConcederDesconto, toRetornoDescontoConcedido,
    toRetornoRecebimentoInstrucaoCancelarDesconto, toRetornoDescontoCancelado,
    toRetornoRecebimentoInstrucaoAlterarDados, toRetornoDadosAlterados,
    toRetornoRecebimentoInstrucaoAlterarVencimento, toRetornoVencimentoAlterado,
    toRetornoAlteracaoDadosNovaEntrada, toRetornoAlteracaoDadosBaixa,
    toRetornoRecebimentoInstrucaoProtestar, toRetornoProtestado,
    toRetornoRecebimentoInstrucaoSustarProtesto, toRetornoProtestoSustado,
    toRetornoInstrucaoProtestoRejeitadaSustadaOuPendente, toRetornoDebitoEmConta,
    toRetornoRecebimentoInstrucaoAlterarNomeSacado, toRetornoNomeSacadoAlterado,
    toRetornoRecebimentoInstrucaoAlterarEnderecoSacado, toRetornoEnderecoSacadoAlterado,
    toRetornoEncaminhadoACartorio, toRetornoRetiradoDeCartorio,
    toRetornoRecebimentoInstrucaoDispensarJuros, toRetornoJurosDispensados,
    toRetornoManutencaoTituloVencido, toRetornoRecebimentoInstrucaoAlterarTipoCobranca,
    toRetornoTipoCobrancaAlterado, toRetornoDespesasProtesto,
    toRetornoDespesasSustacaoProtesto, toRetornoDebitoCustasAntecipadas,
    toRetornoCustasCartorioDistribuidor, toRetornoCustasEdital,
    toRetornoProtestoOuSustacaoEstornado, toRetornoDebitoTarifas,
    toRetornoAcertoDepositaria, toRetornoOutrasOcorrencias
};

// State code (2 characters) and postal code (8); stored as given.
using TEstado = TTexto;
using TCEP = TTexto;

// ------------------------------------------------------------------- routines

// Due-date factor as decimal text of its natural length. The factor restarts
// at 1000 on 2025-02-22. A title without due date (0) gets "0000", as the
// standard writes it; a due date before 1997-10-07 raises.
QString CalcularFatorVencimento(rtl::TDateTime DataVencimento);
// Check digits over digit texts; a non-digit raises EConvertError
// "'%s' is not a valid integer value", an empty text sums to 0.
QString Modulo10(const QString &Valor);
QString Modulo11(const QString &Valor, int Base = 9, bool Resto = false);
QString DigitoModulo11(const QString &Valor);
QString Modulo11Safra(const QString &Valor, int Base = 9, bool Resto = false);
// Weighted sum mod 10 with the weights 0,1,9,7,3,1,9,7,... from the left; at
// most 21 digits.
QString Modulo10Pesos1973(const QString &Valor);
// Shapes a text to a fixed width: upper case, trimmed, accents folded, other
// characters blanked; right-aligned keeps the LAST Tamanho characters.
QString FormatarCampo(const QString &Texto, int Tamanho, bool AlinharEsquerda = false,
                      QChar Preenchimento = QLatin1Char('0'));
// FormatarCampo written into Saida's Tamanho characters.
void EscreverCampo(QStringView Texto, int Tamanho, char16_t *Saida, bool AlinharEsquerda = false,
                   QChar Preenchimento = QLatin1Char('0'));
// The check digits as numbers over any digit text, raising as above.
int DigitoModulo10(QStringView Valor);
// Weighted sum from the right with weights 2, 3, ..., Base, 2, 3, ...
int SomaPesosModulo11(QStringView Valor, int Base = 9);
int SomaPesos1973(QStringView Valor);
QString FormatarMascara(const QString &Mascara, const QString &Texto);
QString RemoverZerosEsquerda(const QString &Texto);
QStringView SemZerosEsquerda(QStringView Texto);
// One digit's value; raises the conversion error above for anything else.
int ValorDigito(QChar c);

// A short text composed in place, field by field: the bank rules build their
// free fields and check-digit texts in it without allocating.
class TTextoCampo {
public:
    // FormatarCampo(Texto, Tamanho): right-aligned, zero-filled.
    TTextoCampo &F(QStringView Texto, int Tamanho)
    {
        if (Tamanho <= 0) return *this;
        // Digits, the usual field, need no shaping: the last that fit are
        // copied after the zeros, and the field is shaped again only if one
        // was not a digit after all.
        const qsizetype n = FDados.size(), usados = std::min<qsizetype>(Texto.size(), Tamanho);
        FDados.resize(n + Tamanho);
        char16_t *saida = FDados.data() + n;
        std::fill(saida, saida + (Tamanho - usados), u'0');
        saida += Tamanho - usados;
        const char16_t *t = Texto.utf16() + Texto.size() - usados;
        unsigned fora = 0;
        for (qsizetype i = 0; i < usados; ++i) {
            saida[i] = t[i];
            fora |= unsigned(t[i] - u'0') > 9;
        }
        for (qsizetype i = 0; i < Texto.size() - usados; ++i) fora |= unsigned(Texto.utf16()[i] - u'0') > 9;
        if (fora) {
            FDados.resize(n);
            return Campo(Texto, Tamanho, false, QLatin1Char('0'));
        }
        return *this;
    }
    TTextoCampo &Campo(QStringView Texto, int Tamanho, bool AlinharEsquerda, QChar Preenchimento)
    {
        if (Tamanho <= 0) return *this;
        const qsizetype n = FDados.size();
        FDados.resize(n + Tamanho);
        EscreverCampo(Texto, Tamanho, FDados.data() + n, AlinharEsquerda, Preenchimento);
        return *this;
    }
    TTextoCampo &operator<<(QStringView Texto)
    {
        FDados.append(Texto.utf16(), Texto.size());
        return *this;
    }
    TTextoCampo &operator<<(const TTextoCampo &Texto) { return *this << Texto.Vista(); }
    TTextoCampo &operator<<(const char *Latin1)
    {
        while (*Latin1) FDados.append(char16_t(static_cast<unsigned char>(*Latin1++)));
        return *this;
    }
    TTextoCampo &operator<<(char16_t c)
    {
        FDados.append(c);
        return *this;
    }
    // One digit 0..9.
    TTextoCampo &Digito(int d) { return *this << char16_t(u'0' + d); }
    // A number of at most Largura digits, zero-filled.
    TTextoCampo &Numero(int Valor, int Largura)
    {
        const qsizetype n = FDados.size();
        FDados.resize(n + Largura);
        for (char16_t *fim = FDados.data() + n + Largura; Largura > 0; --Largura, Valor /= 10)
            *--fim = char16_t(u'0' + Valor % 10);
        return *this;
    }

    QStringView Vista() const { return QStringView(FDados.data(), FDados.size()); }
    QString Texto() const { return Vista().toString(); }
    qsizetype Tamanho() const { return FDados.size(); }

private:
    QVarLengthArray<char16_t, 48> FDados;
};

// ---------------------------------------------------------------- model

class TboEndereco {
public:
    TboEndereco() = default;
    TboEndereco(const TboEndereco &) = default;
    TboEndereco &operator=(const TboEndereco &) = default;
    bool operator==(const TboEndereco &) const = default;
    void Assign(const TboEndereco &AEndereco);

    TTexto Rua;
    TTexto Numero;
    TTexto Complemento;
    TTexto Bairro;
    TTexto Cidade;
    TEstado Estado;
    TCEP CEP;
    TTexto EMail;
};

class TboBanco {
public:
    TboBanco() = default;
    TboBanco(const TboBanco &) = default;
    TboBanco &operator=(const TboBanco &) = default;
    bool operator==(const TboBanco &) const = default;
    void Assign(const TboBanco &ABanco);

    // Three digits ("1" -> "001", "12345" -> "345"); "000" is stored empty.
    QString Codigo() const { return FCodigo; }
    void SetCodigo(const QString &Value);
    QString Digito() const;
    // Asked of the bank's rule class; raises for a bank without one.
    QString Nome() const;

private:
    TTexto FCodigo;
};

class TboContaBancaria {
public:
    TboContaBancaria() = default;
    TboContaBancaria(const TboContaBancaria &) = default;
    TboContaBancaria &operator=(const TboContaBancaria &) = default;
    bool operator==(const TboContaBancaria &) const = default;
    // Leaves the correspondent data, CIP and the display switches as they are.
    void Assign(const TboContaBancaria &AContaBancaria);

    TboBanco Banco;
    TTexto CodigoAgencia;
    TTexto DigitoAgencia;
    TTexto PostoAgencia;
    TTexto NumeroConta;
    TTexto DigitoConta;
    TTexto BancoCorrespondente;
    TTexto CodigoAgenciaCorrespondente;
    TTexto DigitoAgenciaCorrespondente;
    TTexto NumeroContaCorrespondente;
    TTexto DigitoContaCorrespondente;
    TTexto CIP;
    TTexto NomeCliente;
    TTexto TipoConta;
    TTexto UsoBanco;
    TTexto TipoContrato;
    TTexto NumeroContrato;
    TTexto DigitoContrato;
    int ImprimirDigitoBoleto = 0;
    int NossoNumeroRegraPadrao = 0;
    TTexto BoletoResponsabilidade;
};

class TboPessoa {
public:
    TboPessoa() = default;
    TboPessoa(const TboPessoa &) = default;
    TboPessoa &operator=(const TboPessoa &) = default;
    bool operator==(const TboPessoa &) const = default;
    virtual ~TboPessoa() = default;
    void Assign(const TboPessoa &APessoa);

    TTipoInscricao TipoInscricao = tiPessoaFisica;
    TTexto NumeroCPFCGC;
    TTexto Nome;
    TTexto EnderecoCedente;
    TTexto RazaoSocial;
    TboEndereco Endereco;
    TboContaBancaria ContaBancaria;
};

class TboCedente : public TboPessoa {
public:
    // Leaves IdentificacaoEmpresa and CodigoEmpresaBanco as they are.
    void Assign(const TboCedente &ACedente);
    using TboPessoa::Assign;
    bool operator==(const TboCedente &) const = default;

    TTexto CodigoConvenio;
    TTexto IdentificacaoEmpresa;
    TTexto CodigoEmpresaBanco;
    TTexto CodigoCedente;
    TTexto DigitoCodigoCedente;
    TTexto LinhaDigitavelRecibPagador;
    bool Cedente7posicoes = false;
};

// PIX issuing data of a boleto.
class TEmissaoQrCode {
public:
    TEmissaoQrCode() = default;
    TEmissaoQrCode(const TEmissaoQrCode &) = default;
    TEmissaoQrCode &operator=(const TEmissaoQrCode &) = default;
    bool operator==(const TEmissaoQrCode &) const = default;

    int Gerar = 0;
    TTexto ChavePIX;
    TTexto RecebedorNome;
    TTexto RecebedorCEP;
    TTexto RecebedorCidade;
    TTexto RecebedorUF;
    int Ambiente = 0;
    int TimeOut = 0;
    double CodigoBanco = 0;
    TTexto ClientID;
    TTexto ClientSecret;
    TTexto ArqChavePrivada;
    TTexto ArqCertificado;
    TTexto CompradorDocumento;
    TTexto CompradorNome;
    rtl::TDateTime Vencimento = 0;
    int DiasPagarAposVenc = 0;
    double ValorOriginal = 0;
    double ValorAbatimento = 0;
    int MultaModaliade = 0;
    double MultaValorPerc = 0;
    int JurosModaliade = 0;
    double JurosValorPerc = 0;
    int DescontoModaliade = 0;
    double DescontoValorPerc = 0;
    int TempoExpiracao = 0;
    bool AlterarValor = false;
    TTexto TXID;
    TTexto idLocation;
    TTexto Location;
};

// PIX result written back to a boleto.
class TQrCodePIX {
public:
    TQrCodePIX() = default;
    TQrCodePIX(const TQrCodePIX &) = default;
    TQrCodePIX &operator=(const TQrCodePIX &) = default;
    bool operator==(const TQrCodePIX &) const = default;

    TTexto idLocation;
    TTexto Location;
    TTexto QrCode;
    TTexto IdTX;
};

// A computed barcode: the 44 digits, their typeable line and bars.
class TboCobCodBar {
public:
    QString Codigo;

    // Five fields joined by blanks; positions outside a short code read empty.
    QString LinhaDigitavel() const;
    // Interleaved 2 of 5 elements, '1' wide and '0' narrow, start "0000" and
    // stop "100" included; "Erro" for a code with a non-digit. The printed
    // forms draw from it at their own scale.
    QString GetPadraoBarras() const;
    // 50 pixels high, 1 pixel per narrow and 3 per wide element.
    QImage Imagem() const;
};

// A plain object, not a QObject: files and batches hold a great many.
class TboTitulo {
public:
    TboTitulo();
    virtual ~TboTitulo();
    TboTitulo(const TboTitulo &) = delete;
    TboTitulo &operator=(const TboTitulo &) = delete;

    // A return file brings titles by the hundred thousand: they come from a
    // pool of large blocks, which spares a page fault per title on fresh heap.
    static void *operator new(size_t size);
    static void operator delete(void *memory, size_t size);

    // Copies the title's data; the ASBACE key, Julian date, PIX data, print
    // type, Name and Tag stay the target's own.
    void Assign(const TboTitulo &ATitulo);

    QString Name() const { return FName; }
    void SetName(const QString &AName) { FName = AName; }
    int Tag = 0;

    // The people and the PIX data are blocks read and written through "->":
    // titles copied from one another share them until one is changed, and a
    // block never written costs a title nothing.
    TBloco<TboCedente> Cedente;
    TBloco<TboPessoa> Sacado;
    TBloco<TboPessoa> SacadoAvalista;

    TTipoOcorrencia TipoOcorrencia = toRemessaRegistrar;
    TAceiteDocumento AceiteDocumento = adNao;
    TImprimeComprovanteEntrega ImprimeComprovanteEntrega = aNao;
    TImprimeFichaRegistro ImprimeFichaRegistro = tNao;
    TEspecieDocumento EspecieDocumento = edRecibo;
    TEmissaoBoleto EmissaoBoleto = ebClienteEmite;
    TTexto OcorrenciaOriginal;
    TTexto MotivoRejeicaoComando;
    TTexto LocalPagamento;
    TTexto SeuNumero;
    TTexto NossoNumero;
    TTexto NumeroDocumento;
    TTexto Carteira;
    rtl::TDateTime DataProcessamento = 0;
    rtl::TDateTime DataDocumento = 0;
    rtl::TDateTime DataVencimento = 0;
    rtl::TDateTime DataOcorrencia = 0;
    rtl::TDateTime DataCredito = 0;
    rtl::TDateTime DataAbatimento = 0;
    rtl::TDateTime DataDesconto = 0;
    rtl::TDateTime DataMoraJuros = 0;
    rtl::TDateTime DataProtesto = 0;
    rtl::TDateTime DataBaixa = 0;
    rtl::Currency ValorDocumento;
    rtl::Currency ValorDespesaCobranca;
    rtl::Currency ValorAbatimento;
    rtl::Currency ValorDesconto;
    rtl::Currency ValorMoraJuros;
    rtl::Currency ValorIOF;
    rtl::Currency ValorOutrasDespesas;
    rtl::Currency ValorOutrosCreditos;
    // Assigning copies the lines; the given list stays the caller's.
    rtl::TStringList Instrucoes;
    rtl::Currency DescontoAbatimento;
    rtl::Currency ValorCobrado;
    TTexto Parcela;
    int TipoIdentificadorBoleto = 4;
    int CobrancaRegistrada = 1;
    TTexto DataJuliana;
    TTexto ChaveASBACE;
    int GeraObsevacaoPadraoVariaveis = 0;
    int TipoImpressaoBoleto = 0;
    TBloco<TEmissaoQrCode> EmissaoQrCode;
    TBloco<TQrCodePIX> QRCodePix;
    // The last problem a PIX provider reported for the title, as
    // pix::UltimoProblemaPix hands it out; Assign leaves it.
    struct TProblemaPix {
        int Status = 0;
        TTexto Titulo;
        TTexto Detalhe;
        bool operator==(const TProblemaPix &) const = default;
    };
    TBloco<TProblemaPix> ProblemaPix;

    // Shares the blocks that hold the same as the given title's: a return
    // file repeats the beneficiary and often the payer on every record.
    void CompartilharBlocos(const TboTitulo &AOutro);

    // A new barcode on each call, owned by the caller; also sets ChaveASBACE.
    // Raises for a bank without rules, a due date before the factor's base
    // and an amount that does not fit the 10-digit value field.
    std::unique_ptr<TboCobCodBar> CodigoBarra();
    QString DigitoNossoNumero() const;

private:
    TTexto FName;
};

} // namespace bo
