#pragma once
// Record editors. Both generations follow one protocol, written once in
// TDetailGridCore: the entry points put the caller's query into the right
// state and show the editor modally, the save runs in one transaction with
// the query's cached updates, the close asks before losing a change, and a
// user without the update right gets a read-only editor until the next new
// record. What differs between the generations is the policy table and the
// layout each generation passes in.
#include "frame/forms/C_Global_Form.h"

#include "platform/db/Query.h"
#include "platform/ui/Grids.h"

#include <functional>
#include <typeinfo>
#include <vector>

namespace frame {

// The state of one control before read-only mode (entry 0: the form's show handler).
struct TSavedObject {
    QPointer<QObject> SavedObject;
    QString SavedClass;
    bool Enabled = true;
    bool ReadOnly = false;
    ui::TNotifyEvent OnShow, OnEnter, OnExit;
    ui::TKeyEvent OnKeyDown;
};

struct TPoliticaDetalhe {
    // Grava runs the focused edit's exit handler itself (else the buttons do).
    bool gravaExecutaOnExit;
    // ExecutaOnExit acts only on a focused data-aware edit (else on any control).
    bool onExitSoDBEdit;
    // In read-only mode Adiciona1, Modifica1 and Exclui1 follow the rights.
    bool menusSeguemDireitos;
    // After viewing, saving is enabled again (else the states before it come back).
    bool consultaReabilita;
    // FormCreate takes the laid-out active control as the first field.
    bool firstTabFieldDoLayout;
};

struct TLayoutDetalhe {
    const char *caption;
    ui::TBorderStyle border;
    int buttonWidth, buttonHeight;
    const char *hintNovo, *hintGrava, *hintSair;
    const char *atalhoModifica;
};

class TDetailGridCore : public ui::TForm, public TToolbarStrip {
    Q_OBJECT
public:
    ui::TSpeedButton *B_Novo, *B_Grava, *B_Sair;
    ui::TPopupMenu *PopupMenu1;
    ui::TMenuItem *Novo1, *Grava1, *Sair1;
    ui::TPopupMenu *PopupMenu2;
    ui::TMenuItem *Adiciona1, *Modifica1, *Exclui1;

    db::TQuery *MainTable = nullptr;
    QWidget *FirstTabField = nullptr;
    bool NO_Insert = false, NO_Update = false, NO_Delete = false;
    // Runs inside the save's transaction, after the apply: True for a delete.
    std::function<void(bool Exclusao)> OnCommit;
    // A hook that only writes, in the save's transaction, and waits for
    // nothing else: the save's writes may still travel with the commit.
    void GanchoQueSoGrava(std::function<void(bool Exclusao)> gancho)
    {
        OnCommit = std::move(gancho);
        m_ganchoSoGrava = &OnCommit.target_type();
    }
    std::function<void()> OnCancel;
    // Read-only mode requested for the next activation, and the insert,
    // update and delete denials that go with it.
    bool SaveObjectsNow = false;
    bool SaveObjectsIns = false, SaveObjectsUpd = false, SaveObjectsDel = false;
    std::vector<TSavedObject> SavedObjects;
    int SavedObjectsCount = 0;

    // ---- entry points
    void NovoRegistro(db::TQuery &MTable);
    void AlteraRegistro(db::TQuery &MTable);
    void ConsultaRegistro(db::TQuery &MTable);

    virtual void Novo();
    virtual void Grava();
    // A form whose exits only read may send ahead what its save reads, its
    // focused edit's exit with its checks (AntecipaGravacao, inside the
    // save's transaction): Grava then runs that exit inside the transaction
    // too, so that its BEGIN and all those reads travel in one round trip.
    virtual bool GravacaoAntecipada() const { return false; }
    virtual void AntecipaGravacao() {}
    void Altera();
    void Cancela();
    void ExecutaOnExit();

    void FormCreate(QObject *Sender) override;
    void FormShow(QObject *Sender) override;
    void FormActivate(QObject *Sender) override;
    void FormClose(QObject *Sender, ui::TCloseAction &Action) override;
    void FormKeyPress(QObject *Sender, QChar &Key) override;
    virtual void B_NovoClick(QObject *Sender);
    virtual void B_GravaClick(QObject *Sender);
    virtual void B_SairClick(QObject *Sender);
    virtual void Novo1Click(QObject *Sender);
    virtual void Grava1Click(QObject *Sender);
    virtual void Sair1Click(QObject *Sender);

protected:
    TDetailGridCore(QWidget *owner, const QString &name, const TPoliticaDetalhe &politica, const TLayoutDetalhe &layout);
    // "Deseja excluir registro?" and "Dados alterados. Deseja gravar o registro?"
    virtual QString TextoExcluir() const = 0;
    virtual QString TextoGravar() const = 0;
    // Asks when `pergunta`, else takes `retorno` as the answer.
    void ExcluiRegistroCore(db::TQuery &MTable, bool pergunta, int retorno);
    TSavedObject &Entrada(int index);

private:
    void LeDireitosDoUsuario();
    void RestauraEstado();
    void AtivaSomenteLeitura();
    // Shows modally; afterwards a row still being edited is cancelled.
    void MostraModal();
    void Recusa(const QString &mensagem);
    // `juntoAoCommit`: nothing of the screen's runs between the work's
    // writes and the commit, which may then carry them.
    static void NaTransacao(db::TDatabase &base, const std::function<void()> &trabalho, bool juntoAoCommit = false);
    // No hook of the screen's runs as the save commits.
    bool SemGanchoNoCommit() const;
    const std::type_info *m_ganchoSoGrava = nullptr;
    // The stored record as its show left it, in each field's text: what the
    // show itself wrote (a rule's default, a description looked up) is no
    // change of the user's, and leaving without typing asks nothing.
    void GuardaExibido();
    bool AlteradoAposExibicao() const;
    const TPoliticaDetalhe m_politica;
    bool m_exibindo = false;
    const db::TDataSet *m_exibidoEm = nullptr;
    db::TBookmark m_registroExibido = -1;
    QStringList m_exibido;
};

class TF_DetailGrid5 : public TDetailGridCore {
    Q_OBJECT
public:
    explicit TF_DetailGrid5(QWidget *owner = nullptr, const QString &name = "F_DetailGrid5");
    ui::TsiLang *siLang_F_DetailGrid5;

    void ExcluiRegistro(db::TQuery &MTable, bool Pergunta = true, int Retorno = ui::mrNone);
    void CliqueTitulo(ui::TGridColumn *Column);

protected:
    QString TextoExcluir() const override;
    QString TextoGravar() const override;
};

} // namespace frame
