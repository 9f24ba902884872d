/*
 * Splits a payable title into instalments, each a new title row copied from the source with its
 * own number, due date, value and cost lines. GerarParcelasTitulo saves the title being edited,
 * runs the dialog and then reloads or closes the detail. The dialog's OK button fills a Pedido for
 * TGeracaoParcelas, whose Executa plans the instalments in memory, checks for duplicate numbers
 * and then inserts them. In contract mode the source counts as the first instalment, so one fewer
 * is created. The key of the last new title returns through v_new_sequencial, where zero means
 * none was generated.
 */
#include "payables/U_GerarParcelasContasPagar.h"

#include "payables/TituloPagarComum.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "frame/common/U_TOLVA.h"
#include "frame/forms/U_PesquisaGlobal2.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/ui/Interaction.h"

#include <cmath>

TF_GerarParcelasContasPagar *F_GerarParcelasContasPagar = nullptr;

using titulopagar::Numero;
using titulopagar::Texto;
using titulopagar::Valor;

namespace {

const QString kMsgQuantidade = QStringLiteral("Digite a quantidade de parcelas !");

// Rounds to whole cents, halves away from zero. Money is held in doubles, so a difference such as
// 1000.00 - 999.99 carries a tiny binary residue that must go before it is stored or compared.
double Centavos(double v) { return std::round(v * 100.0) / 100.0; }

// Leaves through Abort once the message is closed, so nothing after a call runs and callers need
// no return of their own.
[[noreturn]] void Recusa(const QString &mensagem, ui::TMsgDlgType tipo = ui::mtError)
{
    ui::MessageDlg(mensagem, tipo, ui::mbOK);
    rtl::Abort();
}

// The new title is a copy of the source row; the block's own COMMIT is left
// to the caller's transaction, so a failed instalment takes the others back.
const char *const kSqlInsereParcela =
    "BEGIN /*PRG#6123*/\n"
    "  INSERT INTO TOLVA_FIN.TITULO_PAGAR\n"
    "    (SEQUENCIAL_TITULO_PAGAR, NUMERO_TITULO, DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO, VALOR, ORIGEM,\n"
    "     DATA_EMISSAO, CODIGO_EMPRESA_LOCAL, CODIGO_USUARIO, USUARIO_CRIACAO,\n"
    "     CODIGO_EMPENHO, CODIGO_FORNECEDOR, MULTA, MORA_DIARIA, DESCONTO, TIPO_DESCONTO, DATA_DESCONTO,\n"
    "     SEQUENCIAL_ESPECIE_TITULO, ABATIMENTO, DESPESAS, CODIGO_EMPRESA, CODIGO_INDICE, NUMERO_TITULO_BANCO,\n"
    "     CODIGO_OBJETO_CUSTO, CODIGO_BANCO, DESCONTO_DIARIO, SEQUENCIAL_NOTA_ENTRADA, JUROS_MULTA, JUROS_MORA,\n"
    "     ID_CONTRATO, VALOR_JUROS, OBSERVACAO, MODALIDADE_PAGAMENTO, CAMPO_LIVRE, CODIGO_AGENCIA_FORNECEDOR,\n"
    "     DIGITO_AGENCIA_FORNECEDOR, CODIGO_BANCO_FORNECEDOR, CONTA_CORRENTE_FORNECEDOR, DIGITO_CONTA_FORNECEDOR,\n"
    "     TIPO_DOCUMENTO, FINALIDADE_DOC, TIPO_CONTA, INSTRUCAO, CARTEIRA, FATOR_VENCIMENTO, DIGITO_CODIGO_BARRA,\n"
    "     NOSSO_NUMERO)\n"
    "  SELECT :SEQUENCIAL_TITULO_PAGAR, :PARCELA, :DATA_VENCIMENTO, :DATA_VENCIMENTO, :VALOR, :ORIGEM,\n"
    "         NVL(:DATA_EMISSAO, T.DATA_EMISSAO), NVL(:CODIGO_EMPRESA_LOCAL, T.CODIGO_EMPRESA_LOCAL), UID, USER,\n"
    "         T.CODIGO_EMPENHO, T.CODIGO_FORNECEDOR, T.MULTA, T.MORA_DIARIA, T.DESCONTO, T.TIPO_DESCONTO, T.DATA_DESCONTO,\n"
    "         T.SEQUENCIAL_ESPECIE_TITULO, T.ABATIMENTO, T.DESPESAS, T.CODIGO_EMPRESA, T.CODIGO_INDICE, T.NUMERO_TITULO_BANCO,\n"
    "         T.CODIGO_OBJETO_CUSTO, T.CODIGO_BANCO, T.DESCONTO_DIARIO, T.SEQUENCIAL_NOTA_ENTRADA, T.JUROS_MULTA, T.JUROS_MORA,\n"
    "         T.ID_CONTRATO, T.VALOR_JUROS, T.OBSERVACAO, T.MODALIDADE_PAGAMENTO, T.CAMPO_LIVRE, T.CODIGO_AGENCIA_FORNECEDOR,\n"
    "         T.DIGITO_AGENCIA_FORNECEDOR, T.CODIGO_BANCO_FORNECEDOR, T.CONTA_CORRENTE_FORNECEDOR, T.DIGITO_CONTA_FORNECEDOR,\n"
    "         T.TIPO_DOCUMENTO, T.FINALIDADE_DOC, T.TIPO_CONTA, T.INSTRUCAO, T.CARTEIRA, T.FATOR_VENCIMENTO, T.DIGITO_CODIGO_BARRA,\n"
    "         T.NOSSO_NUMERO\n"
    "    FROM TOLVA_FIN.TITULO_PAGAR T\n"
    "   WHERE T.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL;\n"
    "END;";

// Inside TGeracaoParcelas a plain Executa names the member function, so the SQL helper is reached
// through this different name.
void ExecutaSql(const QString &sql, const QVariantMap &binds) { titulopagar::Executa(sql, binds); }

} // namespace

