// The title detail's code fields: their lookups (button and F3), the exits
// that fill the descriptions and refuse codes the user may not use, the
// number cleaning, the value exit and the due-date checks.
#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "contracts/U_ContratoCambioControles.h"
#include "frame/common/U_TOLVA.h"
#include "frame/forms/U_PesquisaGlobal.h"
#include "frame/forms/U_PesquisaGlobal5.h"
#include "payables/TituloPagarComum.h"
#include "payables/U_Titulo_Pagar.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"

#include <cmath>

using namespace titulopagar;

namespace {

// The IN test needs empresas_permitidas to give exactly one column, as it is read with a star. The
// same view is asked again when the field is left, so a code typed by hand meets the same limit as
// one picked from the list.
const char *const kSqlEmpresas =
    "select /*PRG #4044*/ codigo_empresa \"Código Empresa\", razao_social \"Razão Social\" from tolva_fis.empresa"
    " where codigo_empresa in (select * from tolva.empresas_permitidas)";

// One lookup: its list, the column it returns, the field it writes and
// whether the edit's exit runs afterwards. Generation 1 lists have no
// default field or operator.
struct TPesquisaCampo {
    // Object names, compared with case: the table mixes "b_" and "B_" prefixes, and both must
    // match the names given to the controls.
    const char *botao, *edit;
    // 5 goes to F_PesquisaGlobal5; any other value goes to F_PesquisaGlobal.
    int geracao;
    const char *sql;
    // Columns count from 1: the company list has its code first and uses 1, while the kinds list
    // has the description first and uses 2 for the code. The company list's default field, 2, is
    // thus the company name.
    int resultado, campoPadrao, operadorPadrao;
    bool palavra;
    const char *campo;
    // How the picked value is written to the field: as a number, as a text, or unchanged.
    enum Conversao { Numero, Texto, Como } conversao;
    // False for the contract and the enrolment. The contract's check still runs when the user
    // leaves the edit, since CriaCampos connects that exit separately.
    bool saida;
};

// A new row needs a button and an edit that exist when CriaCampos goes through the table, as both
// are used right away. Its text may name :USUARIO, :FORNECEDOR and :EMPRESA, in capitals, which
// PesquisaCampo fills in. In the contract list, NVL lets a contract without supplier of its own or
// of its type match whatever supplier the title has.
const TPesquisaCampo kPesquisas[] = {
    {"b_Empresa", "DBEdit20", 5, kSqlEmpresas, 1, 2, 1, true, "CODIGO_EMPRESA", TPesquisaCampo::Numero, true},
    {"B_Local", "DBEdit13", 5, kSqlEmpresas, 1, 2, 1, true, "CODIGO_EMPRESA_LOCAL", TPesquisaCampo::Numero, true},
    {"B_Especie", "DBEdit15", 1,
     "SELECT /*PRG #4044*/ E.descricao \"Descrição\", E.Codigo_especie \"Código\"\n"
     "  FROM TOLVA_FIN.ESPECIE_TITULO E\n"
     " WHERE EXISTS (SELECT 1 FROM tolva_fin.especie_titulo_usuario eu\n"
     "                WHERE eu.id_especie_titulo = e.sequencial_especie_titulo AND eu.usuario = :USUARIO)\n"
     "  ORDER BY descricao",
     2, 0, 0, false, "CODIGO_ESPECIE", TPesquisaCampo::Como, true},
    {"b_Fornecedor", "DBEdit2", 5,
     "SELECT /*PRG #4044*/ F.razao_social \"Nome\", F.codigo_fornecedor \"Código\", F.cgc \"CNPJ\","
     " F.nome_fantasia \"Nome Fantasia\" FROM TOLVA_MAT.Fornecedor F, tolva_ven.v_entidade e"
     " WHERE F.situacao = 'A' AND F.id_entidade = e.id_entidade",
     2, 1, 1, true, "CODIGO_FORNECEDOR", TPesquisaCampo::Como, true},
    {"b_Banco", "DBEdit10", 1,
     "SELECT /*PRG #4044*/ Nome \"Banco\", Codigo_Banco \"Código\" \n  FROM TOLVA_FIN.Banco \n WHERE nome like :wordsearch ",
     2, 0, 0, true, "CODIGO_BANCO", TPesquisaCampo::Como, true},
    {"b_indice", "DBEdit4", 1, "SELECT /*PRG #4044*/ descricao \"Descricao\", codigo_indice \"Código\"\n  FROM TOLVA_FIN.Indice",
     2, 0, 0, false, "CODIGO_INDICE", TPesquisaCampo::Como, true},
    {"B_Contrato", "DBEdit18", 5,
     "SELECT /*PRG #4044*/ C.codigo_empresa \"Empresa\", C.id_contrato \"Contrato\", F.razao_social \"Fornecedor\","
     " C.data \"Emissão\", C.data_vencimento \"Vencimento\", C.valor \"Valor\""
     "  FROM tolva_fin.contrato C, tolva_fin.tipo_contrato T, tolva_mat.fornecedor F"
     " WHERE C.id_tipo_contrato = T.id_tipo_contrato"
     "   AND NVL(C.codigo_fornecedor, T.CODIGO_FORNECEDOR_TIT) = F.codigo_fornecedor"
     "   AND T.tipo IN ('FO','DP','CG')"
     "   AND NVL(C.codigo_fornecedor, :FORNECEDOR) = :FORNECEDOR"
     " ORDER BY C.id_contrato",
     2, 1, 1, true, "ID_CONTRATO", TPesquisaCampo::Como, false},
    {"b_Matricula", "dbdtDocumento", 5,
     "SELECT /*PRG #4044*/ M.Id_Matricula \"Matricula\", M.ano \"Ano\", M.id_pessoa_matriculada \"Código\","
     " P.Nome \"Aluno\", M.Situacao \"Situação\""
     "  FROM tolva_acad.matricula M, tolva_acad.pessoa P, tolva_acad.serie S, tolva_acad.curso C"
     " WHERE P.id_pessoa = M.id_pessoa_matriculada AND S.id_serie = M.id_serie AND C.id_curso = S.id_curso"
     "   AND C.Codigo_Empresa = :EMPRESA",
     1, 1, 1, true, "DOCUMENTO", TPesquisaCampo::Texto, false},
    {"btnOrdemVenda", "edtOrdemExp", 5,
     "SELECT /*PRG #7801*/ O.Descricao \"Descrição\", o.id_ordem_venda \"Nº Orden de Venda\","
     " O.numero_referencia_frigorifico \"N° Ref. Frigorífico\", O.numero_referencia_cliente \"N° Ref. Cliente\""
     " FROM tolva_ven.ordem_venda O ",
     2, 1, 1, true, "ID_ORDEM_VENDA", TPesquisaCampo::Como, true},
};

// Returns a pointer into the constant table, valid for the whole run, or null for a button without
// a lookup.
const TPesquisaCampo *PesquisaDo(const QString &botao)
{
    for (const TPesquisaCampo &p : kPesquisas)
        if (botao == QLatin1String(p.botao))
            return &p;
    return nullptr;
}

// Characters the banks' files refuse, and accented vowels, in the title number.
const struct {
    // UTF-8 text holding the whole group, so it must be decoded before it is searched; the
    // accented letters take more than one byte each. The replacement is a single Latin-1
    // character.
    const char *de;
    char para;
} kTrocasNumero[] = {
    {"$@^`~ª´º", '.'}, {"ÀÁÂÃÄ", 'A'}, {"ÈÉÊË", 'E'}, {"ÌÍÎÏ", 'I'}, {"ÒÓÔÕÖ", 'O'}, {"ÙÚÛÜ", 'U'},
    {"àáâãä", 'a'},    {"èéêë", 'e'},  {"ìíîï", 'i'}, {"òóôõö", 'o'}, {"ùúûü", 'u'},
};

} // namespace

