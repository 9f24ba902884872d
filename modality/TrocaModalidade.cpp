// One table per older bank tab: the combo's items in order, each with its
// code and column effects, plus the tab's preamble and closing steps.
#include "modality/TrocaModalidade.h"

#include <map>

namespace modalidade {
namespace {

struct Ef {
    QString coluna;
    QVariant valor;  // invalid: cleared
    bool soInserindo = false;
};
using Efeitos = QList<Ef>;
using ExtraTroca = std::function<void(const EntradaTroca &, Troca &)>;

Ef Limpa(const QString &c) { return {c, QVariant()}; }
Ef Vazio(const QString &c) { return {c, QString()}; }
Ef Poe(const QString &c, const QVariant &v) { return {c, v}; }
Ef Ins(const QString &c, const QVariant &v) { return {c, v, true}; }
Efeitos Limpa(const QStringList &cs)
{
    Efeitos e;
    for (const QString &c : cs)
        e << Limpa(c);
    return e;
}

const QStringList Conta{"CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"};
const QStringList ContaBancaria = QStringList{"CODIGO_BANCO_FORNECEDOR", "BANCO_CREDITO"} + Conta;
const Efeitos Contribuinte = Limpa(QStringList{"TIPO_CONTRIBUINTE", "ID_CONTRIBUINTE"});
const Efeitos Previdencia = Limpa(QStringList{"CODIGO_PARAMETRO_PAG_INSS", "ID_PARAMETRO_PAGAMENTO_INSS"});
const Efeitos SoContaEDigito{Vazio("CONTA_CORRENTE_FORNECEDOR"), Vazio("DIGITO_CONTA_FORNECEDOR")};
// A person type the user or the supplier gave is kept: the preamble runs again on every showing.
const Ef PessoaFisica{"TIPO_PESSOA_FAVORECIDO", QStringLiteral("F"), true};

struct It {
    QString codigo;
    Efeitos efeitos = {};
    ExtraTroca extra = {};
};

struct TabTroca {
    QString combo;
    Efeitos preambulo;
    QList<It> itens;
    ExtraTroca antes = {};
    ExtraTroca depois = {};
    bool ajusta = true;
};

bool Nulo(const QVariant &v) { return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty(); }

QVariant Valor(const EntradaTroca &e, const Troca &t, const QString &coluna)
{
    if (auto v = t.Gravado(coluna))
        return *v;
    return e.coluna ? e.coluna(coluna) : QVariant();
}

void Aplica(const EntradaTroca &e, Troca &t, const Efeitos &efeitos)
{
    for (const Ef &f : efeitos) {
        if (f.soInserindo && !e.inserindo)
            continue;
        if (f.coluna == PessoaFisica.coluna && f.valor == PessoaFisica.valor && !Nulo(Valor(e, t, f.coluna)))
            continue;
        t.gravacoes << Gravacao{f.coluna, f.valor};
    }
}

// The supplier's key and kind fill a PIX transfer that has none.
void ChaveDoFornecedor(const EntradaTroca &e, Troca &t)
{
    for (const char *coluna : {"CHAVE_PIX", "TIPO_CHAVE"})
        if (Nulo(Valor(e, t, coluna))) {
            const QVariant v = e.fornecedor ? e.fornecedor(coluna) : QVariant();
            t.gravacoes << Gravacao{coluna, Nulo(v) ? QString() : v.toString()};
        }
}

ExtraTroca PaginaPix(const QString &pagina, const QString &grupo, int item, bool chave)
{
    return [=](const EntradaTroca &e, Troca &t) {
        if (chave)
            ChaveDoFornecedor(e, t);
        t.acoes << Acao(Propriedade::PaginaAtiva, pagina);
        if (!grupo.isEmpty())
            t.acoes << Acao(Propriedade::ItemEscolhido, grupo, true, item);
    };
}

const Efeitos PixChave = Limpa(ContaBancaria + QStringList{"PIX_QRCODE"});
const Efeitos PixQr = Limpa(ContaBancaria + QStringList{"TIPO_CHAVE", "CHAVE_PIX"});

void PrevidenciaSoDarf(const EntradaTroca &e, Troca &t)
{
    if (t.codigo != "16")
        Aplica(e, t, Previdencia);
}

QList<It> Codigos(const QStringList &codigos)
{
    QList<It> itens;
    for (const QString &c : codigos)
        itens << It{c};
    return itens;
}

TabTroca Brasil()
{
    const Efeitos boleto{Ins("FINALIDADE_DOC", "98")};
    return {"dbFormaLancamento",
            Previdencia + Efeitos{PessoaFisica, Ins("FINALIDADE_DOC", "20")},
            {
                {"01", Efeitos{Poe("CODIGO_BANCO_FORNECEDOR", 1)} + Contribuinte},
                {"02", SoContaEDigito + Contribuinte},
                {"03", Contribuinte},
                {"04", Efeitos{Poe("FINALIDADE_DOC", "30")} + Contribuinte},
                {"05", {Ins("FINALIDADE_DOC", "20")}},
                {"10", Limpa(ContaBancaria)},
                {"30", boleto}, {"31", boleto}, {"11", boleto}, {"16", boleto}, {"17", boleto},
                {"18", boleto + Efeitos{Ins("CODIGO_RECEITA_TRIBUTO", "6106"), Ins("VALOR_RECEITA_BRUTA_ACUMULADA", 0)}},
                {"21", boleto}, {"22", boleto}, {"23", boleto}, {"24", boleto},
            }};
}

TabTroca Real()
{
    const Efeitos tributo{Ins("FINALIDADE_DOC", "22")};
    TabTroca t{"dbFormaLancamentoReal",
               Previdencia + Efeitos{PessoaFisica, Ins("TIPO_CONTRIBUINTE", 2), Ins("FINALIDADE_DOC", "20")},
               {
                   {"01", Efeitos{Poe("CODIGO_BANCO_FORNECEDOR", 356)} + Contribuinte},
                   {"02", SoContaEDigito + Contribuinte},
                   {"03", Contribuinte},
                   {"10", Efeitos{Poe("CODIGO_BANCO_FORNECEDOR", 356)} + SoContaEDigito + Contribuinte},
                   {"11", tributo, [](const EntradaTroca &e, Troca &t) {
                        if (e.inserindo && Valor(e, t, "PAGAMENTO_FGTS").toInt() == 0)
                            t.gravacoes << Gravacao{"FINALIDADE_DOC", "98"};
                    }},
                   {"16", tributo}, {"17", tributo},
                   {"18", tributo + Efeitos{Ins("CODIGO_RECEITA_TRIBUTO", "6106"), Ins("VALOR_RECEITA_BRUTA_ACUMULADA", 0)}},
                   {"20"},
                   {"22", tributo}, {"23", tributo}, {"24", tributo}, {"25", tributo},
                   {"26", {Poe("FINALIDADE_DOC", "22")}},
                   {"27", {Poe("FINALIDADE_DOC", "22"), Poe("NUMERO_PARCELA_NOTIFICACAO", "5")}},
                   {"30", {Poe("FINALIDADE_DOC", "98")}},
                   {"31", Efeitos{Poe("FINALIDADE_DOC", "98")} + Contribuinte},
                   {"41", Contribuinte}, {"43", Contribuinte},
               }};
    // Taxes pay no favoured party.
    t.depois = [](const EntradaTroca &e, Troca &t) {
        if (e.item >= 5 && e.item <= 14)
            Aplica(e, t, {Vazio("RAZAO_SOCIAL_FAVORECIDO"), Vazio("TIPO_PESSOA_FAVORECIDO")});
    };
    return t;
}

TabTroca Unibanco()
{
    const Efeitos tributo{Poe("TIPO_CONTRIBUINTE", "1"), Poe("FINALIDADE_DOC", "6")};
    const Ef proprio = Poe("CODIGO_BANCO_FORNECEDOR", 409);
    return {"dbFormaLancamentoUnb",
            Previdencia + Efeitos{PessoaFisica, Ins("CODIGO_COMPENSACAO", "5")},
            {
                {"01", Contribuinte + Efeitos{Ins("FINALIDADE_DOC", "2")}},
                {"02", Contribuinte + Efeitos{Ins("FINALIDADE_DOC", "2"), Ins("CODIGO_COMPENSACAO", "5"), proprio}},
                {"03", Contribuinte + Efeitos{Vazio("FINALIDADE_DOC"), proprio}},
                {"04", Contribuinte + Efeitos{proprio, Ins("FINALIDADE_DOC", "7")}},
                {"30", Contribuinte},
                {"31", Contribuinte + Efeitos{Poe("FINALIDADE_DOC", "9")}},
                {"05", tributo + Efeitos{Ins("CODIGO_RECEITA_TRIBUTO", "6106")}},
                {"06", tributo},
                {"07", tributo},
            }};
}

TabTroca Citibank()
{
    const Efeitos filial{Limpa("CODIGO_FILIAL")};
    return {"dbFormaLancamentoCtb",
            Previdencia + Efeitos{Limpa("FINALIDADE_DOC"), Limpa("CODIGO_COMPENSACAO"), PessoaFisica},
            {{"071", filial}, {"072", filial}, {"073"}, {"081", filial}, {"083", filial}}};
}

TabTroca Itau()
{
    TabTroca t{"dbFormaLancamentoItau", {PessoaFisica, Ins("TIPO_CONTRIBUINTE", 2), Ins("FINALIDADE_DOC", "20")},
               Codigos({"01", "02", "03", "05", "06", "07", "10", "13", "16", "17", "18", "19", "22", "25", "27", "28", "30",
                        "31", "41", "43", "60"})};
    t.itens[1].efeitos = Limpa(Conta);
    t.itens[6].efeitos = Limpa(Conta);
    t.itens << It{"45", PixChave, PaginaPix("tbPIX", "cxDBRG_itau_pix", 2, true)}
            << It{"47", PixQr, PaginaPix("tbPIX", "cxDBRG_itau_pix", 2, false)};
    t.depois = PrevidenciaSoDarf;
    return t;
}

TabTroca BradescoCnab240()
{
    TabTroca t{"DBCBFormaLancamentoBradesco", {PessoaFisica, Ins("TIPO_CONTRIBUINTE", 2), Ins("FINALIDADE_DOC", "01")},
               Codigos({"99", "04", "02", "01", "05", "50", "71", "72", "03", "40", "73", "70", "30", "10", "20", "11", "31"})};
    t.itens[2].efeitos = Limpa(Conta);
    t.itens << It{"47", PixQr, PaginaPix("TabPix", {}, -1, false)} << It{"45", PixChave, PaginaPix("TabPix", {}, -1, true)};
    t.itens << Codigos({"43", "41", "44", "16", "18", "21", "27", "23", "22", "24", "17", "19", "25", "26"});
    t.depois = PrevidenciaSoDarf;
    return t;
}

TabTroca Santander()
{
    const QList<int> credito{0, 1, 2, 3, 8};
    TabTroca t{"dbFormaLancamentoSantander", Previdencia,
               Codigos({"01", "03", "05", "10", "11", "16", "17", "18", "20", "22", "23", "24", "25", "26", "27", "30", "31", "35"})};
    t.itens[0].extra = [](const EntradaTroca &e, Troca &t) {
        t.gravacoes << Gravacao{"CODIGO_COMPENSACAO", "000"};
        // The credit bank is a number: 33 is Santander, whatever its text shows.
        const QVariant banco = Valor(e, t, "CODIGO_BANCO_FORNECEDOR");
        if (Nulo(banco) || banco.toDouble() != 33) {
            t.avisos << Aviso{".:: Somente Transferência Bancária ::.",
                              "Atenção !\r\n\r\nÉ necessário que o fornecedor, possua uma conta no Banco Santander para efetuar o pagamento!!"};
            t.gravacoes << Gravacao{"CODIGO_BANCO_FORNECEDOR", 33};
        }
    };
    t.itens[1].efeitos = {Poe("CODIGO_COMPENSACAO", "700")};
    t.itens[3].efeitos = Limpa(Conta);
    t.antes = [](const EntradaTroca &e, Troca &t) {
        if ((e.editando || e.inserindo) && e.banco == 33 && e.item != 0)
            t.chamadas << Chamada("BuscaBancoFavorecido");
        Aplica(e, t, {Ins("FINALIDADE_DOC", "20")});
    };
    t.depois = [credito](const EntradaTroca &e, Troca &t) {
        PrevidenciaSoDarf(e, t);
        if (!credito.contains(e.item) && !e.observacaoPagfor.isEmpty())
            t.avisos << Aviso{{}, "Atenção! O Título possui observação Pagamento Eletrônico e a Modalidade selecionada não permite o envio.\r\nPor Favor verificar."};
    };
    return t;
}

TabTroca BradescoPagfor()
{
    TabTroca t{"DBComboBox1", {}, Codigos({"01", "02", "03", "05", "07", "08", "31", "30"})};
    t.ajusta = false;
    t.itens[0].efeitos = {Ins("TIPO_DOCUMENTO", "05")};
    t.itens[4].efeitos = {Ins("CAMPO_LIVRE", "C")};
    return t;
}

// An empty credit bank becomes HSBC's; the edit's exit then names it.
ExtraTroca Hsbc399(const QString &edit)
{
    return [=](const EntradaTroca &e, Troca &t) {
        if (Nulo(Valor(e, t, "CODIGO_BANCO_FORNECEDOR")))
            t.gravacoes << Gravacao{"CODIGO_BANCO_FORNECEDOR", 399};
        Chamada c("OnExit", edit);
        c.remetente = Chamada::Remetente::Controle;
        t.chamadas << c;
    };
}

TabTroca Hsbc()
{
    TabTroca t{"DBComboBox2", {},
               {
                   {"01", Efeitos{Ins("TIPO_CONTA", 1)} + Previdencia, Hsbc399("DBEdit6")},
                   {"02", Previdencia, Hsbc399("DBEdit6")},
                   {"03", Previdencia},
                   {"05", Efeitos{Poe("TIPO_CONTA", 2)} + Previdencia, Hsbc399("DBEdit6")},
                   {"07", Previdencia, Hsbc399("DBEdit6")},
                   {"34", {Poe("FINALIDADE_DOC", 95)}, Hsbc399("DBEdit6")},
                   {"30", {Poe("TIPO_CONTA", 1), Poe("FINALIDADE_DOC", 1)}, Hsbc399("DBEdit13")},
                   {"31", {Poe("TIPO_CONTA", 1), Poe("FINALIDADE_DOC", 1)}, [](const EntradaTroca &e, Troca &t) {
                        t.acoes << Acao(Propriedade::Legenda, "TabSheet2", true, -1,
                                        "Liquidação de Títulos em Carteira de Cobrança em outros Bancos");
                        if (Valor(e, t, "CODIGO_BANCO_FORNECEDOR").toDouble() == 399)
                            t.gravacoes << Gravacao{"CODIGO_BANCO_FORNECEDOR", QVariant()};
                    }},
               }};
    t.ajusta = false;
    return t;
}

const TabTroca *TabelaTroca(double banco, const QString &leiaute)
{
    static const std::map<int, TabTroca> tabelas{{1, Brasil()},     {33, Santander()}, {341, Itau()},   {356, Real()},
                                                 {399, Hsbc()},     {409, Unibanco()}, {745, Citibank()}};
    static const TabTroca cnab240 = BradescoCnab240();
    static const TabTroca pagfor = BradescoPagfor();
    if (banco == 237)
        return leiaute == QLatin1String("CNAB 240") ? &cnab240 : &pagfor;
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

Troca TrocaModalidade(const EntradaTroca &e)
{
    Troca t;
    const TabTroca *tab = TabelaTroca(e.banco, e.leiaute);
    if (!tab)
        return t;
    t.ajustaCampos = tab->ajusta;
    Aplica(e, t, tab->preambulo);
    if (tab->antes)
        tab->antes(e, t);
    if (e.item >= 0 && e.item < tab->itens.size()) {
        const It &it = tab->itens[e.item];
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
