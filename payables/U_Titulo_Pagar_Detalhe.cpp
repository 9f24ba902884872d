/*
 * Runs the detail screen of one payable title: it builds the header and tabs in code, decides at
 * each show which controls may be edited, recalculates the amounts as fields are left, and guards
 * saving and closing. The record itself belongs to the browse, whose data source the header and
 * "Documento" fields are bound to, so typing here changes the browse's own dataset. The
 * constructor runs first, then FormCreate, which makes the tab helpers, then FormShow. Enabled
 * states are applied in layers during the show, so a later rule overrides an earlier one. Closing
 * resets what one title changed before the next is shown.
 */
#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "frame/common/U_TOLVA.h"
#include "payables/TituloPagarComum.h"
#include "payables/U_GerarParcelasContasPagar.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe_Anexos.h"
#include "payables/U_Titulo_Pagar_Detalhe_Custo.h"
#include "payables/U_Titulo_Pagar_Detalhe_Ocorrencia.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Menus.h"

#include <cmath>

// The destructor sets this back to null when the form it holds is the one going away, so a later
// use does not reach a destroyed screen.
ui::TLazyForm<TF_Titulo_Pagar_Detalhe> F_Titulo_Pagar_Detalhe;

using namespace titulopagar;

namespace titulopagar {
namespace {
// Holds the single factory slot in a function-local static, which is built on first call. A
// registration made while other globals are still being initialised therefore finds a ready
// object.
FabricaModalidade &Fabrica()
{
    static FabricaModalidade f;
    return f;
}
} // namespace
// A second registration replaces the first. It has to happen before FormCreate, which is where the
// factory is called.
void RegistraModalidade(FabricaModalidade fabrica) { Fabrica() = std::move(fabrica); }
// Gives null when nothing was registered, so the modality form is optional. The caller owns the
// result.
std::unique_ptr<ITituloPagarModalidade> CriaModalidade(QWidget *detalhe)
{
    return Fabrica() ? Fabrica()(detalhe) : nullptr;
}
} // namespace titulopagar

namespace {

// Drops the time of day so that dates compare by whole days: 45000.75 becomes 45000. A null field
// gives 0, which would compare as a very old date, so callers test IsNull first.
double DiaDe(const db::TField &f) { return f.IsNull() ? 0.0 : std::floor(f.AsFloat()); }

// Callers pass the same y as the field beside the label; the 3 pixels added here centre the
// 18-pixel text, near enough, on a 22-pixel edit.
ui::TLabel *Rotulo(QWidget *pai, const QString &nome, const QString &texto, int x, int y, int largura = 110)
{
    auto *l = new ui::TLabel(pai, nome, texto);
    l->SetBounds(x, y + 3, largura, 18);
    return l;
}

// Callers place the button 2 pixels after its code field: a 50-wide field at x 80 ends at 130, and
// its button starts at 132. No click handler is attached here.
ui::TSpeedButton *Lupa(QWidget *pai, const char *nome, int x, int y)
{
    auto *b = new ui::TSpeedButton(pai, QString::fromLatin1(nome));
    b->SetCaption(QStringLiteral("..."));
    b->SetBounds(x, y, 24, 22);
    return b;
}

} // namespace