namespace parcelas {

// Cuts a title number at its first two separators, slash and hyphen counting alike. 123-2/A gives
// prefixo 123, parcela 2 and sufixo A; 123/2 gives the same without a sufixo.
NumeroTitulo DivideNumero(const QString &numero)
{
    QString n = numero;
    n.replace(QLatin1Char('/'), QLatin1Char('-'));
    NumeroTitulo r;
    const int p1 = n.indexOf(QLatin1Char('-'));
    if (p1 < 0) {
        r.parcela = n;
        return r;
    }
    r.prefixo = n.left(p1);
    const int p2 = n.indexOf(QLatin1Char('-'), p1 + 1);
    r.parcela = (p2 < 0 ? n.mid(p1 + 1) : n.mid(p1 + 1, p2 - p1 - 1)).trimmed();
    if (p2 >= 0)
        r.sufixo = n.mid(p2 + 1);
    // A number that ends in its separator, such as 123-, counts as instalment 1, so numbering goes
    // on from 2.
    if (r.parcela.isEmpty())
        r.parcela = QStringLiteral("1");
    return r;
}

// The first new instalment is one past the source's own number, so 123-2 continues at 3. If that
// part is not a number, as in 123-A, counting starts at 1, or at 2 in contract mode, where the
// source itself takes the first place.
int ContadorInicial(const NumeroTitulo &n, bool modoContrato)
{
    bool ok = false;
    const int p = n.parcela.trimmed().toInt(&ok);
    return ok ? p + 1 : (modoContrato ? 2 : 1);
}

// The sufixo goes back after a slash whichever separator it was read with: 123-2/A and 123-2-A
// both continue as 123-3/A.
QString NumeroParcela(const NumeroTitulo &n, int contador)
{
    QString r = n.prefixo + QLatin1Char('-') + QString::number(contador);
    if (!n.sufixo.isEmpty())
        r += QLatin1Char('/') + n.sufixo;
    return r;
}

// Dates are day counts held in doubles and i starts at 1. Each date is worked out from the base
// date, not from the previous instalment, so adjustments do not build up.
double TGeracaoParcelas::Vencimento(int i) const
{
    switch (m_pedido.prazo) {
    case Prazo::ProjecaoDias:
        // With 30 days, the first three fall due 30, 60 and 90 days after the base date.
        return m_pedido.dataBase + double(i) * m_pedido.dias;
    case Prazo::DiaFixo:
        // ADD_MONTHS falls back to the last day of a shorter month: from 31 January, one month
        // gives the end of February, and two give 31 March again.
        return Numero(Valor(QStringLiteral("SELECT ADD_MONTHS(:DATA, :MESES) D FROM DUAL"),
                            {{QStringLiteral("DATA"), m_pedido.dataBase}, {QStringLiteral("MESES"), i}}));
    case Prazo::DataFixa:
        break;
    }
    return m_pedido.dataBase;
}

// The purchase invoice's total less its titles, the ones planned so far included.
double TGeracaoParcelas::RestoNotaEntrada(double valorAteAqui) const
{
    // S is the source title, N its invoice and T all titles of that invoice, so the source's own
    // value is already taken off. Planned titles are not in the table yet, hence the later
    // subtraction of valorAteAqui. An invoice of 100.00 with a source of 33.33 and 33.33 planned
    // leaves 33.34.
    const QVariant resto = Valor(QStringLiteral("SELECT /*PRG#6123*/ NVL(N.VALOR_TOTAL - SUM(NVL(T.VALOR,0)),0) Valor_UtilmaParcela\n"
                                                "  FROM TOLVA_MAT.NOTA_ENTRADA N, TOLVA_FIN.TITULO_PAGAR T, TOLVA_FIN.TITULO_PAGAR S\n"
                                                " WHERE S.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL\n"
                                                "   AND N.SEQUENCIAL_NOTA_ENTRADA = S.SEQUENCIAL_NOTA_ENTRADA\n"
                                                "   AND T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA\n"
                                                " GROUP BY N.VALOR_TOTAL"),
                                 {{QStringLiteral("SEQUENCIAL"), m_pedido.sequencial}});
    // Planeja takes over a balance only when it is above zero, so this 0 makes it keep the
    // source's value.
    if (resto.isNull())
        return 0;
    return Centavos(Numero(resto) - valorAteAqui);
}

// Works from the stored source row and writes nothing to the database, so the whole plan can be
// checked before the first insert.
void TGeracaoParcelas::Planeja()
{
    m_parcelas.clear();
    const QVariantMap fonte{{QStringLiteral("S"), m_pedido.sequencial}};
    const double v = Numero(Valor(QStringLiteral("SELECT VALOR FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :S"), fonte));
    const QString numero = Texto(Valor(QStringLiteral("SELECT /*PRG #6123*/ NUMERO_TITULO FROM TOLVA_FIN.TITULO_PAGAR "
                                                      "WHERE SEQUENCIAL_TITULO_PAGAR = :S"), fonte));
    const int n = m_pedido.quantidade;
    // The place taken by the source title: for a quantity of 3, contract mode creates two new
    // titles and the ordinary mode three.
    const int f = m_pedido.modoContrato ? 1 : 0;
    // What equal instalments miss of the contract value: 1000.00 against 3 * 333.33 leaves 0.01.
    // It is negative when the instalments exceed the contract, and only contract mode uses it.
    const double d = Centavos(m_pedido.valorContrato - n * v);
    const NumeroTitulo partes = DivideNumero(numero);
    int contador = ContadorInicial(partes, m_pedido.modoContrato);
    double planejado = 0;
    for (int i = 1; i <= n - f; ++i) {
        Parcela p;
        p.vencimento = Vencimento(i);
        p.valor = v;
        // A forecast repeats the source's value in each instalment, with no correction on the last
        // one.
        if (!m_pedido.previsao) {
            if (!m_pedido.modoContrato && i == n) {
                const double resto = RestoNotaEntrada(planejado);
                // A balance of zero or less, as when existing titles already cover the invoice,
                // leaves the source's value in place.
                if (resto > 0)
                    p.valor = resto;
            } else if (m_pedido.modoContrato && i == n - f) {
                // The last new title absorbs the difference: 333.33 + 0.01 = 333.34, which with
                // the source's 333.33 and the other 333.33 makes 1000.00.
                p.valor = Centavos(v + d);
            }
        }
        p.numero = NumeroParcela(partes, contador++);
        // Added only once the value is final, so that RestoNotaEntrada receives the sum of the
        // instalments before the last.
        planejado += p.valor;
        m_parcelas.append(p);
    }
}

// Refuses the whole request at the first number already taken. The same number may exist under
// another company, title kind or supplier; those three are read from the source row through S.
void TGeracaoParcelas::VerificaDuplicados() const
{
    for (const Parcela &p : m_parcelas) {
        const double existentes = Numero(Valor(
            QStringLiteral("SELECT /*PRG#6123*/ COUNT(*) N FROM TOLVA_FIN.TITULO_PAGAR T, TOLVA_FIN.TITULO_PAGAR S\n"
                           " WHERE S.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL AND T.NUMERO_TITULO = :NUMERO_TITULO\n"
                           "   AND T.CODIGO_EMPRESA = S.CODIGO_EMPRESA\n"
                           "   AND T.SEQUENCIAL_ESPECIE_TITULO = S.SEQUENCIAL_ESPECIE_TITULO\n"
                           "   AND T.CODIGO_FORNECEDOR = S.CODIGO_FORNECEDOR"),
            {{QStringLiteral("SEQUENCIAL"), m_pedido.sequencial}, {QStringLiteral("NUMERO_TITULO"), p.numero}}));
        if (existentes > 0)
            Recusa(QStringLiteral("Operação não permitida! Já existe um título a pagar com este mesmo número, fornecedor, "
                                  "espécie e empresa!"),
                   ui::mtWarning);
    }
}

// The source's cost lines for the new title, the last one taking the
// difference so that the lines add up to the instalment.
void TGeracaoParcelas::CopiaCustoParcela(double totalTitulo, double novo, double origem) const
{
    // If the new title already has cost lines they are left alone, since adding the source's lines
    // would count the cost twice.
    if (Numero(Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :S"),
                     {{QStringLiteral("S"), novo}})) > 0)
        return;
    db::TQuery linhas(QStringLiteral("Data_Base"));
    linhas.SQL().SetText(QStringLiteral("SELECT CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, ORIGEM, ID_HISTORICO, VALOR\n"
                                        "  FROM TOLVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL\n"
                                        " ORDER BY ID_CUSTO_TITULO_PAGAR"));
    // Here origem is the key of the source title, not the ORIGEM column copied below.
    linhas.ParamByName(QStringLiteral("SEQUENCIAL")).SetAsFloat(origem);
    linhas.Open();
    // The difference must be known before the last line is written, so one pass adds up the lines
    // and a second, after First rewinds the result, copies them.
    double soma = 0;
    for (linhas.First(); !linhas.Eof(); linhas.Next())
        soma += linhas.FieldByName(QStringLiteral("VALOR")).AsFloat();
    int k = 0;
    const int total = linhas.RecordCount();
    for (linhas.First(); !linhas.Eof(); linhas.Next()) {
        double valor = linhas.FieldByName(QStringLiteral("VALOR")).AsFloat();
        // Lines of 60.00 and 40.00 copied to an instalment of 100.01 become 60.00 and 40.01. A
        // single line takes the instalment's full value, and a source without lines gives the new
        // title none.
        if (++k == total)
            valor = Centavos(valor + (totalTitulo - soma));
        ExecutaSql(QStringLiteral("INSERT INTO TOLVA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR,\n"
                               "       CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, ORIGEM, ID_HISTORICO, VALOR)\n"
                               "VALUES (TOLVA_FIN.SQ_CUSTO_TITULO_PAGAR.NEXTVAL, :SEQUENCIAL_TITULO_PAGAR, :CODIGO_OBJETO_CUSTO,\n"
                               "       :CODIGO_EMPENHO, :ORIGEM, :ID_HISTORICO, :VALOR)"),
                {{QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), novo},
                 {QStringLiteral("CODIGO_OBJETO_CUSTO"), linhas.FieldValues(QStringLiteral("CODIGO_OBJETO_CUSTO"))},
                 {QStringLiteral("CODIGO_EMPENHO"), linhas.FieldValues(QStringLiteral("CODIGO_EMPENHO"))},
                 {QStringLiteral("ORIGEM"), linhas.FieldValues(QStringLiteral("ORIGEM"))},
                 {QStringLiteral("ID_HISTORICO"), linhas.FieldValues(QStringLiteral("ID_HISTORICO"))},
                 {QStringLiteral("VALOR"), valor}});
    }
}

