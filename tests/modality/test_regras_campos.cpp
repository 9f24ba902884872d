// Field states per paying bank and payment type, worked out by hand from the
// rules of each bank's tab, first as resolved data, then applied to a small
// screen of named controls.
#include "modality/RegrasCampos.h"

#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/PageControl.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace modalidade;
using P = Propriedade;

namespace {

// Input of one case, filled by position in the tables below: {1, "11", {}, 1} is bank 1, type 11,
// no layout, FGTS 1. Everything after modalidade has a default, so a case stops at the last value
// it cares about. A new field belongs at the end; put anywhere else, it would shift the values of
// the existing cases.
struct Dados {
    double banco;
    QString modalidade;
    QString leiaute = {};
    int fgts = 0;
    // Left as an invalid QVariant, this stands for a record with no supplier bank, which is a case
    // of its own: bank 237 type 30 is checked with 341, with 237 and with nothing here.
    QVariant fornecedor = {};
    // False means the record is being edited, so a case that says nothing about it runs as an
    // edit. This matters wherever columns are written, since inserting and editing differ there.
    bool inserindo = false;
    double favorecido = 0;
    QString descricao = {};
};

// Turns the short case data into the input that RegrasCampos takes, so that the tables need not
// spell out every member of Entrada.
Entrada Ent(const Dados &d)
{
    Entrada e;
    e.banco = d.banco;
    e.modalidade = d.modalidade;
    e.leiaute = d.leiaute;
    e.pagamentoFgts = d.fgts;
    e.bancoFornecedor = d.fornecedor;
    e.inserindo = d.inserindo;
    // Derived as the opposite of inserindo, so these tests cover a record in one of the two states
    // and never one in neither or both.
    e.editando = !d.inserindo;
    e.codigoFavorecido = d.favorecido;
    e.descricao = d.descricao;
    return e;
}

// One expected state; an invalid value means "not set by the rules".
struct E {
    // Decides how Confere reads valor and which query on the rules it makes.
    P p;
    QString componente;
    // Text for Legenda, a number for ItemEscolhido and TamanhoMaximo, true or false for the
    // others. False and an invalid value are different expectations: false means the rules switch
    // something off, invalid means they leave it alone. PaginaAtiva is the exception, see Confere.
    QVariant valor;
    // Index of one option inside a radio group, used with ItemHabilitado. The default -1 addresses
    // the control as a whole.
    int item = -1;
};
// A default-constructed QVariant is invalid, which is what Confere tests with isValid() to expect
// that the rules hold no entry at all.
const QVariant NaoDefinido;

// One row of a table: the input, then what is expected of it. Just what is listed gets checked, so
// an extra state, column or call produced by the rules does not fail a case unless the row names
// it.
struct Caso {
    const char *nome;
    Dados dados;
    std::vector<E> estados;
    // Columns written; nullopt: the column is not written. An invalid QVariant: written as null.
    std::vector<std::pair<QString, std::optional<QVariant>>> colunas = {};
    // Routines the rules must ask for. They are compared by name, without regard to order or
    // argument; the screen tests at the end cover those.
    QStringList chamadas = {};
    // Routines the rules must not ask for. A row that fills this list has to give the two lists
    // before it as well, if need be as {}, because the members are filled by position.
    QStringList semChamadas = {};
};

// Resolves the rules once for the case and compares them with each expectation. No widget is
// involved, so a failure here points at the rules themselves and not at the code that applies them
// to a screen.
void Confere(const Caso &c)
{
    SCOPED_TRACE(c.nome);
    const Regras r = RegrasCampos(Ent(c.dados));
    for (const E &e : c.estados) {
        // The table is walked in a loop, so a bare failure would show the same source line for all
        // rows. The two traces add the case name and the control with its item.
        SCOPED_TRACE((e.componente + " item " + QString::number(e.item)).toStdString());
        switch (e.p) {
        case P::Legenda:
            if (e.valor.isValid()) EXPECT_EQ(r.Legenda(e.componente), e.valor.toString());
            else EXPECT_FALSE(r.Legenda(e.componente).has_value());
            break;
        // Checks whether the rules name this page as the active one, not what value they give it.
        // False therefore means that nothing opens the page, and applying the rules leaves the
        // current page as it was. An invalid value would act like false here, because toBool()
        // turns it into false.
        case P::PaginaAtiva:
            EXPECT_EQ(r.Estado(P::PaginaAtiva, e.componente).has_value(), e.valor.toBool());
            break;
        case P::ItemEscolhido:
        case P::TamanhoMaximo:
            // The result is an optional compared with a plain int. An empty optional equals no
            // number, so a missing entry fails the check instead of being read as 0.
            if (e.valor.isValid()) EXPECT_EQ(r.Numero(e.p, e.componente), e.valor.toInt());
            else EXPECT_FALSE(r.Numero(e.p, e.componente).has_value());
            break;
        default:
            // Covers the remaining properties, with three possible expectations: on, off or not
            // set. For ItemSeVazio this shows just that the entry exists and is true; the index it
            // picks is checked on a real radio group in ItemsCaptionsLengthsAndLocks.
            if (e.valor.isValid()) EXPECT_EQ(r.Estado(e.p, e.componente, e.item), e.valor.toBool());
            else EXPECT_FALSE(r.Estado(e.p, e.componente, e.item).has_value());
        }
    }
    for (const auto &[coluna, valor] : c.colunas) {
        SCOPED_TRACE(coluna.toStdString());
        const auto gravado = r.Gravado(coluna);
        // Has to be an ASSERT, since the next step dereferences gravado and that needs a value. On
        // failure it leaves Confere, skipping the rest of this case, while the caller's loop goes
        // on with the next one.
        ASSERT_EQ(gravado.has_value(), valor.has_value());
        // There are two levels of absence. With nullopt the column must not be written, and the
        // line above has already settled that. With an invalid QVariant inside the optional the
        // column must be written as null: the comparison then holds because two invalid QVariants
        // are equal.
        if (valor) {
            EXPECT_EQ(*gravado, *valor);
        }
    }
    for (const QString &rotina : c.chamadas)
        EXPECT_TRUE(r.Chama(rotina)) << rotina.toStdString();
    for (const QString &rotina : c.semChamadas)
        EXPECT_FALSE(r.Chama(rotina)) << rotina.toStdString();
}

// Many rows use this routine name, some in the list of required calls and some in the list of
// forbidden ones. Its position in the row tells which.
const QString Grade = QStringLiteral("AtualizaGridCamposBoleto");

} // namespace