// Builds the controls, the fixed SQL and the exit handlers. The browse is dereferenced at once for
// its data source, so it must not be null. The origin items and the tab helpers are left to
// FormCreate, and anything that depends on the title shown is left to FormShow.
TF_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe(QWidget *owner, TF_Titulo_Pagar *browse)
    : TF_DetailGrid2(owner, QStringLiteral("F_Titulo_Pagar_Detalhe")), Browse(browse)
{
    SetCaption(QStringLiteral("Título Pagar Detalhe"));
    SetClientSize(900, 600);
    frame::AdicionaDivisor(ToolBar1, QStringLiteral("ToolButton1"));
    b_parcela = frame::AdicionaBotao(ToolBar1, QStringLiteral("b_parcela"), QStringLiteral("G&erar Parcelas"),
                                     QStringLiteral("Gera as parcelas do Título"));
    b_parcela->SetWidth(100);
    // One shared data source keeps the header and the "Documento" tab on the same record: a value
    // changed in one place is the value the others read.
    db::TDataSource *ds = &Browse->DS_TituloPagar;

    // ---- header
    Panel1 = new ui::TPanel(this, QStringLiteral("Panel1"));
    Panel1->SetAlign(ui::alTop);
    Panel1->SetHeight(150);
    QWidget *p = Panel1;
    Rotulo(p, QStringLiteral("Label1"), QStringLiteral("Chave"), 8, 6, 50);
    DBText1 = new ui::TDBText(p, QStringLiteral("DBText1"), ds, QStringLiteral("SEQUENCIAL_TITULO_PAGAR"));
    DBText1->SetBounds(80, 9, 80, 18);
    DBText1->SetFontBold(true);
    Rotulo(p, QStringLiteral("Label2"), QStringLiteral("Local"), 170, 6, 40);
    DBEdit13 = new ui::TDBEdit(p, QStringLiteral("DBEdit13"), ds, QStringLiteral("CODIGO_EMPRESA_LOCAL"));
    DBEdit13->SetBounds(215, 6, 50, 22);
    B_Local = Lupa(p, "B_Local", 267, 6);
    DBText16 = new ui::TDBText(p, QStringLiteral("DBText16"), ds, QStringLiteral("RAZAO_SOCIAL_LOCAL"));
    DBText16->SetBounds(296, 9, 300, 18);
    Rotulo(p, QStringLiteral("Label3"), QStringLiteral("Empresa"), 8, 34, 60);
    DBEdit20 = new ui::TDBEdit(p, QStringLiteral("DBEdit20"), ds, QStringLiteral("CODIGO_EMPRESA"));
    DBEdit20->SetBounds(80, 34, 50, 22);
    b_Empresa = Lupa(p, "b_Empresa", 132, 34);
    DBText2 = new ui::TDBText(p, QStringLiteral("DBText2"), ds, QStringLiteral("RAZAO_SOCIAL_EMPRESA"));
    DBText2->SetBounds(161, 37, 300, 18);
    Rotulo(p, QStringLiteral("Label4"), QStringLiteral("Espécie"), 8, 62, 60);
    DBEdit15 = new ui::TDBEdit(p, QStringLiteral("DBEdit15"), ds, QStringLiteral("CODIGO_ESPECIE"));
    DBEdit15->SetBounds(80, 62, 50, 22);
    B_Especie = Lupa(p, "B_Especie", 132, 62);
    DBText3 = new ui::TDBText(p, QStringLiteral("DBText3"), ds, QStringLiteral("DESCRICAO_ESPECIE_TITULO"));
    DBText3->SetBounds(161, 65, 140, 18);
    Rotulo(p, QStringLiteral("Label5"), QStringLiteral("Número"), 305, 62, 50);
    DBEdit1 = new ui::TDBEdit(p, QStringLiteral("DBEdit1"), ds, QStringLiteral("NUMERO_TITULO"));
    DBEdit1->SetBounds(360, 62, 140, 22);
    Rotulo(p, QStringLiteral("Label6"), QStringLiteral("Fornecedor"), 8, 90, 70);
    DBEdit2 = new ui::TDBEdit(p, QStringLiteral("DBEdit2"), ds, QStringLiteral("CODIGO_FORNECEDOR"));
    DBEdit2->SetBounds(80, 90, 50, 22);
    b_Fornecedor = Lupa(p, "b_Fornecedor", 132, 90);
    DBText4 = new ui::TDBText(p, QStringLiteral("DBText4"), ds, QStringLiteral("RAZAO_SOCIAL_FORNECEDOR"));
    DBText4->SetBounds(161, 93, 280, 18);
    Rotulo(p, QStringLiteral("Label7"), QStringLiteral("CNPJ"), 445, 90, 40);
    DBText25 = new ui::TDBText(p, QStringLiteral("DBText25"), ds, QStringLiteral("CGC_FORNECEDOR"));
    DBText25->SetBounds(485, 93, 120, 18);
    // The contract field and the enrolment document share one place, shown by the origin.
    Label40 = Rotulo(p, QStringLiteral("Label40"), QStringLiteral("Contrato"), 8, 118, 70);
    DBEdit18 = new ui::TDBEdit(p, QStringLiteral("DBEdit18"), ds, QStringLiteral("ID_CONTRATO"));
    DBEdit18->SetBounds(80, 118, 50, 22);
    B_Contrato = Lupa(p, "B_Contrato", 132, 118);
    Label9 = Rotulo(p, QStringLiteral("Label9"), QStringLiteral("Documento"), 8, 118, 70);
    dbdtDocumento = new ui::TDBEdit(p, QStringLiteral("dbdtDocumento"), ds, QStringLiteral("DOCUMENTO"));
    dbdtDocumento->SetBounds(80, 118, 110, 22);
    b_Matricula = Lupa(p, "b_Matricula", 192, 118);
    // Both sets start hidden because they use the same coordinates; showing the two together would
    // draw one over the other.
    for (ui::TControl *c : std::initializer_list<ui::TControl *>{Label40, DBEdit18, B_Contrato, Label9, dbdtDocumento, b_Matricula})
        c->SetVisible(false);
    // The group gets its items and values in FormCreate, because the list depends on the
    // configuration.
    RG_Origem = new ui::TDBRadioGroup(p, QStringLiteral("RG_Origem"), ds, QStringLiteral("ORIGEM"));
    RG_Origem->SetCaption(QStringLiteral("Origem"));
    RG_Origem->SetBounds(615, 4, 275, 120);
    RG_Origem->SetColumns(2);
    Label32 = Rotulo(p, QStringLiteral("Label32"), QStringLiteral("Emissão"), 615, 126, 60);

    // ---- pages
    PageControl1 = new ui::TPageControl(this, QStringLiteral("PageControl1"));
    PageControl1->SetAlign(ui::alClient);
    TabSheet1 = PageControl1->AddPage(QStringLiteral("TabSheet1"), QStringLiteral("Documento"));
    TabSheet2 = PageControl1->AddPage(QStringLiteral("TabSheet2"), QStringLiteral("Distribuição Financeira"));
    tbFavorecido = PageControl1->AddPage(QStringLiteral("tbFavorecido"), QStringLiteral("Favorecido"));
    TabSheet4 = PageControl1->AddPage(QStringLiteral("TabSheet4"), QStringLiteral("Modalidade Pagamento"));
    TabSheet3 = PageControl1->AddPage(QStringLiteral("TabSheet3"), QStringLiteral("Histórico Pagamento"));
    TabSheet5 = PageControl1->AddPage(QStringLiteral("TabSheet5"), QStringLiteral("Ocorrências"));
    tabAnexos = PageControl1->AddPage(QStringLiteral("tabAnexos"), QStringLiteral("Anexos"));
    TabSheet6 = PageControl1->AddPage(QStringLiteral("TabSheet6"), QStringLiteral("Nota Entrada"));
    TabSheet7 = PageControl1->AddPage(QStringLiteral("TabSheet7"), QStringLiteral("Histórico Cancelamento PagFor"));
    tbs_Conversao = PageControl1->AddPage(QStringLiteral("tbs_Conversao"), QStringLiteral("Conversão"));
    tabTitulosAdiantamento = PageControl1->AddPage(QStringLiteral("tabTitulosAdiantamento"), QStringLiteral("Títulos de Adiantamento"));
    tbHistoricoCancelamentoBaixa = PageControl1->AddPage(QStringLiteral("tbHistoricoCancelamentoBaixa"), QStringLiteral("Hist. Cancelamento Baixa"));
    tbsHistoricoAprovacao = PageControl1->AddPage(QStringLiteral("tbsHistoricoAprovacao"), QStringLiteral("Histórico Aprovação"));
    // These tabs appear only when they have something to tell. FormShow turns each one on from the
    // rows, or the parameter, it reads for the title.
    for (ui::TTabSheet *t : {TabSheet7, tbs_Conversao, tabTitulosAdiantamento, tbsHistoricoAprovacao})
        t->SetTabVisible(false);
    PageControl1->OnChange = [this](QObject *s) { PageControl1Change(s); };

    // ---- "Documento"
    QWidget *d = TabSheet1;
    // Each pair gives the x of a label and of its field, for three columns. The y moves down 30
    // per row, which leaves 8 pixels between 22-pixel fields.
    const int c1 = 8, e1 = 115, c2 = 300, e2 = 430, c3 = 610, e3 = 720;
    int y = 10;
    lblEmissao = Rotulo(d, QStringLiteral("Label10"), QStringLiteral("Emissão"), c1, y);
    DBDateEdit1 = new ui::TcxDBDateEdit(d, QStringLiteral("DBDateEdit1"), ds, QStringLiteral("DATA_EMISSAO"));
    DBDateEdit1->SetBounds(e1, y, 110, 22);
    Rotulo(d, QStringLiteral("Label11"), QStringLiteral("Vencimento Original"), c2, y, 128);
    DBDateEdit2 = new ui::TcxDBDateEdit(d, QStringLiteral("DBDateEdit2"), ds, QStringLiteral("DATA_VENCIMENTO_ORIGINAL"));
    DBDateEdit2->SetBounds(e2, y, 110, 22);
    Rotulo(d, QStringLiteral("Label12"), QStringLiteral("Vencimento"), c3, y, 100);
    DBDateEdit3 = new ui::TcxDBDateEdit(d, QStringLiteral("DBDateEdit3"), ds, QStringLiteral("DATA_VENCIMENTO"));
    DBDateEdit3->SetBounds(e3, y, 110, 22);
    y += 30;
    Rotulo(d, QStringLiteral("Label13"), QStringLiteral("Valor"), c1, y);
    DBEdit7 = new ui::TDBEdit(d, QStringLiteral("DBEdit7"), ds, QStringLiteral("VALOR"));
    DBEdit7->SetBounds(e1, y, 110, 22);
    Rotulo(d, QStringLiteral("Label14"), QStringLiteral("Moeda"), c2, y, 100);
    DBEdit4 = new ui::TDBEdit(d, QStringLiteral("DBEdit4"), ds, QStringLiteral("CODIGO_INDICE"));
    DBEdit4->SetBounds(e2, y, 40, 22);
    b_indice = Lupa(d, "b_indice", e2 + 42, y);
    DBText5 = new ui::TDBText(d, QStringLiteral("DBText5"), ds, QStringLiteral("DESCRICAO_INDICE"));
    DBText5->SetBounds(e2 + 70, y + 3, 150, 18);
    Label45 = Rotulo(d, QStringLiteral("Label45"), QStringLiteral("Cotação Dia"), c3, y, 100);
    DBText28 = new ui::TDBText(d, QStringLiteral("DBText28"), ds, QStringLiteral("COTACAO_DIA"));
    DBText28->SetBounds(e3, y + 3, 170, 18);
    y += 30;
    Rotulo(d, QStringLiteral("Label15"), QStringLiteral("Abatimento"), c1, y);
    DBText26 = new ui::TDBText(d, QStringLiteral("DBText26"), ds, QStringLiteral("ABATIMENTO"));
    DBText26->SetBounds(e1, y + 3, 110, 18);
    Rotulo(d, QStringLiteral("Label16"), QStringLiteral("Multa"), c2, y, 90);
    DBEdit8 = new ui::TDBEdit(d, QStringLiteral("DBEdit8"), ds, QStringLiteral("MULTA"));
    DBEdit8->SetBounds(e2, y, 90, 22);
    Rotulo(d, QStringLiteral("Label17"), QStringLiteral("%"), e2 + 96, y, 14);
    dbMultaPerc = new ui::TDBEdit(d, QStringLiteral("dbMultaPerc"), ds, QStringLiteral("JUROS_MULTA"));
    dbMultaPerc->SetBounds(e2 + 112, y, 60, 22);
    Rotulo(d, QStringLiteral("Label18"), QStringLiteral("Mora Diária"), c3, y, 90);
    DBEdit9 = new ui::TDBEdit(d, QStringLiteral("DBEdit9"), ds, QStringLiteral("MORA_DIARIA"));
    DBEdit9->SetBounds(e3, y, 90, 22);
    Rotulo(d, QStringLiteral("Label19"), QStringLiteral("%"), e3 + 96, y, 14);
    dbMoraPerc = new ui::TDBEdit(d, QStringLiteral("dbMoraPerc"), ds, QStringLiteral("JUROS_MORA"));
    dbMoraPerc->SetBounds(e3 + 112, y, 60, 22);
    y += 30;
    Rotulo(d, QStringLiteral("Label20"), QStringLiteral("Valor Juros"), c1, y);
    DBEdit12 = new ui::TDBEdit(d, QStringLiteral("DBEdit12"), ds, QStringLiteral("VALOR_JUROS"));
    DBEdit12->SetBounds(e1, y, 110, 22);
    Rotulo(d, QStringLiteral("Label21"), QStringLiteral("Desconto"), c2, y, 90);
    AdrockDBCalcEdit4 = new ui::TAdrockDBCalcEdit(d, QStringLiteral("AdrockDBCalcEdit4"), ds, QStringLiteral("DESCONTO"));
    AdrockDBCalcEdit4->Decimals = 2;
    AdrockDBCalcEdit4->SetBounds(e2, y, 90, 22);
    DBComboBox1 = new ui::TDBComboBox(d, QStringLiteral("DBComboBox1"), ds, QStringLiteral("DESC_TIPO_DESCONTO"));
    // These texts are data, not only captions: the calculation of the net value compares the field
    // with "%" and treats anything else as an amount. Changing them here alone would change how
    // discounts are computed.
    DBComboBox1->SetItems({QStringLiteral("%"), QStringLiteral("$")});
    DBComboBox1->SetBounds(e2 + 96, y, 76, 22);
    Rotulo(d, QStringLiteral("Label22"), QStringLiteral("Até"), c3, y, 90);
    DBDateEdit4 = new ui::TcxDBDateEdit(d, QStringLiteral("DBDateEdit4"), ds, QStringLiteral("DATA_DESCONTO"));
    DBDateEdit4->SetBounds(e3, y, 110, 22);
    y += 30;
    Rotulo(d, QStringLiteral("Label23"), QStringLiteral("Desconto Diário"), c1, y);
    DBEdit16 = new ui::TDBEdit(d, QStringLiteral("DBEdit16"), ds, QStringLiteral("DESCONTO_DIARIO"));
    DBEdit16->SetBounds(e1, y, 70, 22);
    Rotulo(d, QStringLiteral("Label24"), QStringLiteral("Até Vencimento"), e1 + 76, y, 100);
    Rotulo(d, QStringLiteral("Label25"), QStringLiteral("Taxa de Boleto"), c2, y, 100);
    dbEdtTaxaBoleto = new ui::TDBEdit(d, QStringLiteral("dbEdtTaxaBoleto"), ds, QStringLiteral("TAXA_BOLETO"));
    dbEdtTaxaBoleto->SetBounds(e2, y, 90, 22);
    Rotulo(d, QStringLiteral("Label26"), QStringLiteral("Valor Atualizado"), c3, y, 100);
    DBText7 = new ui::TDBText(d, QStringLiteral("DBText7"), ds, QStringLiteral("VALOR_ATUALIZADO"));
    DBText7->SetBounds(e3, y + 3, 110, 18);
    DBText7->SetFontBold(true);
    y += 30;
    Rotulo(d, QStringLiteral("Label27"), QStringLiteral("Banco"), c1, y);
    DBEdit10 = new ui::TDBEdit(d, QStringLiteral("DBEdit10"), ds, QStringLiteral("CODIGO_BANCO"));
    DBEdit10->SetBounds(e1, y, 50, 22);
    b_Banco = Lupa(d, "b_Banco", e1 + 52, y);
    DBText6 = new ui::TDBText(d, QStringLiteral("DBText6"), ds, QStringLiteral("NOME_BANCO"));
    DBText6->SetBounds(e1 + 80, y + 3, 300, 18);
    Rotulo(d, QStringLiteral("Label28"), QStringLiteral("Nº Banco"), c3, y, 100);
    DBEdit11 = new ui::TDBEdit(d, QStringLiteral("DBEdit11"), ds, QStringLiteral("NUMERO_TITULO_BANCO"));
    DBEdit11->SetBounds(e3, y, 110, 22);
    y += 30;
    Rotulo(d, QStringLiteral("Label29"), QStringLiteral("Despesas"), c1, y);
    DBEdit14 = new ui::TDBEdit(d, QStringLiteral("DBEdit14"), ds, QStringLiteral("DESPESAS"));
    DBEdit14->SetBounds(e1, y, 110, 22);
    Rotulo(d, QStringLiteral("Label30"), QStringLiteral("Criado por"), c2, y, 100);
    auto *criacao = new ui::TDBText(d, QStringLiteral("DBText8"), ds, QStringLiteral("USUARIO_CRIACAO"));
    criacao->SetBounds(e2, y + 3, 150, 18);
    Rotulo(d, QStringLiteral("Label31"), QStringLiteral("Situação"), c3, y, 100);
    auto *situacao = new ui::TDBText(d, QStringLiteral("DBText9"), ds, QStringLiteral("SITUACAO"));
    situacao->SetBounds(e3, y + 3, 150, 18);
    y += 34;
    pgcObservacao = new ui::TPageControl(d, QStringLiteral("pgcObservacao"));
    pgcObservacao->SetBounds(c1, y, 870, 110);
    auto *obs = pgcObservacao->AddPage(QStringLiteral("tbsObservacao"), QStringLiteral("Observação"));
    auto *obsPag = pgcObservacao->AddPage(QStringLiteral("tbsObservacaoPagFor"), QStringLiteral("Observação Pagamento Eletrônico"));
    edmObservacao = new ui::TcxDBMemo(obs, QStringLiteral("edmObservacao"), ds, QStringLiteral("OBSERVACAO"));
    edmObservacao->SetAlign(ui::alClient);
    edmObservacao->MaxLength = 1024;
    edmObservacaoPagFor = new ui::TcxDBMemo(obsPag, QStringLiteral("edmObservacaoPagFor"), ds, QStringLiteral("OBSERVACAO_PAGFOR"));
    edmObservacaoPagFor->SetAlign(ui::alClient);
    edmObservacaoPagFor->MaxLength = 40;

    // ---- cost tab buttons and occurrences (their screens are their own)
    b_adiciona = new ui::TSpeedButton(TabSheet2, QStringLiteral("b_adiciona"));
    b_adiciona->SetCaption(QStringLiteral("&Adiciona"));
    b_adiciona->SetBounds(8, 8, 90, 24);
    b_modifica = new ui::TSpeedButton(TabSheet2, QStringLiteral("b_modifica"));
    b_modifica->SetCaption(QStringLiteral("&Modifica"));
    b_modifica->SetBounds(100, 8, 90, 24);
    b_exclui = new ui::TSpeedButton(TabSheet2, QStringLiteral("b_exclui"));
    b_exclui->SetCaption(QStringLiteral("&Exclui"));
    b_exclui->SetBounds(192, 8, 90, 24);
    b_add_ocorrencia = new ui::TSpeedButton(TabSheet5, QStringLiteral("b_add_ocorrencia"));
    b_add_ocorrencia->SetCaption(QStringLiteral("Adiciona"));
    b_add_ocorrencia->SetBounds(8, 8, 90, 24);
    b_del_ocorrencia = new ui::TSpeedButton(TabSheet5, QStringLiteral("b_del_ocorrencia"));
    b_del_ocorrencia->SetCaption(QStringLiteral("Exclui"));
    b_del_ocorrencia->SetBounds(100, 8, 90, 24);

    // ---- "Modalidade Pagamento", "Favorecido"
    CriaInstrucoes();

    // ---- approval history
    DS_HistoricoAprovacao.SetDataSet(&Q_HistoricoAprovacao);
    DBGridAprovacao = new ui::TDBGrid(tbsHistoricoAprovacao, QStringLiteral("DBGridAprovacao"));
    DBGridAprovacao->SetAlign(ui::alClient);
    // The rows come from a union with literal columns, so the grid is for reading only.
    DBGridAprovacao->ReadOnly = true;
    DBGridAprovacao->AddColumn(QStringLiteral("TIPO"), QStringLiteral("Tipo"), 140);
    DBGridAprovacao->AddColumn(QStringLiteral("USUARIO"), QStringLiteral("Usuário"), 160);
    DBGridAprovacao->AddColumn(QStringLiteral("DATA"), QStringLiteral("Data"), 160);
    DBGridAprovacao->SetDataSource(&DS_HistoricoAprovacao);

    // ---- queries
    for (db::TQuery *q : {&Q_ValorAtualizado, &Q_Baixa,
                          &Q_Custo_Titulo_Pagar, &Q_HistoricoAprovacao, &Q_Parametros})
        q->DatabaseName = QStringLiteral("Data_Base");
    Q_ValorAtualizado.Name = QStringLiteral("Q_ValorAtualizado");
    // The server function works from the key, so it sees the title as the database holds it;
    // amounts typed on the screen and not yet sent do not count. "Today" is the server's day.
    Q_ValorAtualizado.SQL().SetText(QStringLiteral(
        "select /* PRG #4044 */ TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE) )  valor_atualizado"
        "  from TOLVA_FIN.TITULO_PAGAR T where T.SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo_pagar"));
    Q_Custo_Titulo_Pagar.Name = QStringLiteral("Q_Custo_Titulo_Pagar");
    Q_Custo_Titulo_Pagar.SQL().SetText(QStringLiteral(
        "SELECT /*PRG #4044*/ C.* FROM TOLVA_FIN.CUSTO_TITULO_PAGAR C WHERE C.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR"));
    Q_HistoricoAprovacao.Name = QStringLiteral("Q_HistoricoAprovacao");
    // Puts the creation of the title and its approval steps into one list. The literal 0 and 1 in
    // ORDEM keep the creation row first, and the approvals follow by id. ORDER BY goes by column
    // position (4 is ORDEM, 5 is ID, 3 is DATA), so a column inserted before these would change
    // the sorting. A type outside the four letters, null included, reads "Pendente".
    Q_HistoricoAprovacao.SQL().SetText(QStringLiteral(
        "SELECT /*PRG #4044*/ 'Criação' TIPO, T.USUARIO_CRIACAO USUARIO, T.DATA_CRIACAO DATA, 0 ORDEM, 0 ID"
        "  FROM TOLVA_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR"
        " UNION ALL SELECT DECODE(A.TIPO, 'V', 'Visto', 'A', 'Aprovação', 'R', 'Redirecionada', 'N', 'Não Aprovado', 'Pendente'),"
        "       A.USUARIO, A.DATA, 1, A.ID_TITULO_PAGAR_APROVACAO"
        "  FROM TOLVA_FIN.TITULO_PAGAR_APROVACAO A WHERE A.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR"
        " ORDER BY 4, 5, 3"));
    Q_HistoricoAprovacao.DeclareFieldType(QStringLiteral("DATA"), db::ftDateTime);
    Q_Parametros.Name = QStringLiteral("Q_Parametros");
    // MAX without GROUP BY gives exactly one row even if no company matches, which lets FormShow
    // read the first field without an empty test. A null setting counts as 1, and company 0 takes
    // the highest value among all companies.
    Q_Parametros.SQL().SetText(QStringLiteral(
        "SELECT /*PRG #4044*/ MAX(NVL(QTDE_APROVACAO_FINANCEIRA, 1)) QTDE_APROVACAO_FINANCEIRA FROM TOLVA_FIN.PARAMETROS"
        " WHERE (:codigo_empresa = 0 OR CODIGO_EMPRESA = :codigo_empresa)"));
    // Takes the company from the current record at every open, so a plain Close and Open is enough
    // to refresh the query. The cast to a reference would throw for a dataset of another type; the
    // handler is attached to a TQuery only.
    Q_Parametros.BeforeOpen = [this](db::TDataSet &d) {
        dynamic_cast<db::TQuery &>(d).ParamByName(QStringLiteral("codigo_empresa"))
            .SetAsFloat(Numero(T().FieldValues(QStringLiteral("CODIGO_EMPRESA"))));
    };

    // ---- exits of the amounts
    dbMultaPerc->OnExit = [this](QObject *s) { dbMultaPercExit(s); };
    DBEdit8->OnExit = [this](QObject *s) { DBEdit8Exit(s); };
    // Shares the handler of the fine field because that is where the limit date of the discount is
    // checked against the due date. Leaving either field runs both the check and the
    // recalculation.
    DBDateEdit4->OnExit = [this](QObject *s) { DBEdit8Exit(s); };
    dbMoraPerc->OnExit = [this](QObject *s) { dbMoraPercExit(s); };
    DBEdit9->OnExit = [this](QObject *s) { DBEdit9Exit(s); };
    DBEdit12->OnExit = [this](QObject *s) { DBEdit12Exit(s); };
    AdrockDBCalcEdit4->OnExit = [this](QObject *s) { AdrockDBCalcEdit4Exit(s); };
    DBComboBox1->OnExit = [this](QObject *s) { DBComboBox1Exit(s); };
    DBEdit16->OnExit = [this](QObject *s) { DBEdit16Exit(s); };
    dbEdtTaxaBoleto->OnExit = [this](QObject *s) { dbEdtTaxaBoletoExit(s); };
    CriaVisoes();
    CriaHistoricoRelatorio();
    CriaCampos();
    // A starting value only; FormShow chooses again by what is enabled.
    FirstTabField = RG_Origem;
}

