/*
 * Edits one bank and the three lists that hang on it: barcode types, statement rules and financial
 * products. The header, payment and cheque controls work directly on the current row of the bank
 * list's Q_Banco, while each child list has its own cached query filtered by that row's code.
 * FormShow reloads the lists and sets what may be edited; FormCreate must have made the two child
 * forms before their buttons are used. Adding to a list first saves a pending bank row and then
 * puts it back into edit. Barcode types and statement rules are edited in child forms, whereas
 * product links are written as soon as they are posted or deleted.
 */
#include "banks/U_Banco_Detalhe.h"

#include "banks/BancoRotinas.h"
#include "banks/U_Banco.h"
#include "banks/U_Banco_Detalhe_Extrato_Bancario.h"
#include "banks/U_Copia_Config_Boleto.h"
#include "banks/U_Detalhe_Banco_Cheque.h"
#include "banks/U_TipoCodBar.h"

#include "frame/common/U_TOLVA.h"
#include "frame/forms/U_PesquisaGlobal5.h"

#include "platform/db/Database.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"

// Set by TF_Banco::FormCreate and cleared there before the form is freed; the destructor clears it
// too when it still points to the dying form.
TF_Banco_Detalhe *F_Banco_Detalhe = nullptr;

using bancos::CampoComRotulo;
using bancos::EmEdicao;

namespace {

// Digits only, typed or pasted.
class TEditDigitos : public ui::TDBEdit {
public:
    using ui::TDBEdit::TDBEdit;
protected:
    bool AcceptTyped(const QString &typed) override
    {
        // One bad character refuses the whole text: pasting "12a4" enters nothing. isDigit also
        // accepts digits of other scripts, such as Arabic-Indic ones, and the comparison with '9'
        // shuts those out.
        for (const QChar c : typed)
            if (!c.isDigit() || c.unicode() > '9')
                return false;
        return ui::TDBEdit::AcceptTyped(typed);
    }
};

ui::TSpeedButton *BotaoLista(QWidget *parent, const QString &name, const QString &caption, int x, int y, int w = 90)
{
    auto *b = new ui::TSpeedButton(parent, name);
    b->SetCaption(caption);
    b->SetBounds(x, y, w, 25);
    return b;
}

} // namespace

// The bank list form must be given and must outlive this one, because the header, payment and
// cheque controls bind to its DS_Banco and CodigoBanco reads its query.
TF_Banco_Detalhe::TF_Banco_Detalhe(QWidget *owner, TF_Banco *banco)
    : TF_DetailGrid2(owner, QStringLiteral("F_Banco_Detalhe")), m_banco(banco)
{
    SetCaption(QStringLiteral("Detalhes do Banco"));
    resize(720, 500);
    MontaCabecalho();
    // Created before the page builders run, since each of them adds its page to this control.
    // MontaCabecalho comes earlier still, so the top-aligned header exists before the pages claim
    // the remaining area.
    PageControl1 = new ui::TPageControl(this, QStringLiteral("PageControl1"));
    PageControl1->SetAlign(ui::alClient);
    MontaPagamentoEletronico();
    MontaCheque();
    MontaTipoCodBar();
    MontaExtrato();
    MontaProdutos();
    PageControl1->SetActivePage(TS_PagamentoEletronico);
    FirstTabField = DBEdit1;
}

TF_Banco_Detalhe::~TF_Banco_Detalhe()
{
    if (F_Banco_Detalhe == this)
        F_Banco_Detalhe = nullptr;
    // The child queries and data sources are members, destroyed before the base class deletes the
    // widgets, so the controls must let go first. The data sources are then detached from their
    // queries, which makes the order in which those members die unimportant.
    bancos::DesligaDados(this);
    DS_TipoCodBar.SetDataSet(nullptr);
    DS_HistConcBanco.SetDataSet(nullptr);
    DS_ProdutosFinanceiros.SetDataSet(nullptr);
}

// ---- layout

void TF_Banco_Detalhe::MontaCabecalho()
{
    // The list's own data source, not a copy: what is typed here changes the row that the bank
    // grid shows, and it is saved through that form's Q_Banco.
    db::TDataSource *ds = &m_banco->DS_Banco;
    Panel_Cabecalho = new ui::TPanel(this, QStringLiteral("Panel_Cabecalho"));
    Panel_Cabecalho->SetAlign(ui::alTop);
    Panel_Cabecalho->SetHeight(92);
    DBEdit1 = CampoComRotulo<ui::TDBEdit>(Panel_Cabecalho, "DBEdit1", "Banco", ds, "CODIGO_BANCO", 10, 6, 60);
    DBEdit1->OnExit = [this](QObject *s) { DBEdit1Exit(s); };
    DBEdit2 = CampoComRotulo<ui::TDBEdit>(Panel_Cabecalho, "DBEdit2", "Nome", ds, "NOME", 80, 6, 380);
    DBEdit3 = CampoComRotulo<ui::TDBEdit>(Panel_Cabecalho, "DBEdit3", "Página Web", ds, "HOME_PAGE", 10, 48, 450);
    DBCheckBox1 = new ui::TDBCheckBox(Panel_Cabecalho, QStringLiteral("DBCheckBox1"), ds,
                                      QStringLiteral("BANCO_CORRESPONDENTE"), QStringLiteral("Banco Correspondente"));
    // The column holds the numbers 1 and 0, and Q_BancoAfterInsert starts a new bank at 0, so a
    // new row shows the box unticked.
    DBCheckBox1->ValueChecked = QStringLiteral("1");
    DBCheckBox1->ValueUnchecked = QStringLiteral("0");
    DBCheckBox1->SetBounds(480, 24, 180, 20);
}

