// Blocks of controls that several bank tabs repeat, named per tab.
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Layout.h"

#include <QStringList>

namespace modalidade {

// Pairs are caption=code, separated by "|": choosing "Física" stands for F in
// TIPO_PESSOA_FAVORECIDO. The caption is display text, while the code is what the row holds, so
// changing a code would leave rows already stored with a value that no item matches.
const QString ItensPessoa = QStringLiteral("Física=F|Jurídica=J");
// The order carries meaning: the code-entry handlers read the group's ItemIndex and take 1 as the
// typeable line and anything else, also a missing group (-1), as a barcode. Swapping the two items
// would have codes checked under the wrong layout. There are no "=" codes here because both groups
// built from this list are unbound.
const QString ItensLeiaute = QStringLiteral("Código de Barra|Linha Digitável");
const QString ItensServicoBradesco = QStringLiteral(
    " Crédito em Conta=01|Pagamento de Aluguel/Condomínio=02|Pagamento de Duplicata/Títulos=03|Pagamento de Dividendos=04|"
    "Pagamento de Mensalidade Escolar=05|Pagamento de Salários=06|Pagamento a Fornecedores=07|"
    "Operações de Câmbios/Fundos/Bolsa de Valores=08|Repasse de Arrecadação/Pagamento de Tributos=09|"
    "Transferência Internacional em Real=10|DOC para Poupança=11|DOC para Depósito Judicial=12|Outros=13|"
    "Pagamento de bolsa auxílio=16|Remuneração à cooperado=17|Pagamento de honorários=18|"
    "Pagamento de prebenda (Remuneração a padres e sacerdotes)=19");
// These codes are not interchangeable with ItensServicoBradesco although both lists can feed
// FINALIDADE_DOC: payment to suppliers is 20 here and 07 there, so a page must be given the list
// of its own bank.
const QString ItensServicoItau = QStringLiteral(
    "Dividendos=10|Debêntures =15|Fornecedores=20|Tributos=22|Salários=30|Fundos De Investimentos=40|"
    "Sinistros De Seguros=50|Despesas Viajante Em Trânsito=60|Representantes Autorizados=80|Benefícios=90|Diversos=98");
const QString ItensTipoChave = QStringLiteral("Telefone=01|E-mail=02|CPF/CNPJ=03|Chave Aleatória=04");
const QString ItensCamaraDocTed = QStringLiteral("DOC=700|TED=018");
// The three codes agree with ItensServicoItau (20 suppliers, 98 sundry, 22 taxes); only the
// captions and the selection are shorter.
const QString ItensServicoDup = QStringLiteral("Pagamento Fornecedores=20|Pagamentos Diversos=98|Tributos=22");

// Returns the rows in display order, with a panel listed ahead of the controls that name it as
// parent. The names in `n` must equal those in the tab's MembroBoleto: handlers look controls up
// by name, and the code-entry family skips a tab whose code edit it does not find, leaving that
// edit without its exit and Enter checks.
Tabela BlocoBoleto(const NomesBoleto &n)
{
    const QString &p = n.pagina;
    // Both panel names derive from the page, so a page "X" yields "X_Banco" and "X_Codigo". They
    // stay distinct between tabs as long as the page names do.
    const QString painelBanco = n.pagina + QStringLiteral("_Banco"), painelCodigo = n.pagina + QStringLiteral("_Codigo");
    Tabela t{
        {"TPanel", painelBanco, p},
        {"TDBEdit", n.banco, painelBanco, "CODIGO_BANCO_FORNECEDOR", "Banco do Fornecedor", {}, 0, 0, 50},
        {"TSpeedButton", n.botaoBanco, painelBanco, {}, "...", {}, 0, 0, 0, "Pesquisa Banco (F3)"},
        {"TLabel", n.rotuloBanco, painelBanco, {}, {}, {}, 0, 0, 260},
    };
    // An empty name leaves the button out altogether. It is added before the barcode-type edit,
    // whose Quebra ends the bank's group of controls, so moving it further down would part it from
    // the bank code.
    if (!n.cadastro.isEmpty())
        t << Componente{"TSpeedButton", n.cadastro, painelBanco, {}, "Bancos", {}, 0, 0, 0, "Cadastrar Bancos"};
    // The bank and type edits are bound to columns, but the layout group and the code edit are
    // not. What is typed as a code reaches the row through the handlers alone, on exit, on Enter
    // or in the check before the save. The code-entry family also sets that edit's maximum length
    // to 48 when it binds to it, whatever this table gives.
    t << Componente{"TDBEdit", n.tipo, painelBanco, "ID_TIPO_CODBAR", "Tipo CodBar", {}, Quebra, 0, 50}
      << Componente{"TSpeedButton", n.botaoTipo, painelBanco, {}, "...", {}, 0, 0, 0, "Pesquisa Tipo de CodBar (F3)"}
      << Componente{"TLabel", n.rotuloTipo, painelBanco, {}, {}, {}, 0, 0, 300}
      << Componente{"TPanel", painelCodigo, p}
      << Componente{"TRadioGroup", n.leiaute, painelCodigo, {}, " Tipo Lay-Out ", ItensLeiaute, PrimeiroItem, 0, 150}
      << Componente{"TLabel", n.rotuloCodigo, painelCodigo, {}, "Código de Barra"}
      << Componente{"TEdit", n.codigo, painelCodigo, {}, {}, {}, 0, 47, 360}
      << Componente{"TSpeedButton", n.limpa, painelCodigo, {}, "X", {}, 0, 0, 0, "Limpar"};
    // The label depends on the LED: with `led` empty, a name in `rotuloLed` has no effect.
    if (!n.led.isEmpty()) {
        t << Componente{"TComLed", n.led, painelCodigo};
        if (!n.rotuloLed.isEmpty())
            t << Componente{"TLabel", n.rotuloLed, painelCodigo, {}, "Leitor CodBar desativado"};
    }
    // The two controls in the grid take the grid as parent, not the page, and are the block's only
    // ones with FonteGrade: they show a field's description and value, one mapped field per grid
    // row, rather than columns of the instruction itself.
    t << Componente{"TDBCtrlGrid", n.grade, p, {}, {}, {}, Quebra, 0, 0}
      << Componente{"TDBText", {}, n.grade, "DESCRICAO_CAMPO", {}, {}, FonteGrade, 0, 260}
      << Componente{"TDBEdit", n.valorGrade, n.grade, "VALOR_CAMPO", {}, {}, FonteGrade, 0, 300};
    return t;
}

// Unlike BlocoBoleto, the code edit here is bound straight to CODIGO_BARRA_BOLETO, so typing
// changes the row without a handler storing it. The controls sit directly on the page, with no
// panels between.
Tabela BlocoBarras(const NomesBarras &n)
{
    const QString &p = n.pagina;
    Tabela t{
        {"TRadioGroup", n.leiaute, p, {}, " Tipo Lay-Out ", ItensLeiaute, PrimeiroItem, 0, 150},
        {"TDBEdit", n.codigo, p, "CODIGO_BARRA_BOLETO", "Código de Barra", {}, 0, 44, 340},
        {"TSpeedButton", n.limpaCodigo, p, {}, "X", {}, 0, 0, 0, "Limpar o código de barra"},
    };
    if (!n.led.isEmpty()) {
        t << Componente{"TComLed", n.led, p};
        if (!n.rotuloLed.isEmpty())
            t << Componente{"TLabel", n.rotuloLed, p, {}, "Leitor CodBar desativado"};
    }
    const QStringList blocos{n.bloco1, n.bloco2, n.bloco3, n.bloco4};
    // Block i is bound to column i + 1, so the first edit shows LINHA_DIGITAVEL_BLOCO1 and the
    // last LINHA_DIGITAVEL_BLOCO4. The first alone carries the caption and Quebra, which makes the
    // four read as one line; all are read-only. Four blocks of 12 make the 48 digits of a
    // collection code's line.
    for (int i = 0; i < 4; ++i)
        t << Componente{"TDBEdit", blocos[i], p, QStringLiteral("LINHA_DIGITAVEL_BLOCO%1").arg(i + 1),
                        i == 0 ? QStringLiteral("Linha Digitável") : QString(), {}, (i == 0 ? Quebra : 0u) | SomenteLeitura, 12, 100};
    t << Componente{"TSpeedButton", n.limpaBlocos, p, {}, "X", {}, 0, 0, 0, "Limpar a linha digitável"}
      << Componente{"TcxDBDateEdit", n.vencimento, p, "DATA_VENCIMENTO_BOLETO", "Vencimento", {}, Quebra}
      << Componente{"TcxDBDateEdit", {}, p, "DATA_PAGAMENTO_BOLETO", "Pagamento"};
    if (!n.fgts.isEmpty())
        t << Componente{"TcxDBCheckBox", n.fgts, p, "PAGAMENTO_FGTS", "Pagamento de FGTS", {}, Quebra | MarcaUm};
    return t;
}

// The name goes in one panel and the person type and document in another, so that the two can be
// treated apart. Passing an empty `painelDados`, or the same name twice, puts everything in
// `painelNome`.
Tabela BlocoFavorecido(const QString &pai, const QString &painelNome, const QString &painelDados, const QString &nomeEdit,
                       const QString &pessoa, const QString &documento)
{
    Tabela t;
    t << Componente{"TPanel", painelNome, pai}
      << Componente{"TDBEdit", nomeEdit, painelNome, "RAZAO_SOCIAL_FAVORECIDO", "Favorecido", {}, 0, 0, 360};
    // From here on `dados` is the effective parent. The comparison below keeps a shared panel from
    // being listed a second time under the same name.
    const QString &dados = painelDados.isEmpty() ? painelNome : painelDados;
    if (dados != painelNome)
        t << Componente{"TPanel", dados, pai};
    t << Componente{"TcxDBRadioGroup", pessoa, dados, "TIPO_PESSOA_FAVORECIDO", "Pessoa", ItensPessoa, Colunas2, 0, 160}
      << Componente{"TDBEdit", documento, dados, "CNPJ_CPF_FAVORECIDO", "CNPJ/CPF", {}, 0, 14, 130};
    return t;
}

// `opcoes` reaches the code edit only, not the button or the bank name beside it. An empty
// `rotulo` falls back to "Banco do Fornecedor".
Tabela BlocoBancoCredito(const QString &pai, const QString &edit, const QString &botao, const QString &rotulo, unsigned opcoes)
{
    return {
        {"TDBEdit", edit, pai, "CODIGO_BANCO_FORNECEDOR", rotulo.isEmpty() ? QStringLiteral("Banco do Fornecedor") : rotulo, {},
         opcoes, 0, 50},
        {"TSpeedButton", botao, pai, {}, "...", {}, 0, 0, 0, "Pesquisa Banco (F3)"},
        {"TDBText", {}, pai, "BANCO_CREDITO", {}, {}, 0, 0, 260},
    };
}

// Each list is described as source:key column:shown column. The source part is the name of a data
// source member of the form, such as DS_FinalidadeDocPagto, so renaming that member means changing
// the text here too; the compiler will not notice a mismatch.
Tabela BlocoListasCredito(const QString &pai, const QString &doc, const QString &comp, const QString &ted)
{
    return {
        {"TDBLookupComboBox", doc, pai, "FINALIDADE_DOC", "Tipo do Pagamento",
         "DS_FinalidadeDocPagto:FINALIDADE_DOC:DESCRICAO_FINALIDADE_DOC", Quebra, 0, 240},
        {"TDBLookupComboBox", comp, pai, "COMP_TIPO_SERVICO", "Complemento Tipo Serviço",
         "DS_CompTipoServicoPagto:COMP_TIPO_SERVICO:DESCRICAO_COMP_TIPO_SERVICO", 0, 0, 220},
        {"TDBLookupComboBox", ted, pai, "FINALIDADE_TED", "Finalidade TED",
         "DS_FinalidadeTedPagto:FINALIDADE_TED:DESCRICAO_FINALIDADE_TED", 0, 0, 220},
    };
}

// The service type is kept in FINALIDADE_DOC, the same column that BlocoListasCredito fills from a
// lookup list. Both edit one value of the row, so `itensFinalidade` must hold the codes of the
// bank whose page this is.
Tabela BlocoPix(const QString &pai, const QString &tipo, const QString &chave, const QString &qrcode, const QString &finalidade,
                const QString &itensFinalidade)
{
    return {
        {"TcxDBRadioGroup", tipo, pai, "TIPO_CHAVE", "Tipo Chave", ItensTipoChave, Colunas2, 0, 260},
        {"TcxDBMemo", chave, pai, "CHAVE_PIX", "Chave Pix", {}, Quebra, 40, 360},
        {"TcxDBMemo", qrcode, pai, "PIX_QRCODE", "Pix QR-Code", {}, Quebra, 0, 600},
        {"TcxDBRadioGroup", finalidade, pai, "FINALIDADE_DOC", "Tipo do Serviço / Tipo do Pagamento", itensFinalidade,
         Colunas3 | Quebra, 0, 720},
    };
}

// Builds agency, agency digit, account and account digit, in that order. Either list may be
// shorter than four, since value(i) gives an empty string past the end: an edit without a name is
// still built, and one without a label name carries its own caption.
Tabela BlocoConta(const QString &pai, const QStringList &nomes, const QStringList &rotulos)
{
    // The three arrays run in parallel with `nomes` and `rotulos`; index 2 is the account in all
    // of them. Reordering one alone would put captions or widths on the wrong column.
    static const QStringList colunas{"CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR",
                                     "DIGITO_CONTA_FORNECEDOR"};
    static const QStringList legendas{"Agência do Fornecedor", "Dígito", "C/C Fornecedor", "Dígito"};
    static const int larguras[]{70, 30, 100, 30};
    Tabela t;
    for (int i = 0; i < 4; ++i) {
        const QString nome = nomes.value(i);
        const QString rotulo = rotulos.value(i);
        // A named label takes over both the caption and, for the first field, Quebra. With
        // `rotulos` empty, the agency edit gets the caption and Quebra itself; with a first label
        // given, the label has them and the edit follows it plain.
        if (!rotulo.isEmpty())
            t << Componente{"TLabel", rotulo, pai, {}, legendas[i], {}, i == 0 ? Quebra : 0u};
        t << Componente{"TDBEdit", nome, pai, colunas[i], rotulo.isEmpty() ? legendas[i] : QString(), {},
                        i == 0 && rotulo.isEmpty() ? Quebra : 0u, 0, larguras[i]};
    }
    return t;
}

namespace {
// The two lists differ only in CNPJ and CPF: a stored 1 reads as CNPJ under this one and as CPF
// under ContribuinteNovo. Using the wrong list for a page would silently swap the taxpayer's type,
// with no other sign of it.
const QString ContribuinteAntigo = QStringLiteral("CNPJ=1|CPF=2|NIT / PIS / PASEP=3|CEI=4|NB=6|Nº do Título=7|DEBCAD=8|REFERÊNCIA=9");
const QString ContribuinteNovo = QStringLiteral("CNPJ=2|CPF=1|NIT / PIS / PASEP=3|CEI=4|NB=6|Nº do Título=7|DEBCAD=8|REFERÊNCIA=9");

struct PainelFamilia {
    PainelTributo painel;
    QString prefixo;
    QStringList colunas;
    QStringList legendas;
};
} // namespace

// Starts with the fields common to the tax pages, then adds one panel per bit set in `paineis`, in
// the fixed order of the tests below, whatever order the caller combined the bits in. `s` is the
// suffix that tells the panels of one page from those of another; the form keeps one control per
// name, so it must not repeat. `servicoItens` is used only with PServico.
Tabela BlocoTributo(const QString &pagina, const QString &s, unsigned paineis, bool contribuinteCnpj1, const QString &servicoItens)
{
    const QString &p = pagina;
    Tabela t{
        {"TcxDBRadioGroup", {}, p, "TIPO_CONTRIBUINTE", "Tipo de Identificação do Contribuinte",
         contribuinteCnpj1 ? ContribuinteAntigo : ContribuinteNovo, Colunas3, 0, 420},
        {"TDBEdit", {}, p, "ID_CONTRIBUINTE", "Identificação do Contribuinte", {}, Quebra, 0, 140},
        {"TDBEdit", {}, p, "NOME_CONTRIBUINTE", "Nome do Contribuinte", {}, 0, 0, 260},
        {"TDBEdit", {}, p, "CODIGO_RECEITA_TRIBUTO", "Código da Receita", {}, 0, 0, 70},
        {"TcxDBDateEdit", {}, p, "DATA_VENCIMENTO_BOLETO", "Vencimento", {}, Quebra},
        {"TcxDBDateEdit", {}, p, "DATA_PAGAMENTO_BOLETO", "Pagamento"},
    };
    // Two suffixes have exceptions. "Real" gives pnlDataExercicio and lblExercicio bare, while
    // "Itau" gives pnlDataExercicioItau but a bare pnlCodigoPagamento. Code that looks these
    // panels up must follow the same exceptions.
    const QString exercicio = s == "Real" ? QStringLiteral("pnlDataExercicio") : "pnlDataExercicio" + s;
    const QString lblExercicio = s == "Real" ? QStringLiteral("lblExercicio") : "lblExercicio" + s;
    const QString codigo = s == "Itau" ? QStringLiteral("pnlCodigoPagamento") : "pnlCodigoPagamento" + s;
    // Adds the panel, then its children with the panel filled in as parent, which is why the lists
    // below leave the third value empty. The loop copies each child because the list is const and
    // the parent has to be written into it.
    auto painel = [&](const QString &nome, const QList<Componente> &filhos) {
        t << Componente{"TPanel", nome, p, {}, {}, {}, 0, 0, 240};
        for (Componente c : filhos) {
            c.pai = nome;
            t << c;
        }
    };
    if (paineis & PFgts)
        painel("pnlFGTS" + s, {{"TDBEdit", {}, {}, "ID_FGTS", "Identificação do FGTS", {}, 0, 16, 130},
                               {"TDBEdit", {}, {}, "NUMERO_LACRE_CONECT_SOCIAL", "Lacre Conectividade Social", {}, 0, 9, 70},
                               {"TDBEdit", {}, {}, "DIGITO_LACRE_CONECT_SOCIAL", "Dígito", {}, 0, 2, 30}});
    if (paineis & PExercicio)
        painel(exercicio, {{"TLabel", lblExercicio, {}, {}, "Exercício (MMAAAA)", {}, 0, 0, 220},
                           {"TDBEdit", {}, {}, "EXERCICIO", {}, {}, 0, 8, 90}});
    if (paineis & PParcela)
        painel("pnlParcelaTributo" + s,
               {{"TDBEdit", {}, {}, "NUMERO_PARCELA_NOTIFICACAO", "Número da Parcela / Notificação", {}, 0, 13, 110}});
    if (paineis & PReceita)
        painel("pnlReceitaTributo" + s,
               {{"TcxDBCalcEdit", {}, {}, "VALOR_RECEITA_BRUTA_ACUMULADA", "Valor Receita Bruta Acumulada", {}, 0, 0, 110}});
    if (paineis & POutras)
        painel("pnlValorOutrasEntidades" + s,
               {{"TcxDBCalcEdit", {}, {}, "VALOR_OUTRAS_ENTIDADES", "Valor Outras Entidades", {}, 0, 0, 110}});
    if (paineis & PIe)
        painel("pnlIeTributo" + s, {{"TDBEdit", {}, {}, "INSCRICAO_ESTADUAL",
                                      "Inscrição Estadual / Cód. Município / N° Declaração", {}, 0, 12, 110}});
    if (paineis & PDivida)
        painel("pnlDividaAtivaTributo" + s,
               {{"TDBEdit", {}, {}, "CODIGO_DIVIDA_ATIVA", "Código Dívida Ativa / N° Etiqueta", {}, 0, 13, 110}});
    if (paineis & PHonorario)
        painel("pnlHonorario" + s, {{"TcxDBCalcEdit", {}, {}, "VALOR_HONORARIO", "Valor Honorário", {}, 0, 0, 110}});
    // The exception for "Itau" covers the panel name only: the edit and the button inside keep the
    // suffix, as dbtCodigoPagamentoItau and psqCodigoPagamentoItau.
    if (paineis & PCodigo)
        painel(codigo, {{"TDBEdit", "dbtCodigoPagamento" + s, {}, "CODIGO_PARAMETRO_PAG_INSS", "Código Pagamento", {}, 0, 0, 60},
                        {"TSpeedButton", "psqCodigoPagamento" + s, {}, {}, "...", {}, 0, 0, 0, "Pesquisa Código de Pagamento (F3)"},
                        {"TDBText", {}, {}, "DESCRICAO_PARAMETRO_PAG_INSS", {}, {}, 0, 0, 140}});
    if (paineis & PReferencia)
        painel("pnlNumReferencia" + s, {{"TDBEdit", {}, {}, "NUMERO_REFERENCIA_TRIBUTO", "Nº Referência (Tributo)", {}, 0, 17, 130}});
    // Built without the helper, which gives its panels no options and a width of 240; this one
    // needs Quebra and 480 to hold the two-column group.
    if (paineis & PServico) {
        t << Componente{"TPanel", "pnlTipoServicoTributo" + s, p, {}, {}, {}, Quebra, 0, 480};
        t << Componente{"TcxDBRadioGroup", {}, "pnlTipoServicoTributo" + s, "FINALIDADE_DOC",
                        "Tipo do Serviço / Tipo do Pagamento", servicoItens, Colunas2, 0, 460};
    }
    return t;
}

// EXERCICIO is limited to 4 here, a year alone, whereas the other tax blocks caption the same
// column MMAAAA. The due and payment dates likewise share the boleto's columns, so a row holds one
// value for them whichever page shows it.
Tabela BlocoIpva(const QString &pagina)
{
    const QString &p = pagina;
    return {
        {"TDBEdit", {}, p, "RENAVAM", "Renavam", {}, 0, 9, 100},
        {"TDBEdit", {}, p, "NOVO_RENAVAM", "Novo Renavam", {}, 0, 11, 110},
        {"TDBEdit", {}, p, "PLACA", "Placa", {}, 0, 7, 80},
        {"TDBEdit", {}, p, "UNIDADE_FEDERATIVA", "UF", {}, 0, 2, 30},
        {"TDBEdit", {}, p, "CODIGO_MUNICIPIO", "Município", {}, 0, 5, 60},
        {"TDBEdit", {}, p, "EXERCICIO", "Exercício", {}, Quebra, 4, 60},
        {"TDBEdit", {}, p, "ID_CONTRIBUINTE", "Identificação do Contribuinte", {}, 0, 0, 140},
        {"TcxDBDateEdit", {}, p, "DATA_VENCIMENTO_BOLETO", "Vencimento", {}, Quebra},
        {"TcxDBDateEdit", {}, p, "DATA_PAGAMENTO_BOLETO", "Pagamento"},
    };
}

// A flat variant of BlocoTributo without panels or a bit mask. Several captions are labels of
// their own, so hiding such a field means hiding label and edit separately. The taxpayer type
// always uses the list where CNPJ is 2, and FINALIDADE_DOC is chosen from the rows of
// DS_FinalidadeDocPagto instead of fixed items.
Tabela BlocoTributoNovo(const NomesTributoNovo &n)
{
    const QString &p = n.pagina;
    return {
        {"TcxDBRadioGroup", {}, p, "TIPO_CONTRIBUINTE", "Tipo de Identificação do Contribuinte", ContribuinteNovo, Colunas3, 0, 420},
        {"TDBEdit", {}, p, "ID_CONTRIBUINTE", "Identificação do Contribuinte", {}, Quebra, 0, 140},
        {"TDBEdit", {}, p, "NOME_CONTRIBUINTE", "Nome do Contribuinte", {}, 0, 0, 260},
        {"TDBEdit", {}, p, "CODIGO_RECEITA_TRIBUTO", "Código da Receita", {}, 0, 0, 70},
        {"TLabel", n.lblExercicio, p, {}, "Exercício (MMAAAA)", {}, Quebra, 0, 150},
        {"TDBEdit", n.edtExercicio, p, "EXERCICIO", {}, {}, 0, 6, 90},
        {"TLabel", n.lblReferencia, p, {}, "Nº Referência (Tributo)"},
        {"TDBEdit", n.edtReferencia, p, "NUMERO_REFERENCIA_TRIBUTO", {}, {}, 0, 17, 130},
        {"TLabel", n.lblCodigo, p, {}, "Código Pagamento", {}, Quebra},
        {"TDBEdit", n.edtCodigo, p, "CODIGO_PARAMETRO_PAG_INSS", {}, {}, 0, 0, 60},
        {"TSpeedButton", n.btnCodigo, p, {}, "...", {}, 0, 0, 0, "Pesquisa Código de Pagamento (F3)"},
        {"TDBText", n.txtCodigo, p, "DESCRICAO_PARAMETRO_PAG_INSS", {}, {}, 0, 0, 300},
        {"TcxDBCalcEdit", {}, p, "VALOR_OUTRAS_ENTIDADES", "Valor Outras Entidades", {}, Quebra, 0, 110},
        {"TcxDBCalcEdit", {}, p, "VALOR_RECEITA_BRUTA_ACUMULADA", "Valor Receita Bruta Acumulada", {}, 0, 0, 110},
        {"TDBLookupComboBox", n.finalidade, p, "FINALIDADE_DOC", "Tipo do Pagamento",
         "DS_FinalidadeDocPagto:FINALIDADE_DOC:DESCRICAO_FINALIDADE_DOC", 0, 0, 260},
        {"TcxDBDateEdit", {}, p, "DATA_VENCIMENTO_BOLETO", "Vencimento", {}, Quebra},
        {"TcxDBDateEdit", {}, p, "DATA_PAGAMENTO_BOLETO", "Pagamento"},
    };
}

} // namespace modalidade
