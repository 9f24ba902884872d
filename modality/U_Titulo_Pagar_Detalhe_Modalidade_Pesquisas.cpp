// The code fields of the bank tabs: the lookup buttons, F3 in the fields,
// and what leaving a field looks up (bank names, default barcode types,
// INSS payment codes, CitiBank branches). Each family is one routine fed by
// its members' table.
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Boleto.h"

#include "frame/common/U_TOLVA.h"
#include "frame/forms/U_PesquisaGlobal.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"

namespace {

using Form = TF_Titulo_Pagar_Detalhe_Modalidade;

// A code of 0 counts as filled here, so routines that treat 0 as no code test for it separately.
bool Vazio(const QVariant &v) { return !v.isValid() || v.isNull() || v.toString().isEmpty(); }
const QString NaoEncontrado = QStringLiteral("Banco não encontrado. Verifique!");
const QString NaoLocalizado = QStringLiteral("Banco do Fornecedor não Localizado! Por favor, verifique!");

// Runs the exit handler directly, without moving focus, so a value set by code gets the same
// follow-up as one typed by the user.
void SaiDe(QWidget *w)
{
    if (ui::TControl *c = ui::AsControl(w); c && c->OnExit)
        c->OnExit(w);
}

void Foca(QWidget *w)
{
    if (ui::TControl *c = ui::AsControl(w); c && c->CanFocus())
        c->SetFocus();
}

TF_PesquisaGlobal &Pesquisa()
{
    // One search form is created on first need and then reused, so settings from the previous
    // search are still on it when the next one begins.
    if (!F_PesquisaGlobal)
        F_PesquisaGlobal = ui::TForm::Create<TF_PesquisaGlobal>(nullptr);
    return *F_PesquisaGlobal;
}

// Null when the lookup was cancelled.
QVariant Pesquisa(const QString &sql, int resultado, bool palavra)
{
    TF_PesquisaGlobal &p = Pesquisa();
    // Text, result column and word mode are set on each call because the form is shared. The
    // result column counts from 1: the bank search asks for 2 to get CODIGO_BANCO from "NOME,
    // CODIGO_BANCO".
    p.Query.SQL().SetText(sql);
    p.ResultField = resultado;
    p.WordSearch = palavra;
    return p.Open();
}

// Callers read an empty name as an unknown bank.
QString NomeBanco(const QVariant &codigo)
{
    return U_TOLVA::BuscaCampo(QStringLiteral("TOLVA_FIN.BANCO"), QStringLiteral("NOME"), QStringLiteral("CODIGO_BANCO"), {},
                               codigo)
        .toString();
}

// ---- bank lookups

struct BotaoBanco {
    const char *botao, *edit;
    const char *saida = nullptr;  // another edit's exit step runs, when its text is set
};
// The click handlers keep references to these rows, so the table must live as long as the program.
// SpeedButton3 is the one row with a saida: it focuses DBEdit26 but follows up with the exit of
// DBEdit19.
const BotaoBanco BotoesBanco[] = {
    {"psqBancoBB1", "dbeCodBancoForn"}, {"psqBancoBB", "dbtCodBancoFornBB"},
    {"psqBancoReal1", "dbeCodBancoFornReal"}, {"psqBancoReal", "dbtCodBancoFornReal"},
    {"psqBancoUnb1", "dbeCodBancoFornUnb"}, {"psqBancoUnb", "dbtCodBancoFornUnb"},
    {"psqBancoCtb1", "dbeCodBancoFornCtb"}, {"psqBancoCtb", "dbtCodBancoFornCtb"},
    {"psqBancoItau1", "dbeCodBancoFornItau"}, {"psqBancoItau", "dbtCodBancoFornItau"},
    {"psqBancoSantander1", "dbeCodBancoFornSantander"}, {"psqBancoSantander", "dbtCodBancoFornSantander"},
    {"psqBancoBradesco", "dbeCodBancoFornBradesco"}, {"psqBancoBradesco1", "dbtCodBancoFornBradesco"},
    {"SpeedButton2", "DBEdit19"}, {"SpeedButton3", "DBEdit26", "DBEdit19"},
    {"B_Banco_Pagfor", "edBanco"}, {"SpeedButton4", "DBEdit115"},
    {"SpeedButton8", "DBEdit6"}, {"SpeedButton10", "DBEdit13"},
    {"SpeedButton29", "DBEdit156"}, {"SpBBancoFornSicoob", "DBEdtCodBancoFornSicoob"},
    {"btnBanrisulBancoFornecedor", "edtBanrisulBancoFornecedor"}, {"btnBanrisulBancoTT", "edtBanrisulBancoFornecedorTT"},
    {"btnSafraBancoFornecedor", "edtSafraBancoFornecedor"}, {"btnSafraBancoTT", "edtSafraBancoFornecedorTT"},
    {"btnSofisaBancoFornecedor", "edtSofisaBancoFornecedor"}, {"btnSofisaBancoTT", "edtSofisaBancoFornecedorTT"},
    {"SpB_CredioBancoFornecedorSicredi", "Edt_CredioBancoFornecedorSicredi"},
    {"SpB_BancoFornSicredi", "DBEdt_CodBancoFornSicredi"},
};

// Focuses the field, searches by name, stores the chosen code and then runs the exit step that
// fills in what depends on the bank.
void PesquisaBanco(Form &f, const BotaoBanco &b)
{
    QWidget *edit = f.C(QLatin1String(b.edit));
    Foca(edit);
    const QVariant r = Pesquisa(QStringLiteral("SELECT /*PRG #6018 */ NOME \"Nome\", CODIGO_BANCO \"Código\" \n"
                                               "FROM TOLVA_FIN.BANCO WHERE \n"
                                               "Nome Like :WordSearch"),
                                2, true);
    // A cancelled search leaves the present bank alone and runs no exit.
    if (Vazio(r))
        return;
    // The code must be stored before any exit runs, because the exit handlers read this column and
    // not the search result.
    f.Poe(QStringLiteral("CODIGO_BANCO_FORNECEDOR"), r.toDouble());
    if (!b.saida) {
        SaiDe(edit);
        return;
    }
    // The other edit's exit runs only when that edit shows text, so a form not using it gets no
    // lookup for it.
    auto *outro = f.C<ui::TCustomEdit>(QLatin1String(b.saida));
    if (outro && !outro->Text().isEmpty())
        SaiDe(outro);
}

// ---- credit bank-code exits

enum class Credito { Estrito, Simples, SimplesBB, Avisado, Quieto, QuietoHsbc, QuietoDda };
// The tipo selects the branch in SaiCredito. The mensagem is read by the Estrito kind alone, where
// null means the NaoLocalizado text.
struct SaidaCredito {
    const char *edit;
    Credito tipo;
    const char *mensagem = nullptr;
};
const SaidaCredito SaidasCredito[] = {
    {"dbeCodBancoForn", Credito::SimplesBB},
    {"dbeCodBancoFornReal", Credito::Simples},
    {"dbeCodBancoFornUnb", Credito::Simples},
    {"dbeCodBancoFornCtb", Credito::Simples},
    {"dbeCodBancoFornItau", Credito::Simples},
    {"dbeCodBancoFornSantander", Credito::Simples},
    {"dbeCodBancoFornBradesco", Credito::Avisado},
    {"DBEdit19", Credito::Quieto},
    {"DBEdit115", Credito::QuietoDda},
    {"DBEdit6", Credito::QuietoHsbc},
    {"DBEdit156", Credito::Estrito},
    {"edtBanrisulBancoFornecedor", Credito::Estrito},
    {"edtSafraBancoFornecedor", Credito::Estrito},
    {"edtSofisaBancoFornecedor", Credito::Estrito},
    {"Edt_CredioBancoFornecedorSicredi", Credito::Estrito, "Banco do fornecedor não localizado! Por favor, verifique."},
};

// The strict check: the edit's text only decides whether to look, while the code itself comes from
// the column. An empty edit returns early and leaves BANCO_CREDITO as it was.
void AtualizaBancoFornecedorConta(Form &f, ui::TCustomEdit *edit, const QString &mensagem)
{
    if (edit->Text().trimmed().isEmpty())
        return;
    const QString nome = NomeBanco(f.Valor(QStringLiteral("CODIGO_BANCO_FORNECEDOR")));
    if (nome.isEmpty()) {
        ui::MessageDlg(mensagem, ui::mtError, ui::mbOK);
        // The old name is cleared before the abort, since Abort throws and nothing after it would
        // run. Otherwise the name of the former bank would stay beside an unknown code.
        f.Poe(QStringLiteral("BANCO_CREDITO"), {});
        rtl::Abort();
    }
    f.Poe(QStringLiteral("BANCO_CREDITO"), nome);
}

// One exit routine for the credit bank fields. The kinds differ in what an empty code does,
// whether an unknown bank is reported, and whether errors get out.
void SaiCredito(Form &f, ui::TCustomEdit *edit, const SaidaCredito &s)
{
    const QVariant codigo = f.Valor(QStringLiteral("CODIGO_BANCO_FORNECEDOR"));
    const QString credito = QStringLiteral("BANCO_CREDITO");
    switch (s.tipo) {
    case Credito::Estrito:
        AtualizaBancoFornecedorConta(f, edit, s.mensagem ? QString::fromUtf8(s.mensagem) : NaoLocalizado);
        return;
    case Credito::Simples:
    case Credito::SimplesBB:
    case Credito::Avisado:
        if (Vazio(codigo)) {
            // With an empty code the SimplesBB kind keeps the name already there, while Simples
            // and Avisado clear it.
            if (s.tipo != Credito::SimplesBB)
                f.Poe(credito, {});
        } else {
            f.Poe(credito, NomeBanco(codigo));
            // For the SimplesBB field, bank 1 also empties the clearing code; another bank leaves
            // it alone.
            if (s.tipo == Credito::SimplesBB && codigo.toDouble() == 1)
                f.Poe(QStringLiteral("CODIGO_COMPENSACAO"), {});
        }
        // The name is read back from the column, so this catches both an unknown bank and a code
        // just emptied. The user is told and returned to the field, but nothing is thrown.
        if (s.tipo == Credito::Avisado && Vazio(f.Valor(credito))) {
            ui::MessageDlg(NaoEncontrado, ui::mtError, ui::mbOK);
            Foca(edit);
        }
        return;
    case Credito::Quieto:
    case Credito::QuietoHsbc:
    case Credito::QuietoDda:
        try {
            // The HSBC kind skips the lookup for an empty or zero code and keeps the old name. The
            // other two quiet kinds look up whatever the column holds.
            if (s.tipo != Credito::QuietoHsbc || (!Vazio(codigo) && codigo.toDouble() != 0))
                f.Poe(credito, NomeBanco(codigo));
            // The DDA panel is shown for a filled code other than 237: 341 shows it, while 237 or
            // an empty code hides it. If the name lookup throws, this step is not reached and the
            // panel stays as it was.
            if (s.tipo == Credito::QuietoDda)
                if (ui::TControl *p = ui::AsControl(f.C(QStringLiteral("Panel14"))))
                    p->SetVisible(!Vazio(codigo) && codigo.toDouble() != 237);
        } catch (const rtl::EAbort &) {
            // An abort is passed on so that it still stops the action in progress; other standard
            // exceptions end here without a message.
            throw;
        } catch (const std::exception &) {
        }
        return;
    }
}

// ---- title-payment bank-code exits: the bank chooses the barcode type

struct SaidaTitulo {
    // Names the bank code field, the label that shows the bank's name, and the barcode type field
    // whose exit runs at the end. With engoleRotulo set, an error while filling the label is
    // dropped and the rest of the exit goes on.
    const char *edit, *rotulo, *tipo;
    const char *rotuloTipo = nullptr;  // only the Sicredi member clears a type the bank has no default for
    bool avisa = false;                // Bradesco CNAB 240: an unknown bank is told
    bool engoleRotulo = true;
};
// The last five rows set engoleRotulo to false, so a failed name lookup stops their exit and
// reaches the caller.
const SaidaTitulo SaidasTitulo[] = {
    {"dbtCodBancoFornBB", "lblBancoForn", "dbtTipoCodBarBB"},
    {"dbtCodBancoFornReal", "lblBancoFornReal", "dbtTipoCodBarReal"},
    {"dbtCodBancoFornUnb", "lblBancoFornUnb", "dbtTipoCodBarUnb"},
    {"dbtCodBancoFornCtb", "lblBancoFornCtb", "dbtTipoCodBarCtb"},
    {"dbtCodBancoFornItau", "lblBancoFornItau", "dbtTipoCodBarItau"},
    {"dbtCodBancoFornSantander", "lblBancoFornSantander", "dbtTipoCodBarSantander"},
    {"dbtCodBancoFornBradesco", "lblBancoFornBradesco", "dbtTipoCodBarBradesco", nullptr, true},
    {"edBanco", "lbbanco", "dbtTipoCodBar"},
    {"DBEdit13", "Label21", "dbtTipoCodBarHSBC"},
    {"DBEdtCodBancoFornSicoob", "LblBancoFornSicoob", "DBEdTipoCodBarSicoob", nullptr, false, false},
    {"edtBanrisulBancoFornecedorTT", "LblBancoFornBanrisul", "edtBanrisulTipoCodBarraTT", nullptr, false, false},
    {"edtSafraBancoFornecedorTT", "LblBancoFornSafra", "edtSafraTipoCodBarraTT", nullptr, false, false},
    {"edtSofisaBancoFornecedorTT", "LblBancoFornSofisa", "edtSofisaTipoCodBarraTT", nullptr, false, false},
    {"DBEdt_CodBancoFornSicredi", "LblBancoFornSicredi", "DBEd_TipoCodBarSicredi", "LblTipoCodigoBarraSicredi", false, false},
};

// Shows the bank's name, then decides whether the barcode type must be chosen anew, and ends by
// running the type field's exit so that its dependent data follows.
void AtualizaBancoFornecedorTitulo(Form &f, const SaidaTitulo &s)
{
    auto *edit = f.C<ui::TCustomEdit>(QLatin1String(s.edit));
    auto *tipo = f.C(QLatin1String(s.tipo));
    auto *rotulo = f.C<ui::TLabel>(QLatin1String(s.rotulo));
    const QVariant codigo = f.Valor(QStringLiteral("CODIGO_BANCO_FORNECEDOR"));
    try {
        if (rotulo)
            rotulo->SetCaption(NomeBanco(codigo));
    } catch (const rtl::EAbort &) {
        throw;
    } catch (const std::exception &) {
        if (!s.engoleRotulo)
            throw;
    }
    // An empty code is not reported, only a filled one without a name. The routine does not stop
    // here: the barcode type is still worked out below.
    if (s.avisa && rotulo && rotulo->Caption().isEmpty() && !Vazio(codigo)) {
        ui::MessageDlg(NaoEncontrado, ui::mtError, ui::mbOK);
        Foca(edit);
    }
    // NovoCodBanco holds the bank whose default type was last looked up on this form, whichever
    // tab did it. With 341 remembered and 237 in the column, a filled edit counts as changed; an
    // edit holding only blanks never does.
    const bool mudou = edit && !edit->Text().trimmed().isEmpty() && codigo.toDouble() != f.NovoCodBanco;
    // When the bank is unchanged and a type is present, that type is kept, so passing through the
    // field does not overwrite a choice made by hand. An empty type goes on to the default even
    // for the same bank.
    if (!mudou && !Vazio(f.Valor(QStringLiteral("ID_TIPO_CODBAR")))) {
        SaiDe(tipo);
        return;
    }
    const double padrao = modalidade::BuscaTipoCodBarPadrao(codigo.toDouble());
    // The bank is remembered only after the lookup has returned. If the lookup throws, the old
    // value stays and the next exit tries again.
    f.NovoCodBanco = codigo.toDouble();
    // A result of zero or less means the bank has no default type; rows without a rotuloTipo then
    // keep the type they had.
    if (padrao > 0) {
        f.Poe(QStringLiteral("ID_TIPO_CODBAR"), padrao);
    } else if (s.rotuloTipo) {
        auto *tipoEdit = qobject_cast<ui::TCustomEdit *>(tipo);
        auto *rotuloTipo = f.C<ui::TLabel>(QLatin1String(s.rotuloTipo));
        // Clears only when both the type and its label show something, so the boleto grid is not
        // refreshed for nothing. The column is emptied first, and the grid routine then runs
        // against the new state.
        if (tipoEdit && rotuloTipo && !tipoEdit->Text().isEmpty() && !rotuloTipo->Caption().isEmpty()) {
            f.Poe(QStringLiteral("ID_TIPO_CODBAR"), {});
            rotuloTipo->SetCaption({});
            f.ExecutaRotina(QStringLiteral("AtualizaGridCamposBoleto"));
        }
    }
    // Runs last, so the type field's exit sees the type just set or cleared.
    SaiDe(tipo);
}

// ---- INSS payment codes

struct CodigoInss {
    const char *edit, *botao;
    bool reporta = false;  // errors reach the user instead of being swallowed
};
const CodigoInss CodigosInss[] = {
    {"DBEdit11", "SpeedButton9"},
    {"dbtCodigoPagamentoItau", "psqCodigoPagamentoItau"},
    {"dbtCodigoPagamentoBradesco", "psqCodigoPagamentoBradesco"},
    {"Edt_CodigoPagamentoSicoob", "SpBCodigoPagamentoSicoob"},
    {"edtSofisaTributoCodPagamento", "btnSofisaTributoCodPagamento"},
    {"edtBanrisulTributoCodPagamento", "btnBanrisulTributoCodPagamento"},
    {"EdtSicrediTributoCodPagamento", "SpbSicrediTributoCodPagamento", true},
};

// Searches by description and stores the code from column 1. The exit run afterwards turns that
// code into the key and description, so the search itself writes neither.
void PesquisaParametroPagamentoINSS(Form &f, QWidget *edit)
{
    Foca(edit);
    const QVariant r = Pesquisa(QStringLiteral("SELECT /*PRG #6018 */ codigo \"Código\", substr(descricao,1,250) \"Descrição\"  \n"
                                               "FROM TOLVA_RH.PARAMETRO_PAGAMENTO_INSS WHERE \n"
                                               "descricao Like :WordSearch"),
                                1, true);
    if (Vazio(r))
        return;
    f.Poe(QStringLiteral("CODIGO_PARAMETRO_PAG_INSS"), r.toLongLong());
    SaiDe(edit);
}

// The HSBC member used to leave the old key beside an emptied description;
// every member now clears both, so the saved key matches the shown code.
void BuscaParametroPagamentoINSS(Form &f, bool avisa)
{
    const QVariant codigo = f.Valor(QStringLiteral("CODIGO_PARAMETRO_PAG_INSS"));
    // An empty or zero code ends here without a query and without a message.
    if (Vazio(codigo) || codigo.toDouble() == 0)
        return;
    db::TQuery q(QStringLiteral("Data_Base"));
    q.SQL().SetText(QStringLiteral("SELECT /*PRG #6018 */ ID_PARAMETRO_PAGAMENTO_INSS, DESCRICAO   FROM TOLVA_RH.PARAMETRO_PAGAMENTO_INSS  "
                                   "WHERE CODIGO = :CODIGO_PARAMETRO_PAG_INSS"));
    q.ParamByName(QStringLiteral("CODIGO_PARAMETRO_PAG_INSS")).SetAsInteger(codigo.toLongLong());
    q.Open();
    if (!q.IsEmpty()) {
        // The user works with the code, but the key is a separate column, so key and description
        // are written together from the same row.
        f.Poe(QStringLiteral("ID_PARAMETRO_PAGAMENTO_INSS"), q.FieldByName(QStringLiteral("ID_PARAMETRO_PAGAMENTO_INSS")).Value());
        f.Poe(QStringLiteral("DESCRICAO_PARAMETRO_PAG_INSS"), q.FieldByName(QStringLiteral("DESCRICAO")).Value());
        return;
    }
    // The flag controls only the message; an unknown code clears key and description either way.
    if (avisa)
        ui::MessageDlg(QStringLiteral("Atenção! \rCódigo de Pagamento não localizado!"), ui::mtError, ui::mbOK);
    f.Poe(QStringLiteral("ID_PARAMETRO_PAGAMENTO_INSS"), {});
    f.Poe(QStringLiteral("DESCRICAO_PARAMETRO_PAG_INSS"), {});
}

// ---- CitiBank branch

void dbeFilialCitiBankExit(Form &f)
{
    // Shows the branch name for the code in CODIGO_FILIAL. Without the label there is nothing to
    // fill, so no query is made.
    auto *rotulo = f.C<ui::TLabel>(QStringLiteral("lblFilialCitiBank"));
    if (!rotulo)
        return;
    const QString filial = f.Valor(QStringLiteral("CODIGO_FILIAL")).toString();
    if (filial.isEmpty()) {
        rotulo->SetCaption({});
        return;
    }
    db::TQuery q(QStringLiteral("Data_Base"));
    // The fixed list is wrapped as a subquery and filtered by its own column name, so the list
    // text must keep the aliases "Código" and "Filial". The code is bound as text, which keeps
    // leading zeros as in 001.
    q.SQL().SetText(QStringLiteral("select /*PRG #6018 */ * from (") + f.SQL_FilialCitiBank +
                    QStringLiteral(") where \"Código\" = :codigo_filial"));
    q.ParamByName(QStringLiteral("codigo_filial")).SetAsString(filial);
    q.Open();
    // A code that is not in the list blanks the label, so the name of an earlier branch does not
    // linger.
    rotulo->SetCaption(q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("Filial")).AsString());
}