void TF_Banco_Detalhe::MontaPagamentoEletronico()
{
    db::TDataSource *ds = &m_banco->DS_Banco;
    TS_PagamentoEletronico = PageControl1->AddPage(QStringLiteral("TS_PagamentoEletronico"), QStringLiteral("Pagamento Eletrônico"));
    QWidget *p = TS_PagamentoEletronico;
    DBEdit9 = CampoComRotulo<ui::TDBEdit>(p, "DBEdit9", "Gera Remessa", ds, "REMESSA_PAGAMENTO_ELETRONICO", 12, 12, 300);
    DBEdit9->SetCharCase(ui::ecLowerCase);
    DBEdit10 = CampoComRotulo<ui::TDBEdit>(p, "DBEdit10", "Processa Retorno", ds, "RETORNO_PAGAMENTO_ELETRONICO", 12, 56, 300);
    DBEdit10->SetCharCase(ui::ecLowerCase);
    cxDBComboBox1 = CampoComRotulo<ui::TcxDBComboBox>(p, "cxDBComboBox1", "Leiaute", ds, "LEIAUTE_PAGFOR", 330, 12, 130);
    cxDBComboBox1->SetItems({"CNAB 240", "CNAB 320", "CNAB 400", "CNAB 500", "CNAB 600"});
    // Restricts the choice to the five items above. "CNAB 240", the default that
    // Q_BancoAfterInsert writes, has to stay among them.
    cxDBComboBox1->SetStyle(ui::csDropDownList);
    // Digits are enforced in two places: TEditDigitos checks text as a whole, pasted text
    // included, and the key handler wired below drops single keys before they arrive.
    edtCodigoISPB = CampoComRotulo<TEditDigitos>(p, "edtCodigoISPB", "Codigo ISPB", ds, "CODIGO_ISPB", 330, 56, 130);
    edtCodigoISPB->SetCharCase(ui::ecLowerCase);
    edtCodigoISPB->OnChange = [this](QObject *s) { edtCodigoISPBChange(s); };
    edtCodigoISPB->OnKeyPress = [this](QObject *s, QChar &k) { edtCodigoISPBKeyPress(s, k); };
    DBEdit11 = CampoComRotulo<ui::TDBEdit>(p, "DBEdit11", "Versão Layout Arquivo", ds, "VERSAO_LEIAUTE_ARQUIVO_PAGFOR", 12, 100, 140);
    DBEdit11->SetMaxLength(3);
    DBEdit12 = CampoComRotulo<ui::TDBEdit>(p, "DBEdit12", "Densidade Gravação Remessa", ds, "DENSIDADE_GRAVACAO_PAGFOR", 12, 144, 140);
    DBEdit12->SetMaxLength(5);
    edtNumeroInicialRemessa = CampoComRotulo<ui::TDBEdit>(p, "edtNumeroInicialRemessa", "Número Inícial Remessa", ds,
                                                          "NUMERO_INICIAL_REMESSA_PAGFOR", 330, 100, 130);
    edtNumeroInicialRemessa->SetCharCase(ui::ecUpperCase);
    edtNumeroInicialRemessa->SetMaxLength(5);
    Edt_VersaoLayoutLote = CampoComRotulo<ui::TDBEdit>(p, "Edt_VersaoLayoutLote", "Versão Layout Lote", ds,
                                                       "VERSAO_LEIAUTE_LOTE_PAGFOR", 172, 100, 140);
    Edt_VersaoLayoutLote->SetMaxLength(3);
}

void TF_Banco_Detalhe::MontaCheque()
{
    db::TDataSource *ds = &m_banco->DS_Banco;
    TS_Cheque = PageControl1->AddPage(QStringLiteral("TS_Cheque"), QStringLiteral("Cheque"));
    Panel_Cheque = new ui::TPanel(TS_Cheque, QStringLiteral("Panel_Cheque"));
    Panel_Cheque->SetBounds(12, 10, 670, 250);
    Panel_Cheque->SetColor(ui::RGB(236, 244, 236));
    // The panel is laid out like a cheque, and each button lies where its field would be printed.
    // The captions are sample text only; a click opens the form that sets the position of that
    // field.
    auto botao = [this](const char *name, const QString &caption, int x, int y, int w) {
        auto *b = BotaoLista(Panel_Cheque, QString::fromLatin1(name), caption, x, y, w);
        b->SetFontBold(true);
        return b;
    };
    b_valor = botao("b_valor", QStringLiteral("&R$ 1.234,78"), 500, 14, 150);
    new ui::TLabel(Panel_Cheque, QStringLiteral("Label_Pague"), QStringLiteral("Pague por este cheque"));
    // The label is looked up again by object name, so this string must equal the one passed on
    // creation; findChild gives null for an unknown name and the call would then fail.
    Panel_Cheque->findChild<ui::TLabel *>("Label_Pague")->SetBounds(14, 56, 150, 18);
    b_extenso1 = botao("b_extenso1", QStringLiteral("(&Hum mil, Duzentos e trinta e quatro reais e Setenta e "), 160, 52, 490);
    // Continues the amount in words begun on the button above, then fills the line with forty
    // asterisks.
    b_extenso2 = botao("b_extenso2", QStringLiteral("&Oito Centavos)") + QString(40, '*'), 14, 86, 636);
    auto *nominal = new ui::TLabel(Panel_Cheque, QStringLiteral("Label_Nominal"), QStringLiteral("Nominal a"));
    nominal->SetBounds(14, 126, 70, 18);
    b_nominal = botao("b_nominal", QStringLiteral("No&me da Empresa"), 90, 122, 560);
    b_cidade = botao("b_cidade", QStringLiteral("C&idade, Dia de Mês "), 290, 160, 230);
    b_ano = botao("b_ano", QStringLiteral("&Ano"), 530, 160, 120);
    btVencimento = botao("btVencimento", QStringLiteral("&Vencimento"), 14, 160, 160);
    auto *linha = new ui::TBevel(Panel_Cheque, QStringLiteral("Bevel_Assinatura"));
    linha->SetBounds(380, 220, 270, 2);
    auto *assinatura = new ui::TLabel(Panel_Cheque, QStringLiteral("Label_Assinatura"), QStringLiteral("Assinatura"));
    assinatura->SetBounds(480, 224, 90, 18);
    b_valor->OnClick = [this](QObject *s) { b_valorClick(s); };
    b_extenso1->OnClick = [this](QObject *s) { b_extenso1Click(s); };
    b_extenso2->OnClick = [this](QObject *s) { b_extenso2Click(s); };
    b_nominal->OnClick = [this](QObject *s) { b_nominalClick(s); };
    b_cidade->OnClick = [this](QObject *s) { b_cidadeClick(s); };
    b_ano->OnClick = [this](QObject *s) { b_anoClick(s); };
    btVencimento->OnClick = [this](QObject *s) { btVencimentoClick(s); };

    DBEdit5 = CampoComRotulo<ui::TDBEdit>(TS_Cheque, "DBEdit5", "Quantidade Linhas", ds, "QUANTIDADE_LINHAS", 12, 272, 120);
    DBEdit6 = CampoComRotulo<ui::TDBEdit>(TS_Cheque, "DBEdit6", "Largura", ds, "LARGURA", 150, 272, 120);
    DBEdit7 = CampoComRotulo<ui::TDBEdit>(TS_Cheque, "DBEdit7", "Digito Impressora", ds, "DIGITO_IMPRESSORA_CHEQUE", 288, 272, 120);
    DBEdit8 = CampoComRotulo<ui::TDBEdit>(TS_Cheque, "DBEdit8", "Quantidade Cheques", ds, "QUANTIDADE_CHEQUES", 426, 272, 120);
}

