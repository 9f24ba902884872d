#pragma once
// The rules of a foreign-exchange contract and of its child rows as plain
// values, so they hold the same on every screen and can be checked without
// one. Amount limits are compared in whole cents.
#include <QString>
#include <QVariant>
#include <optional>

namespace contratos {

// Rounded to the cent, halves away from zero, as an integer.
qint64 Centavos(double valor);
// True when `valor` is above `limite`, both rounded to cents.
bool ExcedeEmCentavos(double valor, double limite);
// "0.00" of an amount, as the limit messages show it.
QString Duas(double valor);

// Operation code -> the text the grid shows after a save.
QString DescricaoOperacao(const QString &operacao);

// A refused entry: the message and the control that gets the focus.
struct TRecusa {
    QString mensagem;
    QString controle;
};

// The credit release of a contract that is not a closed exchange.
struct TLiberacaoCredito {
    bool contaCorrenteHabilitada = true;
    QVariant contaCorrente, contaContabil, historico, dataCredito;
};
std::optional<TRecusa> VerificaLiberacaoCredito(const TLiberacaoCredito &l);

// A movement's value in the contract currency: divided by the quotation
// when its account is in another currency. No positive quotation to divide
// by: nullopt (the movement is refused). Rounded to cents, halves to even.
std::optional<double> ValorNaMoedaContrato(double valor, const QVariant &moedaConta, const QVariant &moedaContrato,
                                           const QVariant &cotacao);
QString MensagemSemCotacao();

// Bank movements ('M') and financial expenses ('D'): the total may reach the
// contract value but not exceed it. Empty when within.
QString RecusaTotalMovimentos(const QString &tipo, const QString &cifra, double soma, double valorContrato);

// The commitment (or accounting account) of a movement. `existe` false:
// unknown code, refused as well so no row is stored that the list cannot show.
QString RecusaEmpenho(bool informado, bool existe, int ativo, int tipoEmpenhoFinanceiro, bool planoUnificado);
QString MensagemHistoricoInexistente();

// Payment-order ties.
bool SemSaldoAVincular(double valorContrato, double totalVinculado);
QString RecusaTotalOrdens(double valorContrato, double totalVinculado, double novo, double antigo);
// The item's own amount against every contract's ties of it.
QString RecusaSaldoItem(double novo, double vinculadoContratos, double antigo, double valorItem);

} // namespace contratos
