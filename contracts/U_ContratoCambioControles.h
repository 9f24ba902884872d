#pragma once
// Layout pieces the contract screens repeat: an edit with its caption
// above, the lookup button beside it and the read-only description after it.
#include "platform/ui/DBControls.h"

namespace contratos {

ui::TLabel *Rotulo(QWidget *parent, const QString &texto, int x, int y);
// An empty caption leaves the label out.
ui::TDBEdit *Campo(QWidget *parent, const QString &rotulo, const QString &nome, db::TDataSource *ds,
                   const QString &campo, int x, int y, int largura);
ui::TcxDBDateEdit *Data(QWidget *parent, const QString &rotulo, const QString &nome, db::TDataSource *ds,
                        const QString &campo, int x, int y);
ui::TSpeedButton *BotaoPesquisa(QWidget *parent, const QString &nome, ui::TDBEdit *edit);
ui::TDBEdit *Descricao(QWidget *parent, const QString &nome, db::TDataSource *ds, const QString &campo,
                       ui::TSpeedButton *botao, int largura);
// Read-only look of a control that shows but does not take input.
void SomenteLeitura(ui::TCustomEdit *edit);

} // namespace contratos

namespace ui {
class TForm;
}

namespace contratos {

// The lookups of the contract screens: focus the edit, open the shared
// lookup dialog, store a chosen value in the dataset's field (putting it
// into edit) and run the edit's exit handler. False when nothing was chosen.
bool PesquisaNoCampo(ui::TForm &form, ui::TDBEdit *edit, db::TDataSet &dados, const QString &campo, const QString &sql,
                     int resultField, int defaultField, int defaultOperator, const QVariantMap &binds = {});

} // namespace contratos