void TF_Banco_Detalhe::MontaTipoCodBar()
{
    TS_TipoCodBar = PageControl1->AddPage(QStringLiteral("TS_TipoCodBar"), QStringLiteral("Tipos de Códigos de Barra"));
    Q_TipoCodBar.Name = QStringLiteral("Q_TipoCodBar");
    // The tag here is a -- comment, which runs to the end of its line. The \n after it must stay,
    // or FROM and everything behind it would be commented out.
    Q_TipoCodBar.SQL().SetText(QStringLiteral("SELECT t.* --PRG# 3467\n"
                                              "  FROM tolva_fin.tipo_codbar t\n"
                                              " WHERE t.codigo_banco = :codigo_banco\n"
                                              " ORDER BY t.id_tipo_codbar"));
    Q_TipoCodBar.SetCachedUpdates(true);
    Upd_TipoCodBar.Name = QStringLiteral("Upd_TipoCodBar");
    // The generated insert begins "INSERT INTO TOLVA_FIN.TIPO_CODBAR --PRG# 3467" and goes on with
    // the columns on the next line. ID_TIPO_CODBAR is the key, so update and delete find the row
    // by :OLD_ID_TIPO_CODBAR.
    bancos::MontaAtualizacao(Upd_TipoCodBar, QStringLiteral("TOLVA_FIN.TIPO_CODBAR"),
                             {"ID_TIPO_CODBAR", "CODIGO_BANCO", "DESCRICAO", "CODIGO_BARRA_PADRAO"},
                             QStringLiteral("ID_TIPO_CODBAR"), QStringLiteral("--PRG# 3467"));
    Q_TipoCodBar.UpdateObject = &Upd_TipoCodBar;
    Q_TipoCodBar.AfterInsert = [this](db::TDataSet &d) { Q_TipoCodBarAfterInsert(d); };
    Q_TipoCodBar.BeforePost = [this](db::TDataSet &d) { Q_TipoCodBarBeforePost(d); };
    DS_TipoCodBar.Name = QStringLiteral("DS_TipoCodBar");
    DS_TipoCodBar.SetDataSet(&Q_TipoCodBar);

    DBGrid1 = new ui::TDBGrid(TS_TipoCodBar, QStringLiteral("DBGrid1"));
    DBGrid1->SetBounds(8, 8, 580, 300);
    DBGrid1->ReadOnly = true;
    DBGrid1->AddColumn(QStringLiteral("ID_TIPO_CODBAR"), QStringLiteral("Código"), 60);
    DBGrid1->AddColumn(QStringLiteral("CODIGO_BANCO"), QStringLiteral("Banco"), 60);
    DBGrid1->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 360);
    DBGrid1->AddColumn(QStringLiteral("CODIGO_BARRA_PADRAO"), QStringLiteral("Padrão"), 60);
    DBGrid1->SetDataSource(&DS_TipoCodBar);
    DBGrid1->OnDrawColumnCell = [this](QObject *s, ui::TGridDrawInfo &i) { DBGrid1DrawColumnCell(s, i); };
    // A double click goes through the button, so it does nothing while the button is disabled. The
    // button is created further down, which is fine because the member is read at click time.
    DBGrid1->OnDblClick = [this](QObject *) { bancos::ClicaSeHabilitado(bt_ModificaTpCodBar); };
    DBGrid1->OnTitleClick = [this](QObject *, ui::TGridColumn *c) { m_banco->OrdenaPorColuna(DBGrid1, c); };
    auto *quadro = new ui::TPanel(TS_TipoCodBar, QStringLiteral("Panel_Padrao"));
    quadro->SetBounds(8, 318, 14, 14);
    quadro->SetColor(ui::clNavy);
    bancos::Rotulo(TS_TipoCodBar, QStringLiteral("Label_Padrao"), QStringLiteral("Código de Barra Padrão"), 28, 317);

    bt_AdicionaTpCodBar = BotaoLista(TS_TipoCodBar, "bt_AdicionaTpCodBar", "Adiciona", 596, 8);
    bt_ModificaTpCodBar = BotaoLista(TS_TipoCodBar, "bt_ModificaTpCodBar", "Modifica", 596, 38);
    bt_ExcluirTpCodBar = BotaoLista(TS_TipoCodBar, "bt_ExcluirTpCodBar", "Exclui", 596, 68);
    b_copiaTpCodBar = BotaoLista(TS_TipoCodBar, "b_copiaTpCodBar", "&Copia", 596, 108);
    bt_AdicionaTpCodBar->OnClick = [this](QObject *s) { bt_AdicionaTpCodBarClick(s); };
    bt_ModificaTpCodBar->OnClick = [this](QObject *s) { bt_ModificaTpCodBarClick(s); };
    bt_ExcluirTpCodBar->OnClick = [this](QObject *s) { bt_ExcluirTpCodBarClick(s); };
    b_copiaTpCodBar->OnClick = [this](QObject *s) { b_copiaTpCodBarClick(s); };

    PopupMenu_TipoCodBar = new ui::TPopupMenu(this, QStringLiteral("PopupMenu_TipoCodBar"));
    // The menu items receive the button pointers as they are now, so the four buttons have to be
    // created before this point.
    frame::AdicionaItem(PopupMenu_TipoCodBar, "Adiciona2", "Adiciona", "Ins", bt_AdicionaTpCodBar);
    frame::AdicionaItem(PopupMenu_TipoCodBar, "Modifica2", "Modifica", "Alt+Enter", bt_ModificaTpCodBar);
    frame::AdicionaItem(PopupMenu_TipoCodBar, "Exclui2", "Exclui", "Ctrl+Del", bt_ExcluirTpCodBar);
    frame::AdicionaItem(PopupMenu_TipoCodBar, "N2", "-", {}, nullptr);
    frame::AdicionaItem(PopupMenu_TipoCodBar, "Copia1", "Cópia", {}, b_copiaTpCodBar);
    DBGrid1->PopupMenu = PopupMenu_TipoCodBar;
}