// Releases by hand, in a set order, what would otherwise go with the child widgets. Each pointer
// is set to null after its delete so nothing that still runs can follow it to a freed helper.
TF_Titulo_Pagar_Detalhe::~TF_Titulo_Pagar_Detalhe()
{
    // The tabs' helpers and the modality form unhook themselves from this
    // screen's queries: they must go while those still exist, not with the
    // widget's children after the members are gone.
    F_Titulo_Pagar_Detalhe_Modalidade.reset();
    delete Distribuicao;
    Distribuicao = nullptr;
    delete Ocorrencias;
    Ocorrencias = nullptr;
    delete Anexos;
    Anexos = nullptr;
    // Another instance may be the one held globally; the test keeps this destruction from dropping
    // it.
    if (F_Titulo_Pagar_Detalhe.Made() == this)
        F_Titulo_Pagar_Detalhe = nullptr;
}

void TF_Titulo_Pagar_Detalhe::FormCreate(QObject *Sender)
{
    // The base goes first, and the rest of the method adds the parts that depend on the
    // configuration or on helper objects.
    TF_DetailGrid2::FormCreate(Sender);
    nao_gravou = false;
    LigaOrigem();
    // The modality form, owned by the detail (the other sub-forms are their own screens).
    F_Titulo_Pagar_Detalhe_Modalidade.reset();
    // The previous form was released before this one is made. A plain assignment would build the
    // new form while the old one was still hooked to the same queries.
    F_Titulo_Pagar_Detalhe_Modalidade = CriaModalidade(this);
    // The cost tab takes over Q_Custo_Titulo_Pagar and fills the save hooks,
    // so it must exist before any show or save.
    delete Distribuicao;
    // Deleting first lets FormCreate run again without leaving the earlier helpers hooked. On the
    // first run these pointers must be null, for which delete does nothing.
    delete Ocorrencias;
    delete Anexos;
    Distribuicao = new TTituloPagarDistribuicao(*this);
    Ocorrencias = new TTituloPagarOcorrencias(*this);
    Anexos = new TTituloPagarAnexos(*this);
    // The lambda reads the member when the tab is shown, not now, so it follows the helper if
    // FormCreate replaces it.
    tabAnexos->OnShow = [this](QObject *) { Anexos->tabAnexosShow(nullptr); };
    // Both hooks are read at the click, so the instalment screen gets what the cost tab has filled
    // in by then, not what was there when the button was wired.
    b_parcela->OnClick = [this](QObject *) {
        GerarParcelasTitulo(*this, GeraCustoTituloPagar, Verifica_Rateio);
    };
    // The academic item exists only where academic titles are in use; the
    // indices after it move with it.
    QStringList captions = {QStringLiteral("Notas de Entradas"), QStringLiteral("Contratos"), QStringLiteral("Adiantamento"),
                            QStringLiteral("Outras Despesas"), QStringLiteral("Previsões")};
    // Position i here is the stored code for caption i above, so the two lists must grow together
    // and in the same order. Without the academic item "O" is at 5 and "L" at 6; with it "C" takes
    // 5 and they move to 6 and 7. Hence other methods look these two up through IndiceOrigem.
    QStringList valores = {QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("D"), QStringLiteral("P")};
    if (ChaveLigada(QStringLiteral("utiliza_academico"))) {
        captions << QStringLiteral("Acadêmico");
        valores << QStringLiteral("C");
    }
    captions << QStringLiteral("Conversão") << QStringLiteral("Folha Pagamento");
    valores << QStringLiteral("O") << QStringLiteral("L");
    RG_Origem->SetItems(captions);
    RG_Origem->Values = valores;
    // Index 2 is "A", the advance. It can be written as a number because it comes before the
    // optional item and never moves.
    RG_Origem->SetItemEnabled(2, AdiantamentoFornecedorDetalhe);
}

// Lets the modality form go before the base cleans up. The destructor resets the same pointer
// again, which does nothing once it is empty.
void TF_Titulo_Pagar_Detalhe::FormDestroy(QObject *Sender)
{
    F_Titulo_Pagar_Detalhe_Modalidade.reset();
    TF_DetailGrid2::FormDestroy(Sender);
}

// A null MainTable counts as not editing, so the question can be asked before a record is
// attached. Insert and edit are treated alike; callers that need the difference test the state
// themselves.
bool TF_Titulo_Pagar_Detalhe::EmEdicao() const
{
    return MainTable && (MainTable->State() == db::dsEdit || MainTable->State() == db::dsInsert);
}

