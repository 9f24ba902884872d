/*
 * Gives the bank screens their message boxes, a rights check that ends in an abort, generated SQL
 * for cached updates and the unbinding of controls. The functions keep nothing between calls:
 * results go back to the caller or into the objects passed in.
 */
#include "banks/BancoRotinas.h"

#include "frame/forms/C_Global_Form.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Interaction.h"

namespace bancos {

void Informa(const QString &texto)
{
    ui::MessageBox(texto, QStringLiteral(".:: Informação ::."), ui::MB_OK | ui::MB_ICONINFORMATION);
}

void Adverte(const QString &texto)
{
    ui::MessageBox(texto, QStringLiteral(".:: Advertência ::."), ui::MB_OK | ui::MB_ICONWARNING);
}

bool Confirma(const QString &texto)
{
    return ui::MessageBox(texto, QStringLiteral(".:: Confirmação ::."), ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES;
}

void ExigeDireito(TDireito direito)
{
    bool noInsert, noUpdate, noDelete;
    // The flags are denials: true means refused. On a refusal rtl::Abort raises, so control does
    // not return to the caller; the check must therefore stand before the write it guards.
    frame::LeDireitos(noInsert, noUpdate, noDelete);
    if (direito == TDireito::Incluir && noInsert) {
        ui::MessageDlg(QStringLiteral("Usuário sem permissão para incluir registros."), ui::mtWarning, ui::mbOK);
        rtl::Abort();
    }
    if (direito == TDireito::Excluir && noDelete) {
        ui::MessageDlg(QStringLiteral("Usuário sem permissão para excluir registros."), ui::mtWarning, ui::mbOK);
        rtl::Abort();
    }
}

bool EmEdicao(const db::TDataSet &d) { return d.State() == db::dsEdit || d.State() == db::dsInsert; }

ui::TLabel *Rotulo(QWidget *parent, const QString &name, const QString &caption, int x, int y)
{
    auto *l = new ui::TLabel(parent, name, caption);
    // Seven pixels a character plus 10, but at least 60: "Banco" gives 45 and becomes 60, "Número
    // Inícial Remessa" gives 22 * 7 + 10 = 164.
    l->SetBounds(x, y, std::max(60, int(caption.size()) * 7 + 10), 16);
    return l;
}

void MontaAtualizacao(db::TUpdateSQL &upd, const QString &tabela, const QStringList &colunas, const QString &chave,
                      const QString &tag, const std::function<QString(const QString &)> &valor)
{
    const QString marca = tag.isEmpty() ? QString() : ' ' + tag;
    QStringList valores, atribuicoes;
    for (const QString &c : colunas) {
        const QString v = valor ? valor(c) : ':' + c;
        valores << v;
        atribuicoes << QStringLiteral("%1 = %2").arg(c, v);
    }
    // The line break right after the tag is needed: a tag starting with -- comments out the rest
    // of its line, so the column list must begin on the next one.
    upd.InsertSQL.SetText(QStringLiteral("INSERT INTO %1%2\n  (%3)\nVALUES\n  (%4)")
                              .arg(tabela, marca, colunas.join(", "), valores.join(", ")));
    upd.ModifySQL.SetText(QStringLiteral("UPDATE %1%2\n   SET %3\n WHERE %4 = :OLD_%4")
                              .arg(tabela, marca, atribuicoes.join(",\n       "), chave));
    upd.DeleteSQL.SetText(QStringLiteral("DELETE FROM %1%2\n WHERE %3 = :OLD_%3").arg(tabela, marca, chave));
}

void DesligaDados(QWidget *form)
{
    for (QWidget *w : form->findChildren<QWidget *>()) {
        // Separate tests rather than else-if, so a widget that is of several kinds loses each of
        // its bindings.
        if (auto *g = dynamic_cast<ui::TCustomGrid *>(w))
            g->SetDataSource(nullptr);
        if (auto *l = dynamic_cast<ui::TDBLookupComboBox *>(w))
            l->ListSource = nullptr;
        if (auto *d = dynamic_cast<ui::TDataAware *>(w))
            d->SetDataSource(nullptr);
    }
}

void ClicaSeHabilitado(ui::TControl *botao)
{
    if (botao)
        botao->ClickIfEnabled();
}

} // namespace bancos