void TF_Banco_Detalhe::MontaExtrato()
{
    TS_Extrato = PageControl1->AddPage(QStringLiteral("TS_Extrato"), QStringLiteral("Extrato Bancário"));
    Q_HistConcBanco.Name = QStringLiteral("Q_HistConcBanco");
    // The history table is joined twice, once for the credit code and once for the debit code, and
    // the aliases keep the two descriptions apart. Outer joins keep a rule in the list when one or
    // both codes are empty.
    Q_HistConcBanco.SQL().SetText(QStringLiteral(
        "SELECT /*PRG# 3467*/ H.*, HBC.DESCRICAO DESC_HIST_CRE, HBD.DESCRICAO DESC_HIST_DEB\n"
        "  FROM TOLVA_FIN.HISTORICO_CONCILIACAO_EXTRATO H\n"
        "  LEFT OUTER JOIN TOLVA_FIN.HISTORICO_BANCARIO HBC ON HBC.CODIGO_HISTORICO_BANCARIO = H.CODIGO_HISTORICO_BANCARIO\n"
        "  LEFT OUTER JOIN TOLVA_FIN.HISTORICO_BANCARIO HBD ON HBD.CODIGO_HISTORICO_BANCARIO = H.CODIGO_HISTORICO_BANCARIO_DEB\n"
        " WHERE H.CODIGO_BANCO = :CODIGO_BANCO"));
    Q_HistConcBanco.SetCachedUpdates(true);
    Upd_HistConcBanco.Name = QStringLiteral("Upd_HistConcBanco");
    // Only columns of the rule table are listed. DESC_HIST_CRE and DESC_HIST_DEB come from the
    // joins and must not enter these statements, as the table being written is not their source.
    bancos::MontaAtualizacao(Upd_HistConcBanco, QStringLiteral("TOLVA_FIN.HISTORICO_CONCILIACAO_EXTRATO"),
                             {"ID_HISTOR_CONCILIACAO_EXTRATO", "CODIGO_BANCO", "HISTORICO_CORRESPONDENTE",
                              "CODIGO_HISTORICO_BANCARIO", "CODIGO_HISTORICO_BANCARIO_DEB", "ATUALIZA_EXTRATO",
                              "FORMA_BUSCA_HIST_BANCARIO"},
                             QStringLiteral("ID_HISTOR_CONCILIACAO_EXTRATO"));
    Q_HistConcBanco.UpdateObject = &Upd_HistConcBanco;
    Q_HistConcBanco.AfterInsert = [this](db::TDataSet &d) { Q_HistConcBancoAfterInsert(d); };
    Q_HistConcBanco.BeforePost = [this](db::TDataSet &d) { Q_HistConcBancoBeforePost(d); };
    DS_HistConcBanco.Name = QStringLiteral("DS_HistConcBanco");
    DS_HistConcBanco.SetDataSet(&Q_HistConcBanco);

    DBGrid3 = new ui::TDBGrid(TS_Extrato, QStringLiteral("DBGrid3"));
    DBGrid3->SetBounds(8, 8, 580, 330);
    DBGrid3->ReadOnly = true;
    struct Coluna {
        const char *campo, *titulo;
        int largura;
    };
    static const Coluna colunas[] = {
        {"ID_HISTOR_CONCILIACAO_EXTRATO", "Código", 50},      {"HISTORICO_CORRESPONDENTE", "Descrição", 170},
        {"CODIGO_HISTORICO_BANCARIO", "Hist. Crédito", 80},   {"DESC_HIST_CRE", "Descrição Crédito", 170},
        {"CODIGO_HISTORICO_BANCARIO_DEB", "Hist. Débito", 80}, {"DESC_HIST_DEB", "Descrição Débito", 170},
        {"ATUALIZA_EXTRATO", "Atualiza Extrato", 90},          {"FORMA_BUSCA_HIST_BANCARIO", "Forma Busca", 80},
        {"CODIGO_BANCO", "Banco", 50},
    };
    // Titles contain accented letters and are read as UTF-8; read as Latin-1, "Código" would show
    // two wrong characters for the ó. The field names are plain ASCII, where both readings agree.
    for (const Coluna &c : colunas)
        DBGrid3->AddColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo), c.largura);
    DBGrid3->SetDataSource(&DS_HistConcBanco);
    DBGrid3->OnDblClick = [this](QObject *) { bancos::ClicaSeHabilitado(b_modifica); };
    DBGrid3->OnTitleClick = [this](QObject *, ui::TGridColumn *c) { m_banco->OrdenaPorColuna(DBGrid3, c); };
    b_adiciona = BotaoLista(TS_Extrato, "b_adiciona", "&Adiciona", 596, 8);
    b_modifica = BotaoLista(TS_Extrato, "b_modifica", "&Modifica", 596, 38);
    b_exclui = BotaoLista(TS_Extrato, "b_exclui", "&Exclui", 596, 68);
    b_adiciona->OnClick = [this](QObject *s) { b_adicionaClick(s); };
    b_modifica->OnClick = [this](QObject *s) { b_modificaClick(s); };
    b_exclui->OnClick = [this](QObject *s) { b_excluiClick(s); };
    PopupMenu_Extrato = new ui::TPopupMenu(this, QStringLiteral("PopupMenu_Extrato"));
    frame::AdicionaItem(PopupMenu_Extrato, "Adiciona3", "Adiciona", "Ins", b_adiciona);
    frame::AdicionaItem(PopupMenu_Extrato, "Modifica3", "Modifica", "Alt+Enter", b_modifica);
    frame::AdicionaItem(PopupMenu_Extrato, "Exclui3", "Exclui", "Ctrl+Del", b_exclui);
    DBGrid3->PopupMenu = PopupMenu_Extrato;
}

void TF_Banco_Detalhe::MontaProdutos()
{
    TS_ProdutosFinanceiros = PageControl1->AddPage(QStringLiteral("TS_ProdutosFinanceiros"), QStringLiteral("Produtos Financeiros"));
    Q_ProdutoFinanceiro.Name = QStringLiteral("Q_ProdutoFinanceiro");
    // The inner join supplies the product's description for the grid. That column belongs to the
    // product table, so the statements below leave it out.
    Q_ProdutoFinanceiro.SQL().SetText(QStringLiteral(
        "select b.*, p.descricao\n"
        "  from tolva_fin.banco_produto_financeiro b, tolva_fin.produto_financeiro p\n"
        " where b.codigo_banco = :CODIGO_BANCO\n"
        "   and b.id_produto_financeiro = p.id_produto_financeiro"));
    Q_ProdutoFinanceiro.SetCachedUpdates(true);
    Upd_BancoProdutoFinanceiro.Name = QStringLiteral("Upd_BancoProdutoFinanceiro");
    Upd_BancoProdutoFinanceiro.InsertSQL.SetText(QStringLiteral(
        "insert into tolva_fin.banco_produto_financeiro\n"
        "  (ID_BANCO_PRODUTO_FINANCEIRO, ID_PRODUTO_FINANCEIRO, CODIGO_BANCO)\n"
        "values\n  (:ID_BANCO_PRODUTO_FINANCEIRO, :ID_PRODUTO_FINANCEIRO, :CODIGO_BANCO)"));
    Upd_BancoProdutoFinanceiro.ModifySQL.SetText(QStringLiteral(
        "update tolva_fin.banco_produto_financeiro\n"
        "   set ID_BANCO_PRODUTO_FINANCEIRO = :ID_BANCO_PRODUTO_FINANCEIRO, CODIGO_BANCO = :CODIGO_BANCO\n"
        " where ID_BANCO_PRODUTO_FINANCEIRO = :OLD_ID_BANCO_PRODUTO_FINANCEIRO"));
    Upd_BancoProdutoFinanceiro.DeleteSQL.SetText(QStringLiteral(
        "delete from tolva_fin.banco_produto_financeiro\n"
        " where ID_BANCO_PRODUTO_FINANCEIRO = :OLD_ID_BANCO_PRODUTO_FINANCEIRO"));
    Q_ProdutoFinanceiro.UpdateObject = &Upd_BancoProdutoFinanceiro;
    Q_ProdutoFinanceiro.AfterInsert = [this](db::TDataSet &d) { Q_ProdutoFinanceiroAfterInsert(d); };
    // Post and delete each go to the database at once through AplicaProduto. The queries of the
    // other two lists have no such handler, so a change to this list does not wait for the form to
    // be saved.
    Q_ProdutoFinanceiro.AfterPost = [this](db::TDataSet &) { AplicaProduto(); };
    Q_ProdutoFinanceiro.AfterDelete = [this](db::TDataSet &) { AplicaProduto(); };
    DS_ProdutosFinanceiros.Name = QStringLiteral("DS_ProdutosFinanceiros");
    DS_ProdutosFinanceiros.SetDataSet(&Q_ProdutoFinanceiro);

    DBGrid2 = new ui::TDBGrid(TS_ProdutosFinanceiros, QStringLiteral("DBGrid2"));
    DBGrid2->SetBounds(8, 8, 580, 330);
    DBGrid2->ReadOnly = true;
    DBGrid2->AddColumn(QStringLiteral("ID_PRODUTO_FINANCEIRO"), QStringLiteral("Código"), 70);
    DBGrid2->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 420);
    DBGrid2->SetDataSource(&DS_ProdutosFinanceiros);
    SpeedButton2 = BotaoLista(TS_ProdutosFinanceiros, "SpeedButton2", "Adiciona", 596, 8);
    SpeedButton4 = BotaoLista(TS_ProdutosFinanceiros, "SpeedButton4", "Exclui", 596, 38);
    SpeedButton2->OnClick = [this](QObject *s) { SpeedButton2Click(s); };
    SpeedButton4->OnClick = [this](QObject *s) { SpeedButton4Click(s); };
}