// Builds the sales order panel and then connects the lookups and exits. The order matters: the
// last row of kPesquisas names btnOrdemVenda and edtOrdemExp, which are found by name only once
// the panel is made. Browse must be set, as the edit is bound to its data source.
void TF_Titulo_Pagar_Detalhe::CriaCampos()
{
    db::TDataSource *ds = &Browse->DS_TituloPagar;
    // The sales order of the title, shown for titles compensated with receivables.
    pnlOrdemVenda = new ui::TPanel(TabSheet1, QStringLiteral("pnlOrdemVenda"));
    pnlOrdemVenda->SetBounds(440, 340, 440, 40);
    new ui::TLabel(pnlOrdemVenda, QStringLiteral("Label47"), QStringLiteral("Ordem de Venda"));
    pnlOrdemVenda->findChild<QWidget *>(QStringLiteral("Label47"))->setGeometry(6, 11, 100, 18);
    edtOrdemExp = new ui::TDBEdit(pnlOrdemVenda, QStringLiteral("edtOrdemExp"), ds, QStringLiteral("ID_ORDEM_VENDA"));
    edtOrdemExp->SetBounds(108, 8, 60, 22);
    btnOrdemVenda = new ui::TSpeedButton(pnlOrdemVenda, QStringLiteral("btnOrdemVenda"));
    btnOrdemVenda->SetCaption(QStringLiteral("..."));
    btnOrdemVenda->SetBounds(170, 8, 24, 22);
    lblOrdemVenda = new ui::TLabel(pnlOrdemVenda, QStringLiteral("lblOrdemVenda"));
    lblOrdemVenda->SetBounds(200, 11, 234, 18);
    pnlOrdemVenda->SetVisible(false);

    for (const TPesquisaCampo &p : kPesquisas) {
        auto *botao = findChild<ui::TSpeedButton *>(QString::fromLatin1(p.botao));
        auto *edit = findChild<ui::TDBEdit *>(QString::fromLatin1(p.edit));
        botao->SetHint(QStringLiteral("Pesquisa (F3)"));
        // The handler keeps the button and not the table row; PesquisaCampo finds the row again by
        // the button's name.
        botao->OnClick = [this, botao](QObject *) { PesquisaCampo(botao); };
        ui::BindLookup(edit, botao);
    }
    // Pairs each control with its exit method. It is not the same set as the lookups: the number,
    // the value and the two dates have an exit but no search, and the enrolment edit has a search
    // but no exit.
    const struct {
        ui::TControl *controle;
        void (TF_Titulo_Pagar_Detalhe::*saida)(QObject *);
    } saidas[] = {
        {DBEdit20, &TF_Titulo_Pagar_Detalhe::DBEdit20Exit},   {DBEdit13, &TF_Titulo_Pagar_Detalhe::DBEdit13Exit},
        {DBEdit15, &TF_Titulo_Pagar_Detalhe::DBEdit15Exit},   {DBEdit2, &TF_Titulo_Pagar_Detalhe::DBEdit2Exit},
        {DBEdit10, &TF_Titulo_Pagar_Detalhe::DBEdit10Exit},   {DBEdit4, &TF_Titulo_Pagar_Detalhe::DBEdit4Exit},
        {DBEdit18, &TF_Titulo_Pagar_Detalhe::DBEdit18Exit},   {edtOrdemExp, &TF_Titulo_Pagar_Detalhe::edtOrdemExpExit},
        {DBEdit1, &TF_Titulo_Pagar_Detalhe::DBEdit1Exit},     {DBEdit7, &TF_Titulo_Pagar_Detalhe::DBEdit7Exit},
        {DBDateEdit2, &TF_Titulo_Pagar_Detalhe::DBDateEdit2Exit}, {DBDateEdit3, &TF_Titulo_Pagar_Detalhe::DBDateEdit3Exit},
    };
    for (const auto &s : saidas) {
        // Copied because the lambda outlives this local array; capturing the loop's reference
        // would leave it dangling.
        auto saida = s.saida;
        s.controle->OnExit = [this, saida](QObject *sender) { (this->*saida)(sender); };
    }
}