// The lists are plain text and a code matches if it occurs anywhere in that text, not just as a
// whole entry. The cases for bank 422 depend on this, as its types are letters of different
// lengths.
TEST(RegrasCampos, CodeListsMatchByPartOfTheText)
{
    EXPECT_TRUE(NaLista("41", "01, 03, 41"));
    EXPECT_FALSE(NaLista("04", "01, 03, 41"));
    // An empty text is contained in any string, so a bare substring search would accept a record
    // with no type. NaLista has to turn it down by itself.
    EXPECT_FALSE(NaLista("", "01, 03, 41"));
    // "C" is no entry of this list, yet it is found inside "CC". That partial match is expected
    // behaviour: type C of bank 422 opens the credit page further down.
    EXPECT_TRUE(NaLista("C", "CC, DOC, TED, CHQ"));
}

// Type 11 depends on the FGTS value as well as on the code. With 1 the tax tab is shown beside the
// bills tab and FINALIDADE_DOC stays unwritten; with 0 the tax tab is hidden and the column gets
// "98". Type 06 matches no row, so no page opens and the panels stay unset, but the account fields
// are still enabled and the FGTS check box is still hidden.
TEST(RegrasCampos, BancoDoBrasil)
{
    // Each row reads name, input, states, columns, required calls, forbidden calls. The type 31
    // row ends in {}, {Grade}: no columns, and the grid must be refreshed. The type 16 row ends in
    // {}, {}, {Grade}: no columns, no required calls, and the grid must not be refreshed.
    const std::vector<Caso> casos{
        {"credit", {1, "01"},
         {{P::PaginaAtiva, "TabCreditoCCBB", true}, {P::AbaVisivel, "TabCreditoCCBB", true}, {P::AbaVisivel, "TabDupBancariaBB", false},
          {P::AbaVisivel, "TabTributoBB", false}, {P::Visivel, "pnlFavorecidoBB", true}, {P::Visivel, "pnlDadosFavorecidoBB", true},
          {P::Visivel, "pnlFGTSBB", NaoDefinido}, {P::Habilitado, "dbeCodBancoForn", true}, {P::Habilitado, "dbCcFornBB", true},
          {P::Visivel, "ckPagFGTSBB", false}, {P::Habilitado, "rgTipoServicoDupBB", true}}},
        {"order at disposal locks the whole account", {1, "10"},
         {{P::Habilitado, "dbeCodBancoForn", false}, {P::Habilitado, "dbAgFornBB", false}, {P::Habilitado, "dbDigAgFornBB", false},
          {P::Habilitado, "dbCcFornBB", false}, {P::Habilitado, "dbDigCcFornBB", false}}},
        {"cheque keeps only the bank code", {1, "02"},
         {{P::Habilitado, "dbeCodBancoForn", true}, {P::Habilitado, "dbAgFornBB", false}, {P::Habilitado, "dbDigCcFornBB", false}}},
        {"savings: first service item off", {1, "05"},
         {{P::ItemHabilitado, "rgTipoServicoBB", false, 0}, {P::ItemHabilitado, "rgTipoServicoBB", NaoDefinido, 1},
          {P::Visivel, "pnlTipoServPagBB", true}}},
        {"salary card hides the service panel", {1, "04"},
         {{P::Visivel, "pnlTipoServPagBB", false}, {P::ItemHabilitado, "rgTipoServicoBB", true, 0}}},
        {"boleto", {1, "31"},
         {{P::PaginaAtiva, "TabDupBancariaBB", true}, {P::Habilitado, "rgTipoServicoDupBB", false}}, {}, {Grade}},
        {"bills with FGTS", {1, "11", {}, 1},
         {{P::PaginaAtiva, "TabDupBancariaBB", true}, {P::AbaVisivel, "TabTributoBB", true}, {P::AbaVisivel, "TabCreditoCCBB", false},
          {P::Visivel, "pnlFavorecidoBB", true}, {P::Visivel, "pnlDadosFavorecidoBB", false}, {P::Visivel, "pnlFGTSBB", true},
          {P::Visivel, "pnlDataExercicioBB", false}, {P::Visivel, "pnlTipoServicoTributoBB", false}, {P::Visivel, "ckPagFGTSBB", true}},
         {{"FINALIDADE_DOC", std::nullopt}}, {Grade}},
        {"bills without FGTS", {1, "11", {}, 0},
         {{P::AbaVisivel, "TabTributoBB", false}, {P::Visivel, "pnlFGTSBB", false}},
         {{"FINALIDADE_DOC", QVariant("98")}}, {Grade}},
        {"DARF", {1, "16"},
         {{P::PaginaAtiva, "TabTributoBB", true}, {P::Visivel, "pnlFavorecidoBB", false}, {P::Visivel, "pnlDadosFavorecidoBB", false},
          {P::Visivel, "pnlDataExercicioBB", true}, {P::Visivel, "pnlValorOutrasEntidadesBB", true},
          {P::Visivel, "pnlReceitaTributoBB", false}, {P::Visivel, "pnlFGTSBB", false}, {P::Visivel, "pnlTipoServicoTributoBB", false},
          {P::Legenda, "lblExercicioBB", "Exercício (DDMMAAAA)"}},
         {}, {}, {Grade}},
        {"DARF Simples", {1, "18"},
         {{P::Visivel, "pnlReceitaTributoBB", true}, {P::Legenda, "lblExercicioBB", "Exercício (MMAAAA)"}}},
        {"DARJ", {1, "21"},
         {{P::Visivel, "pnlIeTributoBB", true}, {P::Visivel, "pnlValorOutrasEntidadesBB", false},
          {P::Legenda, "lblExercicioBB", "Exercício (MMAAAA) / N° Parcela"}}},
        {"GARE", {1, "23"},
         {{P::Visivel, "pnlParcelaTributoBB", true}, {P::Visivel, "pnlDividaAtivaTributoBB", true}, {P::Visivel, "pnlIeTributoBB", true},
          {P::Visivel, "pnlReceitaTributoBB", false}}},
        {"a type of no row: pages as they were, always rules still apply", {1, "06"},
         {{P::PaginaAtiva, "TabCreditoCCBB", false}, {P::AbaVisivel, "TabCreditoCCBB", NaoDefinido},
          {P::Visivel, "pnlFavorecidoBB", NaoDefinido}, {P::Habilitado, "dbCcFornBB", true}, {P::Visivel, "ckPagFGTSBB", false}}},
    };
    // Every case resolves its own rules from its own input, so rows do not influence each other
    // and can be added or moved freely.
    for (const Caso &c : casos)
        Confere(c);
}