// ---- life cycle

void TF_Banco_Detalhe::FormCreate(QObject *Sender)
{
    // The base class runs first; the two child forms are made afterwards.
    TF_DetailGrid2::FormCreate(Sender);
    if (F_TipoCodBar)
        F_TipoCodBar->Free();
    // The child form gets this form's data source, so it edits the same dataset as the grid. The
    // global may still hold a form bound to another detail's data source, which is why that one is
    // freed first.
    F_TipoCodBar = ui::TForm::Create<TF_TipoCodBar>(this, &DS_TipoCodBar);
    if (F_Banco_Detalhe_Extrato_Bancario)
        F_Banco_Detalhe_Extrato_Bancario->Free();
    F_Banco_Detalhe_Extrato_Bancario = ui::TForm::Create<TF_Banco_Detalhe_Extrato_Bancario>(this, &DS_HistConcBanco);
}

// The child forms go before the queries close, because they are bound to them. Each global is
// cleared before its form is freed, so nothing that runs meanwhile can reach a dying form through
// it.
void TF_Banco_Detalhe::FormDestroy(QObject *)
{
    for (ui::TForm **f : {reinterpret_cast<ui::TForm **>(&F_TipoCodBar),
                          reinterpret_cast<ui::TForm **>(&F_Banco_Detalhe_Extrato_Bancario)}) {
        if (ui::TForm *form = *f) {
            *f = nullptr;
            form->Free();
        }
    }
    Q_TipoCodBar.Close();
    Q_HistConcBanco.Close();
    Q_ProdutoFinanceiro.Close();
}

// Code of the bank on the list's current row. It filters the child queries and fills the bank
// column of new child rows, so it is read afresh on each use; in a new bank it can still be null.
QVariant TF_Banco_Detalhe::CodigoBanco() const { return m_banco->Q_Banco.FieldByName("CODIGO_BANCO").Value(); }

void TF_Banco_Detalhe::FormShow(QObject *Sender)
{
    TF_DetailGrid2::FormShow(Sender);
    for (db::TQuery *q : {&Q_TipoCodBar, &Q_ProdutoFinanceiro, &Q_HistConcBanco}) {
        // Each query is closed, given its parameter and reopened, so the lists follow whichever
        // bank is current when the form is shown. For a new bank with a null code, the comparison
        // with null matches nothing and the lists come up empty.
        q->Close();
        q->ParamByName("CODIGO_BANCO").SetValue(CodigoBanco());
        q->Open();
    }
    // The lists' buttons follow the rights, as the browse's do.
    bool noInsert, noUpdate, noDelete;
    frame::LeDireitos(noInsert, noUpdate, noDelete);
    // Copying is grouped with adding because it creates rows; b_copiaTpCodBarClick asks for the
    // same right again.
    for (ui::TSpeedButton *b : {bt_AdicionaTpCodBar, b_copiaTpCodBar, b_adiciona, SpeedButton2})
        b->SetEnabled(!noInsert);
    for (ui::TSpeedButton *b : {bt_ExcluirTpCodBar, b_exclui, SpeedButton4})
        b->SetEnabled(!noDelete);
    // A bank still being inserted is left fully editable without a lookup. For a stored one the
    // identifying fields are locked as soon as a boleto homologation depends on it.
    if (m_banco->Q_Banco.State() == db::dsInsert)
        HabilitaCamposBanco(true);
    else
        HabilitaCamposBanco(!PossuiHomologacaoBoleto(CodigoBanco()));
}

// True when a homologation hangs on one of the bank's accounts, directly or through a
// correspondent. The first half looks at accounts held in the bank's own agencies. The second
// starts from such an account and finds others naming it as correspondent: if account 20 of
// another bank points to account 10 of this one and 20 has a homologation, this bank counts too.
// Only existence matters, so both halves select the constant 1.
bool TF_Banco_Detalhe::PossuiHomologacaoBoleto(const QVariant &codigoBanco)
{
    db::TQuery q(QStringLiteral("Data_Base"));
    q.SQL().SetText(QStringLiteral(
        "SELECT /*PRG# 3467*/ 1\n"
        "  FROM tolva_fin.homologacao_boleto hb, tolva_fin.conta_corrente cc, tolva_fin.agencia ag\n"
        " WHERE cc.sequencial_conta_corrente = hb.sequencial_conta_corrente\n"
        "   AND ag.sequencial_agencia = cc.sequencial_agencia\n"
        "   AND ag.codigo_banco = :codigo_banco\n"
        "UNION\n"
        "SELECT 1\n"
        "  FROM tolva_fin.conta_corrente cc, tolva_fin.agencia ag, tolva_fin.conta_corrente ch,\n"
        "       tolva_fin.homologacao_boleto hb\n"
        " WHERE ag.sequencial_agencia = cc.sequencial_agencia\n"
        "   AND ag.codigo_banco = :codigo_banco\n"
        "   AND ch.seq_conta_correspondente = cc.sequencial_conta_corrente\n"
        "   AND hb.sequencial_conta_corrente = ch.sequencial_conta_corrente"));
    q.ParamByName("codigo_banco").SetValue(codigoBanco);
    q.Open();
    return !q.IsEmpty();
}