// Runs one lookup from start to end: focuses its edit, binds what the list asks for, opens the
// search form of its generation, writes the chosen value and runs the edit's exit. Nothing in the
// title changes until a value has come back.
void TF_Titulo_Pagar_Detalhe::PesquisaCampo(ui::TSpeedButton *botao)
{
    const TPesquisaCampo *p = botao ? PesquisaDo(botao->objectName()) : nullptr;
    // The button's state is tested here as well, so a lookup started without a click on it, as by
    // the key, is also refused when it is disabled.
    if (!p || !botao->Enabled())
        return;
    auto *edit = findChild<ui::TDBEdit *>(QString::fromLatin1(p->edit));
    if (edit->CanFocus())
        SetActiveControl(edit);
    U_TOLVA::Binds binds;
    const QString sql = QString::fromUtf8(p->sql);
    // Only names present in the text are bound. The user name is trimmed and put in capitals, the
    // same form DBEdit15Exit uses, so the list and the check agree.
    if (sql.contains(QLatin1String(":USUARIO")))
        binds.insert(QStringLiteral("USUARIO"), U_TOLVA::RetornaUsuarioBanco().trimmed().toUpper());
    if (sql.contains(QLatin1String(":FORNECEDOR")))
        binds.insert(QStringLiteral("FORNECEDOR"), T().FieldValues(QStringLiteral("CODIGO_FORNECEDOR")));
    if (sql.contains(QLatin1String(":EMPRESA")))
        binds.insert(QStringLiteral("EMPRESA"), T().FieldValues(QStringLiteral("CODIGO_EMPRESA")));
    rtl::Variant v;
    if (p->geracao == 5) {
        if (!F_PesquisaGlobal5)
            return;
        v = F_PesquisaGlobal5->Open(sql, p->resultado, p->campoPadrao, p->operadorPadrao,
                                    p->palavra ? pgWordSearch : pgSingle, QString(), binds);
    } else {
        if (!F_PesquisaGlobal)
            return;
        // This older form takes its settings through members, so all three are set at each use;
        // otherwise those of the previous search would remain.
        F_PesquisaGlobal->Query.SQL().SetText(sql);
        F_PesquisaGlobal->ResultField = p->resultado;
        F_PesquisaGlobal->WordSearch = p->palavra;
        v = F_PesquisaGlobal->Open(binds);
    }
    // Null means nothing was chosen. Leaving here keeps a title that was only being looked at out
    // of edit state.
    if (rtl::VarIsNull(v))
        return;
    if (!EmEdicao())
        T().Edit();
    db::TField &f = T().FieldByName(QString::fromLatin1(p->campo));
    if (p->conversao == TPesquisaCampo::Numero)
        f.SetAsFloat(Numero(v));
    else if (p->conversao == TPesquisaCampo::Texto)
        f.SetAsString(Texto(v));
    else
        f.SetValue(v);
    // The edit has to show the new value before its exit runs, because the exits look at the
    // edit's text and do nothing when it is blank.
    edit->Reload();
    // Called by hand, so a picked code gets the same checks and description as a typed one. An
    // exit may raise, and the exception then leaves through here with the field already written.
    if (p->saida && edit->OnExit)
        edit->OnExit(edit);
}