// Its own refusals all come before the transaction is opened, so they leave nothing to undo. The
// result is the key of the last title inserted.
double TGeracaoParcelas::Executa()
{
    // In contract mode at least 2 are needed, because a quantity of 1 is the source title alone
    // and leaves nothing to create.
    if (m_pedido.quantidade < 1 || m_pedido.quantidade - (m_pedido.modoContrato ? 1 : 0) < 1)
        Recusa(kMsgQuantidade);
    // The callback is optional; an exception from it ends the operation before anything is planned
    // or written.
    if (VerificaRateio)
        VerificaRateio();
    if (m_pedido.previsao) {
        // Without these two checks, an empty company or issue date would make the NVL in the
        // insert silently take the source's value.
        if (titulopagar::Vazio(m_pedido.empresaLocal))
            Recusa(QStringLiteral("É necessário informar a Empresa Local!  "));
        if (titulopagar::Vazio(m_pedido.dataEmissao))
            Recusa(QStringLiteral("É necessário informar data de Emissão!  "));
    }
    Planeja();
    VerificaDuplicados();
    const QString origem = m_pedido.previsao ? QStringLiteral("P")
                                             : Texto(Valor(QStringLiteral("SELECT ORIGEM FROM TOLVA_FIN.TITULO_PAGAR "
                                                                          "WHERE SEQUENCIAL_TITULO_PAGAR = :S"),
                                                           {{QStringLiteral("S"), m_pedido.sequencial}}));
    db::TDatabase *base = db::TDatabase::Find(QStringLiteral("Data_Base"));
    // A transaction is opened only if none is running on the connection. Otherwise commit and
    // rollback stay with whoever started it, so that their pending changes are neither confirmed
    // nor lost here.
    const bool propria = base && !base->InTransaction();
    if (propria)
        base->StartTransaction();
    double ultimo = 0;
    try {
        for (const Parcela &p : m_parcelas) {
            // The key is drawn before the insert because the cost lines need it too.
            const double novo = Numero(Valor(QStringLiteral("select tolva_fin.sq_titulo_pagar.nextval sequencial from dual")));
            // Outside a forecast, issue date and local company are bound as null, and the NVL in
            // the statement then keeps the source's.
            ExecutaSql(QString::fromLatin1(kSqlInsereParcela),
                    {{QStringLiteral("SEQUENCIAL"), m_pedido.sequencial},
                     {QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), novo},
                     {QStringLiteral("PARCELA"), p.numero},
                     {QStringLiteral("DATA_VENCIMENTO"), p.vencimento},
                     {QStringLiteral("VALOR"), p.valor},
                     {QStringLiteral("ORIGEM"), origem},
                     {QStringLiteral("DATA_EMISSAO"), m_pedido.previsao ? m_pedido.dataEmissao : QVariant()},
                     {QStringLiteral("CODIGO_EMPRESA_LOCAL"), m_pedido.previsao ? m_pedido.empresaLocal : QVariant()}});
            CopiaCustoParcela(p.valor, novo, m_pedido.sequencial);
            ultimo = novo;
        }
        if (propria)
            base->Commit();
    } catch (...) {
        // InTransaction is asked again because a failing Commit may already have ended the
        // transaction. The rethrow keeps B_OKClick from reporting success.
        if (propria && base->InTransaction())
            base->Rollback();
        throw;
    }
    return ultimo;
}

} // namespace parcelas