// Entries that AsControl does not recognise are skipped. Only the enabled state changes here, not
// the colour: fields that should look closed need Cor or an explicit SetColor afterwards.
void TF_Titulo_Pagar_Detalhe::Habilita(std::initializer_list<QWidget *> controles, bool on)
{
    for (QWidget *w : controles)
        if (auto *c = ui::AsControl(w))
            c->SetEnabled(on);
}

// Derives the colour from the enabled state at this moment, so it belongs after the last rule that
// touches the control. It does not look at read-only.
void TF_Titulo_Pagar_Detalhe::Cor(QWidget *w)
{
    if (auto *c = ui::AsControl(w))
        c->SetColor(c->Enabled() ? ui::clWindow : ui::clBtnFace);
}

// A closed query counts as having no cost rows, and IsEmpty is asked only of an open one.
bool TF_Titulo_Pagar_Detalhe::TemLinhasCusto() { return Q_Custo_Titulo_Pagar.Active() && !Q_Custo_Titulo_Pagar.IsEmpty(); }

// The colour is set along with the state because disabling alone does not repaint the field grey.
// HabilitaDataEmissao can open it again.
void TF_Titulo_Pagar_Detalhe::FechaDataEmissao()
{
    DBDateEdit1->SetEnabled(false);
    DBDateEdit1->SetColor(ui::clBtnFace);
}

// The code field becomes read-only but is not disabled. Since Cor judges by the enabled state
// alone, calling it on this field afterwards could paint it as editable again.
void TF_Titulo_Pagar_Detalhe::TravaEmpresa()
{
    DBEdit20->SetReadOnly(true);
    DBEdit20->SetColor(ui::clBtnFace);
    b_Empresa->SetEnabled(false);
}

// A conversion title may not change its origin at all, so the whole group is closed. For any other
// origin only the conversion item is closed, so that nobody picks it by hand. The payroll item is
// closed in both cases, and the advance item follows its own flag.
void TF_Titulo_Pagar_Detalhe::AjustaOrigem(const QString &origem)
{
    const int conversao = IndiceOrigem(QStringLiteral("O")), folha = IndiceOrigem(QStringLiteral("L"));
    if (origem != QLatin1String("O"))
        RG_Origem->SetItemEnabled(conversao, false);
    else
        RG_Origem->SetEnabled(false);
    RG_Origem->SetItemEnabled(folha, false);
    RG_Origem->SetItemEnabled(2, AdiantamentoFornecedorDetalhe);
}

// Data replication fixes the company. Both states are written in either direction, so a call here
// overrides earlier rules for these controls; that is why FormShow opens them again for a new
// title after this has run.
void TF_Titulo_Pagar_Detalhe::RegraEmpresa()
{
    const bool replica = ChaveLigada(QStringLiteral("utiliza_replicacao_dados"));
    DBEdit20->SetEnabled(!replica);
    b_Empresa->SetEnabled(!replica);
    DBEdit20->SetReadOnly(replica);
}

// Origins "M", "T" and "A" show the tab and the emission label in the header; any other origin, an
// empty one included, hides both.
void TF_Titulo_Pagar_Detalhe::RegraAbaOrigem()
{
    const bool mostra = QStringList{"M", "T", "A"}.contains(Texto(T().FieldValues(QStringLiteral("ORIGEM"))));
    Label32->SetVisible(mostra);
    TabSheet6->SetTabVisible(mostra);
}

// ---- show