void TF_Banco_Detalhe::HabilitaCamposBanco(bool editavel)
{
    // Code, name and the correspondent flag are locked together, while the web page stays
    // editable. The grey background tells the user that the two boxes are read-only.
    for (ui::TDBEdit *e : {DBEdit1, DBEdit2}) {
        e->SetReadOnly(!editavel);
        e->SetColor(editavel ? ui::clWindow : ui::clMenu);
    }
    DBCheckBox1->SetEnabled(editavel);
}

// Called before work on a child list, so that a pending bank row is handed to Grava before rows
// carrying its code are added. If saving raises, the exception passes through and the caller's
// next step does not run.
void TF_Banco_Detalhe::GravaBancoEmEdicao()
{
    db::TQuery &banco = m_banco->Q_Banco;
    if (EmEdicao(banco)) {
        // Grava is inherited and MainTable is shared state of the form, so it is pointed at the
        // bank dataset right before the save.
        MainTable = &banco;
        Grava();
    }
    // Puts the bank back into edit so the header can still be changed after the child work. This
    // also happens when nothing was pending; an empty dataset has no row to edit and is left
    // alone.
    if (banco.State() == db::dsBrowse && !banco.IsEmpty())
        banco.Edit();
}

// ---- header and electronic payment

void TF_Banco_Detalhe::DBEdit1Exit(QObject *)
{
    db::TQuery &banco = m_banco->Q_Banco;
    // Assigning a field needs the row in edit or insert state, so leaving the box while only
    // browsing must change nothing.
    if (!EmEdicao(banco))
        return;
    const QVariant codigo = banco.FieldByName("CODIGO_BANCO").Value();
    banco.FieldByName("NOME").SetValue(U_TOLVA::BuscaCampo("TOLVA_FIN.BANCO", "NOME", "CODIGO_BANCO", {}, codigo));
    banco.FieldByName("HOME_PAGE").SetValue(U_TOLVA::BuscaCampo("TOLVA_FIN.BANCO", "HOME_PAGE", "CODIGO_BANCO", {}, codigo));
}

void TF_Banco_Detalhe::edtCodigoISPBChange(QObject *)
{
    // The limit of eight characters is set on the first change that leaves text in the box, not
    // when the box is built.
    if (!edtCodigoISPB->Text().isEmpty())
        edtCodigoISPB->SetMaxLength(8);
}

void TF_Banco_Detalhe::edtCodigoISPBKeyPress(QObject *, QChar &Key)
{
    // Setting the key to 0 swallows it. Backspace arrives here as a character too and must be let
    // through, or typing could not be corrected.
    if (!((Key >= '0' && Key <= '9') || Key == QChar(ui::VK_BACK)))
        Key = QChar(0);
}

// ---- cheque

void TF_Banco_Detalhe::b_valorClick(QObject *) { TF_Detalhe_Banco_Cheque::Abre<TF_Detalhe_Banco_Cheque_Valores>(this, &m_banco->DS_Banco); }
// The cheque handlers differ only in the form type given to Abre. All of them pass the bank's data
// source, so the positions entered belong to the bank row being edited.
void TF_Banco_Detalhe::b_extenso1Click(QObject *) { TF_Detalhe_Banco_Cheque::Abre<TF_Detalhe_Banco_Cheque_Extenso>(this, &m_banco->DS_Banco); }
void TF_Banco_Detalhe::b_extenso2Click(QObject *) { TF_Detalhe_Banco_Cheque::Abre<TF_Detalhe_Banco_Cheque_Extenso2>(this, &m_banco->DS_Banco); }
void TF_Banco_Detalhe::b_nominalClick(QObject *) { TF_Detalhe_Banco_Cheque::Abre<TF_Detalhe_Banco_Cheque_Nominal>(this, &m_banco->DS_Banco); }
void TF_Banco_Detalhe::b_cidadeClick(QObject *) { TF_Detalhe_Banco_Cheque::Abre<TF_Detalhe_Banco_Cheque_Data>(this, &m_banco->DS_Banco); }
void TF_Banco_Detalhe::b_anoClick(QObject *) { TF_Detalhe_Banco_Cheque::Abre<TF_Detalhe_Banco_Cheque_Ano>(this, &m_banco->DS_Banco); }
void TF_Banco_Detalhe::btVencimentoClick(QObject *) { TF_Detalhe_Banco_Cheque::Abre<TF_Detalhe_Banco_Cheque_Vencimento>(this, &m_banco->DS_Banco); }

// ---- barcode types

void TF_Banco_Detalhe::Q_TipoCodBarAfterInsert(db::TDataSet &d)
{
    // The key is drawn when the insert starts, not when it is posted, so a cancelled insert leaves
    // a gap in the sequence. That is harmless, as the numbers only have to be unique.
    d.FieldByName("ID_TIPO_CODBAR").SetAsFloat(U_TOLVA::ProximoValorSequence("TOLVA_FIN.SQ_TIPO_CODBAR"));
    d.FieldByName("CODIGO_BANCO").SetValue(CodigoBanco());
    d.FieldByName("CODIGO_BARRA_PADRAO").SetAsInteger(0);
}

// Looks for another default type of the same bank. The row's own id is left out so that saving the
// present default again does not clash with itself: if type 10 is the default, posting 10 finds
// nothing, but marking 11 finds 10. The query reads the table, not the rows cached in the grid.
bool TF_Banco_Detalhe::ExisteTipoCodBarPadrao(const QVariant &codigoBanco, const QVariant &idTipoCodBar)
{
    std::unique_ptr<db::TQuery> q;
    U_TOLVA::AbreConsulta(q,
                          QStringLiteral("SELECT CODIGO_BARRA_PADRAO FROM TOLVA_FIN.TIPO_CODBAR WHERE CODIGO_BARRA_PADRAO = 1 "
                                         "AND CODIGO_BANCO = :CODIGO_BANCO AND ID_TIPO_CODBAR <> :ID_TIPO_CODBAR"),
                          {{QStringLiteral("CODIGO_BANCO"), codigoBanco}, {QStringLiteral("ID_TIPO_CODBAR"), idTipoCodBar}});
    return !q->IsEmpty();
}