// ---- dialog

TF_GerarParcelasContasPagar::TF_GerarParcelasContasPagar(QWidget *owner, TF_Titulo_Pagar_Detalhe *detalhe)
    : TF_Single_Form(owner, QStringLiteral("F_GerarParcelasContasPagar")), Detalhe(detalhe)
{
    SetCaption(QStringLiteral("Gerar Parcelas Contas Pagar"));
    SetClientSize(430, 330);
    B_OK = frame::AdicionaBotao(ToolBar1, QStringLiteral("B_OK"), QStringLiteral("&OK"), QStringLiteral("Grava e fecha a tela"));
    B_OK->OnClick = [this](QObject *s) { B_OKClick(s); };

    auto *p = new ui::TPanel(this, QStringLiteral("PanelParcelas"));
    p->SetAlign(ui::alClient);
    new ui::TLabel(p, QStringLiteral("Label1"), QStringLiteral("Parcelas"));
    p->findChild<ui::TLabel *>(QStringLiteral("Label1"))->SetBounds(12, 8, 80, 16);
    Edit1 = new ui::TEdit(p, QStringLiteral("Edit1"));
    Edit1->SetBounds(12, 26, 80, 22);
    Edit1->OnExit = [this](QObject *s) { Edit1Exit(s); };

    AdrockRadioGroup1 = new ui::TRadioGroup(p, QStringLiteral("AdrockRadioGroup1"));
    AdrockRadioGroup1->SetCaption(QStringLiteral("Prazo"));
    // The order must match the values of parcelas::Prazo, because the item index is cast to and
    // compared with that enum.
    AdrockRadioGroup1->SetItems({QStringLiteral("Data Fixa"), QStringLiteral("Dia Fixo"), QStringLiteral("Projeção Dias")});
    AdrockRadioGroup1->SetBounds(110, 8, 150, 96);
    AdrockRadioGroup1->OnClick = [this](QObject *s) { AdrockRadioGroup1Click(s); };
    cxDateEdit1 = new ui::TcxDateEdit(p, QStringLiteral("cxDateEdit1"));
    cxDateEdit1->SetBounds(270, 26, 110, 22);
    edtDiaFixo = new ui::TEdit(p, QStringLiteral("edtDiaFixo"));
    edtDiaFixo->SetBounds(270, 52, 50, 22);
    Edit2 = new ui::TEdit(p, QStringLiteral("Edit2"));
    Edit2->SetText(QStringLiteral("30"));
    Edit2->SetBounds(270, 78, 50, 22);

    Label6 = new ui::TLabel(p, QStringLiteral("Label6"), QStringLiteral("Valor Parcela"));
    Label6->SetBounds(12, 112, 120, 16);
    Label7 = new ui::TLabel(p, QStringLiteral("Label7"));
    Label7->SetBounds(12, 130, 120, 18);
    Label7->SetFontBold(true);
    // Label9 and Label8 show the contract total; GerarParcelasTitulo hides them for titles outside
    // a contract.
    Label9 = new ui::TLabel(p, QStringLiteral("Label9"), QStringLiteral("Valor Total Parcela"));
    Label9->SetBounds(150, 112, 140, 16);
    Label8 = new ui::TLabel(p, QStringLiteral("Label8"));
    Label8->SetBounds(150, 130, 140, 18);
    Label8->SetFontBold(true);

    cxRadioGroup1 = new ui::TcxRadioGroup(p, QStringLiteral("cxRadioGroup1"));
    cxRadioGroup1->SetCaption(QStringLiteral("Origem"));
    // cxRadioGroup1Click and B_OKClick take index 1 as the forecast, so the order of these items
    // matters.
    cxRadioGroup1->SetItems({QStringLiteral("Manter  Origem"), QStringLiteral("Previsão")});
    cxRadioGroup1->SetColumns(2);
    cxRadioGroup1->SetBounds(12, 156, 300, 46);
    cxRadioGroup1->OnClick = [this](QObject *s) { cxRadioGroup1Click(s); };

    PanelPrevisao = new ui::TPanel(p, QStringLiteral("PanelPrevisao"));
    PanelPrevisao->SetBounds(0, 210, 430, 80);
    auto *lLocal = new ui::TLabel(PanelPrevisao, QStringLiteral("Label10"), QStringLiteral("Local"));
    lLocal->SetBounds(12, 4, 60, 16);
    EditEmpresaLocal = new ui::TEdit(PanelPrevisao, QStringLiteral("EditEmpresaLocal"));
    EditEmpresaLocal->SetBounds(12, 22, 60, 22);
    EditEmpresaLocal->OnExit = [this](QObject *s) { EditEmpresaLocalExit(s); };
    // F3 opens the same company search as the button beside the box.
    EditEmpresaLocal->OnKeyDown = [this](QObject *s, ui::Word &key, ui::TShiftState) {
        if (key == ui::VK_F3)
            B_LocalClick(s);
    };
    B_Local = new ui::TSpeedButton(PanelPrevisao, QStringLiteral("B_Local"));
    B_Local->SetCaption(QStringLiteral("..."));
    B_Local->SetBounds(74, 22, 24, 22);
    B_Local->OnClick = [this](QObject *s) { B_LocalClick(s); };
    LabelEmpresaLocal = new ui::TLabel(PanelPrevisao, QStringLiteral("LabelEmpresaLocal"));
    LabelEmpresaLocal->SetBounds(104, 24, 310, 18);
    auto *lEmissao = new ui::TLabel(PanelPrevisao, QStringLiteral("Label11"), QStringLiteral("Emissão"));
    lEmissao->SetBounds(12, 48, 60, 16);
    cxDateEdit2 = new ui::TcxDateEdit(PanelPrevisao, QStringLiteral("cxDateEdit2"));
    cxDateEdit2->SetBounds(74, 48, 110, 22);
}