// ---- F3: the lookup button of each code field

const std::pair<const char *, const char *> TeclasF3[] = {
    {"dbeCodBancoForn", "psqBancoBB1"}, {"dbtCodBancoFornBB", "psqBancoBB"},
    {"dbeCodBancoFornReal", "psqBancoReal1"}, {"dbtCodBancoFornReal", "psqBancoReal"},
    {"dbeCodBancoFornUnb", "psqBancoUnb1"}, {"dbtCodBancoFornUnb", "psqBancoUnb"},
    {"dbeCodBancoFornCtb", "psqBancoCtb1"}, {"dbtCodBancoFornCtb", "psqBancoCtb"},
    {"dbeFilialCitiBank", "psqFilialCitiBank"}, {"dbeCodBancoFornItau", "psqBancoItau1"},
    {"dbtCodBancoFornItau", "psqBancoItau"}, {"dbtCodigoPagamentoItau", "psqCodigoPagamentoItau"},
    {"dbeCodBancoFornSantander", "psqBancoSantander1"}, {"dbtCodBancoFornSantander", "psqBancoSantander"},
    {"dbeCodBancoFornBradesco", "psqBancoBradesco"}, {"dbtCodBancoFornBradesco", "psqBancoBradesco1"},
    {"dbtCodigoPagamentoBradesco", "psqCodigoPagamentoBradesco"}, {"DBEdit19", "SpeedButton2"},
    {"DBEdit26", "SpeedButton3"}, {"edBanco", "B_Banco_Pagfor"},
    {"DBEdit115", "SpeedButton4"}, {"DBEdit6", "SpeedButton8"},
    {"DBEdit11", "SpeedButton9"}, {"DBEdit13", "SpeedButton10"},
    {"dbeCodReceitaUnb", "psqCodPagGPSUnb"}, {"dbeTipoDocUnb", "psqTipoDocUnb"},
    {"DBEdit156", "SpeedButton29"}, {"DBEdtCodBancoFornSicoob", "SpBBancoFornSicoob"},
    {"Edt_CodigoPagamentoSicoob", "SpBCodigoPagamentoSicoob"}, {"edtBanrisulBancoFornecedor", "btnBanrisulBancoFornecedor"},
    {"edtBanrisulBancoFornecedorTT", "btnBanrisulBancoTT"}, {"edtBanrisulTributoCodPagamento", "btnBanrisulTributoCodPagamento"},
    {"edtSafraBancoFornecedor", "btnSafraBancoFornecedor"}, {"edtSafraBancoFornecedorTT", "btnSafraBancoTT"},
    {"edtSofisaBancoFornecedor", "btnSofisaBancoFornecedor"}, {"edtSofisaBancoFornecedorTT", "btnSofisaBancoTT"},
    {"edtSofisaTributoCodPagamento", "btnSofisaTributoCodPagamento"},
    {"Edt_CredioBancoFornecedorSicredi", "SpB_CredioBancoFornecedorSicredi"},
    {"DBEdt_CodBancoFornSicredi", "SpB_BancoFornSicredi"}, {"EdtSicrediTributoCodPagamento", "SpbSicrediTributoCodPagamento"},
};