void TF_Titulo_Pagar_Detalhe::FormShow(QObject *Sender)
{
    // Comes first because EmEdicao answers from MainTable. What follows is a sequence of layers:
    // queries, approval state, general blocking, then the special cases of integration, returns,
    // payroll, invoices and working capital. The last rule to touch a control wins, so the place
    // where a new rule is added decides whether it holds.
    MainTable = &Browse->Q_TituloPagar;
    // A key that gave no row is no title to show.
    const bool inexistente = !EmEdicao() && (!T().Active() || T().IsEmpty());
    // A null key stands in when there is no title, which avoids reading a field of a closed or
    // empty query.
    const QVariant chave = inexistente ? QVariant() : T().FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"));
    if (!inexistente)
        AntecipaExibicao(chave, InicioExibicao);
    frame::LeDireitos(NO_Insert, NO_Update, NO_Delete);
    // Leaves before the base show and before any detail query is opened. The cancel result tells a
    // modal caller that nothing was edited.
    if (inexistente) {
        ui::MessageDlg(QStringLiteral("Título inexistente ou título já foi baixado !"), ui::mtWarning, ui::mbOK);
        SetModalResult(ui::mrCancel);
        return;
    }
    pgcObservacao->SetActivePageIndex(0);
    Q_Total.Close();
    Q_Total.ParamByName(QStringLiteral("CHAVE")).SetValue(chave);
    Q_Total.Open();
    // An advance's tab is its compensation: invoices above, settlements and totals below.
    const bool compensacao = Texto(Browse->Q_TituloPagar.FieldValues(QStringLiteral("ORIGEM"))) == QLatin1String("A");
    p_Total->SetVisible(compensacao);
    gbTipoBaixa->SetVisible(compensacao);
    // Stacks the three boxes with 4 pixels between them: the first ends at 164 and the next starts
    // at 168, which ends at 288 before the totals at 292. Without compensation the invoice box
    // takes the height alone.
    if (compensacao) {
        gbNotaEntrada->SetBounds(4, 4, 872, 160);
        gbTipoBaixa->SetBounds(4, 168, 872, 120);
        p_Total->SetBounds(4, 292, 872, 34);
    } else {
        gbNotaEntrada->SetBounds(4, 4, 872, 320);
    }
    TabSheet6->SetCaption(compensacao ? QStringLiteral("Compensação") : QStringLiteral("Nota Entrada"));
    // While this flag is set AtivaDesativaControle does nothing and FormClose skips the
    // minimum-term check, so a value left from an earlier show must not survive.
    aprovacao = false;
    if (Texto(U_TOLVA::BuscaConfiguracao(QStringLiteral("CALCULO_FATURAMENTO"))) == QLatin1String("METODO_C"))
        lblEmissao->SetCaption(QStringLiteral("Movimento"));
    // Takes the first enabled control in the order origin, site, company; the species field is the
    // fallback and is not tested. The casts give the conditional operator one common type for the
    // different control classes.
    FirstTabField = RG_Origem->Enabled() ? static_cast<QWidget *>(RG_Origem)
                    : DBEdit13->Enabled() ? static_cast<QWidget *>(DBEdit13)
                    : DBEdit20->Enabled() ? static_cast<QWidget *>(DBEdit20)
                                          : static_cast<QWidget *>(DBEdit15);
    TF_DetailGrid2::FormShow(Sender);
    plano_contas_unificado = int(Numero(U_TOLVA::BuscaConfiguracao(QStringLiteral("plano_contas_unificado"))));
    PageControl1->SetActivePage(TabSheet1);
    // The main amount's format is copied so every money field of the title shows the same
    // decimals. Names the query does not have are skipped through FindField.
    const QString formato = T().FieldByName(QStringLiteral("VALOR")).DisplayFormat();
    for (const char *n : {"MULTA", "MORA_DIARIA", "DESPESAS", "ABATIMENTO", "VALOR_PAGO", "VALOR_LIQUIDO", "DESCONTO", "DESCONTO_DIARIO"})
        if (db::TField *f = T().FindField(QString::fromLatin1(n)))
            f->SetDisplayFormat(formato);
    // The bound controls show the values in their new formats.
    Browse->DS_TituloPagar.Notify(db::TDataSource::Changed);
    // "Cotação Dia" only for a third currency.
    const double indice = Numero(T().FieldValues(QStringLiteral("CODIGO_INDICE")));
    const double nacional = Numero(U_TOLVA::BuscaConfiguracao(QStringLiteral("MOEDA_NACIONAL")));
    const double estrangeira = Numero(U_TOLVA::BuscaConfiguracao(QStringLiteral("MOEDA_ESTRANGEIRA1")));
    // With the national currency as 1 and the foreign one as 2, for example, a title in currency 3
    // shows the quotation and a title in 1 or 2 does not. A null currency shows none.
    const bool cotacao = !T().FieldByName(QStringLiteral("CODIGO_INDICE")).IsNull() && indice != nacional && indice != estrangeira;
    LegendasMoedas();
    Label45->SetVisible(cotacao);
    DBText28->SetVisible(cotacao);
    AbreVisoes(chave);
    // Reopens a query for the title on show. The close comes first because the form may be shown
    // again for another key, and the old rows would otherwise remain.
    auto abre = [&chave](db::TQuery &q) {
        q.Close();
        q.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetValue(chave);
        q.Open();
    };
    abre(Q_Custo_Titulo_Pagar);
    abre(Q_Titulo_Modalidade);
    // The portfolio value the rows' opening may have stored made the reads
    // sent ahead stale: the rest of the show's go again, together.
    AntecipaExibicao(chave, AposInstrucoes);
    abre(Q_Total_Modalidade);
    // Occurrences and attachments list the rows of the key just opened.
    if (Ocorrencias)
        Ocorrencias->Abre();
    if (Anexos)
        Anexos->Abre();
    Q_HistoricoCancelamentoPagFor.Close();
    Q_HistoricoCancelamentoPagFor.ParamByName(QStringLiteral("sequencial_titulo_pagar")).SetValue(chave);
    Q_HistoricoCancelamentoPagFor.Open();
    TabSheet7->SetTabVisible(!Q_HistoricoCancelamentoPagFor.IsEmpty());
    // No parameter is set at this point: the BeforeOpen handler fills in the company of the
    // current record.
    Q_Parametros.Close();
    Q_Parametros.Open();
    Q_HistoricoAprovacao.Close();
    Q_HistoricoAprovacao.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetValue(chave);
    Q_HistoricoAprovacao.Open();
    // The history matters only where a payment needs more than one approval. A company with 2
    // shows the tab; one with 1, or with the setting left null, does not.
    tbsHistoricoAprovacao->SetTabVisible(Numero(Q_Parametros.Fields(0).Value()) > 1);
    Q_NotaEntrada.Close();
    Q_NotaEntrada.Open();
    Q_TipoBaixa.Close();
    Q_TipoBaixa.ParamByName(QStringLiteral("CHAVE")).SetValue(chave);
    Q_TipoBaixa.Open();
    // A new title without an origin starts as an invoice title. This has to precede the call of
    // RG_OrigemChange below, which then finds an origin in the record.
    if (EmEdicao() && Texto(T().FieldValues(QStringLiteral("ORIGEM"))).isEmpty())
        T().FieldByName(QStringLiteral("ORIGEM")).SetAsString(QStringLiteral("M"));
    DesvinculaNotas = false;
    // Called by hand because showing a record is not a change made by the user, yet the controls
    // must follow the origin just loaded.
    RG_OrigemChange(nullptr);
    // Only a notice; the show goes on and nothing is blocked.
    if (const TLeitura cheque = LeituraPedidoCheque(chave); Numero(Valor(cheque.first, cheque.second)) == 1)
        ui::MessageDlg(QStringLiteral("ATENÇÃO: Já foi efetuado um pedido de cheque para este título !"), ui::mtInformation, ui::mbOK);
    EstadosDaExibicao();
    // An integrated title, with both an integration date and a record number other than 0, may
    // still have its origin changed, so this reopens what the approval rules may have closed.
    if (!T().FieldByName(QStringLiteral("DATA_INTEGRACAO")).IsNull() &&
        Numero(T().FieldValues(QStringLiteral("NUMERO_RECNO_DATAFLEX"))) != 0)
        RG_Origem->SetEnabled(true);
    gerou_parcela = 0;
    // Comes after the approval rules so that its general blocking has the last word over them, and
    // before the special cases that reopen single controls.
    AtivaDesativaControle();
    // Integrated titles: the collection site and supplier follow the integration.
    const bool metodoC = Texto(U_TOLVA::BuscaConfiguracao(QStringLiteral("CALCULO_FATURAMENTO"))) == QLatin1String("METODO_C");
    if (metodoC) {
        std::unique_ptr<db::TQuery> q;
        U_TOLVA::AbreConsulta(q, QStringLiteral("SELECT /*PRG #4044*/ numero_recno_dataflex, data_integracao FROM tolva_fin.titulo_pagar "
                                                " Where sequencial_titulo_pagar = :sequencial_titulo_pagar "),
                              {{QStringLiteral("sequencial_titulo_pagar"), chave}});
        // Asks for the stored row instead of trusting the record in memory. Only a title that
        // already has an integration number gets its collection site and supplier opened.
        if (!q->IsEmpty() && !Vazio(q->Fields(0).Value())) {
            Habilita({DBEdit13, B_Local, DBEdit2, b_Fornecedor}, true);
            DBEdit2->SetColor(ui::clWindow);
        }
    }
    // Decides the collection site while editing. The day count uses the original due date now in
    // the record, so an unsaved change of that date already counts.
    if (EmEdicao() && metodoC) {
        std::unique_ptr<db::TQuery> q;
        U_TOLVA::AbreConsulta(q, QStringLiteral(" Select /*PRG #4044*/ sequencial_titulo_pagar, (trunc(:data_vencimento_original) - trunc(sysdate)) dias, "
                                                "numero_recno_dataflex, data_integracao, situacao_aprovacao "
                                                "   From tolva_fin.titulo_pagar  Where sequencial_titulo_pagar = :sequencial_titulo_pagar "),
                              {{QStringLiteral("data_vencimento_original"), T().FieldValues(QStringLiteral("DATA_VENCIMENTO_ORIGINAL"))},
                               {QStringLiteral("sequencial_titulo_pagar"), chave}});
        if (!q->IsEmpty()) {
            // An integration number opens the site in any state. Otherwise only an edit can open
            // it, when more than one day is left: due in two days opens it, due tomorrow gives 1
            // and closes it. The browse's flag or a refused approval ("N") opens it regardless of
            // the days.
            const bool editando = T().State() == db::dsEdit;
            bool local = false;
            if (!Vazio(q->FieldValues(QStringLiteral("numero_recno_dataflex"))))
                local = true;
            else if (editando)
                local = Numero(q->FieldValues(QStringLiteral("dias"))) > 1;
            if (editando && (Browse->titulo || Texto(q->FieldValues(QStringLiteral("situacao_aprovacao"))) == QLatin1String("N")))
                local = true;
            // An insert without an integration number is left as the earlier rules set it.
            if (!Vazio(q->FieldValues(QStringLiteral("numero_recno_dataflex"))) || editando)
                Habilita({DBEdit13, B_Local}, local);
        }
    }
    // Return mode: the refund's company, customer and value come from the browse.
    if (Browse->utiliza_devolucao == 1 && EmEdicao()) {
        // Writes through FindField so a column absent from the browse's query is skipped instead
        // of raising an error.
        auto poe = [this](const char *campo, const QVariant &v) {
            if (db::TField *f = T().FindField(QString::fromLatin1(campo)))
                f->SetValue(v);
        };
        poe("CODIGO_EMPRESA", Browse->v_EmpresaDevolucao);
        poe("CODIGO_FORNECEDOR", Browse->v_ClienteDevolucao);
        poe("RAZAO_SOCIAL_FORNECEDOR",
            U_TOLVA::BuscaCampo(QStringLiteral("TOLVA_MAT.Fornecedor"), QStringLiteral("Razao_Social"),
                                QStringLiteral("Codigo_Fornecedor"), {}, Browse->v_ClienteDevolucao));
        poe("VALOR", Browse->v_ValorDevolucao);
        poe("DATA_EMISSAO", U_TOLVA::DataHoraServidor());
        // A return produces one title with fixed data, so starting another from here is closed
        // both on the toolbar and in the menu.
        B_Novo->SetEnabled(false);
        Novo1->Enabled = false;
        if (DBEdit1->isEnabled() && DBEdit1->isVisible())
            DBEdit1->SetFocus();
    }
    // A title with payments keeps its currency.
    if (DBEdit4->Enabled()) {
        // Q_Baixa holds the settlements. The test only runs while the currency is still enabled,
        // so it can close the field but never reopen one that another rule closed.
        const bool pago = !Q_Baixa.IsEmpty();
        Habilita({DBEdit4, b_indice}, !pago);
    }
    // Undoes RegraEmpresa for a new title: with replication on, the company would otherwise be
    // closed before it was ever filled in.
    if (T().State() == db::dsInsert) {
        DBEdit20->SetEnabled(true);
        DBEdit20->SetReadOnly(false);
        b_Empresa->SetEnabled(true);
    }
    BuscaLocalCobrancaUsuario();
    // Read this late because the steps above may have written the origin, such as the "M" given to
    // a new title.
    const QString origem = Texto(T().FieldValues(QStringLiteral("ORIGEM")));
    const QString origemBrowse = origem;
    // Follows the rule of AjustaOrigem for conversions; the payroll item below differs, as it is
    // closed only while the record is being edited.
    if (origemBrowse != QLatin1String("O"))
        RG_Origem->SetItemEnabled(IndiceOrigem(QStringLiteral("O")), false);
    else
        RG_Origem->SetEnabled(false);
    if (EmEdicao())
        RG_Origem->SetItemEnabled(IndiceOrigem(QStringLiteral("L")), false);
    // Payroll titles are closed field by field. The note for electronic payment is not in the list
    // and keeps the state it had.
    if (origem == QLatin1String("L"))
        Habilita({DBEdit1, DBEdit2, DBEdit13, DBEdit15, DBEdit18, DBEdit20, DBEdit4, DBEdit7, dbMultaPerc, dbMoraPerc,
                  DBEdit12, DBEdit8, DBEdit9, DBEdit14, DBEdit11, DBEdit16, DBEdit10, dbEdtTaxaBoleto, dbdtDocumento,
                  B_Local, b_Empresa, B_Especie, b_Fornecedor, B_Contrato, b_Matricula, b_indice, b_Banco, DBDateEdit1,
                  DBDateEdit2, DBDateEdit3, DBDateEdit4, edmObservacao, DBComboBox1, AdrockDBCalcEdit4, RG_Origem},
                 false);
    MostraFechamentoCambio();
    RG_Origem->SetItemEnabled(2, AdiantamentoFornecedorDetalhe);
    // An advance stays with its supplier and origin and cannot be split into instalments.
    if (origem == QLatin1String("A"))
        Habilita({RG_Origem, DBEdit2, b_Fornecedor, b_parcela}, false);
    desabilita_origem_avulso();
    // A title tied to an entry's taxation, or one whose invoice is closed, is shut as a whole
    // first and then opened piece by piece. The order matters: run afterwards, the two general
    // calls would shut the exceptions again.
    if (!T().FieldByName(QStringLiteral("SEQUENCIAL_TRIBUTACAO_ENTRADA")).IsNull() || v_nota_entrada_fechado) {
        U_TOLVA::HabilitaControles(Panel1, false);
        U_TOLVA::HabilitaControles(PageControl1, false);
        Habilita({b_modifica, SpeedButton2}, true);
        Habilita({b_adiciona, b_parcela, SpeedButton3, b_exclui}, false);
        // A closed invoice also blocks the discount. The other case still allows notes and
        // occurrences, and it reopens SpeedButton3, which the line above has just closed.
        if (v_nota_entrada_fechado)
            Habilita({AdrockDBCalcEdit4, DBComboBox1}, false);
        else
            Habilita({edmObservacao, edmObservacaoPagFor, SpeedButton3, TabSheet5, b_add_ocorrencia, b_del_ocorrencia}, true);
    }
    habilita_origem_previsao();
    // Contract titles are made from their contract: no New here.
    if (origem == QLatin1String("T") || (origem == QLatin1String("P") && Browse->v_CadastroContrato)) {
        B_Novo->SetVisible(false);
        B_Novo->SetEnabled(false);
        Novo1->Visible = false;
        Novo1->Enabled = false;
        // Clearing the shortcut removes the keyboard way to the command as well, not just the
        // visible item.
        Novo1->ShortCut = 0;
    }
    // Company and supplier of an invoice title come with the invoice, so they are closed whatever
    // the rules above decided.
    if (origem == QLatin1String("M"))
        Habilita({DBEdit20, b_Empresa, DBEdit2, b_Fornecedor}, false);
    // Placed after the rules above so the colours match the state these nine controls have
    // reached.
    for (QWidget *w : std::initializer_list<QWidget *>{DBEdit20, DBEdit15, DBEdit1, DBEdit7, DBEdit2, DBEdit4, DBDateEdit1,
                                                       DBDateEdit2, DBDateEdit3})
        Cor(w);
    // Working-capital titles leave only the current due date open. That field sits on the first
    // tab, so it has to be opened after the whole tab is closed.
    if (Browse->vCapitalGiro) {
        U_TOLVA::HabilitaEdicaoControles(Panel1, false);
        U_TOLVA::HabilitaEdicaoControles(TabSheet1, false);
        U_TOLVA::HabilitaEdicaoControles(TabSheet2, false);
        U_TOLVA::HabilitaCampo(DBDateEdit3, true);
        U_TOLVA::HabilitaCampo(DBDateEdit2, false);
        U_TOLVA::HabilitaEdicaoControles(TabSheet4, false);
        U_TOLVA::HabilitaEdicaoControles(TabSheet5, false);
    }
    {
        // The conversion the title took part in, on either side.
        const TLeitura leitura = LeituraConversao(chave);
        const QVariant conversao = Valor(leitura.first, leitura.second);
        // Sent ahead for a title in no conversion; for one in a conversion both sides go together now.
        for (db::TQuery *q : {&Q_ConversaoOrigem, &Q_ConversaoDestino}) {
            // Both queries need their key before they are sent together, which is why setting and
            // opening are separate loops.
            q->Close();
            q->ParamByName(QStringLiteral("SEQUENCIAL_CONVERSAO")).SetAsFloat(Numero(conversao));
        }
        db::TQuery::OpenAhead({&Q_ConversaoOrigem, &Q_ConversaoDestino});
        for (db::TQuery *q : {&Q_ConversaoOrigem, &Q_ConversaoDestino})
            q->Open();
        // The destination side decides: a conversion without resulting titles does not show the
        // tab.
        tbs_Conversao->SetTabVisible(!Q_ConversaoDestino.IsEmpty());
    }
    Q_TitulosAdiantamento.Close();
    Q_TitulosAdiantamento.ParamByName(QStringLiteral("sequencial_titulo_pagar")).SetValue(chave);
    Q_TitulosAdiantamento.Open();
    tabTitulosAdiantamento->SetTabVisible(!Q_TitulosAdiantamento.IsEmpty());
    // Left until nearly the end so that the browse's rule for the emission date overrides the
    // general rules applied before it.
    HabilitaDataEmissao();
    AbreVisoesFinais(chave);
}

