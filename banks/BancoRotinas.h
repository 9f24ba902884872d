#pragma once
// Small pieces the bank screens share: the message boxes with the module's
// titles, data-aware controls laid out with their captions, and the
// unbinding that must happen before a form's queries die.
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/Controls.h"

#include <functional>

namespace bancos {

// ".:: Informação ::.", ".:: Advertência ::." and ".:: Confirmação ::." (Yes/No, true on Yes).
void Informa(const QString &texto);
void Adverte(const QString &texto);
bool Confirma(const QString &texto);

// Actions that write at once check the session's rights themselves: a
// denied one shows the refusal and ends in the silent abort.
enum class TDireito { Incluir, Excluir };
void ExigeDireito(TDireito direito);

bool EmEdicao(const db::TDataSet &d);

// A caption label at (x, y) and the control below it.
ui::TLabel *Rotulo(QWidget *parent, const QString &name, const QString &caption, int x, int y);
template <class C>
C *CampoComRotulo(QWidget *parent, const QString &name, const QString &caption, db::TDataSource *ds,
                  const QString &field, int x, int y, int w)
{
    Rotulo(parent, name + QStringLiteral("_Label"), caption, x, y);
    auto *c = new C(parent, name, ds, field);
    c->SetBounds(x, y + 16, w, 22);
    return c;
}

// The update statements of a cached query over one table: insert of the
// columns, modify of the same columns where the key is :OLD_<key>, delete by
// :OLD_<key>. `valor` gives a column's value expression (":<column>" when empty).
void MontaAtualizacao(db::TUpdateSQL &upd, const QString &tabela, const QStringList &colunas, const QString &chave,
                      const QString &tag = {}, const std::function<QString(const QString &)> &valor = {});

// Drops every binding below `form` (controls and grids) so that the form's
// own data sources and queries can be destroyed before its widgets.
void DesligaDados(QWidget *form);

// The button's click while it is enabled and visible, for menu items and F3.
void ClicaSeHabilitado(ui::TControl *botao);

} // namespace bancos