// Type codes belong to their bank and cannot be carried over. A GPS is 17 for banks 33 and 356 but
// 07 for bank 409, whose 05 is a DARF Simples, while bank 745 uses three digits. The exercise
// caption follows the bank too: "AAAAMM" for a GPS of bank 409, "MMAAAA" for the other two.
TEST(RegrasCampos, SantanderRealUnibancoCitibank)
{
    // For bank 33 the description becomes part of the tab caption: "DOC/TED" is used as it is on
    // the credit tab, while "IPVA" comes out as "Tributos e Impostos SEM código de barras - IPVA".
    // Its bank code field is locked for type 01, and also for type 03 once a favoured party is
    // given, here 55. For bank 409 an empty type enables service items 4 and 5, and type 01 turns
    // that round.
    const std::vector<Caso> casos{
        {"Santander TED: account type and clearing house", {33, "03", {}, 0, {}, false, 0, "DOC/TED"},
         {{P::PaginaAtiva, "TabSantander", true}, {P::PaginaAtiva, "TabCreditoCCSantander", true},
          {P::Legenda, "TabCreditoCCSantander", "DOC/TED"}, {P::Visivel, "pnlTipoContaSantander", true},
          {P::Visivel, "pnlCamaraCompensacaoSantander", true}, {P::Visivel, "pnlFGTSSantander", false},
          {P::Visivel, "pnlObservacao", true}, {P::Habilitado, "dbeCodBancoFornSantander", true}, {P::Habilitado, "psqBancoSantander1", true}}},
        {"Santander OCT: as 20 without the observation", {33, "35"},
         {{P::Visivel, "pnlTipoContaSantander", false}, {P::Visivel, "pnlTipoServicoSantander", true},
          {P::Visivel, "pnlFGTSSantander", NaoDefinido}, {P::Visivel, "pnlObservacao", false}}},
        {"Santander credit in account locks the bank code", {33, "01"},
         {{P::Habilitado, "dbeCodBancoFornSantander", false}, {P::Visivel, "pnlObservacao", true}}},
        {"Santander with a favoured party locks the bank code", {33, "03", {}, 0, {}, false, 55},
         {{P::Habilitado, "dbeCodBancoFornSantander", false}, {P::Habilitado, "psqBancoSantander1", false}}},
        {"Santander DARF", {33, "16", {}, 0, {}, false, 0, "Tributo - DARF Normal"},
         {{P::Legenda, "TabTributoSantander", "Tributos e Impostos SEM código de barras - Tributo - DARF Normal"},
          {P::Legenda, "lblExercicioSantander", "Exercício (\"DDMMAAAA\")"}, {P::Visivel, "pnlTipoServicoTributoSantander", true},
          {P::Visivel, "pnlFavorecidoSantander", false}, {P::Habilitado, "dbeReferenciaTributoSantander", true},
          {P::Visivel, "pnlNumReferenciaSantander", NaoDefinido}}},
        {"Santander GPS", {33, "17"},
         {{P::Habilitado, "lblReferenciaTributoSantander", false}, {P::Legenda, "lblExercicioSantander", "Exercício (\"MMAAAA\")"}}},
        {"Santander IPVA", {33, "26", {}, 0, {}, false, 0, "IPVA"},
         {{P::PaginaAtiva, "TabIpvaSantander", true}, {P::Legenda, "TabIpvaSantander", "Tributos e Impostos SEM código de barras - IPVA"}}},
        {"Santander bills: barcode layout whatever the group", {33, "11"},
         {{P::PaginaAtiva, "TabContasTributosComCodigoBarrasSantander", true}},
         {{"FINALIDADE_DOC", QVariant("98")}}, {"AjustaCamposLayoutTributo", Grade}},
        {"Real credit hides the exercise and FGTS panels only", {356, "02"},
         {{P::Visivel, "pnlDataExercicio", false}, {P::Visivel, "pnlFGTSReal", false}, {P::Visivel, "pnlParcelaTributoReal", NaoDefinido},
          {P::Habilitado, "dbCcFornReal", false}, {P::Habilitado, "dbeCodBancoFornReal", true}}},
        {"Real credit in account locks the bank code", {356, "01"},
         {{P::Habilitado, "dbeCodBancoFornReal", false}, {P::Habilitado, "psqBancoReal1", false}}},
        {"Real GPS", {356, "17"},
         {{P::Legenda, "lblExercicio", "Exercício (\"MMAAAA\")"}, {P::Habilitado, "dbeReferenciaTributo", false},
          {P::Visivel, "pnlTipoServicoTributoReal", true}, {P::Visivel, "pnlParcelaIpvaReal", true}}},
        {"Real IPTU: service only", {356, "19"},
         {{P::Visivel, "pnlTipoServicoTributoReal", true}, {P::Visivel, "pnlDataExercicio", false}, {P::Legenda, "lblExercicio", NaoDefinido}}},
        {"Real DPVAT hides the instalment", {356, "27"},
         {{P::PaginaAtiva, "TabIpvaReal", true}, {P::Visivel, "pnlParcelaIpvaReal", false}}},
        {"Real type of no row", {356, "99"},
         {{P::PaginaAtiva, "TabCreditoCCReal", false}, {P::Visivel, "ckPagFGTSReal", false}, {P::Habilitado, "rgTipoServicoDupReal", true}}},
        {"Unibanco empty type", {409, ""},
         {{P::ItemHabilitado, "rgTipoServicoUnb", false, 0}, {P::ItemHabilitado, "rgTipoServicoUnb", false, 3},
          {P::ItemHabilitado, "rgTipoServicoUnb", true, 4}, {P::ItemHabilitado, "rgTipoServicoUnb", true, 5},
          {P::ItemHabilitado, "rgCamaraCompensacaoUnb", false, 2}, {P::PaginaAtiva, "TabCreditoCCUnb", false}}},
        {"Unibanco credit", {409, "01"},
         {{P::ItemHabilitado, "rgTipoServicoUnb", true, 0}, {P::ItemHabilitado, "rgTipoServicoUnb", false, 4},
          {P::ItemHabilitado, "rgCamaraCompensacaoUnb", true, 2}}},
        {"Unibanco GPS", {409, "07"},
         {{P::PaginaAtiva, "TabTributoUnb", true}, {P::Legenda, "lblExercicioUnb", "Exercício (AAAAMM)"},
          {P::Visivel, "pnlTipoDocumentoTribUnb", true}, {P::Visivel, "psqCodPagGPSUnb", true}, {P::Visivel, "pnlReceitaTributoUnb", false},
          {P::Habilitado, "dbeReferenciaTributoUnb", true}, {P::Visivel, "pnlFavorecidoUnb", true}, {P::Visivel, "pnlDadosFavorecidoUnb", false}}},
        {"Unibanco DARF Simples", {409, "05"},
         {{P::Visivel, "pnlReceitaTributoUnb", true}, {P::Habilitado, "lblReferenciaTributoUnb", false},
          {P::Legenda, "lblExercicioUnb", "Exercício (AAAAMMDD)"}}},
        {"Citibank branch", {745, "073"},
         {{P::PaginaAtiva, "TabCreditoCCCtb", true}, {P::Visivel, "pnlFilialCCCtb", true}}, {}, {"dbeFilialCitiBankExit"}},
        {"Citibank boleto", {745, "081"},
         {{P::PaginaAtiva, "TabDupBancariaCtb", true}, {P::AbaVisivel, "TabCreditoCCCtb", false}, {P::Visivel, "pnlFilialCCCtb", false}},
         {}, {Grade}},
    };
    for (const Caso &c : casos)
        Confere(c);
}