// Sets the controls by approval state. A new title is opened and the method ends. Without the
// approval setting nothing more is done, so the company and distribution rules below do not run
// either. Otherwise there are three cases: not approved opens the fields, approved closes them,
// and an approved forecast ("P") stays mostly open.
void TF_Titulo_Pagar_Detalhe::EstadosDaExibicao()
{
    const QString origem = Texto(T().FieldValues(QStringLiteral("ORIGEM")));
    const QString situacao = Texto(T().FieldValues(QStringLiteral("SITUACAO_APROVACAO")));
    // A forecast made from the contract registration keeps its origin, both when new and after
    // approval.
    const bool origemTravada = origem == QLatin1String("P") && Browse->v_CadastroContrato;
    if (T().State() == db::dsInsert) {
        RG_Origem->SetEnabled(!origemTravada);
        Habilita({DBEdit20, b_Empresa, DBEdit15, B_Especie, DBEdit1, DBDateEdit2, DBDateEdit3, DBEdit4, b_indice, DBEdit7,
                  DBEdit2, b_Fornecedor},
                 true);
        RegraAbaOrigem();
        return;
    }
    if (!ChaveLigada(QStringLiteral("APROVACAO_PAGAMENTO")))
        return;
    // "V" counts as approved just like "A"; any other value, an empty one included, leaves the
    // title editable.
    const bool aprovado = situacao == QLatin1String("A") || situacao == QLatin1String("V");
    if (!aprovado) {
        RG_Origem->SetEnabled(true);
        Habilita({DBEdit15, B_Especie, DBEdit1, DBDateEdit2, DBDateEdit3, DBEdit4, b_indice, DBEdit7, DBEdit2, b_Fornecedor,
                  AdrockDBCalcEdit4, DBComboBox1, DBDateEdit4},
                 true);
        DBComboBox1->SetColor(ui::clWindow);
        RegraAbaOrigem();
    } else if (origem != QLatin1String("P")) {
        // An approved title closes amounts, dates and supplier. The lines after it open the title
        // number and both notes again, since they do not change what was approved.
        Habilita({DBEdit13, B_Local, RG_Origem, DBEdit15, B_Especie, DBDateEdit1, DBDateEdit2, DBDateEdit3, DBEdit4,
                  b_indice, DBEdit7, DBEdit2, b_Fornecedor, AdrockDBCalcEdit4, DBComboBox1, DBDateEdit4},
                 false);
        DBComboBox1->SetColor(ui::clMenu);
        DBEdit1->SetEnabled(true);
        TabSheet6->SetTabVisible(true);
        edmObservacao->SetReadOnly(false);
        edmObservacaoPagFor->SetReadOnly(false);
    } else {
        RG_Origem->SetEnabled(!origemTravada);
        Habilita({DBEdit15, B_Especie, DBEdit1, DBDateEdit2, DBDateEdit3, DBEdit4, b_indice, DBEdit7}, true);
        TabSheet6->SetTabVisible(false);
    }
    RegraEmpresa();
    std::unique_ptr<db::TQuery> q;
    // USER is the database login, so the permission belongs to whoever is connected. If the login
    // has no employee row, altera_distribuicao and the three buttons stay as they were.
    U_TOLVA::AbreConsulta(q, QStringLiteral("SELECT /*PRG #4044*/ ALTERAR_DISTRIBUICAO FROM TOLVA_RH.FUNCIONARIO"
                                            " WHERE USERNAME = USER"));
    if (!q->IsEmpty()) {
        altera_distribuicao = Numero(q->Fields(0).Value()) != 0;
        Habilita({b_adiciona, b_modifica, b_exclui}, altera_distribuicao);
    }
}

// The general switch for titles that may or may not be altered. It writes both directions, so a
// form shown again does not carry over the state of the title before.
void TF_Titulo_Pagar_Detalhe::AtivaDesativaControle()
{
    if (aprovacao)
        return;
    RegraEmpresa();
    // The same set is opened in one branch and closed in the other; keeping it in one list stops
    // the two from drifting apart.
    const std::initializer_list<QWidget *> valores = {DBEdit4, dbMultaPerc, dbMoraPerc, DBEdit12, DBEdit8, DBEdit9,
                                                      DBEdit16, DBEdit10, DBEdit11, DBEdit14, b_indice, b_Banco,
                                                      dbEdtTaxaBoleto};
    if (AtivaOuDesativa) {
        Habilita({DBEdit13, B_Local, b_parcela, b_adiciona, b_modifica, b_exclui, b_add_ocorrencia, b_del_ocorrencia,
                  DBEdit1, b_Matricula},
                 true);
        Habilita(valores, true);
        RG_Origem->SetReadOnly(false);
        B_Novo->SetVisible(true);
        Novo1->Enabled = true;
        for (ui::TMenuItem *m : {Adiciona1, Modifica1, Exclui1})
            m->Enabled = true;
        edmObservacao->SetReadOnly(false);
        edmObservacaoPagFor->SetReadOnly(false);
        return;
    }
    // From here on the title is blocked. Instalments stay available, and the cost buttons follow
    // the permission read in EstadosDaExibicao.
    Habilita({DBEdit13, B_Local}, false);
    RG_Origem->SetReadOnly(true);
    b_parcela->SetEnabled(true);
    if (!altera_distribuicao)
        Habilita({b_adiciona, b_modifica, b_exclui}, false);
    for (ui::TMenuItem *m : {Novo1, Adiciona1, Modifica1, Exclui1})
        m->Enabled = false;
    B_Novo->SetEnabled(false);
    Habilita(valores, false);
    // The company comes from the browse's blocking query, so the parameter is read for the same
    // company that the block was checked for.
    const bool altera = Numero(U_TOLVA::BuscaParametro(
                            QStringLiteral("ALTERA_TITULO_PAGAR"),
                            Browse->Q_BloqueiaAlteracaoTitulo.ParamByName(QStringLiteral("CODIGO_EMPRESA")).Value())) != 0;
    // The company's parameter can allow changes to a blocked title's species, supplier, due dates,
    // value and discount. Interest, fine, bank and currency remain closed in either case.
    Habilita({DBEdit15, DBEdit2, B_Especie, b_Fornecedor, DBDateEdit2, DBDateEdit3, DBEdit7, AdrockDBCalcEdit4,
              DBComboBox1, DBDateEdit4, DBEdit1, b_Matricula},
             altera);
    // Only closes the emission date. When changes are allowed it is left alone, since
    // HabilitaDataEmissao decides that later in the show.
    if (!altera)
        DBDateEdit1->SetEnabled(false);
    DBComboBox1->SetColor(altera ? ui::clWindow : ui::clMenu);
    edmObservacao->SetReadOnly(!altera);
    // Stays read-only even where the parameter allows changes, unlike the general note above.
    edmObservacaoPagFor->SetReadOnly(true);
}

// The browse owns the rule, and the result is written both ways. State and colour go together
// because the final colouring in FormShow has already run by then.
void TF_Titulo_Pagar_Detalhe::HabilitaDataEmissao()
{
    const bool on = Browse->habilitarDataEmissao(T());
    DBDateEdit1->SetEnabled(on);
    DBDateEdit1->SetColor(on ? ui::clWindow : ui::clBtnFace);
}

void TF_Titulo_Pagar_Detalhe::RecarregaTitulo()
{
    // Read before the record is replaced, because the guard below needs the key after the load.
    const QVariant chave = T().FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"));
    // A guard whose destructor does the closing work on every way out: the normal end, the early
    // return for a missing row, and an exception from the query. It reopens the cost rows, closes
    // the header fields and applies the tab rule. Errors from reopening are swallowed because an
    // exception leaving a destructor would end the program.
    struct Depois {
        TF_Titulo_Pagar_Detalhe *f;
        QVariant chave;
        ~Depois()
        {
            try {
                f->Q_Custo_Titulo_Pagar.Close();
                f->Q_Custo_Titulo_Pagar.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetValue(chave);
                f->Q_Custo_Titulo_Pagar.Open();
            } catch (...) {
            }
            f->Habilita({f->RG_Origem, f->DBEdit20, f->b_Empresa, f->DBEdit15, f->B_Especie, f->DBEdit1, f->DBDateEdit2,
                         f->DBDateEdit3, f->DBEdit4, f->b_indice, f->DBEdit7, f->DBEdit2, f->b_Fornecedor},
                        false);
            f->RegraAbaOrigem();
        }
    } depois{this, chave};
    std::unique_ptr<db::TQuery> q;
    // The species code is joined in from its own table, as the title stores only the key of the
    // species. Here both the net and the updated value come from the server function, whereas
    // Calcula_Valor_Liquido works out the net value locally.
    U_TOLVA::AbreConsulta(q, QStringLiteral(
        " SELECT /*PRG #4043*/ T.*, E.CODIGO_ESPECIE,"
        " TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE)) VALOR_LIQUIDO,"
        " TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE)) VALOR_ATUALIZADO"
        " FROM TOLVA_FIN.ESPECIE_TITULO E, TOLVA_FIN.TITULO_PAGAR T"
        " WHERE T.SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo_pagar"
        "   AND E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO"),
        {{QStringLiteral("sequencial_titulo_pagar"), chave}});
    if (q->IsEmpty())
        return;
    // The stored row becomes the record as read: nothing is written.
    QHash<QString, QVariant> valores;
    // Keyed by field name, so the order of the columns in the select does not matter.
    for (int i = 0; i < q->FieldCount(); ++i)
        valores.insert(q->Fields(i).FieldName(), q->Fields(i).Value());
    T().LoadStoredRecord(valores);
}

// ---- amounts