// F3 presses only a button the user could press, from a field the user could change.
bool Editavel(QWidget *w)
{
    // A disabled control fails at once. One that is not an edit has no read-only state to ask
    // about, so being enabled is enough.
    ui::TControl *c = ui::AsControl(w);
    if (!c || !c->Enabled())
        return false;
    auto *e = qobject_cast<ui::TCustomEdit *>(w);
    return !e || !e->ReadOnly();
}

// Attaches the handlers for one form from the tables above, skipping controls it does not find.
// The handlers refer to the form and to the table rows, so both must outlive the controls' events.
void Liga(Form &f)
{
    for (const BotaoBanco &b : BotoesBanco)
        if (auto *botao = f.C<ui::TSpeedButton>(QLatin1String(b.botao)))
            botao->OnClick = [&f, &b](QObject *) { PesquisaBanco(f, b); };
    for (const SaidaCredito &s : SaidasCredito)
        if (auto *e = f.C<ui::TCustomEdit>(QLatin1String(s.edit)))
            e->OnExit = [&f, e, &s](QObject *) { SaiCredito(f, e, s); };
    for (const SaidaTitulo &s : SaidasTitulo)
        if (auto *e = f.C<ui::TCustomEdit>(QLatin1String(s.edit)))
            e->OnExit = [&f, &s](QObject *) { AtualizaBancoFornecedorTitulo(f, s); };
    for (const CodigoInss &c : CodigosInss) {
        QWidget *edit = f.C(QLatin1String(c.edit));
        if (auto *b = f.C<ui::TSpeedButton>(QLatin1String(c.botao)))
            b->OnClick = [&f, edit](QObject *) { PesquisaParametroPagamentoINSS(f, edit); };
        if (ui::TControl *e = ui::AsControl(edit)) {
            // Both flags are worked out once here and copied into the handler. DBEdit11 is the one
            // field whose unknown code is cleared without a message.
            const bool reporta = c.reporta, avisa = QLatin1String(c.edit) != QLatin1String("DBEdit11");
            e->OnExit = [&f, reporta, avisa](QObject *) {
                if (reporta) {
                    BuscaParametroPagamentoINSS(f, avisa);
                    return;
                }
                // For the fields that do not report, a failed query must not keep the user from
                // leaving the field, so only an abort gets through.
                try {
                    BuscaParametroPagamentoINSS(f, avisa);
                } catch (const rtl::EAbort &) {
                    throw;
                } catch (const std::exception &) {
                }
            };
        }
    }
    // The GPS lists of the Unibanco tax tab: the whole fixed list, no word search.
    struct Gps {
        // The coluna receives the choice and resultado is the list column it comes from: 1 is the
        // payment code, 3 the document type.
        const char *botao, *edit, *coluna;
        int resultado;
    };
    for (const Gps &g : {Gps{"psqCodPagGPSUnb", "dbeCodReceitaUnb", "CODIGO_RECEITA_TRIBUTO", 1},
                         Gps{"psqTipoDocUnb", "dbeTipoDocUnb", "TIPO_DOCUMENTO", 3}})
        if (auto *b = f.C<ui::TSpeedButton>(QLatin1String(g.botao))) {
            QWidget *edit = f.C(QLatin1String(g.edit));
            // These are copied because the Gps rows exist only while this loop runs; a reference
            // to one would dangle by the time of the click.
            const QString coluna = QLatin1String(g.coluna);
            const int resultado = g.resultado;
            b->OnClick = [&f, edit, coluna, resultado](QObject *) {
                Foca(edit);
                const QVariant r = Pesquisa(f.SQL_TipoDocUnb, resultado, false);
                // A cancelled search keeps the present value.
                if (!Vazio(r))
                    f.Poe(coluna, r.toString());
            };
        }
    if (auto *b = f.C<ui::TSpeedButton>(QStringLiteral("psqFilialCitiBank")))
        b->OnClick = [&f](QObject *) {
            Foca(f.C(QStringLiteral("dbeFilialCitiBank")));
            const QVariant r = Pesquisa(f.SQL_FilialCitiBank, 1, false);
            if (Vazio(r))
                return;
            // Stored before the exit routine is called, because that routine reads the branch code
            // from this column to show its name.
            f.Poe(QStringLiteral("CODIGO_FILIAL"), r.toString());
            dbeFilialCitiBankExit(f);
        };
    if (ui::TControl *e = ui::AsControl(f.C(QStringLiteral("dbeFilialCitiBank"))))
        e->OnExit = [&f](QObject *) { dbeFilialCitiBankExit(f); };
    // The key handler is attached only when both the field and its button were found, so the
    // handler can use the button without a test.
    for (const auto &[edit, botao] : TeclasF3) {
        QWidget *w = f.C(QLatin1String(edit));
        auto *b = f.C<ui::TSpeedButton>(QLatin1String(botao));
        if (ui::TControl *c = ui::AsControl(w); c && b)
            c->OnKeyDown = [w, b](QObject *, ui::Word &k, ui::TShiftState) {
                // The field's state is checked at each key press rather than when attaching, since
                // it can become disabled or read-only later.
                if (k == ui::VK_F3 && Editavel(w))
                    b->ClickIfEnabled();
            };
    }

    // The parameterised routines, by the name of the edit they work on.
    f.Rotinas[QStringLiteral("dbeFilialCitiBankExit")] = [&f](const QString &) { dbeFilialCitiBankExit(f); };
    // Called by name, this lookup always shows the not-found message and, unlike most of the field
    // exits, lets errors reach the caller.
    f.Rotinas[QStringLiteral("BuscaParametroPagamentoINSS")] = [&f](const QString &) { BuscaParametroPagamentoINSS(f, true); };
    f.Rotinas[QStringLiteral("PesquisaParametroPagamentoINSS")] = [&f](const QString &edit) {
        PesquisaParametroPagamentoINSS(f, f.C(edit));
    };
    // Both names lead to the same search, as the row found by the edit's name decides what
    // follows. A name that is not in the table does nothing.
    for (const char *n : {"PesquisaBancoTitulo", "PesquisaBancoConta"})
        f.Rotinas[QLatin1String(n)] = [&f](const QString &edit) {
            for (const BotaoBanco &m : BotoesBanco)
                if (edit == QLatin1String(m.edit))
                    return PesquisaBanco(f, m);
        };
    // Lets other code run a field's exit step by name, with the row supplying the label, type
    // field and error handling. An unknown name is ignored.
    f.Rotinas[QStringLiteral("AtualizaBancoFornecedorTitulo")] = [&f](const QString &edit) {
        for (const SaidaTitulo &s : SaidasTitulo)
            if (edit == QLatin1String(s.edit))
                return AtualizaBancoFornecedorTitulo(f, s);
    };
    // Goes straight to the strict check with its own message, whatever kind the edit has in
    // SaidasCredito, so an unknown bank aborts the caller.
    f.Rotinas[QStringLiteral("AtualizaBancoFornecedorConta")] = [&f](const QString &edit) {
        if (auto *e = f.C<ui::TCustomEdit>(edit))
            AtualizaBancoFornecedorConta(f, e, QStringLiteral("Banco do fornecedor não localizado! Por favor, verifique."));
    };
}

// Runs at program start, so this family is registered before a form is created in normal running.
const bool registrada = RegistraFamiliaModalidade(QStringLiteral("Pesquisas"), Liga);

} // namespace