TEST(RegrasCampos, ItauAndBradesco)
{
    // For bank 237 this text selects one of two separate sets of tabs: with it the rules work on
    // TabCreditoCCBradesco and TabPix, with "PAGFOR" on the TabSheet pages and TabDDA. The
    // comparison is exact, so "cnab 240" lands in the second set.
    const QString cnab = QStringLiteral("CNAB 240");
    // Showing a tab and opening it are separate results. The PIX types make their tab visible
    // while no rule activates it, so those rows pair AbaVisivel true with PaginaAtiva false.
    // Writing depends on the record state: type 01 with "PAGFOR" sets TIPO_DOCUMENTO to "05" when
    // inserting and does not touch it when editing. For type 30, Panel14 appears with supplier
    // bank 341, but not with 237 or with none.
    const std::vector<Caso> casos{
        {"Itau tax leaves the credit tab alone", {341, "16"},
         {{P::PaginaAtiva, "TabTributoItau", true}, {P::AbaVisivel, "TabCreditoCCItau", NaoDefinido}, {P::AbaVisivel, "tbPIX", false},
          {P::Visivel, "pnlCodigoPagamento", true}, {P::Visivel, "pnlNumReferenciaItau", true}, {P::Visivel, "pnlHonorarioItau", false},
          {P::Visivel, "pnlFavorecidoItau", true}, {P::Visivel, "pnlDadosFavorecidoItau", false},
          {P::Legenda, "lblExercicioItau", "Exercício (DDMMAAAA)"}}},
        {"Itau GARE", {341, "22"},
         {{P::Visivel, "pnlHonorarioItau", true}, {P::Visivel, "pnlValorOutrasEntidadesItau", false}, {P::Visivel, "pnlCodigoPagamento", false}}},
        {"Itau DARJ: no page, only Tributos", {341, "21"},
         {{P::PaginaAtiva, "TabTributoItau", false}, {P::AbaVisivel, "TabTributoItau", NaoDefinido},
          {P::ItemHabilitado, "rgTipoServicoItau", false, 0}, {P::ItemHabilitado, "rgTipoServicoItau", true, 3},
          {P::ItemHabilitado, "rgTipoServicoItau", false, 8}, {P::ItemHabilitado, "rgTipoServicoItau", NaoDefinido, 9},
          {P::ItemHabilitado, "rgTipoServicoDupItau", false, 0}, {P::ItemHabilitado, "rgTipoServicoDupItau", false, 2}}},
        {"Itau cheque", {341, "02"},
         {{P::Habilitado, "dbCcFornItau", false}, {P::Habilitado, "lblDigContaFornItau", false},
          {P::ItemHabilitado, "rgTipoServicoItau", true, 0}, {P::ItemHabilitado, "rgTipoServicoItau", true, 1},
          {P::ItemHabilitado, "rgTipoServicoItau", true, 2}, {P::ItemHabilitado, "rgTipoServicoItau", false, 3},
          {P::ItemHabilitado, "rgTipoServicoItau", true, 4}, {P::ItemHabilitado, "rgTipoServicoItau", true, 7}}},
        {"Itau own-bank boleto shows payer", {341, "30"},
         {{P::Visivel, "pnlPagadorItau", true}, {P::ItemHabilitado, "rgTipoServicoDupItau", true, 1},
          {P::ItemHabilitado, "rgTipoServicoDupItau", false, 2}}, {}, {Grade}},
        {"Itau utilities hide payer", {341, "13"},
         {{P::Visivel, "pnlPagadorItau", false}, {P::PaginaAtiva, "TabDupBancariaItau", true}}},
        {"Itau PIX key", {341, "45"},
         {{P::AbaVisivel, "tbPIX", true}, {P::AbaVisivel, "TabTributoItau", false}, {P::AbaVisivel, "TabCreditoCCItau", NaoDefinido},
          {P::PaginaAtiva, "tbPIX", false}, {P::Habilitado, "cxTipoChave", true}, {P::Habilitado, "memoChave", true},
          {P::Habilitado, "memoQRCode", false}, {P::ItemEscolhido, "cxDBRG_itau_pix", 2}, {P::Visivel, "pnlFavorecidoItau", NaoDefinido}}},
        {"Itau PIX QR", {341, "47"}, {{P::Habilitado, "memoChave", false}, {P::Habilitado, "memoQRCode", true}}},
        {"Bradesco CNAB 240 PIX key", {237, "45", cnab},
         {{P::AbaVisivel, "TabPix", true}, {P::AbaVisivel, "TabCreditoCCBradesco", false}, {P::AbaVisivel, "TabContasTributosComCodigoBarras", false},
          {P::AbaVisivel, "TabIpvaBradeco", false}, {P::PaginaAtiva, "TabPix", false}, {P::Habilitado, "cxDBRG_tipo_chave_pix", true},
          {P::Habilitado, "DBM_chave_pix", true}, {P::Habilitado, "DBM_pix_qrcode", false}, {P::ItemEscolhido, "cxDBRG_tipo_do_pagamento", 0}}},
        {"Bradesco CNAB 240 salary card: only school fees", {237, "04", cnab},
         {{P::PaginaAtiva, "TabCreditoCCBradesco", true}, {P::AbaVisivel, "TabPix", false},
          {P::ItemHabilitado, "rgTipoServicoBradesco", false, 0}, {P::ItemHabilitado, "rgTipoServicoBradesco", false, 3},
          {P::ItemHabilitado, "rgTipoServicoBradesco", true, 4}, {P::ItemHabilitado, "rgTipoServicoBradesco", false, 5},
          {P::ItemHabilitado, "rgTipoServicoBradesco", false, 8}}},
        {"Bradesco CNAB 240 bills: barcode layout", {237, "11", cnab},
         {{P::PaginaAtiva, "TabContasTributosComCodigoBarras", true}}, {}, {"AjustaCamposLayoutTributo"}, {Grade}},
        {"Bradesco CNAB 240 utilities boleto items", {237, "13", cnab},
         {{P::ItemHabilitado, "rgTipoServicoDupBradesco", false, 0}, {P::ItemHabilitado, "rgTipoServicoDupBradesco", true, 1}}},
        {"Bradesco credit inserting", {237, "01", "PAGFOR", 0, {}, true},
         {{P::PaginaAtiva, "TabSheet_cc", true}, {P::Legenda, "TabSheet_cc", "Crédito em Conta Corrente"}, {P::AbaVisivel, "TabDDA", false},
          {P::Visivel, "PageControl2", NaoDefinido}},
         {{"TIPO_DOCUMENTO", QVariant("05")}}},
        {"Bradesco credit editing writes nothing", {237, "01", "PAGFOR"}, {}, {{"TIPO_DOCUMENTO", std::nullopt}}},
        {"Bradesco TED CIP inserting", {237, "07", "PAGFOR", 0, {}, true},
         {{P::Legenda, "TabSheet_doc", "TED CIP"}, {P::Visivel, "PageControl2", true}}, {{"CAMPO_LIVRE", QVariant("C")}}},
        {"Bradesco third-party title", {237, "31", "PAGFOR"},
         {{P::AbaVisivel, "TabSheet_terceiro", true}, {P::AbaVisivel, "TabSheet_cc", false}, {P::AbaVisivel, "TabDDA", NaoDefinido},
          {P::PaginaAtiva, "TabSheet_terceiro", false}}},
        {"Bradesco DDA, supplier bank 341", {237, "30", "PAGFOR", 0, 341},
         {{P::PaginaAtiva, "TabDDA", true}, {P::Legenda, "TabDDA", "Rastreamento de Titulos (DDA)"}, {P::Visivel, "Panel14", true}}},
        {"Bradesco DDA, supplier bank 237", {237, "30", "PAGFOR", 0, 237}, {{P::Visivel, "Panel14", false}}},
        {"Bradesco DDA, no supplier bank", {237, "30", "PAGFOR"}, {{P::Visivel, "Panel14", false}}},
        {"a layout differing only in case is not CNAB 240", {237, "01", "cnab 240"},
         {{P::PaginaAtiva, "TabSheet_cc", true}, {P::PaginaAtiva, "TabCreditoCCBradesco", false}}},
        {"HSBC: only the reset", {399, "01"}, {{P::AbaVisivel, "TabPix", false}, {P::Visivel, "pnlObservacao", false}}},
    };
    for (const Caso &c : casos)
        Confere(c);
    // A bank without rules gets the reset and nothing else.
    EXPECT_EQ(RegrasCampos(Ent({104, "01"})).acoes.size(), 2);
}

