/*
 * Works out which columns of a payment row to fill with the payee's, drawer's and payer's data,
 * and returns them as an ordered list of writes without touching the row itself. PassosFavorecido
 * reads the row, the title and the visible controls through the callbacks of its input, and Linha
 * lays the pending writes over the row so that later steps see earlier ones. The order of the
 * steps therefore matters: payee data is filled before it is copied to the drawer, and hidden
 * fields are blanked last. A column may occur more than once in the list, and the last write
 * counts.
 */
#include "modality/RegrasCampos.h"

namespace modalidade {
namespace {

// A zero is not empty here: its text is "0".
bool Vazio(const QVariant &v) { return !v.isValid() || v.isNull() || v.toString().isEmpty(); }

struct Linha {
    const EntradaFavorecido &e;
    QList<Gravacao> gravacoes;
    QVariant Valor(const QString &coluna) const
    {
        // Searched from the newest write back, so the latest value wins. A pending empty value
        // also hides what the row holds.
        for (auto it = gravacoes.crbegin(); it != gravacoes.crend(); ++it)
            if (it->coluna == coluna)
                return it->valor;
        return e.coluna ? e.coluna(coluna) : QVariant();
    }
    QVariant Titulo(const QString &coluna) const { return e.titulo ? e.titulo(coluna) : QVariant(); }
    void Poe(const QString &coluna, const QVariant &valor) { gravacoes << Gravacao{coluna, valor}; }
    bool AlgumVisivel(const QStringList &controles) const
    {
        // Without a visibility callback nothing counts as visible, and the steps that depend on a
        // panel are skipped.
        for (const QString &c : controles)
            if (e.visivel && e.visivel(c))
                return true;
        return false;
    }
};

const QString Itau = QStringLiteral("pnlFavorecidoItau");

} // namespace

QList<Gravacao> PassosFavorecido(const EntradaFavorecido &e)
{
    Linha l{e, {}};
    if (e.inserindo && Vazio(l.Valor("RAZAO_SOCIAL_FAVORECIDO"))
        && l.AlgumVisivel({"pnlFavorecidoBradesco", "pnlFavorecidoBB", "pnlFavorecidoReal", "pnlFavorecidoSantander",
                           "pnlFavorecidoUnb", "pnlFavorecidoCtb", "aba:TabBradesco", "aba:TabBradescoCNAB240", "aba:TabHSBC",
                           "PnlFavorecidoSicoob"}))
        l.Poe("RAZAO_SOCIAL_FAVORECIDO", l.Titulo("RAZAO_SOCIAL_FORNECEDOR"));

    const bool itau = l.AlgumVisivel({Itau});
    if (itau) {
        const std::optional<QVariantMap> empresa = e.empresaLocal ? e.empresaLocal() : std::nullopt;
        // Unlike the payee steps, this runs on edited rows too. It reads the name through Valor,
        // so a name filled just above is the one copied.
        if (Vazio(l.Valor("RAZAO_SOCIAL_SACADOR")))
            l.Poe("RAZAO_SOCIAL_SACADOR", l.Valor("RAZAO_SOCIAL_FAVORECIDO"));
        // The payer's name alone decides: when it is empty, the person type and document are
        // replaced along with it, so the three describe the same company.
        if (empresa && Vazio(l.Valor("RAZAO_SOCIAL_PAGADOR"))) {
            l.Poe("RAZAO_SOCIAL_PAGADOR", empresa->value("razao_social"));
            l.Poe("TIPO_PESSOA_PAGADOR", empresa->value("tipo_pessoa"));
            l.Poe("CNPJ_CPF_PAGADOR", empresa->value("cgc"));
        }
    }

    if (e.inserindo && Vazio(l.Valor("CNPJ_CPF_FAVORECIDO"))
        && l.AlgumVisivel({"aba:TabHSBC", "aba:TabBradesco", "pnlDadosFavorecidoBB", "pnlDadosFavorecidoReal", "pnlDadosFavorecidoUnb",
                           "pnlDadosFavorecidoCtb", "pnlFavorecidoSantander", "pnlFavorecidoBradesco", "PnlFavorecidoSicoob"})) {
        l.Poe("TIPO_PESSOA_FAVORECIDO", l.Titulo("TIPO_PESSOA_FORNECEDOR"));
        l.Poe("CNPJ_CPF_FAVORECIDO", l.Titulo("CGC_FORNECEDOR"));
    }

    // Kept apart from the other Itau step because the payee's document may only have been filled
    // by the step just before.
    if (itau && Vazio(l.Valor("CNPJ_CPF_SACADOR"))) {
        l.Poe("TIPO_PESSOA_SACADOR", l.Valor("TIPO_PESSOA_FAVORECIDO"));
        l.Poe("CNPJ_CPF_SACADOR", l.Valor("CNPJ_CPF_FAVORECIDO"));
    }

    // An empty payee code converts to 0 and skips this. Otherwise the title's separate payee
    // replaces the payee data filled so far, without testing for emptiness, and a missing document
    // is written as empty text.
    if (e.inserindo && l.Titulo("CODIGO_FAVORECIDO").toDouble() != 0) {
        const QVariant cgc = l.Titulo("CGC_FAVORECIDO");
        l.Poe("TIPO_PESSOA_FAVORECIDO", l.Titulo("TIPO_PESSOA_FORNECEDOR"));
        l.Poe("CNPJ_CPF_FAVORECIDO", Vazio(cgc) ? QString() : cgc.toString());
        for (const auto &[coluna, origem] : {std::pair{"CODIGO_BANCO_FORNECEDOR", "CODIGO_BANCO_FAVORECIDO_CCE"},
                                             {"CODIGO_AGENCIA_FORNECEDOR", "AGENCIA_FAVORECIDO_CCE"},
                                             {"CONTA_CORRENTE_FORNECEDOR", "CONTA_FAVORECIDO_CCE"},
                                             {"DIGITO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_CCE"},
                                             {"DIGITO_CONTA_FORNECEDOR", "DIGITO_CONTA_FAVORECIDO_CCE"},
                                             {"RAZAO_SOCIAL_FAVORECIDO", "RAZAO_FAVORECIDO"}})
            l.Poe(coluna, l.Titulo(origem));
    }

    // What the bank's tab does not show is not kept on a new row.
    const auto controles = ControlesFavorecidoBanco(e.banco, e.leiaute);
    // A bank and layout without known controls blank nothing.
    if (e.inserindo && controles) {
        const QVariant nome = l.Valor("RAZAO_SOCIAL_FAVORECIDO");
        if (nome.isValid() && !nome.isNull() && !l.AlgumVisivel({controles->nome}))
            l.Poe("RAZAO_SOCIAL_FAVORECIDO", QString());
        const QVariant documento = l.Valor("CNPJ_CPF_FAVORECIDO");
        // Person type and document are cleared together, so that no type remains without its
        // document.
        if (documento.isValid() && !documento.isNull() && !l.AlgumVisivel({controles->documento})) {
            l.Poe("TIPO_PESSOA_FAVORECIDO", QString());
            l.Poe("CNPJ_CPF_FAVORECIDO", QString());
        }
    }
    return l.gravacoes;
}

} // namespace modalidade
