/*
 * Adapts the two filter forms to the interfaces the browses know, and hands out the table of
 * factories that creates them. DialogosBrowse fills the table on its first call, the filters first
 * and then the listings' own factories. Later calls return the same object, so a factory replaced
 * by a caller stays replaced.
 */
#include "frame/forms/C_EntryGridDialogs.h"

#include "frame/forms/U_FiltroGlobal.h"
#include "frame/forms/U_FiltroGlobal2.h"
#include "frame/forms/U_Listagem5.h"

#include "platform/rtl/StringList.h"

namespace frame {

namespace {

// The filter-and-sort dialog of the older browses, owned by the application
// object while the browse uses it.
class TFiltroGlobalDialogo : public IFiltroGlobal {
public:
    // Created without an owner widget, so m_form alone decides when the form is destroyed.
    TFiltroGlobalDialogo() : m_form(ui::TForm::Create<TF_FiltroGlobal>(nullptr)) {}
    void SetSQL_MAINTABLE(const QString &sql) override { m_form->SQL_MAINTABLE = sql; }
    void SetMemoWhere(const QString &texto) override { m_form->MemoWhere->SetText(texto); }
    QString MemoWhere() const override { return m_form->MemoWhere->Text(); }
    void SetCONDICAO_EXTRA(const QString &condicao) override { m_form->CONDICAO_EXTRA = condicao; }
    QString CONDICAO_EXTRA() const override { return m_form->CONDICAO_EXTRA; }
    void SetOrdem(const QString &commaText) override
    {
        rtl::TStringList itens;
        itens.SetCommaText(commaText);
        m_form->ListFieldOrderSelect->SetItems(itens.List());
    }
    QString Ordem() const override { return rtl::TStringList(m_form->ListFieldOrderSelect->Items()).CommaText(); }
    QString Filtro(db::TQuery &query, bool Oculto) override { return m_form->Filtro(query, Oculto); }
    QList<db::TParam> ParametersValues() const override
    {
        // Hands out only the first ParametersCount entries; a count of 2 gives entries 0 and 1.
        return m_form->ParametersValues.mid(0, m_form->ParametersCount);
    }

private:
    std::unique_ptr<TF_FiltroGlobal> m_form;
};

// The criteria dialog of the newer browses, owned by the browse.
class TFiltroGlobal2Dialogo : public IFiltroGlobal2 {
public:
    explicit TFiltroGlobal2Dialogo(QWidget *owner) : m_form(ui::TForm::Create<TF_FiltroGlobal2>(owner)) {}
    db::TDataSet &Criterios() override { return m_form->Q_Criterio; }
    bool Filtro(db::TQuery &mainTable) override
    {
        // The answer is read from the form's OK field, so this call has to come first.
        m_form->Filtro(mainTable);
        return m_form->OK;
    }

private:
    std::unique_ptr<TF_FiltroGlobal2> m_form;
};

TDialogosBrowse Padrao()
{
    TDialogosBrowse d;
    // The owner is accepted to fit the factory type and then ignored.
    d.FiltroGlobal = [](QWidget *) { return std::make_unique<TFiltroGlobalDialogo>(); };
    d.FiltroGlobal2 = [](QWidget *owner) { return std::make_unique<TFiltroGlobal2Dialogo>(owner); };
    return d;
}

} // namespace

TDialogosBrowse &DialogosBrowse()
{
    static TDialogosBrowse dialogos = Padrao();
    // The listings' unit installs its factories through this same call.
    static bool listagens = false;
    if (!listagens) {
        // Set before the call below: InstalaListagens enters DialogosBrowse again, and a flag
        // still false would recurse without end.
        listagens = true;
        InstalaListagens();
    }
    return dialogos;
}

} // namespace frame