// The same code can mean different things here: type 20 opens the boleto page for bank 41, the tax
// page for bank 637 and no page for bank 756. When a type belongs to no branch, the whole page
// control is hidden, as types 60 of bank 41 and PIX of bank 422 show.
TEST(RegrasCampos, NewerCnab240Tabs)
{
    // CODIGO_COMPENSACAO is where bank, type and record state meet. Bank 756 type 03 writes "700"
    // when editing but leaves the column alone when inserting, type 43 writes "018" when editing,
    // and bank 748 type 43 writes null and keeps its radio group enabled. For bank 422, TED picks
    // clearing item 1, while C and TE both pick item 2.
    const std::vector<Caso> casos{
        {"Banrisul 20 is a boleto", {41, "20"},
         {{P::Visivel, "pgcBanrisulTipoDocumentos", true}, {P::PaginaAtiva, "tabBanrisulTT", true}, {P::AbaVisivel, "tabBanrisulTT", true},
          {P::AbaVisivel, "tabBanrisulTributo", false}, {P::Visivel, "PnlBanrisulFavorecido", true}},
         {}, {Grade, "OnExit", "ReiniciaModalidadeBanrisul"}},
        {"Sofisa 20 is a tax", {637, "20"},
         {{P::PaginaAtiva, "tabSofisaTributo", true}, {P::Visivel, "pnlSofisaFavorecido", false},
          {P::Legenda, "LblExercicioSofisa", "Exercício (MMAAAA)"}, {P::TamanhoMaximo, "edtExercicioSofisa", 6},
          {P::Visivel, "lblSofisaTributoCodPagamento", false}}},
        {"Sicoob 20 opens no page", {756, "20"},
         {{P::Visivel, "PgCSicoob", false}, {P::AbaVisivel, "TbSCreditoCCSicoob", false}, {P::Visivel, "PnlFavorecidoCPF_CNPJSicoob", true}},
         {}, {"ReiniciaModalidadeSicoob"}},
        {"Banrisul type of no branch", {41, "60"},
         {{P::Visivel, "pgcBanrisulTipoDocumentos", false}, {P::Visivel, "PnlBanrisulFavorecido", true}}},
        {"Safra PIX is no branch", {422, "PIX"}, {{P::Visivel, "pgcSafraTipoDocumentos", false}}},
        {"Safra C counts as credit", {422, "C"},
         {{P::PaginaAtiva, "tabSafraContaCorrente", true}, {P::ItemEscolhido, "rgpSafraCamaraCompensacao", 2},
          {P::Legenda, "tabSafraContaCorrente", "DOC / TED / Crédito em Conta"}, {P::Habilitado, "rgpSafraCamaraCompensacao", false},
          {P::ItemEscolhido, "rgSafraTipoDocumento", 5}, {P::ItemEscolhido, "rgSafraCodigoOcorrencia", 0}}},
        {"Safra TE counts as credit", {422, "TE"}, {{P::ItemEscolhido, "rgpSafraCamaraCompensacao", 2}}},
        {"Safra TED", {422, "TED"}, {{P::ItemEscolhido, "rgpSafraCamaraCompensacao", 1}, {P::Visivel, "pnlSafraCamaraCompensacao", true}}},
        {"Safra cheque", {422, "CHQ", {}, 0, {}, true},
         {{P::Visivel, "pnlSafraCamaraCompensacao", false}, {P::Legenda, "tabSafraContaCorrente", "Cheque Administrativo"},
          {P::ItemEscolhido, "rgpSafraCamaraCompensacao", NaoDefinido}},
         {{"CODIGO_COMPENSACAO", QVariant()}, {"TIPO_CHAVE", QVariant()}}},
        {"Safra boleto", {422, "COB"},
         {{P::Legenda, "tabSafraTitulo", "Liquidação de cobrança"}, {P::ItemSeVazio, "rgSafraTipoDocumentoTT", true}}, {}, {Grade}},
        {"Sofisa PIX key", {637, "45"},
         {{P::PaginaAtiva, "tabSofisaPIX", true}, {P::Habilitado, "ckb_Sofisa_tipo_chave_pix", true}, {P::Habilitado, "edt_Sofisa_chave_pix", true},
          {P::Habilitado, "edt_sofisa_pix_qrcode", false}, {P::ItemEscolhido, "ckb_sofisa_tipo_do_pagamento", 0}}},
        {"Sofisa PIX QR", {637, "47"},
         {{P::Habilitado, "edt_Sofisa_chave_pix", false}, {P::Habilitado, "edt_sofisa_pix_qrcode", true}}},
        {"Sicredi 43: house free, cleared", {748, "43"},
         {{P::PaginaAtiva, "TbSCreditoCCSicredi", true}, {P::Habilitado, "RGCompensacaoSicredi", true}},
         {{"CODIGO_COMPENSACAO", QVariant()}}},
        {"Sicoob 43 editing: TED fixed", {756, "43"},
         {{P::Habilitado, "cxDBRadioGroup28", false}}, {{"CODIGO_COMPENSACAO", QVariant("018")}}},
        {"Sicoob 03 inserting: fixed, unchanged", {756, "03", {}, 0, {}, true},
         {{P::Habilitado, "cxDBRadioGroup28", false}}, {{"CODIGO_COMPENSACAO", std::nullopt}}},
        {"Sicoob 03 editing: DOC", {756, "03"}, {}, {{"CODIGO_COMPENSACAO", QVariant("700")}}},
        {"Sicoob credit with a supplier bank runs its exit", {756, "01", {}, 0, 1}, {}, {}, {"OnExit"}},
        {"Banrisul PIX editing", {41, "45"},
         {{P::Habilitado, "pnlBanrisulPix", true}, {P::Habilitado, "ckb_Banrisul_tipo_chave_pix", true},
          {P::Editavel, "edt_Banrisul_chave_pix", true}, {P::Habilitado, "rgpBanrisulCamaraCompensacao", false},
          {P::Editavel, "edtBanrisulContaCorrenteFornecedor", true}},
         {{"CODIGO_COMPENSACAO", QVariant("009")}, {"TIPO_CHAVE", std::nullopt}}, {"OnClick"}},
        {"Banrisul credit in account", {41, "01"},
         {{P::Habilitado, "rgpBanrisulCamaraCompensacao", true}, {P::Habilitado, "pnlBanrisulPix", false},
          {P::Editavel, "edt_Banrisul_chave_pix", false}},
         {{"CODIGO_COMPENSACAO", std::nullopt}}, {}, {"OnExit"}},
        {"Banrisul TED", {41, "41"}, {{P::Habilitado, "rgpBanrisulCamaraCompensacao", false}}, {{"CODIGO_COMPENSACAO", QVariant("018")}}},
        {"Banrisul DARF shows reference and payment code", {41, "16"},
         {{P::PaginaAtiva, "tabBanrisulTributo", true}, {P::Visivel, "edtBanrisulTributoNumeroReferencia", true},
          {P::Visivel, "ettBanrisulTributoCodPagamento", true}, {P::Visivel, "PnlBanrisulFavorecido", false},
          {P::Legenda, "LblExercicioBanrisul", "Exercício (DDMMAAAA)"}, {P::TamanhoMaximo, "edtExercicioBanrisul", 8}}},
        {"Banrisul GPS hides them", {41, "17"},
         {{P::Visivel, "lblBanrisulTributoNumeroReferencia", false}, {P::Visivel, "btnBanrisulTributoCodPagamento", false},
          {P::TamanhoMaximo, "edtExercicioBanrisul", 6}}},
        {"Sicredi bills", {748, "11"}, {{P::PaginaAtiva, "TbSContasTributosComCodigoBarrasSicredi", true}}, {}, {"AjustaCamposLayoutTributo"}},
    };
    for (const Caso &c : casos)
        Confere(c);
}

