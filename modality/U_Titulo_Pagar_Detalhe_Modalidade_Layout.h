#pragma once
// The layout of the payment-modality form as data: one row per component
// (class, name, parent, bound column, caption, items, initial states), one
// table per bank tab. The builder creates the rows in order and places each
// container's children in reading order.
#include <QList>
#include <QString>

namespace modalidade {

enum Opcao : unsigned {
    Oculto = 1u << 0,          // not visible
    Desabilitado = 1u << 1,
    SomenteLeitura = 1u << 2,
    AbaOculta = 1u << 3,       // a sheet whose tab is hidden
    Quebra = 1u << 4,          // starts a new line of its container
    FonteGrade = 1u << 5,      // bound through DS_Grid, not the instruction
    FonteTitulo = 1u << 6,     // bound through the payable title's data source
    Colunas2 = 1u << 7,
    Colunas3 = 1u << 8,
    Ordenado = 1u << 9,        // a sorted combo
    SoLista = 1u << 10,        // a combo of fixed items, no typing
    PrimeiroItem = 1u << 11,   // a radio group starting on its first item
    SemTecla = 1u << 12,       // a combo changed by mouse only
    MarcaUm = 1u << 13,        // a check box storing "1" / "0", posting at once
};

struct Componente {
    QString classe;      // the platform class
    QString nome;        // objectName; empty for captions the builder names itself
    QString pai;         // parent's name; empty: the form's client panel
    QString campo = {};  // bound column
    // Caption; on an edit, memo or combo the text of a label put above it.
    QString legenda = {};
    // Items "caption=value|caption=value" (a value may be left out); a lookup
    // combo: "DS_List:KEY_FIELD:LIST_FIELD".
    QString itens = {};
    unsigned opcoes = 0;
    int tamanho = 0;     // maximum length of an edit
    int largura = 0;     // 0: by class and length
    QString dica = {};   // hint
};
using Tabela = QList<Componente>;

// The form's header and the tabs, in the order the page control shows them.
Tabela LayoutCabecalho();
Tabela LayoutBrasil();
Tabela LayoutSantander();
Tabela LayoutBanrisul();
Tabela LayoutBradesco();
Tabela LayoutBradescoCnab240();
Tabela LayoutItau();
Tabela LayoutReal();
Tabela LayoutHsbc();
Tabela LayoutUnibanco();
Tabela LayoutCitibank();
Tabela LayoutSofisa();
Tabela LayoutSicoob();
Tabela LayoutSafra();
Tabela LayoutSicredi();

// ---- blocks that repeat on several tabs, named per tab

// The boleto page's block: code, layout, barcode type, supplier bank, field grid.
struct NomesBoleto {
    QString pagina, codigo, leiaute, rotuloCodigo, tipo, botaoTipo, rotuloTipo, banco, botaoBanco, rotuloBanco,
        grade, valorGrade, limpa, cadastro, led, rotuloLed;
};
Tabela BlocoBoleto(const NomesBoleto &n);

// The bills-and-taxes page's block: barcode, the four typeable-line blocks, dates.
struct NomesBarras {
    QString pagina, codigo, bloco1, bloco2, bloco3, bloco4, vencimento, leiaute, limpaCodigo, limpaBlocos, fgts, led,
        rotuloLed;
};
Tabela BlocoBarras(const NomesBarras &n);

// The favoured party's name and document, in one panel or two.
Tabela BlocoFavorecido(const QString &pai, const QString &painelNome, const QString &painelDados,
                       const QString &nomeEdit = {}, const QString &pessoa = {}, const QString &documento = {});
// The favoured party's bank code with its lookup button and the bank's name.
Tabela BlocoBancoCredito(const QString &pai, const QString &edit, const QString &botao, const QString &rotulo = {},
                         unsigned opcoes = 0);
// The purpose, service complement and TED purpose lists of a newer tab's credit page.
Tabela BlocoListasCredito(const QString &pai, const QString &doc, const QString &comp, const QString &ted);
// A PIX page: key kind, key, QR payload and the payment purpose.
Tabela BlocoPix(const QString &pai, const QString &tipo, const QString &chave, const QString &qrcode, const QString &finalidade,
                const QString &itensFinalidade);
// Branch, branch digit, account and account digit of the favoured party.
Tabela BlocoConta(const QString &pai, const QStringList &nomes = {}, const QStringList &rotulos = {});
// The tax page of an older tab: contributor, the panels of the tax family (suffix S).
Tabela BlocoTributo(const QString &pagina, const QString &s, unsigned paineis, bool contribuinteCnpj1,
                    const QString &servicoItens);
// IPVA and vehicle data.
Tabela BlocoIpva(const QString &pagina);
// The tax page of a newer tab.
struct NomesTributoNovo {
    QString pagina, lblReferencia, edtReferencia, lblCodigo, edtCodigo, btnCodigo, txtCodigo, lblExercicio, edtExercicio,
        finalidade;
};
Tabela BlocoTributoNovo(const NomesTributoNovo &n);

// The edit of the instruction's amount (VALOR) on a page, as one line of
// the table that places all of them.
struct ControleValor {
    QString pagina;                      // the tab or page it stands on
    QString nome;
    QString depois = {};                 // placed after this component; empty: last on the page
    unsigned opcoes = Quebra;            // SomenteLeitura where the page only shows the amount
    QString classe = "TcxDBCalcEdit";
};
const QList<ControleValor> &ControlesValor();
// Puts the amount edits into the form's layout lines.
void PoeControlesValor(Tabela &linhas);

// Panels of the tax family.
enum PainelTributo : unsigned {
    PFgts = 1, PExercicio = 2, PParcela = 4, PReceita = 8, POutras = 16, PIe = 32, PDivida = 64, PServico = 128,
    PReferencia = 256, PHonorario = 512, PCodigo = 1024,
};

// Item lists used by more than one tab.
extern const QString ItensPessoa, ItensLeiaute, ItensServicoBradesco, ItensServicoItau, ItensTipoChave,
    ItensCamaraDocTed, ItensServicoDup;

} // namespace modalidade