// ---- company and collection site

namespace {
// Gives the statement and its binds as a pair, so the read sent ahead by the exits and the one
// ValidaEmpresaPermitida opens are built identically. Both must therefore receive the same trimmed
// text.
std::pair<QString, U_TOLVA::Binds> LeituraEmpresaPermitida(const QVariant &codigo)
{
    return {QStringLiteral("select * from tolva.empresas_permitidas where codigo_empresa = :codigo_empresa"),
            {{QStringLiteral("codigo_empresa"), codigo}}};
}

// The company's name as stored, Null when there is none.
QVariant NomeDaEmpresa(const std::pair<QString, QVariantMap> &leitura) { return Valor(leitura.first, leitura.second); }
} // namespace

// Returns quietly for a permitted company and raises otherwise, so a caller can put whatever
// depends on the code after this call. The focus moves back to the edit before the raise, as
// nothing after it would run.
void TF_Titulo_Pagar_Detalhe::ValidaEmpresaPermitida(const QVariant &codigo, QWidget *controle)
{
    std::unique_ptr<db::TQuery> q;
    const auto leitura = LeituraEmpresaPermitida(codigo);
    U_TOLVA::AbreConsulta(q, leitura.first, leitura.second);
    if (!q->IsEmpty())
        return;
    if (auto *c = ui::AsControl(controle); c && c->CanFocus())
        SetActiveControl(controle);
    throw rtl::Exception(QStringLiteral("Empresa não permitida!"));
}

// Applies the collection site configured for the database user and the title's company. It acts
// only on titles whose ORIGEM is M, and reads the company from the field, so that field must
// already hold the new code.
void TF_Titulo_Pagar_Detalhe::BuscaLocalCobrancaUsuario()
{
    if (Texto(T().FieldValues(QStringLiteral("ORIGEM"))) != QLatin1String("M"))
        return;
    std::unique_ptr<db::TQuery> q;
    U_TOLVA::AbreConsulta(q, QStringLiteral("SELECT /*PRG #4044*/ p.codigo_empresa_local, e.razao_social\n"
                                            "  FROM tolva_fin.parametro_local_cobranca p,\n"
                                            "       tolva_fis.empresa e\n"
                                            " WHERE p.codigo_empresa_local = e.codigo_empresa\n"
                                            "   AND p.codigo_empresa = :codigo_empresa\n"
                                            "   AND upper(p.usuario) = upper(USER)"),
                          {{QStringLiteral("codigo_empresa"), T().FieldValues(QStringLiteral("CODIGO_EMPRESA"))}});
    // Without a configured site the user is free to choose, so the edit and its button are enabled
    // again, in case an earlier company had locked them.
    if (q->IsEmpty()) {
        Habilita({DBEdit13, B_Local}, true);
        DBEdit13->SetColor(ui::clWindow);
        return;
    }
    // A new title takes the configured site each time; a stored one only when its code reads as 0.
    // For example, with site 7 configured, an existing title with site 12 keeps 12, while one with
    // 0 gets 7.
    if (T().State() == db::dsInsert || Numero(T().FieldValues(QStringLiteral("CODIGO_EMPRESA_LOCAL"))) == 0) {
        if (!EmEdicao())
            T().Edit();
        // Taken by position, so the order of the two columns in the select above must be kept.
        T().FieldByName(QStringLiteral("CODIGO_EMPRESA_LOCAL")).SetValue(q->Fields(0).Value());
        T().FieldByName(QStringLiteral("RAZAO_SOCIAL_LOCAL")).SetValue(q->Fields(1).Value());
    }
    // Locked whenever a configuration exists, even if the title kept a different site.
    Habilita({DBEdit13, B_Local}, false);
    DBEdit13->SetColor(ui::clMenu);
}

// The exits of the header's codes act only while the edit holds text and
// the title is being changed.
namespace {
bool Digitando(ui::TDBEdit *edit, db::TDataSet &t)
{
    return !edit->Text().trimmed().isEmpty() && (t.State() == db::dsEdit || t.State() == db::dsInsert);
}
} // namespace