// The result is an optional pair of control names, one for the name and one for the document. It
// depends on the layout as well as on the bank, which bank 237 shows by giving different controls
// for its two layouts.
TEST(RegrasCampos, FavouredPartyControlsPerBank)
{
    EXPECT_EQ(ControlesFavorecidoBanco(1, {})->nome, "pnlFavorecidoBB");
    EXPECT_EQ(ControlesFavorecidoBanco(1, {})->documento, "pnlDadosFavorecidoBB");
    EXPECT_EQ(ControlesFavorecidoBanco(237, "CNAB 240")->nome, "pnlDadosFavorecidoBradesco");
    // This entry carries the prefix "aba:" in front of TabBradesco, so unlike the other results
    // here it is not a bare control name that a lookup would find as it stands.
    EXPECT_EQ(ControlesFavorecidoBanco(237, "PAGFOR")->documento, "aba:TabBradesco");
    EXPECT_EQ(ControlesFavorecidoBanco(756, {})->nome, "PnlFavorecidoCPF_CNPJSicoob");
    // Having field rules does not imply having favoured party controls: bank 748 has several rows
    // in the table above and still gives nothing here. Bank 104 has neither.
    EXPECT_FALSE(ControlesFavorecidoBanco(748, {}).has_value());
    EXPECT_FALSE(ControlesFavorecidoBanco(104, {}).has_value());
}