double TF_Titulo_Pagar_Detalhe::CalculaValorAtualizadoHoje()
{
    // Works out what is due today from the values in the record, unsaved ones included: value less
    // rebate, plus fine, daily late interest and fixed interest, less discounts, plus the bank
    // slip fee. It complements the server function, which knows only the stored title. Everything
    // is compared in whole days.
    db::TDataSet &t = T();
    auto v = [&t](const char *n) { return Numero(t.FieldValues(QString::fromLatin1(n))); };
    // A settled title owes nothing more.
    if (!t.FieldByName(QStringLiteral("DATA_BAIXA")).IsNull())
        return 0;
    const double hoje = rtl::Date();
    const double valor = v("VALOR"), abatimento = v("ABATIMENTO");
    const double base = abatimento > 0 ? valor - abatimento : valor;
    double multa = 0, mora = 0, descontoDiario = 0;
    const db::TField &original = t.FieldByName(QStringLiteral("DATA_VENCIMENTO_ORIGINAL"));
    // Without an original due date there is nothing to be late or early against.
    if (!original.IsNull()) {
        const double vencimento = DiaDe(original);
        // A weekend due date moves to the Monday while that Monday has not passed.
        double referencia = vencimento;
        const int dia = rtl::DayOfWeek(vencimento);
        // Days are numbered from Sunday as 1, so 7 is Saturday. With a Saturday due date on day
        // 100, Monday is day 102: paying on 102 is still on time. On day 103 the reference falls
        // back to Saturday, so the title is three days late, not one.
        const double segunda = dia == 7 ? vencimento + 2 : dia == 1 ? vencimento + 1 : vencimento;
        if (hoje <= segunda)
            referencia = segunda;
        if (hoje > referencia && v("MULTA") > 0)
            multa = v("MULTA");
        // Continuing that example with a value of 1000, a fine of 20 and 1.50 per day: on day 103
        // the interest is 3 × 1.50 = 4.50 and the total 1024.50.
        if (hoje > referencia && v("MORA_DIARIA") > 0)
            mora = (hoje - referencia) * v("MORA_DIARIA");
        // Measured against the real due date, not the Monday it may move to. Five days early at
        // 2.00 a day takes off 10.00; on the due date itself there is none.
        if (vencimento > hoje && v("DESCONTO_DIARIO") > 0)
            descontoDiario = v("DESCONTO_DIARIO") * (vencimento - hoje);
    }
    const double juros = v("VALOR_JUROS") > 0 ? v("VALOR_JUROS") : 0;
    double desconto = 0;
    const db::TField &dataDesconto = t.FieldByName(QStringLiteral("DATA_DESCONTO"));
    // The limit day itself still earns the discount, and without a limit date there is none. A
    // percentage is taken on the full value, not on the value after the rebate: 5% of 1000 with a
    // rebate of 100 is 50, not 45.
    if (!dataDesconto.IsNull() && DiaDe(dataDesconto) >= hoje && v("DESCONTO") > 0)
        desconto = Texto(t.FieldValues(QStringLiteral("DESC_TIPO_DESCONTO"))) == QLatin1String("%") ? v("DESCONTO") / 100 * valor
                                                                                                   : v("DESCONTO");
    const double subtotal = base + multa + mora + juros;
    double deducao = desconto + descontoDiario;
    // With a rebate the two discounts no longer add up: the dated one counts, and the daily one
    // only in its absence. Discounts of 50 and 10 take off 60 without a rebate and 50 with one.
    if (abatimento > 0)
        deducao = desconto > 0 ? desconto : descontoDiario;
    // The fee is added after the deductions, so no discount reduces it.
    return subtotal - deducao + v("TAXA_BOLETO");
}