void TF_Titulo_Pagar_Detalhe::DBEdit20Exit(QObject *)
{
    if (!Digitando(DBEdit20, T()))
        return;
    // The name waits for no answer of the check: both travel together.
    const auto nome = LeituraNomeEmpresa(Numero(T().FieldValues(QStringLiteral("CODIGO_EMPRESA"))));
    // Must precede the check, which would otherwise go to the database on its own.
    U_TOLVA::AntecipaConsultas({LeituraEmpresaPermitida(DBEdit20->Text().trimmed()), nome});
    // Raises for a company the user may not use, which leaves the site and the company name
    // untouched.
    ValidaEmpresaPermitida(DBEdit20->Text().trimmed(), DBEdit20);
    BuscaLocalCobrancaUsuario();
    T().FieldByName(QStringLiteral("RAZAO_SOCIAL_EMPRESA")).SetValue(NomeDaEmpresa(nome));
}

// Same path as the company's exit, without the search for the configured site, which would
// overwrite the code just typed.
void TF_Titulo_Pagar_Detalhe::DBEdit13Exit(QObject *)
{
    if (!Digitando(DBEdit13, T()))
        return;
    const auto nome = LeituraNomeEmpresa(Numero(T().FieldValues(QStringLiteral("CODIGO_EMPRESA_LOCAL"))));
    U_TOLVA::AntecipaConsultas({LeituraEmpresaPermitida(DBEdit13->Text().trimmed()), nome});
    ValidaEmpresaPermitida(DBEdit13->Text().trimmed(), DBEdit13);
    T().FieldByName(QStringLiteral("RAZAO_SOCIAL_LOCAL")).SetValue(NomeDaEmpresa(nome));
}

void TF_Titulo_Pagar_Detalhe::DBEdit15Exit(QObject *)
{
    // Stays null when the edit is blank or the title is not being changed, so those cases take the
    // refusal below, as does a kind not granted to the user. This exit differs in that from the
    // others, which simply return.
    QVariant descricao;
    if (Digitando(DBEdit15, T()))
        descricao = U_TOLVA::BuscaCampo(QStringLiteral("TOLVA_FIN.ESPECIE_TITULO E"), QStringLiteral("E.Descricao"),
                                        QStringLiteral("E.Codigo_Especie"),
                                        QStringLiteral("EXISTS (SELECT 1 FROM tolva_fin.especie_titulo_usuario eu"
                                                       " WHERE eu.id_especie_titulo = e.sequencial_especie_titulo"
                                                       "   AND eu.usuario = :USUARIO)"),
                                        T().FieldValues(QStringLiteral("CODIGO_ESPECIE")),
                                        {{QStringLiteral("USUARIO"), U_TOLVA::RetornaUsuarioBanco().trimmed().toUpper()}});
    if (Vazio(descricao) || Texto(descricao).isEmpty()) {
        ui::MessageDlg(QStringLiteral("Espécie de título não permitida para o usuário! Por favor, verifique!"),
                       ui::mtInformation, ui::mbOK);
        // The fields can be cleared only in edit or insert. Code and description go together, so
        // no description is left beside an empty code.
        if (EmEdicao()) {
            T().FieldByName(QStringLiteral("CODIGO_ESPECIE")).Clear();
            T().FieldByName(QStringLiteral("DESCRICAO_ESPECIE_TITULO")).Clear();
        }
        // Shows the field's current value in place of the refused text, since Abort raises and
        // nothing after it runs.
        DBEdit15->Reload();
        rtl::Abort();
    }
    T().FieldByName(QStringLiteral("DESCRICAO_ESPECIE_TITULO")).SetValue(descricao);
}