// ---- applied to a screen

namespace {

struct Tela {
    QWidget raiz;
    // Builds a page control whose sheets use their name as caption as well. A sheet still showing
    // its own name therefore has not been given a caption by the rules.
    ui::TPageControl *pagina(const QString &nome, const QStringList &folhas)
    {
        auto *pc = new ui::TPageControl(&raiz, nome);
        for (const QString &f : folhas)
            pc->AddPage(f, f);
        return pc;
    }
    // Searches all levels below raiz and gives a null pointer when no sheet has that name, so a
    // misspelt name in a test has to be ruled out before blaming the rules.
    ui::TTabSheet *folha(const QString &nome) { return raiz.findChild<ui::TTabSheet *>(nome); }
    // Finds the widget by name whatever its class and converts it to the common control type,
    // which is enough for shared state such as Enabled.
    ui::TControl *controle(const QString &nome) { return ui::AsControl(raiz.findChild<QWidget *>(nome)); }
    template <class T> T *de(const QString &nome) { return raiz.findChild<T *>(nome); }
};

} // namespace

// Applies two types in a row to one screen. What matters is what the second set of rules leaves
// behind from the first, which the tables above cannot show because they never touch a widget.
TEST(RegrasCamposTela, ItauPixAfterTaxKeepsTheTaxPageActive)
{
    Tela t;
    auto *pc = t.pagina("pgFormaLancItau", {"TabCreditoCCItau", "TabDupBancariaItau", "TabTributoItau", "TabIpvaItau", "tbPIX"});
    // Plain memos do for all three names, since the rules reach a control by its name and here
    // only set whether it is enabled.
    for (const char *n : {"cxTipoChave", "memoChave", "memoQRCode"})
        new ui::TMemo(&t.raiz, n);
    auto *pix = new ui::TcxRadioGroup(&t.raiz, "cxDBRG_itau_pix");
    // Four items are needed so that the index 2 chosen by type 45 exists; it is "Fornecedores".
    pix->SetItems({"Dividendos", "Debêntures ", "Fornecedores", "Tributos"});

    AplicaRegras(&t.raiz, RegrasCampos(Ent({341, "16"})).acoes);
    EXPECT_EQ(pc->ActivePage(), t.folha("TabTributoItau"));
    EXPECT_TRUE(t.folha("TabCreditoCCItau")->TabVisible());  // left as the layout had it

    AplicaRegras(&t.raiz, RegrasCampos(Ent({341, "45"})).acoes);
    // Type 45 hides the tax tab but names no active page, so the page opened by type 16 stays
    // active although its tab can no longer be seen. Adding an activation to the PIX rules would
    // break this line.
    EXPECT_EQ(pc->ActivePage(), t.folha("TabTributoItau"));
    EXPECT_TRUE(t.folha("tbPIX")->TabVisible());
    EXPECT_FALSE(t.folha("TabTributoItau")->TabVisible());
    EXPECT_TRUE(t.folha("TabCreditoCCItau")->TabVisible());
    EXPECT_TRUE(t.controle("memoChave")->Enabled());
    EXPECT_FALSE(t.controle("memoQRCode")->Enabled());
    EXPECT_EQ(pix->ItemIndex(), 2);
}

// Covers the same carry-over for bank 237 with the "PAGFOR" layout, this time with captions, a
// page control that starts hidden and controls the screen does not have.
TEST(RegrasCamposTela, BradescoThirdPartyAfterDdaKeepsTheDdaTab)
{
    Tela t;
    auto *pc = t.pagina("PageControl2", {"TabSheet_cc", "TabSheet_doc", "TabSheet_terceiro", "TabSheet_ChequeOp", "TabDDA"});
    // Hidden beforehand so that finding it visible later proves the rules showed it.
    pc->SetVisible(false);
    auto *painel = new ui::TPanel(&t.raiz, "Panel14");

    const QStringList faltam = AplicaRegras(&t.raiz, RegrasCampos(Ent({237, "30", "PAGFOR", 0, 341})).acoes);
    // AplicaRegras returns the names it could not find, in the order of the actions, and still
    // applies the others. These two come from the common reset, which runs for bank 237 as well
    // although this screen has neither control.
    EXPECT_EQ(faltam, QStringList({"TabPix", "pnlObservacao"}));
    EXPECT_TRUE(pc->Visible());
    EXPECT_EQ(pc->ActivePage(), t.folha("TabDDA"));
    EXPECT_EQ(t.folha("TabDDA")->Caption(), "Rastreamento de Titulos (DDA)");
    // VisibleTabs lists captions, not sheet names, so the renamed sheet appears under its new text
    // and the four others must be hidden.
    EXPECT_EQ(pc->VisibleTabs(), QStringList({"Rastreamento de Titulos (DDA)"}));
    EXPECT_TRUE(painel->Visible());

    AplicaRegras(&t.raiz, RegrasCampos(Ent({237, "31", "PAGFOR"})).acoes);
    // Type 31 shows its own tab without opening it and says nothing about TabDDA. The earlier page
    // thus stays active and visible, with the caption it got from type 30, and two tabs are
    // listed.
    EXPECT_EQ(pc->ActivePage(), t.folha("TabDDA"));
    EXPECT_EQ(pc->VisibleTabs(), QStringList({"TabSheet_terceiro", "Rastreamento de Titulos (DDA)"}));
}

