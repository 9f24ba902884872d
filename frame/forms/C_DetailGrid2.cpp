/*
 * Gives the shared editor core its second-generation policy, layout, captions and question texts.
 * The constructor first hands both tables to TDetailGridCore, which builds the menu items the
 * captions then name. Deleting runs in the core, which calls back for the texts.
 */
#include "frame/forms/C_DetailGrid2.h"

namespace frame {

namespace {
const TPoliticaDetalhe kPolitica2{true, true, false, true, false};
const TLayoutDetalhe kLayout2{"F_DetailGrid2", ui::bsSizeable, 67, 26, "Grava e insere um novo registro",
                              "Grava e fecha a tela", "Fechar a tela", "Alt+Enter"};
} // namespace

TF_DetailGrid2::TF_DetailGrid2(QWidget *owner, const QString &name)
    : TDetailGridCore(owner, name, kPolitica2, kLayout2)
{
    siLang_F_DetailGrid2 = new ui::TsiLang(this, QStringLiteral("siLang_F_DetailGrid2"), &DispatcherPrincipal());
    siLang_F_DetailGrid2->SetCaptions(QStringLiteral("Novo1"), {"&Novo", "&Nuevo", "&New"});
    siLang_F_DetailGrid2->SetCaptions(QStringLiteral("Sair1"), {"&Sair", "&Salir", "E&xit"});
    siLang_F_DetailGrid2->SetCaptions(QStringLiteral("Adiciona1"), {"&Adiciona", "&Añade", "&Adds"});
    siLang_F_DetailGrid2->SetCaptions(QStringLiteral("Exclui1"), {"&Exclui", "&Borra", "&Delete"});
}

QString TF_DetailGrid2::TextoExcluir() const { return QStringLiteral("Deseja excluir registro?"); }
QString TF_DetailGrid2::TextoGravar() const { return QStringLiteral("Dados alterados. Deseja gravar o registro?"); }

// The question's reply replaces the mrNone passed here, so the row is deleted only on a yes.
void TF_DetailGrid2::ExcluiRegistro(db::TQuery &MTable) { ExcluiRegistroCore(MTable, true, ui::mrNone); }

} // namespace frame