// Keeps at most one default per bank among the rows it can see in the table. Types not marked as
// default pass without a query; a second default is refused, and the abort stops the post.
void TF_Banco_Detalhe::Q_TipoCodBarBeforePost(db::TDataSet &d)
{
    const bool padrao = d.FieldByName("CODIGO_BARRA_PADRAO").AsString() == QLatin1String("1");
    if (!padrao)
        return;
    if (ExisteTipoCodBarPadrao(d.FieldByName("CODIGO_BANCO").Value(), d.FieldByName("ID_TIPO_CODBAR").Value())) {
        bancos::Informa(QStringLiteral("Operação não permitida! Já existe um Tipo de Codigo de Barras Padrão para este Banco."));
        rtl::Abort();
    }
    d.FieldByName("CODIGO_BARRA_PADRAO").SetAsInteger(1);
}

void TF_Banco_Detalhe::bt_AdicionaTpCodBarClick(QObject *)
{
    // The bank is saved first, and only then is the button's state tested and the child form
    // opened.
    GravaBancoEmEdicao();
    if (bt_AdicionaTpCodBar->Enabled() && bt_AdicionaTpCodBar->Visible())
        F_TipoCodBar->NovoRegistro(Q_TipoCodBar);
}

void TF_Banco_Detalhe::bt_ModificaTpCodBarClick(QObject *)
{
    GravaBancoEmEdicao();
    if (bt_ModificaTpCodBar->Enabled() && bt_ModificaTpCodBar->Visible())
        F_TipoCodBar->AlteraRegistro(Q_TipoCodBar);
}

void TF_Banco_Detalhe::bt_ExcluirTpCodBarClick(QObject *)
{
    // Tested again here because the handler can be called without a real click on the button.
    if (!bt_ExcluirTpCodBar->Enabled() || !bt_ExcluirTpCodBar->Visible())
        return;
    if (!Q_TipoCodBar.Active() || Q_TipoCodBar.IsEmpty()) {
        bancos::Adverte(QStringLiteral("Não foi encontrado nenhum \"Tipo de CodBar\" para ser excluído!"));
        rtl::Abort();
    }
    // Refused before any question is asked.
    bancos::ExigeDireito(bancos::TDireito::Excluir);
    // Read now and kept by value, because after the delete the dataset's current row is a
    // different one.
    const QVariant id = Q_TipoCodBar.FieldByName("ID_TIPO_CODBAR").Value();
    // Counts the boleto fields that use this type. With 0 no extra question appears; with 3, for
    // example, the user must agree to lose them, and No aborts before anything has changed.
    const QVariant campos = U_TOLVA::BuscaCampo("TOLVA_FIN.CONFIG_BOLETO", "COUNT(1)", "ID_TIPO_CODBAR", {}, id);
    if (campos.toDouble() >= 1
        && !bancos::Confirma(QStringLiteral("Existem registros de campos para esse tipo de CodBar.\n"
                                            "Deseja excluir eles para poder continuar?")))
        rtl::Abort();
    // Both answers are in before anything is written; the map goes with
    // the type in the delete's transaction.
    auto anterior = F_TipoCodBar->OnCommit;
    // Puts the earlier OnCommit back on every way out, also when ExcluiRegistro leaves by an
    // exception. Without it the hook below would stay on the shared child form, and a later delete
    // of another type would remove the fields of this old id instead.
    struct Restaura {
        std::function<void(bool)> &alvo, valor;
        ~Restaura() { alvo = valor; }
    } restaura{F_TipoCodBar->OnCommit, anterior};
    // Runs inside the child form's commit. Only a delete clears the CONFIG_BOLETO rows; the
    // handler that was there before is then called in either case, so its work is not lost. Both
    // values are captured by copy because OnCommit itself is being replaced.
    F_TipoCodBar->OnCommit = [id, anterior](bool exclusao) {
        if (exclusao) {
            db::TQuery del(QStringLiteral("Data_Base"));
            del.SQL().Add(QStringLiteral(" DELETE TOLVA_FIN.CONFIG_BOLETO"));
            del.SQL().Add(QStringLiteral("  WHERE ID_TIPO_CODBAR = :ID_TIPO_CODBAR"));
            del.ParamByName("ID_TIPO_CODBAR").SetValue(id);
            del.ExecSQL();
        }
        if (anterior)
            anterior(exclusao);
    };
    // Must be called while the hook is in place, that is, before restaura goes out of scope.
    F_TipoCodBar->ExcluiRegistro(Q_TipoCodBar);
    db::TQuery &banco = m_banco->Q_Banco;
    if (banco.State() == db::dsBrowse && !banco.IsEmpty())
        banco.Edit();
}

void TF_Banco_Detalhe::b_copiaTpCodBarClick(QObject *)
{
    // Copying needs a current row as its source, so a closed or empty list gets a warning and
    // nothing else happens.
    if (!Q_TipoCodBar.Active() || Q_TipoCodBar.IsEmpty()) {
        bancos::Adverte(QStringLiteral("Não foi encontrado nenhum \"Tipo de CodBar\" para ser copiado!"));
        return;
    }
    bancos::ExigeDireito(bancos::TDireito::Incluir);
    // Remembered so that the same row can be selected again once the list has been reloaded.
    const QVariant atual = Q_TipoCodBar.FieldByName("ID_TIPO_CODBAR").Value();
    {
        TF_Copia_Config_Boleto *copia = ui::TForm::Create<TF_Copia_Config_Boleto>(this);
        // Frees the modal form when the block ends, even if ShowModal raises. The inner block also
        // makes sure the form is gone before the list is read again.
        struct Libera {
            TF_Copia_Config_Boleto *f;
            ~Libera() { f->Free(); }
        } libera{copia};
        copia->codigoBancoOrigem = CodigoBanco().toDouble();
        copia->idTipoCodBarOrigem = atual.toDouble();
        copia->L_BancoOrigem->SetCaption(CodigoBanco().toString() + " - " + m_banco->Q_Banco.FieldByName("NOME").AsString());
        copia->L_TipoCodBarOrigem->SetCaption(atual.toString() + " - " + Q_TipoCodBar.FieldByName("DESCRICAO").AsString());
        copia->ShowModal();
    }
    // The copy may have added types to this bank, so the list is read again from the database.
    Q_TipoCodBar.Close();
    Q_TipoCodBar.ParamByName("CODIGO_BANCO").SetValue(CodigoBanco());
    Q_TipoCodBar.Open();
    // Returns to the type that was selected; if it is no longer in the list, the first row is
    // taken.
    if (!Q_TipoCodBar.Locate("ID_TIPO_CODBAR", atual))
        Q_TipoCodBar.First();
}

void TF_Banco_Detalhe::DBGrid1DrawColumnCell(QObject *, ui::TGridDrawInfo &Info)
{
    ui::TGridData *dados = DBGrid1->Data();
    // No data, or a row number below zero, means there is no record to colour.
    if (!dados || Info.Row < 0)
        return;
    // Selection is tested first, so a selected default type is written in white; blue marks the
    // default only on the other rows.
    if (Info.Selected)
        Info.FontColor = ui::clWhite;
    else if (dados->Value(Info.Row, dados->FieldIndex(QStringLiteral("CODIGO_BARRA_PADRAO"))).toInt() == 1)
        Info.FontColor = ui::clBlue;
}

