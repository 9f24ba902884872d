// One table per older bank tab: the combo's items in order, each with its
// code and column effects, plus the tab's preamble and closing steps.
#include "modality/TrocaModalidade.h"

#include <map>

namespace modalidade {
namespace {

// One column effect: a write to queue, held as data so the tables can list and join effects before
// any record is at hand.
struct Ef {
    QString coluna;
    QVariant valor;  // invalid: cleared
    // When true, Aplica skips the effect unless the record is being inserted, so a value already
    // stored in an existing record is not overwritten on edit.
    bool soInserindo = false;
};
using Efeitos = QList<Ef>;
using ExtraTroca = std::function<void(const EntradaTroca &, Troca &)>;

Ef Limpa(const QString &c) { return {c, QVariant()}; }
// Queues an empty text, where Limpa queues an invalid variant. Nulo treats both as blank, but the
// queued values differ, so the two are not interchangeable in a table.
Ef Vazio(const QString &c) { return {c, QString()}; }
Ef Poe(const QString &c, const QVariant &v) { return {c, v}; }
// Use for defaults that an existing record may have changed; Poe writes in every mode.
Ef Ins(const QString &c, const QVariant &v) { return {c, v, true}; }
Efeitos Limpa(const QStringList &cs)
{
    Efeitos e;
    for (const QString &c : cs)
        e << Limpa(c);
    return e;
}

const QStringList Conta{"CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"};
// Built from Conta, so it must stay below it: constants in one source file are initialised from
// top to bottom. The same holds for the Pix lists further down.
const QStringList ContaBancaria = QStringList{"CODIGO_BANCO_FORNECEDOR", "BANCO_CREDITO"} + Conta;
const Efeitos Contribuinte = Limpa(QStringList{"TIPO_CONTRIBUINTE", "ID_CONTRIBUINTE"});
const Efeitos Previdencia = Limpa(QStringList{"CODIGO_PARAMETRO_PAG_INSS", "ID_PARAMETRO_PAGAMENTO_INSS"});
// Empties just the account and its digit. The agency columns, which Conta also covers, are left as
// they are.
const Efeitos SoContaEDigito{Vazio("CONTA_CORRENTE_FORNECEDOR"), Vazio("DIGITO_CONTA_FORNECEDOR")};
// A person type the user or the supplier gave is kept: the preamble runs again on every showing.
const Ef PessoaFisica{"TIPO_PESSOA_FAVORECIDO", QStringLiteral("F"), true};

// An item of the combo: its caption, the code it stands for, what else it sets.
struct It {
    // Also the key by which TrocaModalidade finds the item, so captions must be unique within a
    // table and match the combo's text exactly.
    QString legenda;
    // Codes belong to their bank: "05" is a savings credit for Brasil but DARF Simples for
    // Unibanco. An empty code marks an item that writes nothing.
    QString codigo;
    Efeitos efeitos = {};
    // Runs after efeitos have been queued, so through Valor it sees what the item itself has just
    // set or cleared.
    ExtraTroca extra = {};
};

struct TabTroca {
    QString combo;
    Efeitos preambulo;
    QList<It> itens;
    // Runs after the preamble and before the item, whether or not an item was found.
    ExtraTroca antes = {};
    // Runs last, also when no item was found; by then codigo is set if an item applied.
    ExtraTroca depois = {};
    // Copied to ajustaCampos in the result; the tables for HSBC and Bradesco's non-CNAB 240 layout
    // turn it off.
    bool ajusta = true;
};

// Text made of spaces counts as blank, but zero does not: a bank of 0 reads as "0" and is taken as
// given.
bool Nulo(const QVariant &v) { return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty(); }

// Reads a column as it will stand once the queued writes are applied. Hooks must use this instead
// of e.coluna, or they would decide on the value from before the change.
QVariant Valor(const EntradaTroca &e, const Troca &t, const QString &coluna)
{
    // A queued write comes first, even one that clears the column; the record is asked only when
    // nothing is queued for it.
    if (auto v = t.Gravado(coluna))
        return *v;
    // Without a reader the column counts as unset, which Nulo reports as blank.
    return e.coluna ? e.coluna(coluna) : QVariant();
}

// Appends to the queue and never replaces an entry, so one column can appear twice. Inserting a
// Brasil DARF Normal queues FINALIDADE_DOC "20" from the preamble and later "98" from the item, in
// that order.
void Aplica(const EntradaTroca &e, Troca &t, const Efeitos &efeitos)
{
    for (const Ef &f : efeitos) {
        if (f.soInserindo && !e.inserindo)
            continue;
        // Matches on column and value together, so only the default "F" gives way to a person type
        // already present. An effect that empties the same column, as Real's closing step does,
        // still goes through.
        if (f.coluna == PessoaFisica.coluna && f.valor == PessoaFisica.valor && !Nulo(Valor(e, t, f.coluna)))
            continue;
        t.gravacoes << Gravacao{f.coluna, f.valor};
    }
}

// The supplier's key and kind fill a PIX transfer that has none.
void ChaveDoFornecedor(const EntradaTroca &e, Troca &t)
{
    // The two columns are tested separately, so a key already typed stays while a missing kind is
    // still looked up.
    for (const char *coluna : {"CHAVE_PIX", "TIPO_CHAVE"})
        if (Nulo(Valor(e, t, coluna))) {
            const QVariant v = e.fornecedor ? e.fornecedor(coluna) : QVariant();
            // A supplier without the value, or no supplier reader at all, queues an empty text, so
            // the column is written either way.
            t.gravacoes << Gravacao{coluna, Nulo(v) ? QString() : v.toString()};
        }
}

ExtraTroca PaginaPix(const QString &pagina, const QString &grupo, int item, bool chave)
{
    // Captures by value because the closure is kept in a table that outlives this call; references
    // to the parameters would dangle.
    return [=](const EntradaTroca &e, Troca &t) {
        if (chave)
            ChaveDoFornecedor(e, t);
        t.acoes << Acao(Propriedade::PaginaAtiva, pagina);
        // An empty group means the tab has no choice to set, as with Bradesco, and only the page
        // is switched.
        if (!grupo.isEmpty())
            t.acoes << Acao(Propriedade::ItemEscolhido, grupo, true, item);
    };
}

// A transfer by key drops the bank account and the QR code but leaves the key columns alone, since
// ChaveDoFornecedor must see whether they are already filled.
const Efeitos PixChave = Limpa(ContaBancaria + QStringList{"PIX_QRCODE"});
// The reverse of PixChave: the key and its kind are cleared and PIX_QRCODE is kept.
const Efeitos PixQr = Limpa(ContaBancaria + QStringList{"TIPO_CHAVE", "CHAVE_PIX"});

void PrevidenciaSoDarf(const EntradaTroca &e, Troca &t)
{
    // Depends on codigo, so it can only serve as a closing step. With no item chosen the code is
    // empty and the columns are cleared too. It suits only tables where "16" is DARF Normal;
    // Unibanco's is "06".
    if (t.codigo != "16")
        Aplica(e, t, Previdencia);
}

// Items that set their code and nothing else: "caption=code" each.
QList<It> Codigos(const QStringList &itens)
{
    QList<It> l;
    for (const QString &i : itens) {
        // Splits at the last equals sign, so a caption may contain one: "IPTU=19" gives "IPTU" and
        // "19". An entry without any would become both caption and code, so each one needs its
        // sign.
        const int igual = int(i.lastIndexOf(u'='));
        l << It{i.left(igual), i.mid(igual + 1)};
    }
    return l;
}

TabTroca Brasil()
{
    // Shared by the slips and the taxes. It applies only on insertion, where it follows the
    // preamble's "20" in the queue; on edit the stored purpose stays.
    const Efeitos boleto{Ins("FINALIDADE_DOC", "98")};
    return {"dbFormaLancamento",
            Previdencia + Efeitos{PessoaFisica, Ins("FINALIDADE_DOC", "20")},
            {
                {"Crédito em Conta Corrente", "01", Efeitos{Poe("CODIGO_BANCO_FORNECEDOR", 1)} + Contribuinte},
                {"Crédito Administrativo", "02", SoContaEDigito + Contribuinte},
                {"DOC/TED - Documento de Crédito", "03", Contribuinte},
                {"Cartão Salário", "04", Efeitos{Poe("FINALIDADE_DOC", "30")} + Contribuinte},
                {"Crédito em Conta Poupança", "05", {Ins("FINALIDADE_DOC", "20")}},
                {"OP à disposição", "10", Limpa(ContaBancaria)},
                {"Liquidação de Títulos do próprio Banco", "30", boleto},
                {"Pagamento de Títulos de outros Bancos", "31", boleto},
                {"Pagamento de Contas e Tributos com Código de Barras", "11", boleto},
                {"Tributo - DARF Normal", "16", boleto},
                {"Tributo - GPS (Guia da Previdência Social)", "17", boleto},
                {"Tributo - DARF Simples", "18",
                 boleto + Efeitos{Ins("CODIGO_RECEITA_TRIBUTO", "6106"), Ins("VALOR_RECEITA_BRUTA_ACUMULADA", 0)}},
                {"Tributo - DARJ", "21", boleto},
                {"Tributo - GARE-SP ICMS", "22", boleto},
                {"Tributo - GARE-SP DR", "23", boleto},
                {"Tributo - GARE-SP ITCMD", "24", boleto},
            }};
}

TabTroca Real()
{
    const Efeitos tributo{Ins("FINALIDADE_DOC", "22")};
    TabTroca t{"dbFormaLancamentoReal",
               Previdencia + Efeitos{PessoaFisica, Ins("TIPO_CONTRIBUINTE", 2), Ins("FINALIDADE_DOC", "20")},
               {
                   {"Crédito em Conta Corrente", "01", Efeitos{Poe("CODIGO_BANCO_FORNECEDOR", 356)} + Contribuinte},
                   {"Cheque Pagamento / Administrativo", "02", SoContaEDigito + Contribuinte},
                   {"DOC / TED", "03", Contribuinte},
                   {"Recibo (OP à Disposição)", "10",
                    Efeitos{Poe("CODIGO_BANCO_FORNECEDOR", 356)} + SoContaEDigito + Contribuinte},
                   {"Pagamento de Contas e Tributos com Código de Barras", "11", tributo,
                    [](const EntradaTroca &e, Troca &t) {
                        // Inserting with PAGAMENTO_FGTS at zero or blank queues "98" after the
                        // "22" from tributo; any other number leaves "22" as the last value. It
                        // has to be a hook because a plain effect cannot look at another column.
                        if (e.inserindo && Valor(e, t, "PAGAMENTO_FGTS").toInt() == 0)
                            t.gravacoes << Gravacao{"FINALIDADE_DOC", "98"};
                    }},
                   {"Tributo - DARF Normal", "16", tributo},
                   {"Tributo - GPS (Guia da Previdência Social)", "17", tributo},
                   {"Tributo - DARF Simples", "18",
                    tributo + Efeitos{Ins("CODIGO_RECEITA_TRIBUTO", "6106"), Ins("VALOR_RECEITA_BRUTA_ACUMULADA", 0)}},
                   {"Pagamento com Autenticação", "20"},
                   {"Tributo - GARE SP ICMS", "22", tributo},
                   {"Tributo - GARE SP DR", "23", tributo},
                   {"Tributo - GARE SP ITCMD", "24", tributo},
                   {"Tributo - IPVA SP", "25", tributo},
                   {"Tributo - Licenciamento SP", "26", {Poe("FINALIDADE_DOC", "22")}},
                   {"Tributo - DPVAT SP", "27", {Poe("FINALIDADE_DOC", "22"), Poe("NUMERO_PARCELA_NOTIFICACAO", "5")}},
                   {"Liquidação de Títulos do Próprio Banco", "30", {Poe("FINALIDADE_DOC", "98")}},
                   {"Pagamento de Títulos de Outros Bancos", "31", Efeitos{Poe("FINALIDADE_DOC", "98")} + Contribuinte},
                   {"TED - Outra Titularidade", "41", Contribuinte},
                   {"TED - Mesma Titularidade", "43", Contribuinte},
               }};
    // Taxes pay no favoured party.
    t.depois = [](const EntradaTroca &e, Troca &t) {
        // These are positions, both ends included: 5 is DARF Normal and 14 is DPVAT, with
        // "Pagamento com Autenticação" at 8 inside the range. Adding, removing or moving an item
        // above 14 means adjusting the bounds.
        if (e.item >= 5 && e.item <= 14)
            Aplica(e, t, {Vazio("RAZAO_SOCIAL_FAVORECIDO"), Vazio("TIPO_PESSOA_FAVORECIDO")});
    };
    return t;
}

TabTroca Unibanco()
{
    // Written on edit as well as on insertion, unlike the tax effects of Brasil, so choosing a tax
    // here replaces a purpose already stored.
    const Efeitos tributo{Poe("TIPO_CONTRIBUINTE", "1"), Poe("FINALIDADE_DOC", "6")};
    const Ef proprio = Poe("CODIGO_BANCO_FORNECEDOR", 409);
    return {"dbFormaLancamentoUnb",
            Previdencia + Efeitos{PessoaFisica, Ins("CODIGO_COMPENSACAO", "5")},
            {
                {"Crédito em Conta Corrente de Outros Bancos (DOC / TED)", "01", Contribuinte + Efeitos{Ins("FINALIDADE_DOC", "2")}},
                {"Crédito em Conta Corrente do Unibanco", "02",
                 Contribuinte + Efeitos{Ins("FINALIDADE_DOC", "2"), Ins("CODIGO_COMPENSACAO", "5"), proprio}},
                {"OCT (Ordem de Créd. por Teleprocessamento)/Cobrança Especial", "03",
                 Contribuinte + Efeitos{Vazio("FINALIDADE_DOC"), proprio}},
                {"Ordem Pagamento/Cheque Administrativo", "04", Contribuinte + Efeitos{proprio, Ins("FINALIDADE_DOC", "7")}},
                {"Liquidação de Títulos do Próprio Banco", "30", Contribuinte},
                {"Pagamento de Títulos de Outros Bancos", "31", Contribuinte + Efeitos{Poe("FINALIDADE_DOC", "9")}},
                {"Tributo - DARF Simples", "05", tributo + Efeitos{Ins("CODIGO_RECEITA_TRIBUTO", "6106")}},
                {"Tributo - DARF Normal", "06", tributo},
                {"Tributo - GPS (Guia da Previdência Social)", "07", tributo},
            }};
}

TabTroca Citibank()
{
    const Efeitos filial{Limpa("CODIGO_FILIAL")};
    // The purpose and compensation code are cleared on every run, edits included, because the
    // preamble uses Limpa for them and no item sets them again.
    return {"dbFormaLancamentoCtb",
            Previdencia + Efeitos{Limpa("FINALIDADE_DOC"), Limpa("CODIGO_COMPENSACAO"), PessoaFisica},
            {{"DOC COMPE", "071", filial},
             {"Transf. de fundos de uma conta Citibank para outra conta Citibank", "072", filial},
             {"Cheque administrativo", "073"},
             {"Pagamento de título bancário (Ficha de Compensação)", "081", filial},
             {"TED (novo)", "083", filial}}};
}

TabTroca Itau()
{
    // Leaves out Previdencia, which would clear the INSS parameters for every item; the closing
    // step does it for all but code "16".
    TabTroca t{"dbFormaLancamentoItau", {PessoaFisica, Ins("TIPO_CONTRIBUINTE", 2), Ins("FINALIDADE_DOC", "20")},
               Codigos({"CRÉDITO EM CONTA CORRENTE NO ITAÚ=01", "CHEQUE PAGAMENTO/ADMINISTRATIVO=02", "DOC \"C\"=03",
                        "CRÉDITO EM CONTA POUPANÇA NO ITAÚ=05", "CRÉDITO EM CONTA CORRENTE DE MESMA TITULARIDADE=06", "DOC \"D\"=07",
                        "ORDEM DE PAGAMENTO À DISPOSIÇÃO=10", "PAGAMENTO DE CONCESSIONÁRIAS=13", "DARF NORMAL=16",
                        "GPS - GUIA DA PREVIDÊNCIA SOCIAL=17", "DARF SIMPLES=18", "IPTU=19", "GARE - SP ICMS=22", "IPVA=25",
                        "DPVAT=27", "GR-PR - COM CÓDIGO DE BARRAS=28", "PAGAMENTO DE TÍTULOS EM COBRANÇA NO ITAÚ=30",
                        "PAGAMENTO DE TÍTULOS EM COBRANÇA EM OUTROS BANCOS=31", "TED - OUTRO TITULAR=41", "TED - MESMO TITULAR=43",
                        "CARTÃO SALÁRIO=60"})};
    // Positions 1 and 6 are the cheque ("02") and the payment order ("10"). They index the list
    // just built, so a new entry above them shifts the target; the Pix items are appended
    // afterwards and do not.
    t.itens[1].efeitos = Limpa(Conta);
    t.itens[6].efeitos = Limpa(Conta);
    t.itens << It{"PIX TRANSFERÊNCIA", "45", PixChave, PaginaPix("tbPIX", "cxDBRG_itau_pix", 2, true)}
            << It{"PIX QR-CODE", "47", PixQr, PaginaPix("tbPIX", "cxDBRG_itau_pix", 2, false)};
    t.depois = PrevidenciaSoDarf;
    return t;
}

TabTroca BradescoCnab240()
{
    TabTroca t{"DBCBFormaLancamentoBradesco", {PessoaFisica, Ins("TIPO_CONTRIBUINTE", 2), Ins("FINALIDADE_DOC", "01")},
               Codigos({"Cadastro de favorecidos=99", "Cartão Salário=04", "Cheque Pagamento / Administrativo=02",
                        "Crédito em Conta Corrente=01", "Crédito em Conta Poupança=05", "Débito em Conta Corrente=50",
                        "Depósito Judicial em Conta Corrente=71", "Depósito Judicial em Poupança=72", "DOC/TED=03",
                        "Extrato de Conta Corrente=40", "Extrato de Conta Investimento=73",
                        "Extrato para Gestão de Caixa=70", "Liquidação de Títulos do Próprio Banco=30", "OP à Disposição=10",
                        "Pagamento com Autenticação=20", "Pagamento de Contas e Tributos com Código de Barras=11",
                        "Pagamento de Títulos de Outros Bancos=31"})};
    // Position 2 is the cheque, code "02".
    t.itens[2].efeitos = Limpa(Conta);
    // The Pix items sit between two runs of plain items, so the list is built in three pieces to
    // keep the combo's order.
    t.itens << It{"Pix QR-CODE", "47", PixQr, PaginaPix("TabPix", {}, -1, false)}
            << It{"Pix Transferência", "45", PixChave, PaginaPix("TabPix", {}, -1, true)};
    t.itens << Codigos({"TED - Mesma Titularidade=43", "TED - Outra Titularidade=41",
                        "TED para Transferência de Conta Investimento=44", "Tributo - DARF Normal=16",
                        "Tributo - DARF Simples=18", "Tributo - DARJ=21", "Tributo - DPVAT=27", "Tributo - GARE-SP DR=23",
                        "Tributo - GARE-SP ICMS=22", "Tributo - GARE-SP ITCMD=24",
                        "Tributo - GPS (Guia da Previdência Social)=17", "Tributo - IPTU - Prefeituras=19",
                        "Tributo - IPVA=25", "Tributo - Licenciamento=26"});
    t.depois = PrevidenciaSoDarf;
    return t;
}

TabTroca Santander()
{
    // Positions of the items that raise no warning about the electronic payment note: codes "01",
    // "03", "05", "10" and "20".
    const QList<int> credito{0, 1, 2, 3, 8};
    TabTroca t{"dbFormaLancamentoSantander", Previdencia,
               Codigos({"Crédito em Conta Corrente=01", "Transferências para outros bancos (DOC, TED CIP e TED STR)=03",
                        "Crédito em Conta Poupança=05", "Ordem de Pagamento/Recibo=10",
                        "Pagamento de Contas e Tributos com Código de Barras=11", "Tributo - DARF Normal=16",
                        "Tributo - GPS (Guia da Previdência Social)=17", "Tributo - DARF Simples=18", "Caixa \"Autenticação\"=20",
                        "Tributo - GARE SP ICMS=22", "Tributo - GARE SP DR=23", "Tributo - GARE SP ITCMD=24",
                        "Tributo - IPVA SP, RS e MG=25", "Tributo - LICENCIAMENTO SP, RS e MG=26", "Tributo - DPVAT SP, RS e MG=27",
                        "Liquidação de Títulos do Próprio Banco=30", "Liquidação de Títulos outros Bancos=31",
                        "Ordem de Crédito por Teleprocessamento - OCT=35"})};
    t.itens[0].extra = [](const EntradaTroca &e, Troca &t) {
        t.gravacoes << Gravacao{"CODIGO_COMPENSACAO", "000"};
        // The credit bank is a number: 33 is Santander, whatever its text shows.
        const QVariant banco = Valor(e, t, "CODIGO_BANCO_FORNECEDOR");
        // Comparing as a number lets "033" pass as 33. A blank or different bank raises the
        // warning and is then replaced by 33; the replacement does not wait for an answer.
        if (Nulo(banco) || banco.toDouble() != 33) {
            t.avisos << Aviso{".:: Somente Transferência Bancária ::.",
                              "Atenção !\r\n\r\nÉ necessário que o fornecedor, possua uma conta no Banco Santander para efetuar o pagamento!!"};
            t.gravacoes << Gravacao{"CODIGO_BANCO_FORNECEDOR", 33};
        }
    };
    t.itens[1].efeitos = {Poe("CODIGO_COMPENSACAO", "700")};
    t.itens[3].efeitos = Limpa(Conta);
    t.antes = [](const EntradaTroca &e, Troca &t) {
        // The first item is left out because its own hook settles the credit bank. The lookup is
        // requested only while the record is being changed, not when it is merely shown.
        if ((e.editando || e.inserindo) && e.banco == 33 && e.item != 0)
            t.chamadas << Chamada("BuscaBancoFavorecido");
        Aplica(e, t, {Ins("FINALIDADE_DOC", "20")});
    };
    // Takes a copy of credito, a local that is gone by the time the hook runs.
    t.depois = [credito](const EntradaTroca &e, Troca &t) {
        PrevidenciaSoDarf(e, t);
        // An item of -1, meaning none was found, is not in the list either, so the note raises the
        // warning then too.
        if (!credito.contains(e.item) && !e.observacaoPagfor.isEmpty())
            t.avisos << Aviso{{}, "Atenção! O Título possui observação Pagamento Eletrônico e a Modalidade selecionada não permite o envio.\r\nPor Favor verificar."};
    };
    return t;
}

TabTroca BradescoPagfor()
{
    TabTroca t{"DBComboBox1", {},
               Codigos({"Crédito Conta Corrente=01", "Cheque OP - Ordem Pagamento=02", "DOC - Documento Ordem de Crédito=03",
                        "Crédito Conta Corrente Real Time=05", "TED CIP=07", "TED STR=08", "Título de Terceiro (Boleto Bancário)=31",
                        "Rastreamento de Titulo (DDA)=30"})};
    // This table has no preamble and no hooks: besides the code, an item writes at most one
    // column, and only on insertion.
    t.ajusta = false;
    // Position 0 is the account credit, code "01"; position 4 below is TED CIP, code "07".
    t.itens[0].efeitos = {Ins("TIPO_DOCUMENTO", "05")};
    t.itens[4].efeitos = {Ins("CAMPO_LIVRE", "C")};
    return t;
}

// An empty credit bank becomes HSBC's; the edit's exit then names it.
ExtraTroca Hsbc399(const QString &edit)
{
    return [=](const EntradaTroca &e, Troca &t) {
        // Goes by the blank test alone, so it fills the bank on edit as well; a bank already
        // given, even another one, is kept.
        if (Nulo(Valor(e, t, "CODIGO_BANCO_FORNECEDOR")))
            t.gravacoes << Gravacao{"CODIGO_BANCO_FORNECEDOR", 399};
        // Queued whether or not the bank was filled just now, so the edit's exit handler runs on
        // each choice of such an item.
        Chamada c("OnExit", edit);
        c.remetente = Chamada::Remetente::Controle;
        t.chamadas << c;
    };
}

TabTroca Hsbc()
{
    TabTroca t{"DBComboBox2", {},
               {
                   {"Crédito Conta Corrente", "01", Efeitos{Ins("TIPO_CONTA", 1)} + Previdencia, Hsbc399("DBEdit6")},
                   {"Crédito Administrativo", "02", Previdencia, Hsbc399("DBEdit6")},
                   {"DOC - Documento de Crédito", "03", Previdencia},
                   {"Crédito em Conta Poupança", "05", Efeitos{Poe("TIPO_CONTA", 2)} + Previdencia, Hsbc399("DBEdit6")},
                   {"Emissão de Cheque Salário", "07", Previdencia, Hsbc399("DBEdit6")},
                   {"Arrecadação de Tributos Federais", "34", {Poe("FINALIDADE_DOC", 95)}, Hsbc399("DBEdit6")},
                   {"Liquidação de Títulos em Carteira de Cobrança no HSBC", "30", {Poe("TIPO_CONTA", 1), Poe("FINALIDADE_DOC", 1)},
                    Hsbc399("DBEdit13")},
                   {"Liquidação de Títulos em Carteira em outros Bancos", "31", {Poe("TIPO_CONTA", 1), Poe("FINALIDADE_DOC", 1)},
                    [](const EntradaTroca &e, Troca &t) {
                        t.acoes << Acao(Propriedade::Legenda, "TabSheet2", true, -1,
                                        "Liquidação de Títulos em Carteira de Cobrança em outros Bancos");
                        // Undoes the default other items leave behind: choosing code "30" fills a
                        // blank bank with 399, and moving on to "31" clears it again. A bank such
                        // as 341 is kept.
                        if (Valor(e, t, "CODIGO_BANCO_FORNECEDOR").toDouble() == 399)
                            t.gravacoes << Gravacao{"CODIGO_BANCO_FORNECEDOR", QVariant()};
                    }},
                   // Chosen, the blank item changes nothing.
                   {" ", {}},
               }};
    t.ajusta = false;
    return t;
}

// Returns a pointer to a table built once, on the first call, and kept for the life of the
// program, so callers may hold it but not change it. Null means the bank has no table.
const TabTroca *TabelaTroca(double banco, const QString &leiaute)
{
    static const std::map<int, TabTroca> tabelas{{1, Brasil()},     {33, Santander()}, {341, Itau()},   {356, Real()},
                                                 {399, Hsbc()},     {409, Unibanco()}, {745, Citibank()}};
    static const TabTroca cnab240 = BradescoCnab240();
    static const TabTroca pagfor = BradescoPagfor();
    // Bank 237 has two tables and so is not in the map. Only the exact text "CNAB 240" selects the
    // first; every other layout, an empty one included, gets the second.
    if (banco == 237)
        return leiaute == QLatin1String("CNAB 240") ? &cnab240 : &pagfor;
    // Rejects fractions before the lookup, since 33.5 would otherwise be cut to 33 and find
    // Santander.
    if (int(banco) != banco)
        return nullptr;
    auto it = tabelas.find(int(banco));
    return it == tabelas.end() ? nullptr : &it->second;
}

} // namespace

QString ComboModalidade(double banco, const QString &leiaute)
{
    const TabTroca *t = TabelaTroca(banco, leiaute);
    return t ? t->combo : QString();
}

QStringList ItensModalidade(const QString &combo)
{
    // Has to name every table, and only banks that have one, because the result of the lookup is
    // used without a null test. A bank added to the map needs its pair here, or its combo gets no
    // items.
    for (const auto &[banco, leiaute] : {std::pair{1, ""}, {33, ""}, {341, ""}, {356, ""}, {399, ""}, {409, ""}, {745, ""},
                                         {237, "CNAB 240"}, {237, "PAGFOR"}}) {
        const TabTroca *t = TabelaTroca(banco, QString::fromLatin1(leiaute));
        if (t->combo != combo)
            continue;
        QStringList l;
        // Keeps the table's order, so a position in the combo is also the item's position in the
        // table.
        for (const It &i : t->itens)
            l << i.legenda;
        return l;
    }
    return {};
}

// Works out what a choice changes and returns it as writes, actions, calls and warnings; nothing
// is applied here. The queue follows a fixed order: preamble, opening hook, payment code, item
// effects, item hook, closing hook. Later steps read what earlier ones queued, so the order
// matters.
Troca TrocaModalidade(const EntradaTroca &entrada)
{
    Troca t;
    const TabTroca *tab = TabelaTroca(entrada.banco, entrada.leiaute);
    // A bank without a table gives an untouched result, with nothing queued.
    if (!tab)
        return t;
    // The caption decides the item, wherever the combo lists it.
    EntradaTroca e = entrada;
    // With an empty caption the caller's position is used as it stands. A caption that matches
    // nothing gives -1, so no item applies, though the preamble and the tab's hooks still run.
    if (!e.legenda.isEmpty()) {
        e.item = -1;
        for (int i = 0; i < tab->itens.size(); ++i)
            if (tab->itens[i].legenda == e.legenda)
                e.item = i;
    }
    t.ajustaCampos = tab->ajusta;
    Aplica(e, t, tab->preambulo);
    if (tab->antes)
        tab->antes(e, t);
    // Guards against a position outside the table, and skips HSBC's blank item, whose code is
    // empty, so the stored payment code survives.
    if (e.item >= 0 && e.item < tab->itens.size() && !tab->itens[e.item].codigo.isEmpty()) {
        const It &it = tab->itens[e.item];
        // Set before the effects and hooks because the closing step tests it.
        t.codigo = it.codigo;
        t.gravacoes << Gravacao{"MODALIDADE_PAGAMENTO", it.codigo};
        Aplica(e, t, it.efeitos);
        if (it.extra)
            it.extra(e, t);
    }
    if (tab->depois)
        tab->depois(e, t);
    return t;
}

} // namespace modalidade
