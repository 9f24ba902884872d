/*
 * Checks and formats the amounts and entries of an exchange contract, with no screen or database
 * access. The amount limits turn each value into whole cents through Centavos before comparing, so
 * the leftovers of binary fractions cannot tip a limit. The checks answer with a value: an empty
 * string or an empty optional lets the entry through, while anything else is the refusal to show.
 * ValorNaMoedaContrato is the exception, since there an empty optional is the failure.
 */
#include "contracts/U_ContratoCambioRegras.h"

#include "frame/common/Rotinas.h"
#include "platform/rtl/NumberFormat.h"

#include <cmath>

namespace contratos {

namespace {
// Text made only of blanks counts as empty too, so typing spaces does not satisfy a required
// entry.
bool Vazio(const QVariant &v) { return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty(); }
double Numero(const QVariant &v) { return Vazio(v) ? 0.0 : v.toDouble(); }
} // namespace

// On the amount's decimal form, as "0.00" shows it: 0.285 is 0.29, although
// the double 0.285 lies just below it.
qint64 Centavos(double valor) { return rtl::ToCents(valor); }

// Both sides are rounded before comparing: 100.004 against 100.00 is 10000 against 10000 and does
// not exceed, while 100.01 gives 10001 and does.
bool ExcedeEmCentavos(double valor, double limite) { return Centavos(valor) > Centavos(limite); }

QString Duas(double valor) { return rtl::FormatFloat(QStringLiteral("0.00"), double(Centavos(valor)) / 100.0); }

QString DescricaoOperacao(const QString &operacao)
{
    if (operacao == QLatin1String("P"))
        return QStringLiteral("Pronto");
    if (operacao == QLatin1String("C"))
        return QStringLiteral("ACC");
    if (operacao == QLatin1String("E"))
        return QStringLiteral("ACE");
    if (operacao == QLatin1String("F"))
        return QStringLiteral("Câmbio Fechado");
    // An unknown or empty code gives an empty text, not an error.
    return {};
}

std::optional<TRecusa> VerificaLiberacaoCredito(const TLiberacaoCredito &l)
{
    // The current account is required only while its control is enabled, since the user could not
    // fill it in otherwise. The checks run in order and the first failure is the one returned.
    if (Vazio(l.contaCorrente) && l.contaCorrenteHabilitada)
        return TRecusa{QStringLiteral("A conta corrente precisa ser informada!"), QStringLiteral("DBEditCONTA_CORRENTE")};
    if (Vazio(l.contaContabil))
        return TRecusa{QStringLiteral("A conta contábil precisa ser informada!"),
                       QStringLiteral("DBEditCODIGO_CONTA_CONTABIL")};
    if (Vazio(l.historico))
        return TRecusa{QStringLiteral("O histórico precisa ser informado!"), QStringLiteral("DBEditCODIGO_HISTORICO")};
    if (Vazio(l.dataCredito))
        return TRecusa{QStringLiteral("A data do movimento bancário precisa ser informada!"),
                       QStringLiteral("cxDBDateEdit1")};
    return std::nullopt;
}

std::optional<double> ValorNaMoedaContrato(double valor, const QVariant &moedaConta, const QVariant &moedaContrato,
                                           const QVariant &cotacao)
{
    // Currencies are compared as numbers, so text "1" equals the number 1. Two empty currencies
    // both read as 0 and count as the same, which returns the value unrounded.
    if (Numero(moedaConta) == Numero(moedaContrato))
        return valor;
    const double c = Numero(cotacao);
    // Written as a negation so that NaN is refused along with zero, negative and empty quotations.
    if (!(c > 0))
        return std::nullopt;
    // For example, 1000 at a quotation of 5.2 is 192.3077 and gives 192.31.
    return Rotinas::ArredondaCasas(2, valor / c);
}

QString MensagemSemCotacao()
{
    return QStringLiteral("O contrato não possui cotação! Informe a cotação antes de lançar valores em outra moeda.");
}

QString RecusaTotalMovimentos(const QString &tipo, const QString &cifra, double soma, double valorContrato)
{
    if (!ExcedeEmCentavos(soma, valorContrato))
        return {};
    const QString inicio = tipo == QLatin1String("D") ? QStringLiteral("O valor total da(s) despesa(s) financeiras(s) ( ")
                                                      : QStringLiteral("O valor total do(s) movimento bancário(s) ( ");
    return inicio + cifra + "  " + Duas(soma) + " ) está maior que o valor do contrato ( " + cifra + "  " +
           Duas(valorContrato) + " ). ";
}

QString RecusaEmpenho(bool informado, bool existe, int ativo, int tipoEmpenhoFinanceiro, bool planoUnificado)
{
    // A blank entry is accepted; the flags are looked at only once the code is known to exist.
    if (!informado)
        return {};
    if (!existe)
        return planoUnificado ? QStringLiteral("Conta contábil inexistente!!") : QStringLiteral("Empenho inexistente!!");
    if (ativo == 0)
        return planoUnificado ? QStringLiteral("Conta contábil desativada!!") : QStringLiteral("Empenho desativado!!");
    if (tipoEmpenhoFinanceiro == 0)
        return planoUnificado ? QStringLiteral("Conta contábil não ativada para o Financeiro!!")
                              : QStringLiteral("Empenho não ativado para o Financeiro!!");
    return {};
}

QString MensagemHistoricoInexistente() { return QStringLiteral("Histórico Bancário inexistente!"); }

bool SemSaldoAVincular(double valorContrato, double totalVinculado)
{
    return Centavos(valorContrato) - Centavos(totalVinculado) <= 0;
}

QString RecusaTotalOrdens(double valorContrato, double totalVinculado, double novo, double antigo)
{
    // The row's old value is taken out before the new one is counted. With a contract of 1000, 900
    // tied and a row going from 200 to 300, the sum is 900 + 300 - 200 = 1000 and passes; 300.01
    // would be refused.
    if (Centavos(valorContrato) < Centavos(totalVinculado) + Centavos(novo) - Centavos(antigo))
        return QStringLiteral("Operação não permitida! A Soma Total dos valores vinculados não poderá ser maior que o "
                              "Valor do Contrato. Por favor verifique");
    return {};
}

QString RecusaSaldoItem(double novo, double vinculadoContratos, double antigo, double valorItem)
{
    // The old value is given back to the balance first: an item of 500 with 450 tied, 100 of it by
    // this row, leaves 150 for the new value.
    const qint64 saldo = Centavos(antigo) + Centavos(valorItem) - Centavos(vinculadoContratos);
    if (Centavos(novo) <= saldo)
        return {};
    return QStringLiteral("Operação não permitida! A Ordem de Pagamento não possui saldo suficente. Saldo da Ordem de "
                          "Pagamento: ") +
           rtl::FormatFloat(QStringLiteral("##,###,##0.00"), double(saldo) / 100.0) + QStringLiteral(".Por favor verifique");
}

} // namespace contratos