// Without a detail or a browse form the dialog works in the ordinary mode.
bool TF_GerarParcelasContasPagar::ModoContrato() const { return Detalhe && Detalhe->Browse && Detalhe->Browse->v_CadastroContrato; }

// Takes the value from the row open in the detail, whereas Planeja reads the stored one.
double TF_GerarParcelasContasPagar::ValorTitulo() const
{
    return Numero(Detalhe->MainTable->FieldValues(QStringLiteral("VALOR")));
}

// An empty box gives -1, which is never a usable quantity; Edit1Exit refuses that case before
// calling this.
int TF_GerarParcelasContasPagar::Quantidade() const
{
    const QString t = Edit1->Text().trimmed();
    if (t.isEmpty())
        return -1;
    return rtl::StrToInt(t);
}

void TF_GerarParcelasContasPagar::FormShow(QObject *Sender)
{
    TF_Single_Form::FormShow(Sender);
    const QString t = Edit1->Text().trimmed();
    if (!t.isEmpty())
        Edit1->SetText(rtl::FormatFloat(QStringLiteral("####"), t.toDouble()));
    v_new_sequencial = 0;
    cxRadioGroup1->SetItemIndex(0);
    PanelPrevisao->SetVisible(false);
    // Called directly so that the box matching the term preselected by GerarParcelasTitulo is the
    // one visible at the start.
    AdrockRadioGroup1Click(AdrockRadioGroup1);
}