// ---- statement rules

void TF_Banco_Detalhe::Q_HistConcBancoAfterInsert(db::TDataSet &d)
{
    // As with barcode types, the key is drawn when the insert begins. The two settings get
    // starting values, so a new rule does not hold nulls there unless the user clears them.
    d.FieldByName("ID_HISTOR_CONCILIACAO_EXTRATO").SetAsFloat(U_TOLVA::ProximoValorSequence("TOLVA_FIN.SQ_HISTOR_CONCILIACAO_EXTRATO"));
    d.FieldByName("CODIGO_BANCO").SetValue(CodigoBanco());
    d.FieldByName("ATUALIZA_EXTRATO").SetAsInteger(1);
    d.FieldByName("FORMA_BUSCA_HIST_BANCARIO").SetAsInteger(0);
}

void TF_Banco_Detalhe::Q_HistConcBancoBeforePost(db::TDataSet &d)
{
    // The abort inside BeforePost keeps the rule from being posted, so the user can fill in the
    // text and try again.
    if (d.FieldByName("HISTORICO_CORRESPONDENTE").AsString().isEmpty()) {
        ui::MessageDlg(QStringLiteral("Campo descrição precisa ser preenchido."), ui::mtInformation, ui::mbOK);
        rtl::Abort();
    }
}

void TF_Banco_Detalhe::b_adicionaClick(QObject *)
{
    // The bank goes first, since the new rule carries its code and a bank still being inserted may
    // not be in the table yet.
    GravaBancoEmEdicao();
    F_Banco_Detalhe_Extrato_Bancario->NovoRegistro(Q_HistConcBanco);
}

void TF_Banco_Detalhe::b_modificaClick(QObject *)
{
    GravaBancoEmEdicao();
    F_Banco_Detalhe_Extrato_Bancario->AlteraRegistro(Q_HistConcBanco);
}

void TF_Banco_Detalhe::b_excluiClick(QObject *)
{
    // Deleting a rule also saves a pending bank row first, and leaves the bank in edit afterwards.
    GravaBancoEmEdicao();
    F_Banco_Detalhe_Extrato_Bancario->ExcluiRegistro(Q_HistConcBanco);
}

// ---- financial products

void TF_Banco_Detalhe::Q_ProdutoFinanceiroAfterInsert(db::TDataSet &d)
{
    // Key and bank are filled by the insert itself; SpeedButton2Click only adds the chosen
    // product.
    d.FieldByName("ID_BANCO_PRODUTO_FINANCEIRO").SetAsFloat(U_TOLVA::ProximoValorSequence("TOLVA_FIN.SQ_BANCO_PRODUTO_FINANCEIRO"));
    d.FieldByName("CODIGO_BANCO").SetValue(CodigoBanco());
}

// Writes the cached product change at once. If a transaction is already open the change joins it,
// and its commit or rollback stays with whoever opened it; otherwise one is opened and finished
// here. On failure the cached change is dropped, so the list does not keep a link that was not
// stored, and the exception goes on to the caller.
void TF_Banco_Detalhe::AplicaProduto()
{
    db::TDatabase *base = Q_ProdutoFinanceiro.DatabaseObject();
    const bool propria = !base->InTransaction();
    if (propria)
        base->StartTransaction();
    try {
        Q_ProdutoFinanceiro.ApplyUpdates();
        if (propria)
            base->Commit();
    } catch (...) {
        // Only a transaction opened here is rolled back, and only while it is still open, since
        // the failure may have come from the commit itself.
        if (propria && base->InTransaction())
            base->Rollback();
        Q_ProdutoFinanceiro.CancelUpdates();
        throw;
    }
    // Clears the cache of applied changes. It comes after the write has succeeded; done earlier, a
    // failed write could no longer be undone in the dataset by CancelUpdates.
    Q_ProdutoFinanceiro.CommitUpdates();
}

void TF_Banco_Detalhe::SpeedButton2Click(QObject *)
{
    GravaBancoEmEdicao();
    // The link is written at once, so it needs the right to insert.
    bancos::ExigeDireito(bancos::TDireito::Incluir);
    // Offers only products not yet linked to this bank, which keeps the user from choosing the
    // same link twice.
    const QVariant escolhido = F_PesquisaGlobal5->Open(
        QStringLiteral("SELECT p.id_produto_financeiro \"Código\", p.descricao \"Descrição\"\n"
                       "  FROM tolva_fin.produto_financeiro p\n"
                       " WHERE NOT EXISTS (SELECT 1 FROM tolva_fin.banco_produto_financeiro b\n"
                       "                    WHERE b.id_produto_financeiro = p.id_produto_financeiro\n"
                       "                      AND b.codigo_banco = :CODIGO_BANCO)"),
        1, 2, 3, pgWordSearch, QString(), {{QStringLiteral("CODIGO_BANCO"), CodigoBanco()}});
    // Null means nothing was chosen. The test comes before Insert, so a cancelled search leaves no
    // half-filled row and uses no sequence number.
    if (rtl::VarIsNull(escolhido))
        return;
    Q_ProdutoFinanceiro.Insert();
    Q_ProdutoFinanceiro.FieldByName("ID_PRODUTO_FINANCEIRO").SetValue(escolhido);
    // Filled for the grid alone: the joined description is not part of the insert statement, and
    // without this the new row would show an empty text until the list is reopened.
    Q_ProdutoFinanceiro.FieldByName("DESCRICAO").SetValue(
        U_TOLVA::BuscaCampo("TOLVA_FIN.PRODUTO_FINANCEIRO", "DESCRICAO", "ID_PRODUTO_FINANCEIRO", {}, escolhido));
    // Post triggers AfterPost and with it AplicaProduto, so the link has been handed to the
    // database when this returns; an error while writing surfaces here.
    Q_ProdutoFinanceiro.Post();
}

void TF_Banco_Detalhe::SpeedButton4Click(QObject *)
{
    db::TQuery &banco = m_banco->Q_Banco;
    // Unlike adding, this does not save a pending bank row; it only makes sure that a bank being
    // browsed is in edit.
    if (banco.State() == db::dsBrowse && !banco.IsEmpty())
        banco.Edit();
    // The right is checked before the question, so a user who may not delete is not asked to
    // confirm. After a Yes, Delete triggers AfterDelete and AplicaProduto writes the removal at
    // once.
    bancos::ExigeDireito(bancos::TDireito::Excluir);
    if (ui::MessageDlg(QStringLiteral("Deseja excluir o registro ?"), ui::mtConfirmation, ui::mbYesNo) == ui::mrYes)
        Q_ProdutoFinanceiro.Delete();
}