// Fills in the supplier's data and then refuses one whose entity is inactive or who is blocked. A
// code with no active supplier is not refused here: the name is cleared and the exit ends.
void TF_Titulo_Pagar_Detalhe::DBEdit2Exit(QObject *)
{
    if (!Digitando(DBEdit2, T()))
        return;
    // The situacao in the WHERE clause is the table's column, since a select alias is not visible
    // there, while the one read back is the result of SITUACAO_FORNECEDOR. That is how a supplier
    // with A in the column can still come back as B below.
    const std::pair<QString, U_TOLVA::Binds> fornecedor{
        QStringLiteral("SELECT /*PRG #4044*/ codigo_fornecedor, razao_social, cgc, \n"
                       "       TOLVA_MAT.SITUACAO_FORNECEDOR(codigo_fornecedor) situacao, tipo_pessoa, id_entidade \n"
                       "  FROM tolva_mat.fornecedor \n"
                       " WHERE codigo_fornecedor = :codigo_fornecedor and situacao = 'A' "),
        {{QStringLiteral("codigo_fornecedor"), T().FieldValues(QStringLiteral("CODIGO_FORNECEDOR"))}}};
    // The supplier, sent alone, comes whole as a lookup, as its entity's
    // state does: no reading session's transaction is left to end after them.
    U_TOLVA::AntecipaConsultas({fornecedor});
    std::unique_ptr<db::TQuery> q;
    U_TOLVA::AbreConsulta(q, fornecedor.first, fornecedor.second);
    if (q->IsEmpty()) {
        T().FieldByName(QStringLiteral("RAZAO_SOCIAL_FORNECEDOR")).Clear();
        return;
    }
    // Written before the two checks, so the supplier's name is on screen while the message
    // explains the refusal.
    T().FieldByName(QStringLiteral("RAZAO_SOCIAL_FORNECEDOR")).SetValue(q->FieldValues(QStringLiteral("razao_social")));
    T().FieldByName(QStringLiteral("CGC_FORNECEDOR")).SetValue(q->FieldValues(QStringLiteral("cgc")));
    T().FieldByName(QStringLiteral("TIPO_PESSOA_FORNECEDOR")).SetValue(q->FieldValues(QStringLiteral("tipo_pessoa")));
    const QVariant entidade = q->FieldValues(QStringLiteral("id_entidade"));
    // A supplier without an entity skips this check. For the others, a result different from 1
    // stops the exit.
    if (!Vazio(entidade) && U_TOLVA::EntidadeAtiva(Numero(entidade)) != 1) {
        ui::MessageDlg(QStringLiteral("Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! "),
                       ui::mtError, ui::mbOK);
        rtl::Abort();
    }
    if (Texto(q->FieldValues(QStringLiteral("situacao"))) == QLatin1String("B")) {
        ui::MessageBox(QStringLiteral("Não é possível realizar esta operação com um fornecedor bloqueado"),
                       QStringLiteral("Fornecedor bloqueado"), ui::MB_OK | ui::MB_ICONWARNING);
        if (DBEdit2->CanFocus())
            SetActiveControl(DBEdit2);
        rtl::Abort();
    }
}

// Writes whatever name the search finds and refuses nothing; the code is not checked here.
void TF_Titulo_Pagar_Detalhe::DBEdit10Exit(QObject *)
{
    if (!Digitando(DBEdit10, T()))
        return;
    T().FieldByName(QStringLiteral("NOME_BANCO"))
        .SetValue(U_TOLVA::BuscaCampo(QStringLiteral("TOLVA_FIN.Banco"), QStringLiteral("Nome"), QStringLiteral("CODIGO_BANCO"),
                                      QString(), T().FieldValues(QStringLiteral("CODIGO_BANCO"))));
}

// Fills in the currency's name, gives the charges the format of the value, and shows the day's
// rate for currencies other than the two configured. The last part runs in browse state too, since
// the labels and panels depend on the currency shown and not on an editing.
void TF_Titulo_Pagar_Detalhe::DBEdit4Exit(QObject *)
{
    db::TField &indice = T().FieldByName(QStringLiteral("CODIGO_INDICE"));
    // The currency's name and the configuration's row travel together.
    QList<std::pair<QString, U_TOLVA::Binds>> juntas;
    if (EmEdicao() && !DBEdit4->Text().trimmed().isEmpty())
        juntas << U_TOLVA::LeituraCampo(QStringLiteral("TOLVA_FIN.indice"), QStringLiteral("Descricao"),
                                        QStringLiteral("CODIGO_INDICE"), QString(), indice.Value());
    U_TOLVA::AntecipaConfiguracao(juntas);
    // The lines above put in one read at most, so a longer list means the configuration's read was
    // joined to it; only then are they sent as a group.
    if (juntas.size() > 1)
        U_TOLVA::AntecipaConsultas(juntas);
    if (EmEdicao()) {
        if (!DBEdit4->Text().trimmed().isEmpty())
            T().FieldByName(QStringLiteral("DESCRICAO_INDICE"))
                .SetValue(U_TOLVA::BuscaCampo(QStringLiteral("TOLVA_FIN.indice"), QStringLiteral("Descricao"),
                                              QStringLiteral("CODIGO_INDICE"), QString(), indice.Value()));
        else {
            // A blank currency is warned about and the focus returns, but nothing is raised: the
            // formats and panels below are still brought up to date.
            ui::MessageDlg(QStringLiteral("Moeda Inválida"), ui::mtWarning, ui::mbOK);
            if (DBEdit4->CanFocus())
                SetActiveControl(DBEdit4);
        }
        // VALOR is the model: the four charges follow its display format, so the amounts of one
        // title show alike.
        const QString formato = T().FieldByName(QStringLiteral("VALOR")).DisplayFormat();
        for (const char *n : {"MULTA", "MORA_DIARIA", "DESPESAS", "ABATIMENTO"})
            T().FieldByName(QString::fromLatin1(n)).SetDisplayFormat(formato);
    }
    const double nacional = Numero(U_TOLVA::BuscaConfiguracao(QStringLiteral("MOEDA_NACIONAL")));
    const double estrangeira = Numero(U_TOLVA::BuscaConfiguracao(QStringLiteral("MOEDA_ESTRANGEIRA1")));
    // The rate is shown only for a currency that is filled in and is neither of the two
    // configured. If these were 1 and 2, currency 5 would show it, and 1, 2 or an empty field
    // would not.
    const bool cotacao = !indice.IsNull() && Numero(indice.Value()) != nacional && Numero(indice.Value()) != estrangeira;
    if (cotacao)
        T().FieldByName(QStringLiteral("COTACAO_DIA"))
            .SetValue(Valor(QStringLiteral("SELECT /*PRG #4044*/ trunc(sysdate) || ' - ' || "
                                           "TO_CHAR(tolva_fin.valor_indice(:codigo_indice,TRUNC(SYSDATE)),'FM9990D000') Cotacao_Dia From dual"),
                            {{QStringLiteral("codigo_indice"), indice.Value()}}));
    Label45->SetVisible(cotacao);
    DBText28->SetVisible(cotacao);
    // Called after the currency's fields are settled, and on each exit that gets this far, so a
    // currency put back also puts back the panels.
    MostraFechamentoCambio();
    PaineisPelaMoeda();
}