void TF_GerarParcelasContasPagar::AdrockRadioGroup1Click(QObject *)
{
    const int i = AdrockRadioGroup1->ItemIndex();
    cxDateEdit1->SetVisible(i == int(parcelas::Prazo::DataFixa));
    edtDiaFixo->SetVisible(i == int(parcelas::Prazo::DiaFixo));
    Edit2->SetVisible(i == int(parcelas::Prazo::ProjecaoDias));
    // Choosing the fixed date restores the title's original due date over a date typed earlier.
    // The other terms only hide the box, whose date still serves as their base.
    if (i == int(parcelas::Prazo::DataFixa))
        cxDateEdit1->SetDate(Numero(Detalhe->MainTable->FieldValues(QStringLiteral("DATA_VENCIMENTO_ORIGINAL"))));
}

void TF_GerarParcelasContasPagar::cxRadioGroup1Click(QObject *)
{
    const bool previsao = cxRadioGroup1->ItemIndex() == 1;
    PanelPrevisao->SetVisible(previsao);
    if (!previsao)
        return;
    // Each choice of the forecast fills these fields again from the title, replacing what was
    // typed in them.
    db::TQuery &t = *Detalhe->MainTable;
    EditEmpresaLocal->SetText(Texto(t.FieldValues(QStringLiteral("CODIGO_EMPRESA_LOCAL"))));
    LabelEmpresaLocal->SetCaption(Texto(t.FieldValues(QStringLiteral("RAZAO_SOCIAL_LOCAL"))));
    const QVariant emissao = t.FieldValues(QStringLiteral("DATA_EMISSAO"));
    // A direct conversion would turn a null date into 0; the null date keeps the box empty, and
    // Executa can then refuse it.
    cxDateEdit2->SetDate(emissao.isNull() ? ui::cxNullDate : emissao.toDouble());
}

void TF_GerarParcelasContasPagar::Edit1Exit(QObject *)
{
    if (Edit1->Text().trimmed().isEmpty()) {
        ui::MessageDlg(kMsgQuantidade, ui::mtError, ui::mbOK);
        U_TOLVA::FocaControle(Edit1);
        rtl::Abort();
    }
    Label6->SetVisible(true);
    if (ModoContrato()) {
        const double v = ValorTitulo();
        const int n = Quantidade();
        // Same arithmetic as in Planeja, so the label shows what the instalments add up to with
        // the source included: 3 * 333.33 + 0.01 = 1000.00.
        const double total = n * v + Centavos(Detalhe->Browse->v_ValorContrato - n * v);
        Label8->SetCaption(rtl::FormatFloat(QStringLiteral("##,###,##0.00"), total));
    }
}

