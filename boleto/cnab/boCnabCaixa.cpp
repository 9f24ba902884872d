// Caixa (104): the CNAB 240 layout, its own CNAB 400 layout, and the choice
// between them.
#include "boleto/cnab/boArquivoCobranca.h"
#include "boleto/cnab/boArquivosBanco.h"
#include "boleto/cnab/boCnab400.h"
#include "boleto/cnab/boFontesCnab.h"
#include "platform/rtl/Exceptions.h"

namespace bo::cnab {

using enum TForma;
using enum TLeitura;
using C = const TContexto &;
using Val = TValor;
using Tit = TboTitulo &;
using R = const TLido &;

namespace {

// Writes and reads the collection files of bank 104 in two layouts, one with 400-character records
// and one with 240. The 400 layout supplies only tables and a title check to the shared routines,
// while the 240 layout has its own: two headers, a P and Q segment pair per title and two trailers
// going out, T and U segments coming back. The operations at the end choose a layout, by
// LayoutArquivo for a remittance and by the length of the first line for a return. Reads record
// the layout found in the collection and fill Titulos only after the whole file has passed.
const QString Caixa = QStringLiteral("104");

const TboContaBancaria &Conta(C c) { return c.Titulo.Cedente->ContaBancaria; }

// ------------------------------------------------------------------ CNAB 400

const TCampo Cabecalho400[] = {
    {1, 11, L, "01REMESSA01"},
    {12, 15, X, "Servico", Servico400},
    {27, 4, N, "CodigoAgencia", fonte::CodigoAgencia},
    {31, 11, N, "NumeroConta", fonte::NumeroConta},
    {42, 1, X, "DigitoConta", fonte::DigitoConta},
    {43, 4, B, ""},
    {47, 30, X, "Cedente.Nome", fonte::CedenteNome},
    {77, 3, N, "Banco.Codigo", fonte::CodigoBanco},
    {80, 15, X, "Banco.Nome", [](C) -> Val { return "C ECON FEDERAL"; }},
    {95, 6, D, "DataArquivo", fonte::DataArquivo},
    {101, 289, B, ""},
    {390, 5, N, "NumeroArquivo", fonte::NumeroArquivo},
    {395, 6, L, "000001"},
};

// Covers positions 1 to 149. The movement at 109 and the document kind at 148 are fixed texts, so
// neither follows the title; SomenteRegistro guards the first. SeuNumero is written twice, with 25
// characters at 38 and with 10 at 111.
constexpr TCampo Detalhe400Inicio[] = {
    {1, 1, L, "1"},
    {2, 2, N, "Cedente.TipoInscricao", CedenteInscricao400},
    {4, 14, N, "Cedente.NumeroCPFCGC", fonte::CedenteCPFCGC},
    {18, 4, N, "CodigoAgencia", fonte::CodigoAgencia},
    {22, 11, N, "NumeroConta", fonte::NumeroConta},
    {33, 1, X, "DigitoConta", fonte::DigitoConta},
    {34, 2, B, ""},
    {36, 2, L, "00"},
    {38, 25, X, "SeuNumero", fonte::SeuNumero},
    {63, 10, N, "NossoNumero", fonte::NossoNumero},
    {73, 1, N, "DigitoNossoNumero", [](C c) -> Val { return c.Titulo.DigitoNossoNumero(); }},
    {74, 3, B, ""},
    // The instruction lines run on, each line break written as blanks.
    {77, 30, X, "Instrucoes", [](C c) -> Val { return c.Titulo.Instrucoes.Text(); }},
    {107, 2, N, "Carteira", fonte::Carteira},
    {109, 2, L, "01"},
    {111, 10, X, "SeuNumero", fonte::SeuNumero},
    {121, 6, D, "DataVencimento", fonte::DataVencimento},
    {127, 13, V, "ValorDocumento", fonte::ValorDocumento},
    {140, 3, N, "Banco.Codigo", fonte::CodigoBanco},
    {143, 5, Z, ""},
    {148, 2, L, "09"},
};

// Starts at 219, where Encargos400 ends, and runs to 400. The payer's name has 40 characters here,
// filling the space that the 341 layout splits into 30 for the name and 10 blanks.
constexpr TCampo Detalhe400Fim[] = {
    {219, 2, N, "Sacado.TipoInscricao", SacadoInscricao400},
    {221, 14, N, "Sacado.NumeroCPFCGC", fonte::SacadoCPFCGC},
    {235, 40, X, "Sacado.Nome", fonte::SacadoNome},
    {275, 40, X, "Sacado.Endereco", fonte::SacadoEndereco},
    {315, 12, X, "Sacado.Bairro", fonte::SacadoBairro},
    {327, 8, NE, "Sacado.CEP", fonte::SacadoCEP},
    {335, 15, X, "Sacado.Cidade", fonte::SacadoCidade},
    {350, 2, XR, "Sacado.Estado", fonte::SacadoEstado},
    {352, 6, Z, ""},
    {358, 10, Z, ""},
    {368, 22, B, ""},
    {390, 2, L, "00"},
    {392, 2, L, "00"},
    {394, 1, L, "1"},
    {395, 6, N, "NumeroSequencial", fonte::Sequencia400},
};

// The middle part is the same Encargos400 that the 341 layout uses, so a change there reaches the
// files of all three banks.
constexpr auto Detalhe400 = Juntar(Detalhe400Inicio, Encargos400, Detalhe400Fim);

// The layout's movement is fixed at "01" (registration), so a title asking
// for anything else cannot be sent in it.
void SomenteRegistro(const TboTitulo &t)
{
    // Called through Verificar before the detail is built. Without it a title marked
    // toRemessaBaixar would go out with "01" and ask for a registration instead of a write-off.
    if (t.TipoOcorrencia != toRemessaRegistrar) RecusarOcorrencia(t);
}

// These codes differ from those of the 341 table and the two cannot be merged: 2 is a write-off
// here but a confirmed registration there, and 6 is changed data here but a settlement there.
// Ranges include both ends and do not overlap.
const TFaixaOcorrencia OcorrenciasRetorno400[] = {
    {1, 1, toRetornoRegistroConfirmado},
    {2, 2, toRetornoBaixado},
    {23, 24, toRetornoBaixado},
    {3, 3, toRetornoAbatimentoConcedido},
    {4, 4, toRetornoAbatimentoCancelado},
    {5, 5, toRetornoVencimentoAlterado},
    {6, 12, toRetornoDadosAlterados},
    {30, 30, toRetornoDadosAlterados},
    {20, 20, toRetornoTituloEmSer},
    {21, 22, toRetornoLiquidado},
    {25, 25, toRetornoProtestado},
    {26, 26, toRetornoEncaminhadoACartorio},
    {27, 27, toRetornoProtestoSustado},
    {28, 29, toRetornoProtestoOuSustacaoEstornado},
    {31, 32, toRetornoDebitoTarifas},
    {33, 33, toRetornoBaixaOuLiquidacaoEstornada},
    {99, 99, toRetornoRegistroRecusado},
};

// The file number is read from 390 to 394, the same place Cabecalho400 writes it; five digits fit
// an int.
const TCampoLido<TCabecalhoLido> CabecalhoRetorno400[] = {
    {47, 30, Aparado, "Cedente.Nome", [](TCabecalhoLido &h, R v) { h.NomeCedente = v.Texto; }},
    {95, 6, D6, "DataArquivo", [](TCabecalhoLido &h, R v) { h.DataArquivo = v.Data; }},
    {390, 5, Inteiro, "NumeroArquivo", [](TCabecalhoLido &h, R v) { h.NumeroArquivo = int(v.Inteiro); }},
};

// Each row carries its own position, so the rows need not stand in file order. Unlike the 341
// table, the account number fills only the bank account and leaves CodigoCedente alone. The credit
// date starts at 294, two positions before that of 341.
const TCampoLido<TboTitulo> DetalheRetorno400[] = {
    {2, 2, Texto, "Cedente.TipoInscricao", LerCedenteInscricao400},
    {4, 14, Texto, "Cedente.NumeroCPFCGC", destino::CedenteCPFCGC},
    {38, 25, Texto, "SeuNumero", destino::SeuNumero},
    {153, 13, Moeda, "ValorDocumento", destino::ValorDocumento},
    {215, 13, Moeda, "ValorIOF", destino::ValorIOF},
    {228, 13, Moeda, "ValorAbatimento", destino::ValorAbatimento},
    {241, 13, Moeda, "ValorDesconto", destino::ValorDesconto},
    {267, 13, Moeda, "ValorMoraJuros", destino::ValorMoraJuros},
    {280, 13, Moeda, "ValorOutrosCreditos", destino::ValorOutrosCreditos},
    {63, 10, Texto, "NossoNumero", destino::NossoNumero},
    {18, 4, Texto, "CodigoAgencia", destino::CodigoAgencia},
    {22, 11, Texto, "NumeroConta", [](Tit t, R v) { t.Cedente->ContaBancaria.NumeroConta = v.Texto; }},
    {33, 1, Texto, "DigitoConta", [](Tit t, R v) { t.Cedente->ContaBancaria.DigitoConta = v.Texto; }},
    {109, 2, Inteiro, "TipoOcorrencia", [](Tit t, R v) { t.TipoOcorrencia = OcorrenciaRetorno(OcorrenciasRetorno400, v.Inteiro); }},
    {80, 3, Texto, "MotivoRejeicaoComando", destino::MotivoRejeicaoComando},
    {107, 2, Texto, "Carteira", destino::Carteira},
    {176, 13, Moeda, "ValorDespesaCobranca", destino::ValorDespesaCobranca},
    {294, 6, D6, "DataCredito", destino::DataCredito},
    {325, 30, Texto, "Sacado.Nome", destino::SacadoNome},
};

// The only 400 writer with a Verificar function, needed because its detail table fixes the
// movement.
const TEscritor400 Escritor400{"104", Cabecalho400, Detalhe400, SomenteRegistro};
const TLeitor400 Leitor400{"104", " não é um arquivo de retorno de cobrança com layout CNAB400", CabecalhoRetorno400,
                           DetalheRetorno400};

// ------------------------------------------------------------------ CNAB 240

QString Inscricao240(TTipoInscricao ATipo, const char *AOutro)
{
    switch (ATipo) {
    case tiPessoaFisica: return QStringLiteral("1");
    case tiPessoaJuridica: return QStringLiteral("2");
    case tiOutro: break;
    }
    // The code for "other" depends on the record, so the caller passes it: the two headers use "3"
    // and segment Q uses "9".
    return QLatin1String(AOutro);
}

// Whatever is not "1" or "2" becomes tiOutro, so both "3" and "9" read back as the same type, and
// so does a blank.
TTipoInscricao InscricaoLida240(const QString &ACodigo)
{
    if (ACodigo == QLatin1String("1")) return tiPessoaFisica;
    if (ACodigo == QLatin1String("2")) return tiPessoaJuridica;
    return tiOutro;
}

// Check digit of branch and account, modulo 11 over their 17 digits.
QString DigitoAgenciaConta(C c)
{
    // The two numbers are brought to 5 and 12 places, the widths they have in the records, before
    // they are joined. The branch digits so keep their place in the sum however short the account
    // number is.
    return Modulo11(FormatarCampo(Conta(c).CodigoAgencia, 5) + FormatarCampo(Conta(c).NumeroConta, 12), 9, false);
}

// Two different requests share "31", waiving interest and changing the payer's name or address.
// Codes do not carry over from the 341 table: "08" cancels a discount here and changes the control
// number there.
const TCodigoRemessa<TTipoOcorrencia> OcorrenciasRemessa240[] = {
    {toRemessaRegistrar, "01"},
    {toRemessaBaixar, "02"},
    {toRemessaConcederAbatimento, "04"},
    {toRemessaCancelarAbatimento, "05"},
    {toRemessaAlterarVencimento, "06"},
    {toRemessaConcederDesconto, "07"},
    {toRemessaCancelarDesconto, "08"},
    {toRemessaProtestar, "09"},
    {toRemessaCancelarInstrucaoProtesto, "10"},
    {toRemessaDispensarJuros, "31"},
    {toRemessaAlterarNomeEnderecoSacado, "31"},
};

// Every kind listed has a code of its own, unlike in the 341 table. The numbers also mean other
// things: "01" is a cheque here and a duplicata mercantil there. edContrato and edCosseguros have
// a code there but no row here.
const TCodigoRemessa<TEspecieDocumento> EspeciesRemessa240[] = {
    {edCheque, "01"},
    {edDuplicataMercantil, "02"},
    {edDuplicataMercantialIndicacao, "03"},
    {edDuplicataServico, "04"},
    {edDuplicataServicoIndicacao, "05"},
    {edDuplicataRural, "06"},
    {edLetraCambio, "07"},
    {edNotaCreditoComercial, "08"},
    {edNotaCreditoExportacao, "09"},
    {edNotaCreditoIndustrial, "10"},
    {edNotaCreditoRural, "11"},
    {edNotaPromissoria, "12"},
    {edNotaPromissoriaRural, "13"},
    {edTriplicataMercantil, "14"},
    {edTriplicataServico, "15"},
    {edNotaSeguro, "16"},
    {edRecibo, "17"},
    {edFatura, "18"},
    {edNotaDebito, "19"},
    {edApoliceSeguro, "20"},
    {edMensalidadeEscolar, "21"},
    {edParcelaConsorcio, "22"},
};

// The two characters are written as a single field at positions 61 and 62 of segment P.
const TCodigoRemessa<TEmissaoBoleto> Emissoes240[] = {
    {ebBancoEmite, "11"},
    {ebClienteEmite, "22"},
    {ebBancoReemite, "41"},
    {ebBancoNaoReemite, "52"},
};

// Zero and negative amounts both count as "no amount"; segment P uses this to decide whether a
// title has interest or a discount.
bool Positivo(rtl::Currency v) { return v > rtl::Currency(); }
// Days from the due date to a later date; 0 when it is not later.
int DiasAposVencimento(const TboTitulo &t, rtl::TDateTime data)
{
    // The comparison comes first, so a date that is unset or before the due date gives 0 days and
    // not a distance. With a due date on the 10th, the 15th gives 5 and the 8th gives 0. Segment P
    // picks its protest and write-off codes by the same comparison, so code and days agree.
    return data > t.DataVencimento ? rtl::DaysBetween(t.DataVencimento, data) : 0;
}

// Date and time at 144 and 152 come from the one DataArquivo value. The "1" at 143 marks a
// remittance; LerRetornoCNAB240 demands '2' there, so a file written here is refused when read as
// a return.
const TCampo CabecalhoArquivo240[] = {
    {1, 3, L, "104"},
    {4, 4, L, "0000"},
    {8, 1, L, "0"},
    {9, 9, B, ""},
    {18, 1, X, "Cedente.TipoInscricao", [](C c) -> Val { return Inscricao240(c.Titulo.Cedente->TipoInscricao, "3"); }},
    {19, 14, N, "Cedente.NumeroCPFCGC", fonte::CedenteCPFCGC},
    {33, 16, N, "CodigoCedente", fonte::CodigoCedente},
    {49, 4, B, ""},
    {53, 5, N, "CodigoAgencia", fonte::CodigoAgencia},
    {58, 1, N, "DigitoAgencia", fonte::DigitoAgencia},
    {59, 12, N, "NumeroConta", fonte::NumeroConta},
    {71, 1, N, "DigitoConta", fonte::DigitoConta},
    {72, 1, N, "DigitoAgenciaConta", [](C c) -> Val { return DigitoAgenciaConta(c); }},
    {73, 30, X, "Cedente.Nome", fonte::CedenteNome},
    {103, 30, X, "NomeBanco", [](C) -> Val { return "CAIXA ECONOMICA FEDERAL"; }},
    {133, 10, B, ""},
    {143, 1, L, "1"},
    {144, 8, D, "DataArquivo", fonte::DataArquivo},
    {152, 6, T, "HoraArquivo", fonte::DataArquivo},
    {158, 6, N, "NumeroArquivo", fonte::NumeroArquivo},
    {164, 3, L, "030"},
    {167, 5, Z, ""},
    {172, 20, B, ""},
    // written without accents, like every text field
    {192, 20, X, "TipoMovimento", [](C c) -> Val {
         // Only tmRemessaTeste produces a test file. Every other value, including the collection's
         // default tmRetorno, is written as production, so a test has to be asked for explicitly.
         return c.Cobranca.TipoMovimento == tmRemessaTeste ? QStringLiteral("REMESSA-TESTE") : QStringLiteral("REMESSA-PRODUÇÃO");
     }},
    {212, 29, B, ""},
};

// The tax number takes 15 places here against 14 in the file header, so the fields from the
// beneficiary code to the name sit one column further right: the branch is at 54 here and at 53
// there. The two tables cannot share these rows.
const TCampo CabecalhoLote240[] = {
    {1, 3, L, "104"},
    {4, 4, L, "0001"},
    {8, 1, L, "1"},
    {9, 1, L, "R"},
    {10, 2, L, "01"},
    {12, 2, L, "00"},
    {14, 3, L, "020"},
    {17, 1, B, ""},
    {18, 1, X, "Cedente.TipoInscricao", [](C c) -> Val { return Inscricao240(c.Titulo.Cedente->TipoInscricao, "3"); }},
    {19, 15, N, "Cedente.NumeroCPFCGC", fonte::CedenteCPFCGC},
    {34, 16, N, "CodigoCedente", fonte::CodigoCedente},
    {50, 4, B, ""},
    {54, 5, N, "CodigoAgencia", fonte::CodigoAgencia},
    {59, 1, N, "DigitoAgencia", fonte::DigitoAgencia},
    {60, 12, N, "NumeroConta", fonte::NumeroConta},
    {72, 1, N, "DigitoConta", fonte::DigitoConta},
    {73, 1, N, "DigitoAgenciaConta", [](C c) -> Val { return DigitoAgenciaConta(c); }},
    {74, 30, X, "Cedente.Nome", fonte::CedenteNome},
    {104, 40, B, ""},
    {144, 40, B, ""},
    {184, 8, N, "NumeroArquivo", fonte::NumeroArquivo},
    {192, 8, D, "DataArquivo", fonte::DataArquivo},
    {200, 8, B, ""},
    {208, 33, B, ""},
};

// Segment P opens the pair of records for a title. Its number is 2 * Indice + 1: the first title
// (Indice 0) gets 1 for P and 2 for Q, the second gets 3 and 4. Branch and account are those of
// the title itself, while the headers take theirs from the first title.
const TCampo SegmentoP[] = {
    {1, 3, L, "104"},
    {4, 4, L, "0001"},
    {8, 1, L, "3"},
    {9, 5, N, "NumeroRegistro", [](C c) -> Val { return 2 * c.Indice + 1; }},
    {14, 1, L, "P"},
    {15, 1, B, ""},
    {16, 2, X, "TipoOcorrencia", [](C c) -> Val { return CodigoOcorrencia(OcorrenciasRemessa240, c.Titulo); }},
    {18, 5, N, "CodigoAgencia", fonte::CodigoAgencia},
    {23, 1, N, "DigitoAgencia", fonte::DigitoAgencia},
    {24, 12, N, "NumeroConta", fonte::NumeroConta},
    {36, 1, N, "DigitoConta", fonte::DigitoConta},
    {37, 1, N, "DigitoAgenciaConta", [](C c) -> Val { return DigitoAgenciaConta(c); }},
    {38, 9, B, ""},
    {47, 11, N, "NossoNumero", fonte::NossoNumero},
    {58, 1, L, "1"},
    {59, 1, L, "1"},
    // Document kind 2, "escritural", as the bank's own layout asks.
    {60, 1, L, "2"},
    {61, 2, X, "EmissaoBoleto", [](C c) -> Val { return CodigoRemessa<TEmissaoBoleto>(Emissoes240, c.Titulo.EmissaoBoleto); }},
    {63, 11, X, "SeuNumero", fonte::SeuNumero},
    {74, 4, B, ""},
    {78, 8, D, "DataVencimento", fonte::DataVencimento},
    {86, 15, V, "ValorDocumento", fonte::ValorDocumento},
    {101, 5, Z, ""},
    {106, 1, B, ""},
    {107, 2, X, "EspecieDocumento", [](C c) -> Val { return CodigoEspecie(EspeciesRemessa240, c.Titulo); }},
    {109, 1, X, "AceiteDocumento", fonte::Aceite},
    {110, 8, D, "DataDocumento", fonte::DataDocumento},
    // 1: amount per day, 3: exempt
    {118, 1, X, "CodigoJuros", [](C c) -> Val { return Positivo(c.Titulo.ValorMoraJuros) ? "1" : "3"; }},
    {119, 8, Dz, "DataMoraJuros", [](C c) -> Val {
         // Code, date and amount of the interest all hang on the same Positivo test, so they
         // cannot contradict each other: without interest they are "3", date 0 and amount zero,
         // even if the title still holds a DataMoraJuros.
         return TData{Positivo(c.Titulo.ValorMoraJuros) ? c.Titulo.DataMoraJuros : 0};
     }},
    {127, 15, V, "ValorMoraJuros", [](C c) -> Val {
         // A negative amount is written as zero, in line with the exempt code "3".
         return Positivo(c.Titulo.ValorMoraJuros) ? c.Titulo.ValorMoraJuros : rtl::Currency();
     }},
    {142, 1, X, "CodigoDesconto", [](C c) -> Val { return Positivo(c.Titulo.ValorDesconto) ? "1" : "0"; }},
    {143, 8, Dz, "DataDesconto", [](C c) -> Val {
         // The discount follows the same pattern as the interest, with "0" as the code for none; a
         // date left in a title without a discount is not sent.
         return TData{Positivo(c.Titulo.ValorDesconto) ? c.Titulo.DataDesconto : 0};
     }},
    {151, 15, V, "ValorDesconto", [](C c) -> Val {
         return Positivo(c.Titulo.ValorDesconto) ? c.Titulo.ValorDesconto : rtl::Currency();
     }},
    {166, 15, V, "ValorIOF", fonte::ValorIOF},
    {181, 15, V, "ValorAbatimento", fonte::ValorAbatimento},
    {196, 25, X, "SeuNumero", fonte::SeuNumero},
    {221, 1, X, "CodigoProtesto", [](C c) -> Val { return c.Titulo.DataProtesto > c.Titulo.DataVencimento ? "1" : "3"; }},
    {222, 2, N, "DiasProtesto", [](C c) -> Val { return DiasAposVencimento(c.Titulo, c.Titulo.DataProtesto); }},
    {224, 1, X, "CodigoBaixa", [](C c) -> Val { return c.Titulo.DataBaixa > c.Titulo.DataVencimento ? "1" : "2"; }},
    {225, 3, N, "DiasBaixa", [](C c) -> Val { return DiasAposVencimento(c.Titulo, c.Titulo.DataBaixa); }},
    {228, 2, L, "09"},
    {230, 10, B, ""},
    {240, 1, B, ""},
};

// Must come right after the P segment with the same Indice, since its number is one higher. The
// occurrence comes from the same table and title as in P, so both halves carry the same code.
const TCampo SegmentoQ[] = {
    {1, 3, L, "104"},
    {4, 4, L, "0001"},
    {8, 1, L, "3"},
    {9, 5, N, "NumeroRegistro", [](C c) -> Val { return 2 * c.Indice + 2; }},
    {14, 1, L, "Q"},
    {15, 1, B, ""},
    {16, 2, X, "TipoOcorrencia", [](C c) -> Val { return CodigoOcorrencia(OcorrenciasRemessa240, c.Titulo); }},
    {18, 1, N, "Sacado.TipoInscricao", [](C c) -> Val { return Inscricao240(c.Titulo.Sacado->TipoInscricao, "9"); }},
    {19, 15, N, "Sacado.NumeroCPFCGC", fonte::SacadoCPFCGC},
    {34, 40, X, "Sacado.Nome", fonte::SacadoNome},
    {74, 40, X, "Sacado.Endereco", fonte::SacadoEndereco},
    {114, 15, X, "Sacado.Bairro", fonte::SacadoBairro},
    {129, 8, NE, "Sacado.CEP", fonte::SacadoCEP},
    {137, 15, X, "Sacado.Cidade", fonte::SacadoCidade},
    {152, 2, XR, "Sacado.Estado", fonte::SacadoEstado},
    {154, 1, L, "0"},
    {155, 15, Z, ""},
    {170, 40, B, ""},
    {210, 3, B, ""},
    {213, 20, B, ""},
    {233, 8, B, ""},
};

// Trailers are built with Indice = number of titles.
const TCampo TrailerLote240[] = {
    {1, 3, L, "104"},
    {4, 4, L, "0001"},
    {8, 1, L, "5"},
    {9, 9, B, ""},
    {18, 6, N, "QuantidadeRegistros", [](C c) -> Val { return 2 * c.Indice + 2; }},
    {24, 6, Z, ""},
    {30, 17, Z, ""},
    {47, 23, B, ""},
    {70, 6, Z, ""},
    {76, 17, Z, ""},
    {93, 31, B, ""},
    {124, 117, B, ""},
};

// Counts every record in the file: two headers, two segments per title and two trailers. The batch
// trailer leaves out the file's own header and trailer, so three titles give 8 there and 10 here.
// The number of batches is fixed at 1, matching the fixed batch number "0001".
const TCampo TrailerArquivo240[] = {
    {1, 3, L, "104"},
    {4, 4, L, "9999"},
    {8, 1, L, "9"},
    {9, 9, B, ""},
    {18, 6, L, "000001"},
    {24, 6, N, "QuantidadeRegistros", [](C c) -> Val { return 2 * c.Indice + 4; }},
    {30, 6, B, ""},
    {36, 205, B, ""},
};

[[noreturn]] void RecusarBanco240(const TboTitulo &t)
{
    throw rtl::Exception(QStringLiteral("O título (Nosso Número: %1) não pertence ao banco %2 (%3)")
                             .arg(t.NossoNumero.toString(), Caixa, NomeBanco(Caixa)));
}

bool DaCaixa(const TboTitulo &t)
{
    return t.Cedente->ContaBancaria.Banco.Codigo() == Caixa;  // stored codes are normalised
}

// Several codes report that an instruction was received, where the 341 table reports its effect:
// 12 is the receipt of a request for a rebate here and a rebate granted there. A number appears
// only once, so the order of the rows is free.
const TFaixaOcorrencia OcorrenciasRetorno240[] = {
    {2, 2, toRetornoRegistroConfirmado},
    {3, 3, toRetornoRegistroRecusado},
    {30, 30, toRetornoRegistroRecusado},
    {6, 6, toRetornoLiquidado},
    {17, 17, toRetornoLiquidado},
    {9, 9, toRetornoBaixado},
    {12, 12, toRetornoRecebimentoInstrucaoConcederAbatimento},
    {13, 13, toRetornoRecebimentoInstrucaoCancelarAbatimento},
    {14, 14, toRetornoRecebimentoInstrucaoAlterarVencimento},
    {19, 19, toRetornoRecebimentoInstrucaoProtestar},
    {20, 20, toRetornoRecebimentoInstrucaoSustarProtesto},
    {23, 23, toRetornoEncaminhadoACartorio},
    {24, 24, toRetornoRetiradoDeCartorio},
    {25, 25, toRetornoProtestado},
    {26, 26, toRetornoComandoRecusado},
    {27, 27, toRetornoRecebimentoInstrucaoAlterarDados},
    {28, 28, toRetornoDebitoTarifas},
    {36, 36, toRetornoRecebimentoInstrucaoConcederDesconto},
    {37, 37, toRetornoRecebimentoInstrucaoCancelarDesconto},
    {43, 43, toRetornoProtestoOuSustacaoEstornado},
    {44, 44, toRetornoBaixaOuLiquidacaoEstornada},
    {45, 45, toRetornoDadosAlterados},
};

// The file header's beneficiary, handed to every title (bank code included).
const TCampoLido<TboCedente> CabecalhoArquivoRetorno240[] = {
    {1, 3, Texto, "Banco.Codigo", [](TboCedente &ced, R v) { ced.ContaBancaria.Banco.SetCodigo(v.Texto); }},
    {18, 1, Texto, "Cedente.TipoInscricao", [](TboCedente &ced, R v) { ced.TipoInscricao = InscricaoLida240(v.Texto); }},
    {19, 14, Texto, "Cedente.NumeroCPFCGC", [](TboCedente &ced, R v) { ced.NumeroCPFCGC = v.Texto; }},
    {33, 16, Texto, "CodigoCedente", [](TboCedente &ced, R v) { ced.CodigoCedente = v.Texto; }},
    {53, 5, Texto, "CodigoAgencia", [](TboCedente &ced, R v) { ced.ContaBancaria.CodigoAgencia = v.Texto; }},
    {58, 1, Texto, "DigitoAgencia", [](TboCedente &ced, R v) { ced.ContaBancaria.DigitoAgencia = v.Texto; }},
    {59, 12, Texto, "NumeroConta", [](TboCedente &ced, R v) { ced.ContaBancaria.NumeroConta = v.Texto; }},
    {71, 1, Texto, "DigitoConta", [](TboCedente &ced, R v) { ced.ContaBancaria.DigitoConta = v.Texto; }},
    {73, 30, Aparado, "Cedente.Nome", [](TboCedente &ced, R v) { ced.Nome = v.Texto; }},
};

// Date and file number are taken from the batch header, not from the file header. NomeCedente
// stays empty in this structure, because the beneficiary is read from the file header into a
// TboCedente.
const TCampoLido<TCabecalhoLido> CabecalhoLoteRetorno240[] = {
    {192, 8, D8, "DataArquivo", [](TCabecalhoLido &h, R v) { h.DataArquivo = v.Data; }},
    {184, 8, Inteiro, "NumeroArquivo", [](TCabecalhoLido &h, R v) { h.NumeroArquivo = int(v.Inteiro); }},
};

// Segments T and U fill different members of the title, so reading U after T overwrites nothing.
// The due date comes from this segment; the 400 return table has no such field.
const TCampoLido<TboTitulo> SegmentoT[] = {
    {16, 2, Inteiro, "TipoOcorrencia", [](Tit t, R v) { t.TipoOcorrencia = OcorrenciaRetorno(OcorrenciasRetorno240, v.Inteiro); }},
    {47, 11, Texto, "NossoNumero", destino::NossoNumero},
    {59, 11, Texto, "SeuNumero", destino::SeuNumero},
    {74, 8, D8, "DataVencimento", [](Tit t, R v) { t.DataVencimento = v.Data; }},
    {82, 15, Moeda, "ValorDocumento", destino::ValorDocumento},
    {133, 1, Texto, "Sacado.TipoInscricao", [](Tit t, R v) { t.Sacado->TipoInscricao = InscricaoLida240(v.Texto); }},
    {134, 15, Texto, "Sacado.NumeroCPFCGC", [](Tit t, R v) { t.Sacado->NumeroCPFCGC = v.Texto; }},
    {149, 40, Aparado, "Sacado.Nome", destino::SacadoNome},
    {199, 15, Moeda, "ValorDespesaCobranca", destino::ValorDespesaCobranca},
    {214, 10, Texto, "MotivoRejeicaoComando", destino::MotivoRejeicaoComando},
};

// Holds the amounts added to or taken off the title and the credit date. A title whose T segment
// has no U after it keeps its initial values for these.
const TCampoLido<TboTitulo> SegmentoU[] = {
    {18, 15, Moeda, "ValorMoraJuros", destino::ValorMoraJuros},
    {33, 15, Moeda, "ValorDesconto", destino::ValorDesconto},
    {48, 15, Moeda, "ValorAbatimento", destino::ValorAbatimento},
    {63, 15, Moeda, "ValorIOF", destino::ValorIOF},
    {108, 15, Moeda, "ValorOutrasDespesas", [](Tit t, R v) { t.ValorOutrasDespesas = v.Moeda; }},
    {123, 15, Moeda, "ValorOutrosCreditos", destino::ValorOutrosCreditos},
    {146, 8, D8, "DataCredito", destino::DataCredito},
};

bool Segmento(const QString &linha, char letra)
{
    // The length test has to come first: index 13 exists only from 14 characters on, and the U
    // test is made before that line's length has been checked. Indexes 7 and 13 are positions 8
    // and 14 of the record.
    return linha.size() >= 14 && linha.at(7) == QLatin1Char('3') && linha.at(13) == QLatin1Char(letra);
}

void ExigirTipoRegistro(const rtl::TStringList &linhas, int indice, char tipo, const char *registro)
{
    const QString &linha = linhas[indice];
    // The length comes before the look at index 7. indice counts from 0 and the messages count
    // from 1, hence the added 1.
    ExigirTamanho(linha, indice + 1, 240);
    if (linha.at(7) != QLatin1Char(tipo))
        throw rtl::Exception(QStringLiteral("Linha %1: esperado o %2 (registro tipo %3), encontrado '%4'")
                                 .arg(indice + 1)
                                 .arg(QLatin1String(registro), QChar(QLatin1Char(tipo)), Trecho(linha, 1, 20)));
}

} // namespace

// ------------------------------------------------------------------ operations

bool GerarRemessaCNAB400(TboCobranca &ACobranca, rtl::TStringList &Remessa)
{
    return GerarRemessa400(ACobranca, Remessa, Escritor400);
}

bool RemessaCNAB400(TboCobranca &ACobranca, TSaidaRegistros &ASaida)
{
    return GerarRemessa400(ACobranca, ASaida, Escritor400);
}

bool LerRetornoCNAB400(TboCobranca &ACobranca, rtl::TStringList &Retorno)
{
    // LerRetorno400 clears the titles too, but the checks below can raise before it is reached.
    ACobranca.Titulos().Clear();
    if (LinhasUteis(Retorno) == 0) RecusarRetornoVazio();
    const int tamanho = int(Retorno[0].size());
    if (tamanho != 400) {
        // Set before the exception, so after a failed read the collection says that the file has
        // neither known layout.
        ACobranca.LayoutArquivo = laOutro;
        throw rtl::Exception(QStringLiteral("Tamanho de registro diferente de 400 bytes. Tamanho = %1 bytes").arg(tamanho));
    }
    ACobranca.LayoutArquivo = laCNAB400;
    return LerRetorno400(ACobranca, Retorno, Leitor400);
}

bool RemessaCNAB240(TboCobranca &ACobranca, TSaidaRegistros &ASaida)
{
    // Comes before titulos[0] is used, as an empty list has no first title to take the headers
    // from.
    ExigirTitulos(ACobranca);
    const TboTituloList &titulos = ACobranca.Titulos();
    const TboTitulo &primeiro = titulos[0];
    // The first title fills both headers, so it is checked before anything is written. A title
    // further down can still be refused after records have gone to ASaida.
    if (!DaCaixa(primeiro)) RecusarBanco240(primeiro);
    // Segments are numbered in the batch with five digits, two per title.
    ExigirNumeracao(2 * qint64(titulos.Count()), titulos.Count(), "segmentos P e Q no lote", 99999);
    ASaida.Montar(CabecalhoArquivo240, "header de arquivo", {ACobranca, primeiro, 0, Caixa});
    ASaida.Montar(CabecalhoLote240, "header de lote", {ACobranca, primeiro, 0, Caixa});
    // P and Q of one title get the same k, and their tables turn it into two consecutive numbers.
    // Nothing may be written between them, or the numbering would no longer follow the order of
    // records.
    for (int k = 0; k < titulos.Count(); ++k) {
        const TboTitulo &t = titulos[k];
        if (!DaCaixa(t)) RecusarBanco240(t);
        ASaida.Montar(SegmentoP, "segmento P", {ACobranca, t, k, Caixa});
        ASaida.Montar(SegmentoQ, "segmento Q", {ACobranca, t, k, Caixa});
    }
    // Both trailers get the number of titles as Indice and work out their record counts from it.
    // The first title is passed along only to complete the context.
    ASaida.Montar(TrailerLote240, "trailer de lote", {ACobranca, primeiro, titulos.Count(), Caixa});
    ASaida.Montar(TrailerArquivo240, "trailer de arquivo", {ACobranca, primeiro, titulos.Count(), Caixa});
    return true;
}

bool GerarRemessaCNAB240(TboCobranca &ACobranca, rtl::TStringList &Remessa)
{
    Remessa.Clear();
    TSaidaLista saida(Remessa);
    return RemessaCNAB240(ACobranca, saida);
}

bool LerRetornoCNAB240(TboCobranca &ACobranca, rtl::TStringList &Retorno)
{
    ACobranca.Titulos().Clear();
    // Serves as the end of the file below: the trailers are expected at n - 2 and n - 1, so lines
    // from n on are not looked at.
    const int n = LinhasUteis(Retorno);
    if (n == 0) RecusarRetornoVazio();
    const QString &cabecalho = Retorno[0];
    if (cabecalho.size() != 240) {
        ACobranca.LayoutArquivo = laOutro;
        throw rtl::Exception(QStringLiteral("Tamanho de registro diferente de 240 bytes. Tamanho = %1 bytes").arg(cabecalho.size()));
    }
    // Stays set even when a later check fails, as the length has already shown which layout the
    // file has.
    ACobranca.LayoutArquivo = laCNAB240;
    // Index 142 is position 143. The length test above makes this and the other fixed indexes
    // valid.
    if (cabecalho.at(142) != QLatin1Char('2'))
        throw rtl::Exception(ACobranca.NomeArquivo + QStringLiteral(" não é um arquivo de retorno de cobrança com layout CNAB240"));
    if (cabecalho.left(3) != Caixa)
        throw rtl::Exception(QStringLiteral("Este não é um retorno de cobrança do banco %1 - %2").arg(Caixa, NomeBanco(Caixa)));
    if (cabecalho.at(7) != QLatin1Char('0'))
        throw rtl::Exception(QStringLiteral("Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240"));
    // Used only for its Cedente, which takes the beneficiary and bank code from the file header
    // and is then handed to each title.
    TboTitulo modelo;
    LerRegistro<TboCedente>(CabecalhoArquivoRetorno240, cabecalho, 1, *modelo.Cedente);

    if (n < 4)
        throw rtl::Exception(QStringLiteral("Linha %1: esperado o header de lote, os títulos e os trailers de lote e de arquivo; o arquivo tem %2 linhas")
                                 .arg(n + 1)
                                 .arg(n));
    const QString &lote = Retorno[1];
    ExigirTamanho(lote, 2, 240);
    // Positions 9 to 11 hold 'T' for a return and the service "01"; the remittance writes "R" and
    // "01" in the same place.
    if (lote.mid(8, 3) != QLatin1String("T01"))
        throw rtl::Exception(QStringLiteral("Este não é um lote de retorno de cobrança"));
    TCabecalhoLido lido;
    LerRegistro<TCabecalhoLido>(CabecalhoLoteRetorno240, lote, 2, lido);
    // The batch header's own values stand even when a later line fails.
    ACobranca.DataArquivo = lido.DataArquivo;
    ACobranca.NumeroArquivo = lido.NumeroArquivo;
    // A file cut short loses its trailers; the titles before them would
    // otherwise be read as if the file were whole.
    ExigirTipoRegistro(Retorno, n - 2, '5', "trailer de lote");
    // Both trailers are checked before a segment is read, so a truncated file is reported as such
    // even when one of its titles is faulty too.
    ExigirTipoRegistro(Retorno, n - 1, '9', "trailer de arquivo");

    // Each title starts afresh from the header's beneficiary: a T segment
    // without its U never carries another title's values.
    TboTituloList titulos;
    // With n = 8 the headers are at 0 and 1, the trailers at 6 and 7, and the segments run from 2
    // to 5: two pairs of T and U. With n = 4 this is 1, the loop does not run, and the return is
    // valid with no titles.
    const int ultimo = n - 3;  // last segment line, 0-based
    for (int i = 2; i <= ultimo;) {
        // Applies to skipped lines as well, so a damaged line among the segments stops the read
        // even if it would not be used.
        ExigirTamanho(Retorno[i], i + 1, 240);
        // Only a T segment starts a title. Other records, including a U with no T before it, are
        // passed over.
        if (!Segmento(Retorno[i], 'T')) {
            ++i;
            continue;
        }
        auto t = std::make_unique<TboTitulo>();
        // Done before SegmentoT is read. Neither segment table touches the beneficiary, so each
        // title ends up with the one from the header.
        t->Cedente.Atribuir(modelo.Cedente);
        LerRegistro<TboTitulo>(SegmentoT, Retorno[i], i + 1, *t);
        ++i;
        // The bound keeps the search for a U segment off the trailers. When the next line is not a
        // U, i stays on it and the loop examines it again, so a T directly after a T starts a new
        // title.
        if (i <= ultimo && Segmento(Retorno[i], 'U')) {
            ExigirTamanho(Retorno[i], i + 1, 240);
            LerRegistro<TboTitulo>(SegmentoU, Retorno[i], i + 1, *t);
            ++i;
        }
        titulos.Insert(titulos.Count(), std::move(t));
    }
    // Reached only when every segment has been read. Until then the collection stays empty, as
    // cleared at the start.
    ACobranca.Titulos() = std::move(titulos);
    return true;
}

bool GerarRemessa104(TboCobranca &ACobranca, rtl::TStringList &Remessa)
{
    // With laOutro the result is False and Remessa keeps its former lines, because only the two
    // layout functions clear it.
    switch (ACobranca.LayoutArquivo) {
    case laCNAB240: return GerarRemessaCNAB240(ACobranca, Remessa);
    case laCNAB400: return GerarRemessaCNAB400(ACobranca, Remessa);
    case laOutro: break;
    }
    return false;
}

bool Remessa104(TboCobranca &ACobranca, TSaidaRegistros &ASaida)
{
    // Has to make the same choice as GerarRemessa104, so that both ways of output give the same
    // file for a given LayoutArquivo.
    switch (ACobranca.LayoutArquivo) {
    case laCNAB240: return RemessaCNAB240(ACobranca, ASaida);
    case laCNAB400: return RemessaCNAB400(ACobranca, ASaida);
    case laOutro: break;
    }
    return false;
}

bool LerRetorno104(TboCobranca &ACobranca, rtl::TStringList &Retorno)
{
    ACobranca.Titulos().Clear();
    if (LinhasUteis(Retorno) == 0) RecusarRetornoVazio();
    // The length of the first line decides, whatever LayoutArquivo held before; the value is
    // replaced by the layout found. The functions called below repeat these checks because they
    // can also be called directly.
    const int tamanho = int(Retorno[0].size());
    if (tamanho == 240) {
        ACobranca.LayoutArquivo = laCNAB240;
        return LerRetornoCNAB240(ACobranca, Retorno);
    }
    if (tamanho == 400) {
        ACobranca.LayoutArquivo = laCNAB400;
        return LerRetornoCNAB400(ACobranca, Retorno);
    }
    // Set before the exception, so the collection does not keep the layout of an earlier file.
    ACobranca.LayoutArquivo = laOutro;
    throw rtl::Exception(QStringLiteral("Tamanho de registro inválido: %1").arg(tamanho));
}

} // namespace bo::cnab
