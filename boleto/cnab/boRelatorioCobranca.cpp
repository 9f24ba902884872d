// The text report of a collection: the file's properties, then one block
// per title.
#include "boleto/cnab/boArquivoCobranca.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/Text.h"

namespace bo {

namespace {

// One row of the table below: an occurrence and its wording in the report. The wording is a plain
// char literal in UTF-8, so it costs no QString until TextoOcorrencia finds the row and decodes
// it.
struct TTextoOcorrencia {
    TTipoOcorrencia Valor;
    const char *Texto;
};

// Remittance and return occurrences share this one table. Rows are matched by value, not by
// position, so their order need not follow the enum, and an enumerator without a row still gets
// the fallback text.
const TTextoOcorrencia TextosOcorrencia[] = {
    {toRemessaRegistrar, "Registrar o título no banco"},
    {toRemessaBaixar, "Baixar o título no banco"},
    {toRemessaDebitarEmConta, "Debitar em conta"},
    {toRemessaConcederAbatimento, "Conceder abatimento"},
    {toRemessaCancelarAbatimento, "Cancelar abatimento"},
    {toRemessaConcederDesconto, "Conceder desconto"},
    {toRemessaCancelarDesconto, "Cancelar desconto"},
    {toRemessaAlterarVencimento, "Alterar vencimento"},
    {toRemessaProtestar, "Protestar o título"},
    {toRemessaCancelarInstrucaoProtesto, "Cancelar instrução de protesto"},
    {toRemessaDispensarJuros, "Dispensar juros"},
    {toRemessaAlterarNomeEnderecoSacado, "Alterar nome e endereço do sacado"},
    {toRemessaOutrasOcorrencias, "Outras ocorrências de remessa"},
    {toRetornoRegistroConfirmado, "Registro do título foi confirmado"},
    {toRetornoRegistroRecusado, "Registro do título foi recusado"},
    {toRetornoComandoRecusado, "Comando recusado"},
    {toRetornoLiquidado, "O título foi liquidado"},
    {toRetornoBaixado, "O título foi baixado"},
    {toRetornoRecebimentoInstrucaoBaixar, "Recebimento de instrução para baixar título"},
    {toRetornoBaixaOuLiquidacaoEstornada, "Baixa / liquidação estornada"},
    {toRetornoTituloEmSer, "Título em ser"},
    {toRetornoRecebimentoInstrucaoConcederAbatimento, "Recebimento de instrução para conceder abatimento"},
    {toRetornoAbatimentoConcedido, "Abatimento concedido"},
    {toRetornoRecebimentoInstrucaoCancelarAbatimento, "Recebimento de instrução para cancelar abatimento"},
    {toRetornoAbatimentoCancelado, "Abatimento cancelado"},
    {toRetornoRecebimentoInstrucaoConcederDesconto, "Recebimento de instrução para conceder desconto"},
    {toRetornoDescontoConcedido, "Desconto concedido"},
    {toRetornoRecebimentoInstrucaoCancelarDesconto, "Recebimento de instrução para cancelar desconto"},
    {toRetornoDescontoCancelado, "Desconto cancelado"},
    {toRetornoRecebimentoInstrucaoAlterarDados, "Recebimento de instrução para alterar dados"},
    {toRetornoDadosAlterados, "Dados alterados"},
    {toRetornoRecebimentoInstrucaoAlterarVencimento, "Recebimento de instrução para alterar vencimento"},
    {toRetornoVencimentoAlterado, "Vencimento alterado"},
    {toRetornoRecebimentoInstrucaoProtestar, "Recebimento de instrução para protestar título"},
    {toRetornoProtestado, "Título protestado"},
    {toRetornoRecebimentoInstrucaoSustarProtesto, "Recebimento de instrução para sustar protesto"},
    {toRetornoProtestoSustado, "Protesto sustado"},
    {toRetornoDebitoEmConta, "Debitado em conta"},
    {toRetornoRecebimentoInstrucaoAlterarNomeSacado, "Recebimento de instrução para alterar nome do sacado"},
    {toRetornoNomeSacadoAlterado, "Nome do sacado alterado"},
    {toRetornoRecebimentoInstrucaoAlterarEnderecoSacado, "Recebimento instrução para alterar endereço do sacado"},
    {toRetornoEnderecoSacadoAlterado, "Endereço do sacado alterado"},
    {toRetornoEncaminhadoACartorio, "Título encaminhado para cartório"},
    {toRetornoRetiradoDeCartorio, "Título retirado do cartório"},
    {toRetornoRecebimentoInstrucaoDispensarJuros, "Recebimento de instrucão para dispensar juros"},
    {toRetornoJurosDispensados, "Juros dispensados"},
    {toRetornoManutencaoTituloVencido, "Manutenção de título vencido"},
    {toRetornoRecebimentoInstrucaoAlterarTipoCobranca, "Recebimento de instrução para alterar tipo de cobrança"},
    {toRetornoTipoCobrancaAlterado, "Tipo de cobrança alterado"},
    {toRetornoDespesasProtesto, "Despesas com protesto"},
    {toRetornoDespesasSustacaoProtesto, "Despesas com sustação de protesto"},
    {toRetornoProtestoOuSustacaoEstornado, "Protesto ou sustação estornado"},
    {toRetornoDebitoTarifas, "Débito de tarifas"},
    {toRetornoOutrasOcorrencias, "Outra ocorrência de retorno"},
};

QString TextoOcorrencia(TTipoOcorrencia AOcorrencia)
{
    // A linear search from the top, where the first matching row wins; it runs once per title.
    for (const TTextoOcorrencia &t : TextosOcorrencia)
        if (t.Valor == AOcorrencia) return QString::fromUtf8(t.Texto);
    // Reached by a value that has no row, such as an enumerator added without its text, so the
    // report is still produced.
    return QStringLiteral("Outra ocorrência não identificada");
}

QString TextoLayout(TLayoutArquivo ALayout)
{
    // There is no default branch: laOutro and a value outside the enumerators both leave the
    // switch and read "Outro".
    switch (ALayout) {
    case laCNAB240: return QStringLiteral("CNAB240");
    case laCNAB400: return QStringLiteral("CNAB400");
    case laOutro: break;
    }
    return QStringLiteral("Outro");
}

QString TextoMovimento(TTipoMovimento AMovimento)
{
    switch (AMovimento) {
    case tmRemessa: return QStringLiteral("Remessa");
    case tmRetorno: return QStringLiteral("Retorno");
    case tmRemessaTeste: return QStringLiteral("Remessa - Teste");
    case tmRetornoTeste: return QStringLiteral("Retorno - Teste");
    // Falls through to the same answer as a value the switch does not list.
    case tmOutro: break;
    }
    return QStringLiteral("Outro");
}

// A text of spaces alone counts as blank, just like an empty one. Only the test trims; the
// caller's text keeps its spaces.
bool EmBranco(const QString &s) { return rtl::Trim(s).isEmpty(); }
// The mask keeps at least one digit before the decimals and two after, so zero still shows its
// digits instead of an empty text.
QString Valor(rtl::Currency v) { return rtl::FormatCurr(QStringLiteral("#,##0.00"), v); }
// Strictly above zero: a negative amount counts as absent, the same as zero.
bool Presente(rtl::Currency v) { return v > rtl::Currency(); }

// Turns titles into lines of a list it does not own. Linha adds unconditionally, while Texto, Data
// and Moeda leave out label and line together when there is nothing to show, so the length of a
// title's block varies with what is filled in.
class TRelatorio {
public:
    explicit TRelatorio(rtl::TStringList &ALinhas) : FLinhas(ALinhas) {}