void TF_GerarParcelasContasPagar::B_LocalClick(QObject *)
{
    // The list offers only companies found in EMPRESAS_PERMITIDAS.
    const rtl::Variant r = F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT E.CODIGO_EMPRESA \"Código Empresa\", E.RAZAO_SOCIAL \"Razão Social\"\n"
                       "  FROM TOLVA_FIS.EMPRESA E\n"
                       " WHERE E.CODIGO_EMPRESA IN (SELECT * FROM TOLVA.EMPRESAS_PERMITIDAS)"),
        1, 2, 1, pgWordSearch);
    if (r.isNull())
        return;
    EditEmpresaLocal->SetText(Texto(r));
    // Setting the text from code does not make the focus leave the box, so the handler is called
    // to refresh the company name.
    EditEmpresaLocalExit(EditEmpresaLocal);
}

void TF_GerarParcelasContasPagar::EditEmpresaLocalExit(QObject *)
{
    // An empty code clears the name without a query; text that is not a number is looked up as 0.
    const QString codigo = EditEmpresaLocal->Text().trimmed();
    LabelEmpresaLocal->SetCaption(codigo.isEmpty() ? QString()
                                                   : Texto(U_TOLVA::BuscaCampo(QStringLiteral("TOLVA_FIS.EMPRESA"),
                                                                               QStringLiteral("RAZAO_SOCIAL"),
                                                                               QStringLiteral("CODIGO_EMPRESA"), QString(),
                                                                               codigo.toDouble())));
}