// Puts controls of several banks on one screen. This works because each set of rules acts on the
// names it knows and leaves the rest untouched.
TEST(RegrasCamposTela, ItemsCaptionsLengthsAndLocks)
{
    Tela t;
    auto *servico = new ui::TRadioGroup(&t.raiz, "rgTipoServicoUnb");
    // Six items give the indexes 0 to 5, as many as the rules for an empty type address: 0 to 3
    // are switched off, 4 and 5 on.
    servico->SetItems({"Pagamento Salários", "Pagamento de Fornecedores", "Pagamento de Terceiros", "Seviços", "Ordem de Pagamento",
                       "Cheque Administrativo"});
    AplicaRegras(&t.raiz, RegrasCampos(Ent({409, ""})).acoes);
    QList<bool> habilitados;
    for (const ui::TRadioItem &i : servico->RadioItems())
        habilitados << i.Enabled;
    EXPECT_EQ(habilitados, QList<bool>({false, false, false, false, true, true}));

    auto *rotulo = new ui::TLabel(&t.raiz, "LblExercicioSicredi", "Exercício");
    auto *exercicio = new ui::TDBEdit(&t.raiz, "EdtExercicioSicredi");
    AplicaRegras(&t.raiz, RegrasCampos(Ent({748, "17"})).acoes);
    EXPECT_EQ(rotulo->Caption(), "Exercício (MMAAAA)");
    // The length follows the format in the caption: MMAAAA has six characters. A type whose
    // caption says DDMMAAAA gets 8, as in the DARF row of bank 41.
    EXPECT_EQ(exercicio->MaxLength(), 6);

    auto *chave = new ui::TDBEdit(&t.raiz, "edt_Banrisul_chave_pix");
    AplicaRegras(&t.raiz, RegrasCampos(Ent({41, "01"})).acoes);
    // Editavel reaches the edit as its reverse, ReadOnly: type 01 sets Editavel to false and the
    // field becomes read-only. Type 45 then has to undo this on the same control, not just leave
    // it out.
    EXPECT_TRUE(chave->ReadOnly());
    AplicaRegras(&t.raiz, RegrasCampos(Ent({41, "45"})).acoes);
    EXPECT_FALSE(chave->ReadOnly());
    EXPECT_TRUE(chave->Enabled());

    auto *tipo = new ui::TRadioGroup(&t.raiz, "rgSafraTipoDocumentoTT");
    tipo->SetItems({"Duplicata", "Nota Fiscal", "Recibo", "NFF", "Bloqueto", "Outros"});
    // Starts with a choice already made, "Nota Fiscal", because ItemSeVazio must not overwrite
    // what the record holds.
    tipo->SetItemIndex(1);
    AplicaRegras(&t.raiz, RegrasCampos(Ent({422, "CAB"})).acoes);
    EXPECT_EQ(tipo->ItemIndex(), 1);  // a chosen item stays
    // Index -1 means that no item is chosen. Only then does the default apply, giving index 5,
    // "Outros".
    tipo->SetItemIndex(-1);
    AplicaRegras(&t.raiz, RegrasCampos(Ent({422, "CAB"})).acoes);
    EXPECT_EQ(tipo->ItemIndex(), 5);
}

// Calls are run apart from the actions, and some are decided at that moment by the state of the
// screen: a tab, a chosen radio item or the text of an edit.
TEST(RegrasCamposTela, CallsFollowWhatTheScreenShows)
{
    Tela t;
    t.pagina("pgFormaLancCtb", {"TabCreditoCCCtb", "TabDupBancariaCtb"});
    QStringList rotinas;
    // Stands in for the form's routines and records each call as text. An argument goes in
    // brackets, so "AjustaCamposLayoutTributo" with "L" becomes "AjustaCamposLayoutTributo(L)",
    // and a routine without one is recorded by name alone.
    const auto registra = [&](const QString &r, const QString &a) { rotinas << (a.isEmpty() ? r : r + "(" + a + ")"); };

    // The branch exit follows the tab, which the boleto type hides and a type of no row leaves alone.
    for (const char *tipo : {"073", "081", "099"}) {
        const Regras r = RegrasCampos(Ent({745, tipo}));
        // The actions must be applied before the calls run, since the branch exit looks at the tab
        // they have just shown or hidden. Type 073 shows it and the exit runs; 081 hides it and
        // just the grid is refreshed; 099 changes nothing, so the tab is still hidden and nothing
        // is recorded.
        AplicaRegras(&t.raiz, r.acoes);
        ExecutaChamadas(&t.raiz, r.chamadas, registra);
    }
    EXPECT_EQ(rotinas, QStringList({"dbeFilialCitiBankExit", "AtualizaGridCamposBoleto"}));

    // Bills layout from the page's group; the boleto bank-code exit only when the edit has text.
    auto *leiaute = new ui::TRadioGroup(&t.raiz, "RdGTipoLayoutTributosSicoob");
    leiaute->SetItems({"Código de Barra", "Linha Digitável"});
    // Item 1 is "Linha Digitável", which is what makes the layout routine receive "L" for type 11.
    leiaute->SetItemIndex(1);
    auto *banco = new ui::TDBEdit(&t.raiz, "DBEdtCodBancoFornSicoob");
    QObject *remetente = nullptr;
    int saidas = 0;
    // Keeps the sender as well as a count, because the handler is run by the rules and not by the
    // user leaving the edit.
    banco->OnExit = [&](QObject *s) { remetente = s; ++saidas; };
    rotinas.clear();
    for (const char *tipo : {"11", "30"})
        ExecutaChamadas(&t.raiz, RegrasCampos(Ent({756, tipo})).chamadas, registra);
    // Blanks count as no text. Together with the empty edit in the loop above, this covers both
    // ways in which the exit must not run.
    banco->SetText("  ");
    ExecutaChamadas(&t.raiz, RegrasCampos(Ent({756, "30"})).chamadas, registra);
    EXPECT_EQ(saidas, 0);
    banco->SetText("756");
    ExecutaChamadas(&t.raiz, RegrasCampos(Ent({756, "31"})).chamadas, registra);
    EXPECT_EQ(saidas, 1);
    // The sender is the root widget, not the edit whose handler is called, so a handler cannot
    // rely on it to find the edit.
    EXPECT_EQ(remetente, &t.raiz);
    // Checks the order too: for type 11 the layout routine comes before the reset routine.
    EXPECT_EQ(rotinas.first(), "AjustaCamposLayoutTributo(L)");
    // One for each run of calls since the list was cleared: types 11 and 30 in the loop, 30 with
    // blanks and 31 with "756".
    EXPECT_EQ(rotinas.count("ReiniciaModalidadeSicoob"), 4);

    // Santander's bills always take the barcode layout, whatever its group shows.
    auto *santander = new ui::TRadioGroup(&t.raiz, "rgTipoLayoutSantanderCtaTriComCodigoBarra");
    santander->SetItems({"Código de Barra", "Linha Digitável"});
    // The same choice that gave "L" for bank 756, so the "B" expected below can only come from the
    // rule and not from the group.
    santander->SetItemIndex(1);
    rotinas.clear();
    ExecutaChamadas(&t.raiz, RegrasCampos(Ent({33, "11"})).chamadas, registra);
    EXPECT_EQ(rotinas, QStringList({"AjustaCamposLayoutTributo(B)", "AtualizaGridCamposBoleto"}));
}
