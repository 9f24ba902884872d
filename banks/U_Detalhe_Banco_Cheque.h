#pragma once
// The cheque field dialogs: each edits the line and column at which one
// printed field of a bank's cheque starts, straight in the bank row. One
// family, told apart by a table (caption, columns, extra control).
#include "frame/forms/C_Form.h"

#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/DBControls.h"

#include <memory>

class TF_Detalhe_Banco_Cheque : public frame::TF_Single_Form {
    Q_OBJECT
public:
    enum class Extra { Nenhum, Ano, Vencimento };
    struct Definicao {
        const char *name;
        const char *caption;
        const char *linha;
        const char *coluna;
        Extra extra;
    };

    TF_Detalhe_Banco_Cheque(QWidget *owner, db::TDataSource *dsBanco, const Definicao &def);
    ~TF_Detalhe_Banco_Cheque() override;

    ui::TPanel *Panel1;
    ui::TcxDBSpinEdit *SE_Linha, *SE_Coluna;
    // The year dialog's list of year widths, and the due-date dialog's text.
    std::unique_ptr<db::TQuery> Q_QtdCasas;
    std::unique_ptr<db::TDataSource> DS_QtdCasas;
    ui::TDBLookupComboBox *DBLookupComboBox1 = nullptr;
    ui::TDBEdit *DBEdit1 = nullptr;

    void FormShow(QObject *Sender) override;
    void B_SairClick(QObject *Sender) override;

    // Creates the dialog, shows it modally and frees it, also when showing fails.
    template <class T>
    static void Abre(QWidget *owner, db::TDataSource *dsBanco)
    {
        T *f = ui::TForm::Create<T>(owner, dsBanco);
        struct Libera {
            T *f;
            ~Libera() { f->Free(); }
        } libera{f};
        f->ShowModal();
    }

private:
    Extra m_extra;
};

// The family's members.
#define BANCO_CHEQUE_DIALOGO(Classe)                                                                                  \
    class Classe : public TF_Detalhe_Banco_Cheque {                                                                   \
    public:                                                                                                           \
        static const Definicao Def;                                                                                   \
        Classe(QWidget *owner, db::TDataSource *dsBanco) : TF_Detalhe_Banco_Cheque(owner, dsBanco, Def) {}            \
    };
BANCO_CHEQUE_DIALOGO(TF_Detalhe_Banco_Cheque_Valores)
BANCO_CHEQUE_DIALOGO(TF_Detalhe_Banco_Cheque_Extenso)
BANCO_CHEQUE_DIALOGO(TF_Detalhe_Banco_Cheque_Extenso2)
BANCO_CHEQUE_DIALOGO(TF_Detalhe_Banco_Cheque_Nominal)
BANCO_CHEQUE_DIALOGO(TF_Detalhe_Banco_Cheque_Data)
BANCO_CHEQUE_DIALOGO(TF_Detalhe_Banco_Cheque_Ano)
BANCO_CHEQUE_DIALOGO(TF_Detalhe_Banco_Cheque_Vencimento)
#undef BANCO_CHEQUE_DIALOGO