    void Linha(const QString &s) { FLinhas.Add(s); }
    void Texto(const char *rotulo, const QString &valor)
    {
        if (!EmBranco(valor)) Linha(QString::fromUtf8(rotulo) + valor);
    }
    // A date of 0 means "not set" and gives no line.
    void Data(const char *rotulo, rtl::TDateTime data)
    {
        if (data != 0) Linha(QString::fromUtf8(rotulo) + rtl::DateToStr(data));
    }
    // Zero and negative amounts give no line; an amount that must show even at zero goes through
    // Linha and Valor instead.
    void Moeda(const char *rotulo, rtl::Currency valor)
    {
        if (Presente(valor)) Linha(QString::fromUtf8(rotulo) + Valor(valor));
    }

    // Serves both the CEDENTE and the SACADO blocks, so a change here shows in both.
    void Pessoa(const TboPessoa &p)
    {
        // The kind of registration picks label and mask. A value outside the three cases writes no
        // name line, yet the address and account below are still considered.
        switch (p.TipoInscricao) {
        case tiPessoaFisica:
            Linha(QStringLiteral(" Nome / CPF      : ") + p.Nome + QStringLiteral(" / ") +
                  FormatarMascara(QStringLiteral("!000\\.000\\.000\\-00;0; "), p.NumeroCPFCGC));
            break;
        case tiPessoaJuridica:
            // The backslashes make the punctuation literal and the 0 after the semicolon says the
            // number is stored without it: 12345678000195 reads 12.345.678/0001-95.
            Linha(QStringLiteral(" Nome / CNPJ     : ") + p.Nome + QStringLiteral(" / ") +
                  FormatarMascara(QStringLiteral("!##\\.###\\.###\\/####\\-##;0; "), p.NumeroCPFCGC));
            break;
        case tiOutro:
            // The format of this number is not known, so it is written as stored, without a mask.
            Linha(QStringLiteral(" Nome / Inscrição: ") + p.Nome + QStringLiteral(" / ") + p.NumeroCPFCGC);
            break;
        }
        const TboEndereco &e = p.Endereco;
        // The parts are joined just for the test, so a single filled one is enough for the line.
        // The separators are then written even around the empty parts.
        if (!EmBranco(e.Rua + e.Numero + e.Complemento + e.Bairro + e.Cidade + e.Estado + e.CEP))
            Linha(QStringLiteral(" Endereço        : ") + e.Rua + QLatin1Char(' ') + e.Numero + QLatin1Char(' ') +
                  e.Complemento + QStringLiteral(" - ") + e.Bairro + QStringLiteral(" - ") + e.Cidade +
                  QStringLiteral(" - ") + e.Estado + QStringLiteral(" - ") +
                  FormatarMascara(QStringLiteral("00000-000;0; "), e.CEP));
        const TboContaBancaria &c = p.ContaBancaria;
        // The bank code alone decides: an agency or account without it is not shown.
        if (!EmBranco(c.Banco.Codigo()))
            Linha(QStringLiteral(" Banco/Ag./Conta : ") + c.Banco.Codigo() + QLatin1Char('-') + c.Banco.Digito() +
                  QStringLiteral(" - ") + c.Banco.Nome() + QStringLiteral(" / ") + rtl::Trim(c.CodigoAgencia) +
                  QStringLiteral(" / ") + rtl::Trim(c.NumeroConta) + QLatin1Char('-') + rtl::Trim(c.DigitoConta));
    }