void TF_Titulo_Pagar_Detalhe::Calcula_Valor_Liquido()
{
    // Refreshes two figures that come from different places: the updated value from the server,
    // based on the stored title, and the net value from the fields on screen. Most amount exits
    // end here, after they have written their own fields.
    Q_ValorAtualizado.Close();
    Q_ValorAtualizado.ParamByName(QStringLiteral("sequencial_titulo_pagar")).SetValue(T().FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")));
    Q_ValorAtualizado.Open();
    // Outside an edit only the query is refreshed; writing to the record would not be allowed.
    if (!EmEdicao())
        return;
    // A title not yet stored gives no row, and its updated value is then 0 while the net value is
    // still worked out from the fields.
    T().FieldByName(QStringLiteral("VALOR_ATUALIZADO"))
        .SetAsFloat(Q_ValorAtualizado.IsEmpty() ? 0.0 : Numero(Q_ValorAtualizado.Fields(0).Value()));
    T().FieldByName(QStringLiteral("VALOR_LIQUIDO")).SetAsFloat(CalculaValorAtualizadoHoje());
}

// Gives the rate of a currency on the server's current day. An empty result gives 1.0, which
// leaves an amount unchanged when multiplied by it.
double TF_Titulo_Pagar_Detalhe::BuscaValorIndice(const QVariant &indice)
{
    // The day as a date, not a number of days: a first use on the server is
    // sent with the type the routine takes.
    const std::pair<QString, U_TOLVA::Binds> leitura{
        QStringLiteral("SELECT TOLVA_FIN.VALOR_INDICE(:INDICE, :DATA) FROM DUAL"),
        {{QStringLiteral("INDICE"), indice}, {QStringLiteral("DATA"), rtl::VarFromDateTime(std::floor(U_TOLVA::DataHoraServidor()))}}};
    // Sent alone it comes whole, as a lookup: no reading session's
    // transaction is left to end after it.
    U_TOLVA::AntecipaConsultas({leitura});
    // Uses the same text and binds as the read sent ahead, taken from one pair, so the two cannot
    // differ.
    std::unique_ptr<db::TQuery> q;
    U_TOLVA::AbreConsulta(q, leitura.first, leitura.second);
    return q->IsEmpty() ? 1.0 : Numero(q->Fields(0).Value());
}

// Replaces whatever cifra held before, so a symbol from a previous currency does not remain.
void TF_Titulo_Pagar_Detalhe::BuscaCifraMoeda(const QVariant &indice, QString &cifra)
{
    const TLeitura leitura = LeituraCifra(indice);
    cifra = Texto(Valor(leitura.first, leitura.second));
}

void TF_Titulo_Pagar_Detalhe::dbMultaPercExit(QObject *)
{
    // Turns the percentage into an amount: 2% on 1500.00 writes a fine of 30.00. A percentage of 0
    // leaves a fine typed by hand untouched. The recalculation below runs even when the title is
    // not being edited, where it only refreshes the query.
    if (EmEdicao() && Numero(T().FieldValues(QStringLiteral("JUROS_MULTA"))) > 0)
        T().FieldByName(QStringLiteral("MULTA")).SetAsFloat(Numero(T().FieldValues(QStringLiteral("VALOR"))) *
                                                            Numero(T().FieldValues(QStringLiteral("JUROS_MULTA"))) / 100);
    Calcula_Valor_Liquido();
}

void TF_Titulo_Pagar_Detalhe::DBEdit8Exit(QObject *)
{
    // An empty date becomes a huge negative number. An empty limit is then never later than the
    // due date, while a limit without any due date is refused. The times are dropped, so a limit
    // on the due date itself passes.
    auto data = [](ui::TCustomDateEdit *e) { return e->Date() == e->NullDate() ? -1e9 : std::floor(e->Date()); };
    if (data(DBDateEdit3) < data(DBDateEdit4)) {
        ui::MessageDlg(QStringLiteral("ATENÇÃO: A Data Limite para o Desconto não pode ser maior que a Data de Vencimento do Título!"),
                       ui::mtInformation, ui::mbOK);
        // The control and the field are both cleared, so the refused date is neither shown nor
        // left in the record. The focus then goes back to the date.
        DBDateEdit4->Clear();
        if (EmEdicao())
            T().FieldByName(QStringLiteral("DATA_DESCONTO")).Clear();
        if (DBDateEdit4->CanFocus())
            SetActiveControl(DBDateEdit4);
    }
    Calcula_Valor_Liquido();
}

void TF_Titulo_Pagar_Detalhe::dbMoraPercExit(QObject *)
{
    if (!EmEdicao())
        return;
    db::TDataSet &t = T();
    // The percentage is per day: 0.1% on 2000.00 writes 2.00 of daily interest.
    if (Numero(t.FieldValues(QStringLiteral("JUROS_MORA"))) > 0)
        t.FieldByName(QStringLiteral("MORA_DIARIA")).SetAsFloat(Numero(t.FieldValues(QStringLiteral("VALOR"))) *
                                                                Numero(t.FieldValues(QStringLiteral("JUROS_MORA"))) / 100);
    // Daily interest and a fixed interest amount exclude each other, otherwise the total would
    // charge both. The field left last wins, so the fixed amount is cleared here and DBEdit12Exit
    // does the reverse.
    if (Numero(t.FieldValues(QStringLiteral("MORA_DIARIA"))) != 0 && Numero(t.FieldValues(QStringLiteral("VALOR_JUROS"))) != 0)
        t.FieldByName(QStringLiteral("VALOR_JUROS")).SetAsFloat(0);
    Calcula_Valor_Liquido();
}

// The typed amount is used as it stands; no percentage is worked back from it.
void TF_Titulo_Pagar_Detalhe::DBEdit9Exit(QObject *) { Calcula_Valor_Liquido(); }

void TF_Titulo_Pagar_Detalhe::DBEdit12Exit(QObject *)
{
    if (!EmEdicao())
        return;
    db::TDataSet &t = T();
    // The percentage has to go along with the daily amount. If it stayed, leaving dbMoraPerc later
    // would compute the daily interest again and wipe the fixed amount just typed.
    if (Numero(t.FieldValues(QStringLiteral("VALOR_JUROS"))) != 0 && Numero(t.FieldValues(QStringLiteral("MORA_DIARIA"))) != 0) {
        t.FieldByName(QStringLiteral("MORA_DIARIA")).SetAsFloat(0);
        t.FieldByName(QStringLiteral("JUROS_MORA")).SetAsFloat(0);
    }
    Calcula_Valor_Liquido();
}

// First step of entering a discount. A value opens the type and the limit date, moves the focus to
// the type, and clears the daily discount, as the two are alternatives. A discount of 0 closes
// both fields and sends the focus on to the daily discount.
void TF_Titulo_Pagar_Detalhe::AdrockDBCalcEdit4Exit(QObject *)
{
    if (!EmEdicao())
        return;
    db::TDataSet &t = T();
    if (Numero(t.FieldValues(QStringLiteral("DESCONTO"))) != 0) {
        DBDateEdit4->SetEnabled(true);
        DBComboBox1->SetEnabled(true);
        DBComboBox1->SetColor(ui::clWindow);
        if (DBComboBox1->CanFocus())
            SetActiveControl(DBComboBox1);
        if (Numero(t.FieldValues(QStringLiteral("DESCONTO_DIARIO"))) != 0)
            t.FieldByName(QStringLiteral("DESCONTO_DIARIO")).SetAsFloat(0);
    } else {
        // The limit date is cleared too, so that a discount typed later does not silently take
        // over an old deadline.
        t.FieldByName(QStringLiteral("DATA_DESCONTO")).Clear();
        DBDateEdit4->SetEnabled(false);
        DBComboBox1->SetEnabled(false);
        DBComboBox1->SetColor(ui::clMenu);
        if (DBEdit16->CanFocus())
            SetActiveControl(DBEdit16);
    }
    Calcula_Valor_Liquido();
}

// Second step of the discount: with a value the focus goes from the type to the limit date,
// without which the discount would not count. With 0 it goes on to the daily discount, as when
// leaving the value.
void TF_Titulo_Pagar_Detalhe::DBComboBox1Exit(QObject *)
{
    if (!EmEdicao())
        return;
    db::TDataSet &t = T();
    if (Numero(t.FieldValues(QStringLiteral("DESCONTO"))) != 0) {
        DBDateEdit4->SetEnabled(true);
        if (DBDateEdit4->CanFocus())
            SetActiveControl(DBDateEdit4);
        if (Numero(t.FieldValues(QStringLiteral("DESCONTO_DIARIO"))) != 0)
            t.FieldByName(QStringLiteral("DESCONTO_DIARIO")).SetAsFloat(0);
    } else {
        t.FieldByName(QStringLiteral("DATA_DESCONTO")).Clear();
        DBDateEdit4->SetEnabled(false);
        if (DBEdit16->CanFocus())
            SetActiveControl(DBEdit16);
    }
    Calcula_Valor_Liquido();
}

void TF_Titulo_Pagar_Detalhe::DBEdit16Exit(QObject *)
{
    if (!EmEdicao())
        return;
    db::TDataSet &t = T();
    // Mirrors the discount's own exit: whichever of the two was left last stays. Both must be
    // above 0 for the dated one to be cleared, so passing through an empty daily field changes
    // nothing.
    if (Numero(t.FieldValues(QStringLiteral("DESCONTO_DIARIO"))) > 0 && Numero(t.FieldValues(QStringLiteral("DESCONTO"))) > 0) {
        t.FieldByName(QStringLiteral("DESCONTO")).SetAsFloat(0);
        t.FieldByName(QStringLiteral("DATA_DESCONTO")).Clear();
    }
    Calcula_Valor_Liquido();
}

// A fee set back to 0 refreshes as well, so the old fee does not linger.
void TF_Titulo_Pagar_Detalhe::dbEdtTaxaBoletoExit(QObject *)
{
    if (EmEdicao())
        Calcula_Valor_Liquido();
}

// ---- tabs

void TF_Titulo_Pagar_Detalhe::PageControl1Change(QObject *)
{
    ui::TTabSheet *aba = PageControl1->ActivePage();
    if (aba == TabSheet4) {
        // Reopens with the key already set at the show, so changes made elsewhere in the meantime
        // appear.
        Q_Titulo_Modalidade.Close();
        Q_Titulo_Modalidade.Open();
    } else if (aba == TabSheet2 && GeraCustoTituloPagar) {
        // The cost rows are generated when the tab is entered. The hook may be empty, so it is
        // tested before the call.
        GeraCustoTituloPagar();
    } else if (aba == tbFavorecido) {
        MascaraFavorecido();
    }
    // Runs on every tab change, after the tab's own work, so its blocking applies to the state
    // just produced.
    desabilita_origem_avulso();
    if (aba == TabSheet3) {
        PaineisPelaMoeda();
        // A title with nothing open shows a quotation of 0; the record itself is not written.
        const bool aberto = Numero(T().FieldValues(QStringLiteral("VALOR_ABERTO"))) != 0;
        // An empty field name unbinds the text. This must come before the caption is written, or
        // the bound value would be shown in its place.
        DBTextCotacaoHoje->SetDataField(aberto ? QStringLiteral("COTACAO_HOJE") : QString());
        if (!aberto)
            DBTextCotacaoHoje->SetCaption(rtl::FormatFloat(QStringLiteral(",0.0000"), 0));
    }
}

// ---- save, new, close

void TF_Titulo_Pagar_Detalhe::Grava()
{
    // The hook runs after the base has saved, and not at all if the save raises an error.
    TF_DetailGrid2::Grava();
    if (AposGravar)
        AposGravar();
}

void TF_Titulo_Pagar_Detalhe::Gravar(db::TQuery &query)
{
    // Saves without opening a transaction of its own and then puts the dataset back into edit.
    // FormClose later cancels that edit state.
    GravaSemTransacao(query);
    query.Edit();
}

void TF_Titulo_Pagar_Detalhe::B_GravaClick(QObject *Sender)
{
    // The checks run before anything is written, and each refusal ends in Abort, so no later step
    // runs.
    if (Texto(T().FieldValues(QStringLiteral("NUMERO_TITULO"))).isEmpty()) {
        ui::MessageDlg(QStringLiteral("Numero do Titulo Precisa Ser Preenchido !"), ui::mtError, ui::mbOK);
        rtl::Abort();
    }
    if (Texto(T().FieldValues(QStringLiteral("CODIGO_ESPECIE"))).isEmpty()) {
        ui::MessageDlg(QStringLiteral("Espécie de Título não permitida para o usuário! Por favor, verifique!"), ui::mtError, ui::mbOK);
        rtl::Abort();
    }
    // Rights are read again at the moment of saving, since they may have changed after the form
    // was shown. A flag that is true means the operation is denied.
    frame::LeDireitos(NO_Insert, NO_Update, NO_Delete);
    if (T().State() == db::dsInsert ? NO_Insert : NO_Update) {
        ui::MessageDlg(T().State() == db::dsInsert ? QStringLiteral("Usuário sem permissão para incluir registros.")
                                                   : QStringLiteral("Usuário sem permissão para alterar registros."),
                       ui::mtWarning, ui::mbOK);
        rtl::Abort();
    }
    // Brings a title that was only being viewed into edit, so the save below finds a record it can
    // post.
    if (!EmEdicao())
        T().Edit();
    // Return mode does not go through the base's save: it stores the title without a transaction
    // of its own and closes at once.
    if (ModoDevolucao()) {
        Gravar(T());
        Close();
        return;
    }
    TF_DetailGrid2::B_GravaClick(Sender);
}

void TF_Titulo_Pagar_Detalhe::B_NovoClick(QObject *Sender)
{
    // The current title is completed first: its cost rows are generated and its apportionment
    // checked. An exception from either hook keeps the present title on screen.
    if (GeraCustoTituloPagar)
        GeraCustoTituloPagar();
    if (Verifica_Rateio)
        Verifica_Rateio();
    if (!EmEdicao() && !T().IsEmpty())
        T().Edit();
    // The base moves on to the new record, so what is opened below applies to that one. The
    // company in particular may still be closed from the title before.
    TF_DetailGrid2::B_NovoClick(Sender);
    b_parcela->SetEnabled(true);
    if (B_Novo->Enabled() && RG_Origem->CanFocus())
        SetActiveControl(RG_Origem);
    DBEdit20->SetEnabled(true);
    DBEdit20->SetReadOnly(false);
    DBEdit20->SetColor(ui::clWindow);
    Habilita({b_Empresa, AdrockDBCalcEdit4, DBDateEdit4, edmObservacao, edmObservacaoPagFor}, true);
}

void TF_Titulo_Pagar_Detalhe::FormClose(QObject *Sender, ui::TCloseAction &Action)
{
    // In return mode the question about saving uses the path without a transaction, matching
    // B_GravaClick. Either way the answer comes back in Action.
    if (ModoDevolucao())
        PerguntaGravarSemTransacao(T(), TextoGravar(), Action);
    else
        TF_DetailGrid2::FormClose(Sender, Action);
    // The user chose to stay, so nothing of the current title may be reset.
    if (Action == ui::caNone)
        return;
    if (AtivaOuDesativa) {
        // A refusal keeps the form open.
        if (Verifica_Rateio) {
            // The check refuses by raising an exception. Action is set to keep the form open
            // beforehand, so a refusal leaves it that way; only a normal return restores what was
            // asked for.
            const ui::TCloseAction pedida = Action;
            Action = ui::caNone;
            Verifica_Rateio();
            Action = pedida;
        }
        if (!aprovacao)
            VerificaPrazoMinimo(Action);
    }
    // The captions and the enabled states are put back to neutral because the same form may show
    // another title next. The emission date is not in the list: HabilitaDataEmissao sets it at
    // every show.
    for (ui::TLabel *l : {LbNacional, LbEstrangeira1, LbEstrangeira2})
        l->SetCaption(QStringLiteral("Liquidado"));
    lbMoedaNacional->SetCaption(QStringLiteral("Moeda Nacional"));
    Habilita({DBEdit1, DBEdit2, DBEdit13, DBEdit15, DBEdit18, DBEdit20, DBEdit4, DBEdit7, dbMultaPerc, dbMoraPerc,
              DBEdit12, DBEdit8, DBEdit9, DBEdit14, DBEdit11, DBEdit16, DBEdit10, dbEdtTaxaBoleto, dbdtDocumento, B_Local,
              b_Empresa, B_Especie, b_Fornecedor, B_Contrato, b_Matricula, b_indice, b_Banco, DBDateEdit2, DBDateEdit3,
              DBDateEdit4, edmObservacao, edmObservacaoPagFor, DBComboBox1, AdrockDBCalcEdit4, RG_Origem},
             true);
    tela_aprovacao_titulo_chamou.clear();
    DesvinculaNotas = false;
    // Last step, once closing is certain: an edit still open is dropped, so the browse does not
    // keep a half-changed record.
    if (EmEdicao())
        T().Cancel();
}

// The minimum distance between emission and due date, checked only for
// changes that stayed in the cache (no save prompt ran).
void TF_Titulo_Pagar_Detalhe::VerificaPrazoMinimo(ui::TCloseAction &Action)
{
    const QVariant chave = T().FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"));
    double minimo = 0, dias = 0;
    {
        std::unique_ptr<db::TQuery> q;
        // Reads the minimum from the parameters of the collection site's company and lets the
        // server count the days between the dates now in the record, for example 3 from the 10th
        // to the 13th.
        U_TOLVA::AbreConsulta(q, QStringLiteral(
            "select /*PRG #4044*/ dias_vencimento_futuro_pagar, "
            "       dias_minimo_vencimento, "
            "       (trunc(:data_vencimento) - trunc(:data_emissao)) dias "
            " from tolva_fin.parametros "
            " where codigo_empresa = :empresa "),
            {{QStringLiteral("empresa"), T().FieldValues(QStringLiteral("CODIGO_EMPRESA_LOCAL"))},
             {QStringLiteral("data_vencimento"), T().FieldValues(QStringLiteral("DATA_VENCIMENTO"))},
             {QStringLiteral("data_emissao"), T().FieldValues(QStringLiteral("DATA_EMISSAO"))}});
        if (!q->IsEmpty()) {
            minimo = Numero(q->FieldValues(QStringLiteral("dias_minimo_vencimento")));
            dias = Numero(q->FieldValues(QStringLiteral("dias")));
        }
    }
    if (!T().UpdatesPending() && !U_TOLVA::RegistroAlterado(&T()))
        return;
    // The lowest minimum among the title's cost rows takes precedence over the company's. The -1
    // means that none was found and the company's value stays; a 0 is a real setting and switches
    // the check off.
    const double porEmpenho = Numero(Valor(QStringLiteral(
        "select /*PRG #4044*/ nvl(min(e.dias_minimo_vencimento),-1) dias_minimo_vencimento"
        "  from tolva_fin.custo_titulo_pagar c, tolva_fin.parametros_empenho e, tolva_fin.parametros p, tolva_fin.titulo_pagar t"
        " where t.sequencial_titulo_pagar = :sequencial and c.sequencial_titulo_pagar = t.sequencial_titulo_pagar"
        "   and p.codigo_empresa = t.codigo_empresa and p.id_parametro = e.id_parametro and c.codigo_empenho = e.codigo_empenho"),
        {{QStringLiteral("sequencial"), chave}}));
    if (porEmpenho >= 0)
        minimo = porEmpenho;
    // With a minimum of 5, a title due 3 days after emission is refused and one due after exactly
    // 5 passes. Without a minimum above 0 there is nothing to check.
    if (!(minimo > 0 && dias < minimo))
        return;
    const QVariant destino = Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.ITEM_CONVERSAO_PAGAR"
                                                  " WHERE SEQUENCIAL_TITULO_DESTINO = :SEQUENCIAL"),
                                   {{QStringLiteral("SEQUENCIAL"), chave}});
    // Titles that result from a conversion are exempt. Together with the earlier test, the message
    // is reached only with updates pending in the cache and no further change in the record
    // itself.
    if (Numero(destino) > 0 || U_TOLVA::RegistroAlterado(&T()))
        return;
    ui::MessageDlg(QStringLiteral("O prazo de vencimento deve ser maior que ") + QString::number(minimo) + QStringLiteral(" dias!"),
                   ui::mtInformation, ui::mbOK);
    PageControl1->SetActivePage(TabSheet1);
    if (DBDateEdit2->CanFocus())
        SetActiveControl(DBDateEdit2);
    // Keeps the form open, then Abort leaves FormClose at once, so the resets and the Cancel that
    // follow there do not touch the title the user must correct.
    Action = ui::caNone;
    rtl::Abort();
}
