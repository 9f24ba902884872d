// Copies the instruction's favoured bank data, or its PIX key, into the
// title's supplier so that the supplier's next instructions start with them.
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade.h"

#include "frame/forms/C_Global_Form.h"
#include "platform/db/Query.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"

namespace {

// The register keeps agency, account and bank as numbers: "0012" is 12.
QVariant Numero(const QVariant &v)
{
    // Null, empty and blank input all give an empty QVariant instead of 0, so a missing agency or
    // account stays distinct from a real zero.
    const QString t = v.toString().trimmed();
    if (v.isNull() || t.isEmpty())
        return {};
    // The whole trimmed text must be a number: "0012" gives 12, while "12-3" leaves ok false and
    // throws, before the caller's statement has run.
    bool ok = false;
    const double n = t.toDouble(&ok);
    if (!ok)
        throw rtl::Exception(QStringLiteral("'%1' is not a valid floating point value").arg(t));
    return n;
}

// Binds one named parameter. The type is stated for each value, so an empty QVariant coming from
// Numero still goes out with a declared type.
void Parametro(db::TQuery &q, const char *nome, const QVariant &v, db::TFieldType tipo)
{
    db::TParam &p = q.ParamByName(QLatin1String(nome));
    p.SetDataType(tipo);
    p.SetValue(v);
}

// Runs the statement; a failure is told with its text and not raised further.
void Executa(db::TQuery &q, const std::function<void()> &sucesso)
{
    // Only ExecSQL stands inside the try. An abort passes through without a message, any other
    // failure is shown and ends the method normally, so a caller learns of success only through
    // sucesso.
    try {
        q.ExecSQL();
    } catch (const rtl::EAbort &) {
        throw;
    } catch (const std::exception &e) {
        ui::ShowMessage(QStringLiteral("Erro ao atualizar os dados do fornecedor. (") + QString::fromUtf8(e.what()) +
                        QStringLiteral(")"));
        return;
    }
    if (sucesso)
        sucesso();
}

// The bank data come from the instruction, but the supplier's code comes from the title it belongs
// to. Bank, agency and account pass through Numero; the two check digits are bound as the text
// they are.
void AtualizaBancoFornecedor(TF_Titulo_Pagar_Detalhe_Modalidade &f)
{
    db::TQuery q(QStringLiteral("Data_Base"));
    q.SQL().SetText(QStringLiteral("UPDATE /*PRG #6018 */ tolva_mat.fornecedor \n"
                                   "   SET codigo_banco = :banco, \n"
                                   "       codigo_agencia = :agencia, \n"
                                   "       digito_agencia = :digito_agencia, \n"
                                   "       conta_corrente_fornecedor = :conta, \n"
                                   "       digito_conta_corrente = :digito_conta \n"
                                   " WHERE codigo_fornecedor = :fornecedor "));
    Parametro(q, "banco", Numero(f.Valor(QStringLiteral("codigo_banco_fornecedor"))), db::ftFloat);
    Parametro(q, "agencia", Numero(f.Valor(QStringLiteral("codigo_agencia_fornecedor"))), db::ftFloat);
    Parametro(q, "digito_agencia", f.Valor(QStringLiteral("digito_agencia_fornecedor")), db::ftString);
    Parametro(q, "conta", Numero(f.Valor(QStringLiteral("conta_corrente_fornecedor"))), db::ftFloat);
    Parametro(q, "digito_conta", f.Valor(QStringLiteral("digito_conta_fornecedor")), db::ftString);
    Parametro(q, "fornecedor", Numero(f.CampoTitulo(QStringLiteral("codigo_fornecedor"))), db::ftFloat);
    // The confirmation is handed over as the callback, so it appears only after the statement has
    // run without an exception.
    Executa(q, [] { ui::MessageDlg(QStringLiteral("Dados atualizados!"), ui::mtWarning, ui::mbOK); });
}

void AtualizaChavePix(TF_Titulo_Pagar_Detalhe_Modalidade &f)
{
    // The key memo's own check, which also puts the key in upper case.
    if (auto *chave = f.C<ui::TMemo>(QStringLiteral("DBM_chave_pix")); chave && chave->OnExit)
        chave->OnExit(chave);
    db::TQuery q(QStringLiteral("Data_Base"));
    q.SQL().SetText(QStringLiteral("UPDATE /*PRG #6018 */ tolva_mat.fornecedor \n"
                                   "   SET tipo_chave = :tipo_chave, \n"
                                   "       chave_pix  = :chave_pix \n"
                                   " WHERE codigo_fornecedor = :fornecedor "));
    // These values must be read after the memo's OnExit above: that is what makes the bound key
    // the upper-case one. If the check throws, nothing is written.
    Parametro(q, "tipo_chave", f.Valor(QStringLiteral("tipo_chave")), db::ftString);
    Parametro(q, "chave_pix", f.Valor(QStringLiteral("chave_pix")), db::ftString);
    Parametro(q, "fornecedor", Numero(f.CampoTitulo(QStringLiteral("codigo_fornecedor"))), db::ftFloat);
    // No callback is passed, so a successful key update shows no message, unlike the bank update.
    Executa(q, {});
}

// The write-back changes the register at once: it needs the update right.
bool SemDireitoDeAlterar()
{
    // The flags are filled by reference and are negative: true means the right is missing. Only
    // the one for changes matters here.
    bool semInclusao = false, semAlteracao = false, semExclusao = false;
    frame::LeDireitos(semInclusao, semAlteracao, semExclusao);
    return semAlteracao;
}

void B_AtualizaCadFornClick(TF_Titulo_Pagar_Detalhe_Modalidade &f)
{
    // The right is read again at the click, because the button is greyed out only when the
    // AjustaAtualizaFornecedor routine is run.
    if (SemDireitoDeAlterar()) {
        ui::MessageDlg(QStringLiteral("Usuário sem permissão para alterar registros."), ui::mtWarning, ui::mbOK);
        rtl::Abort();
    }
    if (ui::MessageDlg(QStringLiteral("Confirma a atualização dos dados referente \r a banco, agência e conta-corrente no "
                                      "cadastro do fornecedor?"),
                       ui::mtInformation, ui::mbYesNo) != ui::mrYes)
        return;
    try {
        const int banco = int(f.BancoModalidade());
        const QString tipo = f.Modalidade();
        // Both conditions must hold. Bank 237 with modality "45" writes the PIX key; bank 237 with
        // "31", or bank 33 with "45", writes agency and account instead. The modality is compared
        // as text.
        const bool pix = (banco == 341 || banco == 237 || banco == 41 || banco == 637) &&
                         (tipo == QLatin1String("45") || tipo == QLatin1String("47"));
        if (pix)
            AtualizaChavePix(f);
        else
            AtualizaBancoFornecedor(f);
    } catch (const rtl::EAbort &) {
        // The key check has told the user already.
        throw;
    } catch (const std::exception &e) {
        // What arrives here was raised outside Executa, for example by Numero refusing an account
        // such as "12-3". Errors of the statement itself were already shown there and do not come
        // this far.
        ui::MessageDlg(QStringLiteral("Não foi possível atualizar os dados no cad. do fornecedor! (") + QString::fromUtf8(e.what()) +
                           QStringLiteral(")"),
                       ui::mtWarning, ui::mbOK);
        rtl::Abort();
    }
}

void Liga(TF_Titulo_Pagar_Detalhe_Modalidade &f)
{
    // The handler keeps a reference to the form, not a copy, so the form must outlive every click.
    // A form without this button is simply left unwired.
    if (f.B_AtualizaCadForn)
        f.B_AtualizaCadForn->OnClick = [&f](QObject *) { B_AtualizaCadFornClick(f); };
    // This routine can only disable the button, never enable it again. Enabled is tested first, so
    // the rights are not read for a button that is already off.
    f.Rotinas[QStringLiteral("AjustaAtualizaFornecedor")] = [&f](const QString &) {
        if (f.B_AtualizaCadForn && f.B_AtualizaCadForn->Enabled() && SemDireitoDeAlterar())
            f.B_AtualizaCadForn->SetEnabled(false);
    };
    // Goes straight to the bank update: the question to the user and the choice between key and
    // account belong to the click handler. An exception from Numero reaches whoever runs the
    // routine.
    f.Rotinas[QStringLiteral("AtualizaBancoFornecedor")] = [&f](const QString &) { AtualizaBancoFornecedor(f); };
}

// The constant exists for its initialiser, which registers Liga under this family name during
// static initialisation.
const bool registrada = RegistraFamiliaModalidade(QStringLiteral("Fornecedor"), Liga);

} // namespace