    // Writes one title's block, in the order the reader sees it. The title must have both its
    // Cedente and its Sacado, since they are dereferenced without a test.
    void Titulo(const TboTitulo &t)
    {
        Linha(QString());
        Linha(QStringLiteral("Tipo ocorrência  : ") + TextoOcorrencia(t.TipoOcorrencia));
        if (!EmBranco(t.MotivoRejeicaoComando)) Linha(QStringLiteral("Motivo rejeição  : ") + t.MotivoRejeicaoComando);
        Texto("Seu número       : ", t.SeuNumero);
        // The check digit is asked for and appended only when the cedente's account has
        // ImprimirDigitoBoleto equal to 1; otherwise the number stands alone, without the dash.
        if (!EmBranco(t.NossoNumero))
            Linha(QStringLiteral("Nosso número     : ") + t.NossoNumero +
                  (t.Cedente->ContaBancaria.ImprimirDigitoBoleto == 1 ? QLatin1Char('-') + t.DigitoNossoNumero() : QString()));
        Texto("Carteira         : ", t.Carteira);
        Texto("Número documento : ", t.NumeroDocumento);
        Data("Data documento   : ", t.DataDocumento);
        Data("Data vencimento  : ", t.DataVencimento);
        Data("Data ocorrência  : ", t.DataOcorrencia);
        Data("Data crédito     : ", t.DataCredito);
        // Goes through Linha rather than Moeda so that the face value appears even when it is
        // zero.
        Linha(QStringLiteral("Valor documento  : ") + Valor(t.ValorDocumento));
        Moeda("Despesa cobrança : ", t.ValorDespesaCobranca);
        Data("Abatimento até   : ", t.DataAbatimento);
        Moeda("Valor abatimento : ", t.ValorAbatimento);
        // The amount governs both lines: a discount date without an amount is not reported. With a
        // date the amount is labelled as per day, without one as a single value.
        if (Presente(t.ValorDesconto)) {
            if (t.DataDesconto != 0) {
                Data("Desconto até     : ", t.DataDesconto);
                Moeda("Vr. desconto/dia : ", t.ValorDesconto);
            } else {
                Moeda("Valor desconto   : ", t.ValorDesconto);
            }
        }
        // Same pattern as the discount: the amount must be positive, and the date chooses between
        // the daily label and the general one.
        if (Presente(t.ValorMoraJuros)) {
            if (t.DataMoraJuros != 0) {
                Data("Juros a partir de: ", t.DataMoraJuros);
                Moeda("Valor juros/dia  : ", t.ValorMoraJuros);
            } else {
                Moeda("Valor mora/juros : ", t.ValorMoraJuros);
            }
        }
        Moeda("Outros acréscimos: ", t.ValorOutrosCreditos);
        Moeda("Valor IOF        : ", t.ValorIOF);
        // Only a title with a credit date gets this line. Deductions are subtracted and additions
        // added: 100.00 with a 2.50 charge, a 5.00 discount and 1.20 of interest gives 93.70.
        // ValorOutrasDespesas counts here without a line of its own, while ValorIOF has a line but
        // does not count. The amounts enter with their sign, even those Moeda would leave out.
        if (t.DataCredito != 0)
            Linha(QStringLiteral("Valor do crédito : ") +
                  Valor(t.ValorDocumento - t.ValorDespesaCobranca - t.ValorAbatimento - t.ValorDesconto +
                        t.ValorMoraJuros + t.ValorOutrosCreditos - t.ValorOutrasDespesas));
        Data("Protestar em     : ", t.DataProtesto);
        Data("Baixar em        : ", t.DataBaixa);

        Linha(QStringLiteral("CEDENTE"));
        Pessoa(*t.Cedente);
        // Either part is enough for the line, and the dash is written in both cases.
        if (!EmBranco(t.Cedente->CodigoCedente + t.Cedente->DigitoCodigoCedente))
            Linha(QStringLiteral(" Código cedente  : ") + rtl::Trim(t.Cedente->CodigoCedente) + QLatin1Char('-') +
                  rtl::Trim(t.Cedente->DigitoCodigoCedente));
        Linha(QStringLiteral("SACADO"));
        Pessoa(*t.Sacado);
        // The whole instruction list becomes one string, so the report's item count can be lower
        // than its number of printed lines.
        const QString instrucoes = t.Instrucoes.Text();
        if (!EmBranco(instrucoes)) {
            Linha(QStringLiteral("<INSTRUÇÕES>     :"));
            Linha(instrucoes);  // one item holding its own line breaks
        }
        Linha(QString());
        Linha(QString(80, QLatin1Char('-')));
    }

private:
    // Borrowed, so the list must outlive the TRelatorio.
    rtl::TStringList &FLinhas;
};

} // namespace

// Builds the report in a new list that the caller owns. A collection without titles yields just
// the header, since the loop adds nothing.
std::unique_ptr<rtl::TStringList> TboCobranca::GerarRelatorio() const
{
    auto linhas = std::make_unique<rtl::TStringList>();
    // Writes through a reference to the list itself, which stays in place when the pointer is
    // handed to the caller.
    TRelatorio r(*linhas);
    r.Linha(QString(80, QLatin1Char('=')));
    r.Linha(QString());
    r.Linha(QStringLiteral("Nome do arquivo  : ") + NomeArquivo);
    r.Linha(QStringLiteral("Número do arquivo: ") + QString::number(NumeroArquivo));
    // Written without the test Data makes, so a file date of 0 gets a line too.
    r.Linha(QStringLiteral("Data do arquivo  : ") + rtl::DateTimeToStr(DataArquivo));
    r.Linha(QStringLiteral("Layout do arquivo: ") + TextoLayout(LayoutArquivo));
    r.Linha(QStringLiteral("Tipo de movimento: ") + TextoMovimento(TipoMovimento));
    r.Linha(QString());
    r.Linha(QString(80, QLatin1Char('=')));
    // Blocks follow the order of the collection's list; each brings its own blank line before and
    // dashed rule after.
    for (const auto &t : *FTitulos) r.Titulo(*t);
    return linhas;
}

} // namespace bo