// Checks the contract against the title's supplier, only for titles whose ORIGEM is T. An empty
// contract is accepted.
void TF_Titulo_Pagar_Detalhe::DBEdit18Exit(QObject *)
{
    if (Texto(T().FieldValues(QStringLiteral("ORIGEM"))) != QLatin1String("T") || DBEdit18->Text().trimmed().isEmpty())
        return;
    const QVariant fornecedor = T().FieldValues(QStringLiteral("CODIGO_FORNECEDOR"));
    // NVL makes a contract without a supplier fit any: for supplier 30 it compares 30 with 30,
    // while a contract of supplier 12 compares 12 with 30 and is not found. If the title has no
    // supplier, the comparison is with null, which is not true in SQL, so any contract is refused.
    const QVariant contrato = Valor(QStringLiteral(
        " select /*PRG #4044*/ id_contrato "
        "   from tolva_fin.contrato C, tolva_fin.tipo_contrato T "
        "  where C.id_tipo_contrato = T.id_tipo_contrato "
        "    and T.tipo              IN ('FO','DP','CG') "
        "    and C.id_contrato = :p_id_contrato "
        "    and NVL(C.codigo_fornecedor,:p_fornecedor) = :p_fornecedor "),
        {{QStringLiteral("p_id_contrato"), T().FieldValues(QStringLiteral("ID_CONTRATO"))},
         {QStringLiteral("p_fornecedor"), fornecedor}});
    if (!Vazio(contrato))
        return;
    ui::MessageDlg(QStringLiteral("Este contrato não pertence a este fornecedor !"), ui::mtWarning, ui::mbOK);
    if (DBEdit18->CanFocus())
        SetActiveControl(DBEdit18);
    rtl::Abort();
}

// The description goes to a label and not to a field, so it can be refreshed in any state of the
// title. An empty edit clears it without a query.
void TF_Titulo_Pagar_Detalhe::edtOrdemExpExit(QObject *)
{
    const QString id = edtOrdemExp->Text().trimmed();
    lblOrdemVenda->SetCaption(id.isEmpty() ? QString()
                                           : Texto(Valor(QStringLiteral("SELECT Descricao FROM tolva_ven.ordem_venda"
                                                                        " WHERE id_ordem_Venda = :ID"),
                                                         {{QStringLiteral("ID"), id}})));
}

// ---- number, value and dates

QString TF_Titulo_Pagar_Detalhe::LimpaNumeroTitulo(const QString &numero)
{
    // Replaces one character by one, so the length stays: "Nº 10É" becomes "N. 10E". Characters in
    // no group, such as ç, are kept. No replacement belongs to a group itself, so cleaning a clean
    // number changes nothing.
    QString r = numero;
    for (QChar &c : r)
        for (const auto &t : kTrocasNumero)
            if (QString::fromUtf8(t.de).contains(c)) {
                c = QLatin1Char(t.para);
                // Leaves only the search through the groups; the outer loop goes on to the next
                // character.
                break;
            }
    return r;
}

void TF_Titulo_Pagar_Detalhe::DBEdit1Exit(QObject *)
{
    const QString texto = DBEdit1->Text();
    const QString limpo = LimpaNumeroTitulo(texto);
    // The field is written only when the cleaning changed something, so passing through the edit
    // does not mark the title as modified.
    if (limpo == texto || !EmEdicao())
        return;
    T().FieldByName(QStringLiteral("NUMERO_TITULO")).SetAsString(limpo);
    DBEdit1->Reload();
}

