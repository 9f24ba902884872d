#pragma once
// A fresh host database with three banks, "Data_Base" attached to it, the
// session rights and a dialog script; plus a small bank editor of each
// generation over TOLVA_FIN.BANCO.
#include "frame/forms/C_DetailGrid2.h"
#include "frame/forms/C_DetailGrid5.h"

#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Interaction.h"

#include "support/Teclado.h"

#include <gtest/gtest.h>
#include <memory>

namespace formstest {

using testsupport::Digita;
using testsupport::Tecla;

class FormsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void Direitos(int noInsert, int noUpdate, int noDelete);
    // "codigo|nome;..." of the stored banks.
    QString Bancos();
    // The bank query with its update statements, open, cached.
    std::unique_ptr<db::TQuery> QueryBancos();

    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<db::TDatabase> base;
    std::unique_ptr<ui::ScriptedInteraction> script;
    QStringList errors;
    db::TUpdateSQL upd;
};

// The editor's controls: the name in a data-aware edit, the home page in a
// memo, a grid, a plain button and a second speed button already disabled.
template <class Base>
class TBancoEditor : public Base {
public:
    explicit TBancoEditor(QWidget *owner = nullptr) : Base(owner)
    {
        DS_Banco = std::make_unique<db::TDataSource>();
        Edit_Nome = new ui::TDBEdit(this, "Edit_Nome");
        Edit_Nome->SetBounds(10, 60, 200, 22);
        Memo_Home = new ui::TDBMemo(this, "Memo_Home");
        Memo_Home->SetBounds(10, 90, 200, 40);
        Grid_Bancos = new ui::TDBGrid(this, "Grid_Bancos");
        Grid_Bancos->SetBounds(10, 140, 300, 120);
        B_Extra = new ui::TButton(this, "B_Extra");
        B_Extra->SetBounds(220, 60, 80, 22);
        B_Apagado = new ui::TSpeedButton(this->ToolBar1, "B_Apagado");
        B_Apagado->SetEnabled(false);
        this->FirstTabField = Edit_Nome;
    }
    ~TBancoEditor() override
    {
        Edit_Nome->SetDataSource(nullptr);
        Memo_Home->SetDataSource(nullptr);
        Grid_Bancos->SetDataSource(nullptr);
    }
    void Liga(db::TQuery &q)
    {
        DS_Banco->SetDataSet(&q);
        Edit_Nome->SetDataSource(DS_Banco.get());
        Edit_Nome->SetDataField("NOME");
        Memo_Home->SetDataSource(DS_Banco.get());
        Memo_Home->SetDataField("HOME_PAGE");
        Grid_Bancos->SetDataSource(DS_Banco.get());
    }
    std::unique_ptr<db::TDataSource> DS_Banco;
    ui::TDBEdit *Edit_Nome;
    ui::TDBMemo *Memo_Home;
    ui::TDBGrid *Grid_Bancos;
    ui::TButton *B_Extra;
    ui::TSpeedButton *B_Apagado;
};

using TEditor2 = TBancoEditor<frame::TF_DetailGrid2>;
using TEditor5 = TBancoEditor<frame::TF_DetailGrid5>;

} // namespace formstest

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &s, std::ostream *os) { *os << s.join(QLatin1Char('|')).toStdString(); }
QT_END_NAMESPACE
