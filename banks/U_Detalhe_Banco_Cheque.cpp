/*
 * Builds seven small dialogs from a single class, each configured by a constant Def record. The
 * constructor binds two spin edits to the bank columns named in the record and, depending on
 * Extra, adds a year-width list or a text field. FormShow reloads the list, closing first pushes
 * out the value being typed, and the destructor cuts the data ties before the members go.
 */
#include "banks/U_Detalhe_Banco_Cheque.h"

#include "banks/BancoRotinas.h"

#include "frame/common/U_TOLVA.h"

using Extra = TF_Detalhe_Banco_Cheque::Extra;

// These records hold only literals and an enum value, so they are constant-initialised and ready
// before any dialog can be built.
const TF_Detalhe_Banco_Cheque::Definicao TF_Detalhe_Banco_Cheque_Valores::Def{
    "F_Detalhe_Banco_Cheque_Valores", "Detalhes do Valor...", "LINHA_VALOR", "COLUNA_VALOR", Extra::Nenhum};
const TF_Detalhe_Banco_Cheque::Definicao TF_Detalhe_Banco_Cheque_Extenso::Def{
    "F_Detalhe_Banco_Cheque_Extenso", "Detalhes do Extenso 1...", "LINHA_EXTENSO1", "COLUNA_EXTENSO1", Extra::Nenhum};
const TF_Detalhe_Banco_Cheque::Definicao TF_Detalhe_Banco_Cheque_Extenso2::Def{
    "F_Detalhe_Banco_Cheque_Extenso2", "Detalhes do Extenso 2...", "LINHA_EXTENSO2", "COLUNA_EXTENSO2", Extra::Nenhum};
const TF_Detalhe_Banco_Cheque::Definicao TF_Detalhe_Banco_Cheque_Nominal::Def{
    "F_Detalhe_Banco_Cheque_Nominal", "Detalhes do Nominal...", "LINHA_NOMINAL", "COLUNA_NOMINAL", Extra::Nenhum};
const TF_Detalhe_Banco_Cheque::Definicao TF_Detalhe_Banco_Cheque_Data::Def{
    "F_Detalhe_Banco_Cheque_Data", "Detalhes da Cidade e Data...", "LINHA_DATA", "COLUNA_DATA", Extra::Nenhum};
const TF_Detalhe_Banco_Cheque::Definicao TF_Detalhe_Banco_Cheque_Ano::Def{
    "F_Detalhe_Banco_Cheque_Ano", "Detalhes do Ano...", "LINHA_ANO", "COLUNA_ANO", Extra::Ano};
const TF_Detalhe_Banco_Cheque::Definicao TF_Detalhe_Banco_Cheque_Vencimento::Def{
    "F_Detalhe_Banco_Cheque_Vencimento", "Detalhes Vencimento", "LINHA_VENCIMENTO", "COLUNA_VENCIMENTO", Extra::Vencimento};

TF_Detalhe_Banco_Cheque::TF_Detalhe_Banco_Cheque(QWidget *owner, db::TDataSource *ds, const Definicao &def)
    : TF_Single_Form(owner, QString::fromLatin1(def.name)), m_extra(def.extra)
{
    SetCaption(QString::fromUtf8(def.caption));
    SetBorderStyle(ui::bsDialog);
    // The two dialogs with an extra control need the additional 50 pixels, as that control sits at
    // y 60, below line and column.
    resize(280, def.extra == Extra::Nenhum ? 130 : 180);
    Panel1 = new ui::TPanel(this, QStringLiteral("Panel1"));
    Panel1->SetAlign(ui::alClient);
    SE_Linha = bancos::CampoComRotulo<ui::TcxDBSpinEdit>(Panel1, "SE_Linha", "Linha", ds, def.linha, 16, 12, 100);
    SE_Coluna = bancos::CampoComRotulo<ui::TcxDBSpinEdit>(Panel1, "SE_Coluna", "Coluna", ds, def.coluna, 140, 12, 100);
    // The whole int range is allowed, so the control itself puts no limit on a stored line or
    // column.
    for (ui::TcxDBSpinEdit *s : {SE_Linha, SE_Coluna})
        s->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (def.extra == Extra::Ano) {
        Q_QtdCasas = std::make_unique<db::TQuery>(QStringLiteral("Data_Base"));
        Q_QtdCasas->Name = QStringLiteral("Q_QtdCasas");
        // Two fixed rows made from dual, with no table behind them: choosing '2 - AA' stores 2 in
        // ANO_QUANTIDADE_CASAS, and '4 - AAAA' stores 4.
        Q_QtdCasas->SQL().SetText(QStringLiteral("select 4 codigo, '4 - AAAA' descricao from dual\n"
                                                 "union all\n"
                                                 "select 2 codigo, '2 - AA' descricao from dual"));
        DS_QtdCasas = std::make_unique<db::TDataSource>(Q_QtdCasas.get());
        DBLookupComboBox1 = bancos::CampoComRotulo<ui::TDBLookupComboBox>(Panel1, "DBLookupComboBox1", "Qtd. Caracteres", ds,
                                                                          "ANO_QUANTIDADE_CASAS", 16, 60, 224);
        DBLookupComboBox1->KeyField = QStringLiteral("CODIGO");
        DBLookupComboBox1->ListField = QStringLiteral("DESCRICAO");
        DBLookupComboBox1->ListSource = DS_QtdCasas.get();
    } else if (def.extra == Extra::Vencimento) {
        DBEdit1 = bancos::CampoComRotulo<ui::TDBEdit>(Panel1, "DBEdit1", "Descrição", ds, "DESCRICAO_VENCIMENTO", 16, 60, 224);
    }
}

TF_Detalhe_Banco_Cheque::~TF_Detalhe_Banco_Cheque()
{
    // Members are destroyed before the base class removes the child controls, so the controls must
    // let go of their data sources here or they would point at freed objects.
    bancos::DesligaDados(this);
    // Only the year dialog creates this source; in the others the pointer is null.
    if (DS_QtdCasas)
        DS_QtdCasas->SetDataSet(nullptr);
}

void TF_Detalhe_Banco_Cheque::FormShow(QObject *Sender)
{
    TF_Single_Form::FormShow(Sender);
    // The due-date dialog has no list to load and leaves the focus where the base class put it.
    if (m_extra == Extra::Vencimento)
        return;
    if (Q_QtdCasas) {
        // Closed first so that each showing runs the query afresh, and the combo then rebuilds its
        // items from the open rows.
        Q_QtdCasas->Close();
        Q_QtdCasas->Open();
        DBLookupComboBox1->RefreshList();
    }
    U_TOLVA::FocaControle(SE_Linha);
}

// Taking the focus away makes the active field hand over its value. When that is refused, the
// dialog stays open with the text still in it.
void TF_Detalhe_Banco_Cheque::B_SairClick(QObject *Sender)
{
    // The value being typed reaches the bank row before the dialog closes.
    if (!SetActiveControl(nullptr))
        return;
    TF_Single_Form::B_SairClick(Sender);
}
