/*
 * Turns a click on a radio group, or leaving it, into a Regras value: property changes, column
 * writes and calls that the form's handlers carry out. Each function decides from its arguments
 * alone and keeps no state between calls. Empty Regras mean that there is nothing to do.
 */
#include "modality/GruposModalidade.h"

#include <QMap>

namespace modalidade {
namespace {

// A text that is empty but not null counts as filled, so the defaults below do not replace it.
bool Nulo(const QVariant &v) { return !v.isValid() || v.isNull(); }

void Foco(Regras &r, const QString &controle) { r.chamadas << Chamada("SetFocus", controle); }

} // namespace

const QString TituloOpcaoIndisponivel = QStringLiteral(".:: Opção Não Disponível ::.");
const QString SomentePixTransferencia =
    QStringLiteral("Atenção: Somente é permitido PIX para Forma de Lançamento = \"Transferências via PIX\"");

Regras CliqueTipoDocTed(int item)
{
    Regras r;
    // The two groups share one place: exactly one is shown, and any item but 1, even no selection
    // (-1), shows the first.
    r.acoes << Acao(Propriedade::Visivel, "AdrockRadioGroup3", item != 1) << Acao(Propriedade::Visivel, "AdrockRadioGroup4", item == 1);
    return r;
}

Regras SaidaTipoDocTed(const QVariant &finalidadeDoc, bool finalidadeVisivel)
{
    Regras r;
    // The focus moves only when the default is written; a purpose already chosen leaves everything
    // as it was.
    if (Nulo(finalidadeDoc)) {
        r.gravacoes << Gravacao{"FINALIDADE_DOC", 1};
        Foco(r, finalidadeVisivel ? "AdrockRadioGroup3" : "AdrockRadioGroup4");
    }
    return r;
}

Regras SaidaFinalidadeDoc(const QVariant &tipoConta)
{
    Regras r;
    // Both "1" and "2" are replaced by "01", while "01" and "02" stay as they are.
    if (Nulo(tipoConta) || tipoConta.toString() == "1" || tipoConta.toString() == "2") {
        r.gravacoes << Gravacao{"TIPO_CONTA", "01"};
        Foco(r, "AdrockDBRadioGroup1");
    }
    return r;
}

Regras SaidaTipoContaDda(const QVariant &tipoDocumento, bool documentoVisivel)
{
    Regras r;
    if (!documentoVisivel)
        return r;
    if (Nulo(tipoDocumento))
        r.gravacoes << Gravacao{"TIPO_DOCUMENTO", "01"};
    // The focus moves even when the document type was already filled; only the default depends on
    // its being null.
    Foco(r, "cxDBRadioGroup18");
    return r;
}

Regras SaidaTipoContaHsbc(const QVariant &finalidadeDoc)
{
    Regras r;
    if (Nulo(finalidadeDoc))
        r.gravacoes << Gravacao{"FINALIDADE_DOC", 20};
    return r;
}

CliqueCamara CliqueCamaraBanrisul(bool grupoHabilitado, int item, const QString &modalidade, bool editandoOuInserindo)
{
    CliqueCamara r;
    const bool pix = item == 2;
    // A disabled group keeps its controls as they are, but the key clearing and the refusal below
    // still apply.
    if (grupoHabilitado) {
        for (const char *c : {"pnlBanrisulPix", "ckb_Banrisul_tipo_chave_pix", "ckb_Banrisul_tipo_conta_pix"})
            r.acoes << Acao(Propriedade::Habilitado, c, pix);
        r.acoes << Acao(Propriedade::Editavel, "edt_Banrisul_chave_pix", pix);
    }
    const bool transferenciaPix = NaLista(modalidade, "45");
    // Depends on the modality and not on the item clicked: outside 45, any click on a row being
    // edited or inserted sets the PIX key and its type to null.
    if (!transferenciaPix && editandoOuInserindo)
        r.gravacoes << Gravacao{"CHAVE_PIX", QVariant()} << Gravacao{"TIPO_CHAVE", QVariant()};
    // The refusal comes along with the changes gathered above, so the caller must look at it: item
    // 2 under a modality other than 45 sets it and still lists the PIX controls as enabled.
    r.recusa = pix && !transferenciaPix;
    return r;
}

std::optional<Regras> MudancaFgts(bool editandoOuInserindo, bool inserindo, int pagamentoFgts)
{
    if (!editandoOuInserindo)
        return std::nullopt;
    Regras r;
    if (inserindo && pagamentoFgts == 1)
        r.gravacoes << Gravacao{"TIPO_CONTRIBUINTE", 2};
    // Requested for edited rows as well, whatever the FGTS value; only the contributor type is
    // limited to new ones.
    r.chamadas << Chamada("AjustaCamposModalidade");
    return r;
}

QString RotuloDoLeiaute(const QString &grupo)
{
    // The Bradesco CNAB 240 boleto page shares the Itau handler and its label.
    static const QMap<QString, QString> rotulos{
        {"rgTipoLayoutBB", "lblCodBarBB"},           {"rgTipoLayoutReal", "lblCodBarReal"},
        {"rgTipoLayoutUnb", "lblCodBarUnb"},         {"rgTipoLayoutCtb", "lblCodBarCtb"},
        {"rgTipoLayoutSantander", "lblCodBarSantander"}, {"rgTipoLayoutItau", "lblCodBarItau"},
        {"rgTipoLayoutBradesco", "lblCodBarItau"},   {"rgTipoLayoutHSBC", "Label20"},
        {"rgpBanrisulTipoLayout", "lblBanrisulCodBarras"}, {"rgpSafraTipoLayout", "lblSafraCodBarras"},
        {"rgpSofisaTipoLayout", "lblSofisaCodBarras"}, {"RdGTipoLayoutSicoob", "Label296"},
        {"RdGTipoLayoutSicredi", "Lbl_CodigoBarraSicredi"}, {"rg_Linha_Barra", "lb_Linha_Barra"},
    };
    // value() gives an empty text for a group not in the map, which tells the caller that there is
    // no label to retitle.
    return rotulos.value(grupo);
}

} // namespace modalidade