void TF_GerarParcelasContasPagar::B_OKClick(QObject *)
{
    bool noInsert = false, noUpdate = false, noDelete = false;
    frame::LeDireitos(noInsert, noUpdate, noDelete);
    // Only the insert right counts, and it is tested before the user is asked and before pending
    // edits are saved.
    if (noInsert)
        Recusa(QStringLiteral("Usuário sem permissão para incluir registros."), ui::mtWarning);
    const QString texto = Edit1->Text().trimmed();
    if (ui::MessageDlg(QStringLiteral("Confirma a criação das parcelas?"), ui::mtInformation, ui::mbYesNo) != ui::mrYes) {
        U_TOLVA::FocaControle(Edit1);
        return;
    }
    db::TQuery &t = *Detalhe->MainTable;
    // Planeja and the insert read the source from the database, so pending edits to a title with
    // no DATA_BAIXA are saved first.
    if (Detalhe->AtivaOuDesativa && titulopagar::Vazio(t.FieldValues(QStringLiteral("DATA_BAIXA"))) &&
        (t.State() == db::dsEdit || t.State() == db::dsInsert))
        Detalhe->Grava();
    // The empty test comes first because StrToInt cannot convert an empty text. In contract mode a
    // 1 passes here and is refused by Executa.
    if (texto.isEmpty() || rtl::StrToInt(texto) < 1) {
        ui::MessageDlg(kMsgQuantidade, ui::mtError, ui::mbOK);
        U_TOLVA::FocaControle(Edit1);
        rtl::Abort();
    }
    parcelas::Pedido pedido;
    pedido.sequencial = Numero(t.FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")));
    pedido.quantidade = rtl::StrToInt(texto);
    pedido.prazo = parcelas::Prazo(AdrockRadioGroup1->ItemIndex());
    // The date box supplies the base for all three terms, even while hidden; the original due date
    // stands in when it is empty.
    pedido.dataBase = cxDateEdit1->IsNull() ? Numero(t.FieldValues(QStringLiteral("DATA_VENCIMENTO_ORIGINAL")))
                                            : cxDateEdit1->Date();
    // Text that is not a whole number counts as 0 days, which puts each projected due date on the
    // base date.
    pedido.dias = rtl::StrToIntDef(Edit2->Text().trimmed(), 0);
    pedido.previsao = cxRadioGroup1->ItemIndex() == 1;
    if (pedido.previsao) {
        const QString local = EditEmpresaLocal->Text().trimmed();
        // An empty box must stay a null variant, since a 0 would get past the emptiness check in
        // Executa.
        pedido.empresaLocal = local.isEmpty() ? QVariant() : QVariant(local.toDouble());
        pedido.dataEmissao = cxDateEdit2->IsNull() ? QVariant() : QVariant(cxDateEdit2->Date());
    }
    pedido.modoContrato = ModoContrato();
    pedido.valorContrato = pedido.modoContrato ? Detalhe->Browse->v_ValorContrato : 0;
    parcelas::TGeracaoParcelas geracao(pedido);
    geracao.VerificaRateio = Verifica_Rateio;
    // Cleared first, so that an exception in Executa leaves zero and GerarParcelasTitulo reloads
    // the source title instead of a key from an earlier run.
    v_new_sequencial = 0;
    v_new_sequencial = geracao.Executa();
    if (!geracao.Parcelas().isEmpty()) {
        v_numero_titulo = geracao.Parcelas().last().numero;
        Label7->SetCaption(rtl::FormatFloat(QStringLiteral("##,###,##0.00"), geracao.Parcelas().last().valor));
    }
    ui::MessageDlg(QStringLiteral("Parcelas geradas com sucesso !"), ui::mtInformation, ui::mbOK);
    U_TOLVA::FocaControle(Edit1);
}

// Entry point from the title detail. Both callbacks are optional: gerarCusto runs here before the
// save, while verificaRateio is passed on and runs at the start of Executa.
void GerarParcelasTitulo(TF_Titulo_Pagar_Detalhe &detalhe, const std::function<void()> &gerarCusto,
                         const std::function<void()> &verificaRateio)
{
    db::TQuery &t = *detalhe.MainTable;
    if (titulopagar::Vazio(t.FieldValues(QStringLiteral("VALOR")))) {
        ui::MessageDlg(QStringLiteral("Valor deve ser digitado !"), ui::mtError, ui::mbOK);
        titulopagar::FocaDetalhe("DBEdit4");
        return;
    }
    if (gerarCusto)
        gerarCusto();
    // Pending edits are stored before the dialog opens, by Gravar when the browse form has
    // utiliza_devolucao set and by Grava otherwise.
    if (detalhe.AtivaOuDesativa && titulopagar::Vazio(t.FieldValues(QStringLiteral("DATA_BAIXA"))) &&
        (t.State() == db::dsEdit || t.State() == db::dsInsert)) {
        if (detalhe.Browse && detalhe.Browse->utiliza_devolucao != 0)
            detalhe.Gravar(t);
        else
            detalhe.Grava();
    }
    // A pointer still set here is left from a call that did not reach its own cleanup, for example
    // because ShowModal threw.
    if (F_GerarParcelasContasPagar) {
        F_GerarParcelasContasPagar->Free();
        F_GerarParcelasContasPagar = nullptr;
    }
    auto *dlg = ui::TForm::Create<TF_GerarParcelasContasPagar>(nullptr, &detalhe);
    F_GerarParcelasContasPagar = dlg;
    dlg->Verifica_Rateio = verificaRateio;
    const double valor = Numero(t.FieldValues(QStringLiteral("VALOR")));
    const bool contrato = detalhe.Browse && detalhe.Browse->v_CadastroContrato;
    const double base = Numero(t.FieldValues(QStringLiteral("DATA_VENCIMENTO_ORIGINAL")));
    // A contract of 1000.00 with a title of 333.33 gives 3.00003, rounded to 3. The test for zero
    // avoids a division by zero and falls back to 1.
    dlg->Edit1->SetText(contrato && valor != 0 ? QString::number(std::round(detalhe.Browse->v_ValorContrato / valor)) : QStringLiteral("1"));
    dlg->Label7->SetCaption(rtl::FormatFloat(QStringLiteral("##,###,##0.00"), valor));
    dlg->cxDateEdit1->SetDate(base);
    dlg->Label8->SetVisible(contrato);
    dlg->Label9->SetVisible(contrato);
    // Must be set before ShowModal, as FormShow uses the selection to decide which box is visible.
    dlg->AdrockRadioGroup1->SetItemIndex(int(contrato ? parcelas::Prazo::DataFixa : parcelas::Prazo::ProjecaoDias));
    dlg->ShowModal();
    // Copied now because the dialog, and the field with it, is freed a few lines below.
    const double novo = dlg->v_new_sequencial;
    // The dialog points at this detail: a hidden one left behind would run its
    // exit handlers on a freed detail when the focus later moves.
    F_GerarParcelasContasPagar = nullptr;
    dlg->Free();
    // Contract mode ends by closing the detail, so the reload below and the gerou_parcela mark
    // apply only to the ordinary mode.
    if (contrato) {
        detalhe.Close();
        return;
    }
    // The detail reopens on the last new title, or on the source when none was generated. The
    // source key has to be read before the query is closed.
    const double chave = novo != 0 ? novo : Numero(t.FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")));
    if (t.State() == db::dsEdit || t.State() == db::dsInsert)
        t.Cancel();
    t.Close();
    // Without SQL from the browse form the query keeps its present text. The parameters are filled
    // after this step so that they belong to the text that is opened.
    if (detalhe.Browse && !detalhe.Browse->sql_titulo_pagar.isEmpty())
        t.SQL().SetText(detalhe.Browse->sql_titulo_pagar);
    t.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(0);
    t.ParamByName(QStringLiteral("USUARIO")).SetAsString(U_TOLVA::RetornaUsuarioBanco());
    t.ParamByName(QStringLiteral("CHAVE")).SetAsFloat(chave);
    for (const char *p : {"ABERTO", "LIQUIDADO", "VENCIDO"})
        t.ParamByName(QString::fromLatin1(p)).SetAsString(QStringLiteral("S"));
    t.Open();
    // Edit needs a current row, so it is skipped when the reload finds none.
    if (!t.IsEmpty())
        t.Edit();
    detalhe.Q_Custo_Titulo_Pagar.Close();
    // The cost query follows the same title. Its parameter is set only if the query has one, and
    // it is opened only if it has any SQL text.
    if (detalhe.Q_Custo_Titulo_Pagar.Params().FindParam(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")))
        detalhe.Q_Custo_Titulo_Pagar.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetAsFloat(chave);
    if (!detalhe.Q_Custo_Titulo_Pagar.SQL().Text().trimmed().isEmpty())
        detalhe.Q_Custo_Titulo_Pagar.Open();
    detalhe.PageControl1->SetActivePage(detalhe.TabSheet1);
    detalhe.gerou_parcela = 1;
}
