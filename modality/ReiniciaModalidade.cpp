/*
 * Works out, for a row being inserted, which columns to clear, which defaults to write and which
 * component states follow from the payment type, and returns all of it as data. Membros holds each
 * bank's lists and component names; ReiniciaModalidade picks the bank's entry, writes the common
 * defaults and takes the first branch whose list holds the type: credit, boleto, tax or PIX. Reads
 * go through Linha, which looks at the writes already made before it looks at the row, so the
 * order of clearing and defaulting decides the outcome. The row itself is not changed here.
 */
#include "modality/ReiniciaModalidade.h"

#include <map>

namespace modalidade {
namespace {

// The typed line is stored whole as well as in its four blocks: clearing the
// blocks alone would bring a stale line back with a credit or PIX row.
const QStringList LinhaDigitavel{"LINHA_DIGITAVEL_BOLETO", "LINHA_DIGITAVEL_BLOCO1", "LINHA_DIGITAVEL_BLOCO2",
                                 "LINHA_DIGITAVEL_BLOCO3", "LINHA_DIGITAVEL_BLOCO4"};
const QStringList Datas{"DATA_VENCIMENTO_BOLETO", "DATA_PAGAMENTO_BOLETO"};
const QStringList Fgts{"ID_FGTS", "NUMERO_LACRE_CONECT_SOCIAL", "DIGITO_LACRE_CONECT_SOCIAL"};
const QStringList Contribuinte{"CODIGO_RECEITA_TRIBUTO", "NUMERO_REFERENCIA_TRIBUTO", "TIPO_CONTRIBUINTE", "ID_CONTRIBUINTE",
                               "NOME_CONTRIBUINTE", "EXERCICIO", "VALOR_OUTRAS_ENTIDADES", "CODIGO_PARAMETRO_PAG_INSS",
                               "DESCRICAO_PARAMETRO_PAG_INSS", "ID_PARAMETRO_PAGAMENTO_INSS"};
const QStringList Camara{"CODIGO_COMPENSACAO", "COMP_TIPO_SERVICO", "FINALIDADE_TED", "INDICATIVO_FORMA_PAGAMENTO"};

// Other payments' data, cleared for a credit.
const QStringList ConjuntoA = QStringList{"CODIGO_BARRA_BOLETO"} + LinhaDigitavel + Datas + Fgts
                              + QStringList{"INDICATIVO_FORMA_PAGAMENTO"} + Contribuinte + QStringList{"VALOR_DOCUMENTO"};
// Cleared for a boleto.
const QStringList ConjuntoB = Camara + Fgts + Contribuinte + QStringList{"CODIGO_BARRA_BOLETO"} + LinhaDigitavel + Datas;
// Cleared for a tax.
const QStringList ConjuntoC = Camara + QStringList{"CODIGO_BARRA_BOLETO"} + LinhaDigitavel + Datas
                              + QStringList{"ID_TIPO_CODBAR", "VALOR_DOCUMENTO"};
// The tax reference, kept only for the special tax code.
const QStringList ConjuntoD{"NUMERO_REFERENCIA_TRIBUTO", "CODIGO_PARAMETRO_PAG_INSS", "ID_PARAMETRO_PAGAMENTO_INSS",
                            "DESCRICAO_PARAMETRO_PAG_INSS"};
// The favoured party's account and PIX key.
const QStringList ConjuntoP{"CODIGO_BANCO_FORNECEDOR", "BANCO_CREDITO", "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR",
                            "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR", "TIPO_CHAVE", "CHAVE_PIX"};
// Holds no key or account column, so a credit paid by PIX can clear this set and still keep the
// ConjuntoP data.
const QStringList LimpezaPix = QStringList{"PIX_QRCODE"} + LinhaDigitavel + Datas;

// One bank's variations on the shared reset. The table below fills the fields by position, so
// their order must match it. An empty list matches no type.
struct Membro {
    QString rotina, grupo, codigoBarra, lblBanco, lblTipo;
    // The first list is tested with the current type, the second with the remembered one, and they
    // may differ: Sofisa resets "50" as a credit but does not count it as one when it is the
    // remembered type.
    QString credito, lembradoCredito;
    // True fills blank columns only; false overwrites what the row holds.
    bool padroesSoVazios;
    QString transferencia;
    bool pixNoCredito;
    QString boleto, finalidadeBoleto;
    QString tributo, especial, finalidadeTributo;
    QString pix;
    bool safra = false;
};

// Sicredi's taxes follow its tab: "11" is its bills page, "16" the tax with a reference.
const std::map<int, Membro> Membros{
    {41, {"ReiniciaModalidadeBanrisul", "rgpBanrisulCamaraCompensacao", "edtBanrisulCodBarraTT", "LblBancoFornBanrisul",
          "LblTipoCodigoBarraBanrisul", "01, 03, 10, 41, 43, 45", "01, 10, 03, 41, 43, 45", true, "03, 41, 43, 10", true,
          "20, 30, 31", "3", "16, 17, 18", "16", "3", {}}},
    {637, {"ReiniciaModalidadeSofisa", "rgpSofisaCamaraCompensacao", "edtSofisaCodBarraTT", "LblBancoFornSofisa",
           "LblTipoCodigoBarraSofisa", "01, 03, 05, 41, 43, 44, 50, 70", "01, 03, 05, 41, 43, 44", false, "03, 41, 43, 44", false,
           "30, 31", "3", "16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27", "16", "3", "45, 47"}},
    {756, {"ReiniciaModalidadeSicoob", "cxDBRadioGroup28", "EdtCodBarraSicoob", "LblBancoFornSicoob", "LblTipoCodigoBarraSicoob",
           "01, 03, 05, 41, 43", "01, 03, 05, 41, 43", false, "03, 41, 43", false, "30, 31", "3", "16, 17, 18", "16", "3", {}}},
    {748, {"ReiniciaModalidadeSicredi", "RGCompensacaoSicredi", "Edt_CodBarraSicredi", "LblBancoFornSicredi",
           "LblTipoCodigoBarraSicredi", "01, 03, 10, 41", "01, 03, 10, 41", false, "03, 41", false, "30, 31", "20", "16, 17, 18",
           "16", "20", {}}},
    {422, {"ReiniciaModalidadeSafra", {}, "edtSafraCodBarraTT", "LblBancoFornSafra", "LblTipoCodigoBarraSafra", "CC, DOC, TED, CHQ",
           {}, false, {}, false, "CAB, COB", {}, {}, {}, {}, {}, true}},
};

// Blank text counts as empty, but zero does not, since it reads as "0".
bool Vazio(const QVariant &v) { return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty(); }

// Writes over the row, read back as the row will then hold them.
struct Linha {
    const EntradaReinicio &e;
    Reinicio &r;
    QVariant Valor(const QString &coluna) const
    {
        // A column cleared earlier in this reset comes back invalid instead of with the row's old
        // value. Without this, PadraoSeVazio would skip a default for a column that is about to be
        // emptied.
        if (auto v = r.Gravado(coluna))
            return *v;
        return e.coluna ? e.coluna(coluna) : QVariant();
    }
    void Poe(const QString &coluna, const QVariant &valor) { r.gravacoes << Gravacao{coluna, valor}; }
    void Limpa(const QStringList &colunas, const QStringList &exceto = {})
    {
        for (const QString &c : colunas)
            if (!exceto.contains(c))
                Poe(c, QVariant());
    }
    void PadraoSeVazio(const QString &coluna, const QVariant &valor)
    {
        if (Vazio(Valor(coluna)))
            Poe(coluna, valor);
    }
};

void Rotulos(Reinicio &r, const Membro &m)
{
    r.acoes << Acao(Propriedade::Legenda, m.lblBanco, true, -1, {}) << Acao(Propriedade::Legenda, m.lblTipo, true, -1, {});
}
void EsvaziaCodigo(Reinicio &r, const Membro &m) { r.acoes << Acao(Propriedade::Texto, m.codigoBarra, true, -1, {}); }
void FechaGrade(Reinicio &r) { r.chamadas << Chamada("Q_Grid.Close"); }

void Credito(const EntradaReinicio &e, const Membro &m, Linha &l, Reinicio &r)
{
    const QString &tipo = e.modalidade;
    if (m.safra) {
        l.Limpa(ConjuntoA, {"INDICATIVO_FORMA_PAGAMENTO"});
        EsvaziaCodigo(r, m);
        l.Poe("FINALIDADE_DOC", QVariant());
        FechaGrade(r);
        r.lembrada = tipo;
        return;
    }
    // Disabled again below for the transfer types; the later action wins.
    r.acoes << Acao(Propriedade::Habilitado, m.grupo, true);
    l.Limpa(ConjuntoA);
    EsvaziaCodigo(r, m);
    // If the last applied type was not a credit, the barcode kind belongs to another payment and
    // goes, along with its captions. Going from "30" to "01" clears it, from "03" to "01" does
    // not, and with nothing remembered it stays.
    if (!e.lembrada.isEmpty() && !NaLista(e.lembrada, m.lembradoCredito)) {
        l.Poe("ID_TIPO_CODBAR", QVariant());
        Rotulos(r, m);
    }
    FechaGrade(r);
    for (const auto &[coluna, valor] : {std::pair{"FINALIDADE_TED", "5"}, {"FINALIDADE_DOC", "20"}, {"COMP_TIPO_SERVICO", "01"}}) {
        if (m.padroesSoVazios)
            l.PadraoSeVazio(coluna, valor);
        else
            l.Poe(coluna, valor);
    }
    // ConjuntoA has just cleared this column, so the test finds it empty and "01" is written.
    l.PadraoSeVazio("INDICATIVO_FORMA_PAGAMENTO", "01");
    if (NaLista(tipo, m.transferencia)) {
        r.acoes << Acao(Propriedade::Habilitado, m.grupo, false);
        // For Banrisul, "03" gives "700" while "10", "41" and "43" give "018".
        l.Poe("CODIGO_COMPENSACAO", tipo == "03" ? "700" : "018");
    } else {
        l.Poe("CODIGO_COMPENSACAO", QVariant());
    }
    r.lembrada = tipo;
    if (m.pixNoCredito && NaLista(tipo, "45")) {
        // Overrides the null written above, as "45" is not in Banrisul's transfer list.
        l.Poe("CODIGO_COMPENSACAO", "009");
        // "Dados Bancários" pays to the account: it keeps the bank data.
        if (e.itemTipoChave < 4)
            l.Limpa(ConjuntoP);
        l.Limpa(LimpezaPix);
        for (const char *coluna : {"CHAVE_PIX", "TIPO_CHAVE"})
            if (Vazio(l.Valor(coluna))) {
                // Both columns get here when ConjuntoP was cleared just before; when it was kept,
                // only a blank one is refilled. A supplier without a value leaves an empty text
                // and not null.
                const QVariant v = e.fornecedor ? e.fornecedor(coluna) : QVariant();
                l.Poe(coluna, Vazio(v) ? QVariant(QString()) : v);
            }
        r.chamadas << Chamada("OnClick", "ckb_Banrisul_tipo_chave_pix");
        r.chamadas.last().remetente = Chamada::Remetente::Controle;
    }
}

} // namespace

QString RotinaReinicio(double banco)
{
    auto it = Membros.find(int(banco));
    // The cast drops decimals for the lookup, so the comparison is what refuses 41.5, which would
    // otherwise pass for 41.
    return it == Membros.end() || int(banco) != banco ? QString() : it->second.rotina;
}

Reinicio ReiniciaModalidade(const EntradaReinicio &e)
{
    Reinicio r;
    auto it = Membros.find(int(e.banco));
    // This early result has `lembrada` unset, so the caller can tell that no type was applied.
    if (!e.inserindo || it == Membros.end() || int(e.banco) != e.banco)
        return r;
    const Membro &m = it->second;
    Linha l{e, r};
    const QString &tipo = e.modalidade;

    // A person type the user or the supplier gave survives the refresh.
    l.PadraoSeVazio("TIPO_PESSOA_FAVORECIDO", "F");
    // Credit and boleto rows clear this column again further down; tax and PIX rows keep the
    // default.
    l.PadraoSeVazio("TIPO_CONTRIBUINTE", 2);
    const QVariant banco = l.Valor("CODIGO_BANCO_FORNECEDOR");
    // A code of 0 becomes null here because Vazio would not treat it as empty.
    if (!banco.isNull() && banco.isValid() && banco.toDouble() == 0)
        l.Poe("CODIGO_BANCO_FORNECEDOR", QVariant());
    if (m.safra) {
        // Written before the branches, which is why Safra's credit and boleto clearing exempt this
        // column: clearing it there would undo the "01".
        l.Poe("INDICATIVO_FORMA_PAGAMENTO", "01");
        l.Poe("TIPO_DOCUMENTO", "OUT");
    }

    if (NaLista(tipo, m.credito)) {
        Credito(e, m, l, r);
    } else if (NaLista(tipo, m.boleto)) {
        if (m.safra) {
            l.Limpa(ConjuntoB + QStringList{"FINALIDADE_DOC", "ID_TIPO_CODBAR"}, {"INDICATIVO_FORMA_PAGAMENTO"});
            Rotulos(r, m);
        } else {
            l.Limpa(ConjuntoB);
            l.Poe("FINALIDADE_DOC", m.finalidadeBoleto);
        }
        r.lembrada = tipo;
    } else if (NaLista(tipo, m.tributo)) {
        l.Limpa(ConjuntoC);
        EsvaziaCodigo(r, m);
        Rotulos(r, m);
        FechaGrade(r);
        // ConjuntoC does not touch the tax reference, so it is cleared here: with "16" it stays,
        // with "17" it goes.
        if (tipo != m.especial)
            l.Limpa(ConjuntoD);
        l.Poe("FINALIDADE_DOC", m.finalidadeTributo);
        r.lembrada = tipo;
    } else if (NaLista(tipo, m.pix)) {
        // Sofisa is the bank with a list for this branch; Banrisul handles its PIX type inside the
        // credit branch. `lembrada` stays unset here.
        l.Limpa(ConjuntoP + LimpezaPix);
    }
    return r;
}

} // namespace modalidade