// Brings what depends on the title's value up to date. The costs come first, because they may
// change the value; then the two percentage exits run. The totals are computed only for a title
// being inserted, so a stored one keeps its amounts.
void TF_Titulo_Pagar_Detalhe::DBEdit7Exit(QObject *)
{
    // A callback that may not be set; calling it empty would throw.
    if (GeraCustoTituloPagar)
        GeraCustoTituloPagar();
    // After the costs, which may write the value the reads below see.
    AntecipaSaidaValor();
    dbMultaPercExit(nullptr);
    dbMoraPercExit(nullptr);
    if (T().State() != db::dsInsert)
        return;
    // Closed and reopened to read the rates again rather than those of an earlier exit.
    Q_Cotacao.Close();
    Q_Cotacao.Open();
    const QVariant indice = T().FieldValues(QStringLiteral("CODIGO_INDICE"));
    const double r = BuscaValorIndice(indice);
    const double valor = Numero(T().FieldValues(QStringLiteral("VALOR")));
    const bool nacional = Numero(indice) == 1;
    // For currency 2, value 100 and rate 5, the total is 100, and the title value and updated
    // value are 500. For currency 1 the multiplication moves to the total: at rate 1 all of them
    // are 100. The open value is the amount as typed in both cases.
    T().FieldByName(QStringLiteral("VALOR_TOTAL")).SetAsFloat(nacional ? valor * r : valor);
    T().FieldByName(QStringLiteral("VALOR_TITULO")).SetAsFloat(nacional ? valor : valor * r);
    T().FieldByName(QStringLiteral("VALOR_ATUALIZADO")).SetAsFloat(valor * r);
    T().FieldByName(QStringLiteral("VALOR_ABERTO")).SetAsFloat(valor);
    T().FieldByName(QStringLiteral("VALOR_CAMBIO")).SetValue(Q_Cotacao.FieldValues(QStringLiteral("VALOR_CAMBIO")));
    T().FieldByName(QStringLiteral("COTACAO_HOJE")).SetValue(Q_Cotacao.FieldValues(QStringLiteral("COTACAO_HOJE")));
}

// Proposes the original due date as the due date, but only into an empty field, so a date already
// given is kept. During approval this is done only for a title being inserted.
void TF_Titulo_Pagar_Detalhe::DBDateEdit2Exit(QObject *)
{
    if (aprovacao && T().State() != db::dsInsert)
        return;
    // A due date that cannot take the focus is not the user's to change now, so it is not filled
    // in either.
    if (!DBDateEdit3->CanFocus() || !T().FieldByName(QStringLiteral("DATA_VENCIMENTO")).IsNull())
        return;
    const db::TField &original = T().FieldByName(QStringLiteral("DATA_VENCIMENTO_ORIGINAL"));
    if (original.IsNull() || !EmEdicao())
        return;
    T().FieldByName(QStringLiteral("DATA_VENCIMENTO")).SetValue(original.Value());
    DBDateEdit3->Reload();
}

// Requires a due date and keeps the discount limit from falling after it. A missing due date stops
// the exit with Abort; a discount date that is too late is only cleared, and the user is taken to
// its edit.
void TF_Titulo_Pagar_Detalhe::DBDateEdit3Exit(QObject *)
{
    const db::TField &venc = T().FieldByName(QStringLiteral("DATA_VENCIMENTO"));
    if (venc.IsNull()) {
        ui::MessageDlg(QStringLiteral("Atenção! Informe a data de vencimento! "), ui::mtInformation, ui::mbOK);
        if (DBDateEdit3->CanFocus())
            SetActiveControl(DBDateEdit3);
        rtl::Abort();
    }
    db::TField &desconto = T().FieldByName(QStringLiteral("DATA_DESCONTO"));
    // The whole part of the number is the day and the fraction the time, so floor compares days
    // only. A discount at 45000.75 and a due date at 45000.25 fall on the same day and are
    // accepted, though the first number is larger.
    if (desconto.IsNull() || std::floor(desconto.AsFloat()) <= std::floor(venc.AsFloat()))
        return;
    ui::MessageDlg(QStringLiteral("ATENÇÃO: A Data Limite para o Desconto não pode ser maior que a Data de Vencimento do Título!"),
                   ui::mtInformation, ui::mbOK);
    // Outside edit or insert the field cannot be written, so only the message and the move of
    // focus remain.
    if (EmEdicao())
        desconto.Clear();
    DBDateEdit4->Reload();
    if (DBDateEdit4->CanFocus())
        SetActiveControl(DBDateEdit4);
}
