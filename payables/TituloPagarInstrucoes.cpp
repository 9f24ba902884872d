// Payment-instruction rows of the title detail (tab "Modalidade Pagamento"),
// their save rules, and the title's favoured party (tab "Favorecido").
#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "frame/common/Rotinas.h"
#include "frame/common/U_TOLVA.h"
#include "frame/forms/U_PesquisaGlobal5.h"
#include "payables/TituloPagarComum.h"
#include "payables/U_Titulo_Pagar.h"
#include "platform/rtl/Documents.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Menus.h"
#include "platform/ui/RowActions.h"

#include <cmath>
#include <utility>

using namespace titulopagar;

namespace {

// Stored columns of an instruction row, in table order. The supplier's
// account and PIX columns are read with their fallbacks (kPadroes) instead.
const char *const kColunas[] = {
    "ID_TITULO_PAGAR_MODALIDADE", "SEQUENCIAL_TITULO_PAGAR", "VALOR", "MODALIDADE_PAGAMENTO", "DESCRICAO_MODALIDADE",
    "CODIGO_BANCO_MODALIDADE", "RAZAO_SOCIAL_FAVORECIDO", "TIPO_PESSOA_FAVORECIDO", "CNPJ_CPF_FAVORECIDO",
    "CODIGO_BANCO_FORNECEDOR", "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR",
    "DIGITO_CONTA_FORNECEDOR", "TIPO_CONTA", "CODIGO_COMPENSACAO", "FINALIDADE_DOC", "FINALIDADE_TED",
    "COMP_TIPO_SERVICO", "INDICATIVO_FORMA_PAGAMENTO", "TIPO_DOCUMENTO", "CAMPO_LIVRE", "INSTRUCAO", "CARTEIRA",
    "NOSSO_NUMERO", "CODIGO_EMPRESA_LOCAL", "HORA_CONSULTA_SALDO", "CODIGO_FILIAL", "TIPO_CHAVE", "CHAVE_PIX",
    "PIX_QRCODE", "CODIGO_BARRA_BOLETO", "LINHA_DIGITAVEL_BOLETO", "ID_TIPO_CODBAR", "CODIGO_BANCO", "MOEDA",
    "DIGITO_CODIGO_BARRA", "FATOR_VENCIMENTO", "VALOR_DOCUMENTO", "DATA_VENCIMENTO_BOLETO", "DATA_PAGAMENTO_BOLETO",
    "RAZAO_SOCIAL_PAGADOR", "TIPO_PESSOA_PAGADOR", "CNPJ_CPF_PAGADOR", "RAZAO_SOCIAL_SACADOR", "TIPO_PESSOA_SACADOR",
    "CNPJ_CPF_SACADOR", "CODIGO_RASTREAMENTO", "RECONHECIMENTO_DIVIDA", "CODIGO_MOTIVO_ALEGACAO", "TIPO_CONTRIBUINTE",
    "ID_CONTRIBUINTE", "NOME_CONTRIBUINTE", "CODIGO_RECEITA_TRIBUTO", "NUMERO_REFERENCIA_TRIBUTO",
    "CODIGO_DIVIDA_ATIVA", "INSCRICAO_ESTADUAL", "NUMERO_PARCELA_NOTIFICACAO", "EXERCICIO", "RENAVAM", "NOVO_RENAVAM",
    "UNIDADE_FEDERATIVA", "CODIGO_MUNICIPIO", "PLACA", "VALOR_RECEITA_BRUTA_ACUMULADA", "VALOR_OUTRAS_ENTIDADES",
    "VALOR_HONORARIO", "PAGAMENTO_FGTS", "ID_FGTS", "NUMERO_LACRE_CONECT_SOCIAL", "DIGITO_LACRE_CONECT_SOCIAL",
    "ID_PARAMETRO_PAGAMENTO_INSS", "CODIGO_INDICE"};

// The row's own value, else the supplier's (F), else its first active
// entity account (CCE); the PIX and person columns fall back to F only.
struct TPadrao {
    // Both members point to string literals, so an entry owns nothing. The first is the name the
    // dataset field gets and must match a name in kColunas letter for letter; the second is the
    // SQL that produces its value and may use the aliases M, F and CCE of SqlInstrucoes.
    const char *coluna, *expressao;
};
// These names are in kColunas as well, so the insert and update statements write them. A row that
// shows the supplier's bank because its own is null therefore stores that bank once it is saved.
// TO_CHAR on the agency and account expressions gives them one type inside NVL and matches the
// string fields declared in CriaInstrucoes.
const TPadrao kPadroes[] = {
    {"CODIGO_BANCO_FORNECEDOR", "NVL(M.CODIGO_BANCO_FORNECEDOR, NVL(F.CODIGO_BANCO, CCE.CODIGO_BANCO))"},
    {"CODIGO_AGENCIA_FORNECEDOR",
     "NVL(TO_CHAR(M.CODIGO_AGENCIA_FORNECEDOR), NVL(TO_CHAR(F.CODIGO_AGENCIA), TO_CHAR(CCE.AGENCIA)))"},
    {"DIGITO_AGENCIA_FORNECEDOR", "NVL(M.DIGITO_AGENCIA_FORNECEDOR, NVL(F.DIGITO_AGENCIA, CCE.DIGITO_AGENCIA))"},
    {"CONTA_CORRENTE_FORNECEDOR",
     "NVL(TO_CHAR(M.CONTA_CORRENTE_FORNECEDOR), NVL(TO_CHAR(F.CONTA_CORRENTE_FORNECEDOR), TO_CHAR(CCE.CONTA)))"},
    {"DIGITO_CONTA_FORNECEDOR", "NVL(M.DIGITO_CONTA_FORNECEDOR, NVL(F.DIGITO_CONTA_CORRENTE, CCE.DIGITO_CONTA))"},
    {"TIPO_PESSOA_FAVORECIDO", "NVL(M.TIPO_PESSOA_FAVORECIDO, F.TIPO_PESSOA)"},
    {"TIPO_CHAVE", "NVL(M.TIPO_CHAVE, F.TIPO_CHAVE)"},
    {"CHAVE_PIX", "NVL(M.CHAVE_PIX, F.CHAVE_PIX)"},
};

// Sum of VALOR of the instruction rows of M's title that meet `condicao`
// (on row X); EXISTS so that a row with several items counts once.
QString SomaDoTitulo(const char *condicao)
{
    // The subquery is correlated through the alias M, so it works only inside a query that has
    // TITULO_PAGAR_MODALIDADE as M. NVL turns the sum of no rows into 0, which lets callers
    // subtract two of these sums without a null spoiling the result. The condition must start with
    // its own AND, or be empty.
    return QStringLiteral("(SELECT NVL(SUM(X.VALOR), 0) FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE X"
                          " WHERE X.SEQUENCIAL_TITULO_PAGAR = M.SEQUENCIAL_TITULO_PAGAR%1)")
        .arg(QString::fromLatin1(condicao));
}
QString SomaRetorno(const char *retorno)
{
    // The condition gets its return code filled in before it is passed on, so SomaDoTitulo
    // receives finished text for its own placeholder. The Latin-1 buffer behind constData() is a
    // temporary that lives until the end of this full expression, long enough because SomaDoTitulo
    // copies it into a new string.
    return SomaDoTitulo(QStringLiteral(" AND EXISTS (SELECT 1 FROM TOLVA_FIN.ITEM_PAGAMENTO_ELETRONICO I"
                                       " WHERE I.ID_TITULO_PAGAR_MODALIDADE = X.ID_TITULO_PAGAR_MODALIDADE"
                                       " AND I.RETORNO = '%1')")
                            .arg(QString::fromLatin1(retorno))
                            .toLatin1()
                            .constData());
}

QString SqlInstrucoes()
{
    // The select list is built in three parts: plain columns of M, the fallback expressions under
    // the stored column names, and values that are only shown or calculated. MontaAtualizacao
    // walks kColunas too, so a column added there is read and written without touching this
    // function, while the third part is never written.
    QStringList campos;
    for (const char *c : kColunas) {
        bool padrao = false;
        for (const TPadrao &p : kPadroes)
            padrao = padrao || qstrcmp(p.coluna, c) == 0;
        // A column with a fallback is left out here because the next loop adds it under the same
        // name. Selecting it twice would give two result columns with one name.
        if (!padrao)
            campos << QStringLiteral("M.") + QString::fromLatin1(c);
    }
    for (const TPadrao &p : kPadroes)
        campos << QString::fromLatin1(p.expressao) + QLatin1Char(' ') + QString::fromLatin1(p.coluna);
    // The three sums belong to the title, not to the row, so they repeat with the same value on
    // each row of the result. That is why Q_Titulo_ModalidadeAfterOpen can take them from
    // whichever row is current.
    campos << QStringLiteral("BC.NOME BANCO_CREDITO") << QStringLiteral("BM.NOME BANCO_MODALIDADE")
           << QStringLiteral("BM.LEIAUTE_PAGFOR") << QStringLiteral("INSS.CODIGO CODIGO_PARAMETRO_PAG_INSS")
           << QStringLiteral("SUBSTR(INSS.DESCRICAO, 1, 250) DESCRICAO_PARAMETRO_PAG_INSS")
           << SomaRetorno("O") + QStringLiteral(" VALOR_TOTAL_LIQUIDADO")
           << SomaRetorno("R") + QStringLiteral(" VALOR_TOTAL_REJEITADO")
           << SomaDoTitulo("") + QStringLiteral(" VALOR_TOTAL_LANCADO");
    // Splits the typed line into four blocks of 12 characters. SUBSTR counts from 1, so b = 0 to 3
    // start at positions 1, 13, 25 and 37 and together cover 48 characters, under the names
    // LINHA_DIGITAVEL_BLOCO1 to LINHA_DIGITAVEL_BLOCO4.
    for (int b = 0; b < 4; ++b)
        campos << QStringLiteral("SUBSTR(M.LINHA_DIGITAVEL_BOLETO, %1, 12) LINHA_DIGITAVEL_BLOCO%2").arg(b * 12 + 1).arg(b + 1);
    // Supplier, account and banks are left joins, so an instruction still appears when one of them
    // is missing. The MIN subquery picks a single active account; joining the accounts directly
    // would repeat the instruction once per account. BC repeats the fallback chain of
    // CODIGO_BANCO_FORNECEDOR, and the two must change together or the bank name would no longer
    // belong to the code shown.
    return QStringLiteral("SELECT /*PRG #4044*/ ") + campos.join(QStringLiteral(",\n       ")) +
           QStringLiteral("\n  FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE M"
                          "\n INNER JOIN TOLVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = M.SEQUENCIAL_TITULO_PAGAR"
                          "\n  LEFT JOIN TOLVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR"
                          "\n  LEFT JOIN TOLVA_FIN.CONTA_CORRENTE_ENTIDADE CCE ON CCE.ID_CONTA_CORRENTE_ENTIDADE ="
                          " (SELECT MIN(C1.ID_CONTA_CORRENTE_ENTIDADE) FROM TOLVA_FIN.CONTA_CORRENTE_ENTIDADE C1"
                          " WHERE C1.ID_ENTIDADE = F.ID_ENTIDADE AND C1.ATIVA = 1)"
                          "\n  LEFT JOIN TOLVA_FIN.BANCO BC ON BC.CODIGO_BANCO ="
                          " NVL(M.CODIGO_BANCO_FORNECEDOR, NVL(F.CODIGO_BANCO, CCE.CODIGO_BANCO))"
                          "\n  LEFT JOIN TOLVA_FIN.BANCO BM ON BM.CODIGO_BANCO = M.CODIGO_BANCO_MODALIDADE"
                          "\n  LEFT JOIN TOLVA_RH.PARAMETRO_PAGAMENTO_INSS INSS"
                          " ON INSS.ID_PARAMETRO_PAGAMENTO_INSS = M.ID_PARAMETRO_PAGAMENTO_INSS"
                          "\n WHERE M.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR"
                          "\n ORDER BY M.ID_TITULO_PAGAR_MODALIDADE");
}

void MontaAtualizacao(db::TUpdateSQL &upd)
{
    // One pass over kColunas fills the three lists, which keeps column names and parameters in the
    // same order for the insert. Parameters carry the field names, so a field of the dataset finds
    // its place by name.
    QStringList colunas, valores, atribuicoes;
    for (const char *c : kColunas) {
        const QString n = QString::fromLatin1(c);
        colunas << n;
        valores << QLatin1Char(':') + n;
        // The key stays out of the set list: the update finds its row by the old key and does not
        // change it.
        if (n != QLatin1String("ID_TITULO_PAGAR_MODALIDADE"))
            atribuicoes << n + QStringLiteral(" = :") + n;
    }
    upd.InsertSQL.SetText(QStringLiteral("insert /*PRG #4044*/ into TOLVA_FIN.TITULO_PAGAR_MODALIDADE (") +
                          colunas.join(QStringLiteral(", ")) + QStringLiteral(") values (") +
                          valores.join(QStringLiteral(", ")) + QStringLiteral(")"));
    upd.ModifySQL.SetText(QStringLiteral("update /*PRG #4044*/ TOLVA_FIN.TITULO_PAGAR_MODALIDADE set ") +
                          atribuicoes.join(QStringLiteral(", ")) +
                          QStringLiteral(" where ID_TITULO_PAGAR_MODALIDADE = :OLD_ID_TITULO_PAGAR_MODALIDADE"));
    // Update and delete look the row up by the OLD_ parameter, the key as it was read, and not by
    // the field's present value.
    upd.DeleteSQL.SetText(QStringLiteral("delete /*PRG #4044*/ from TOLVA_FIN.TITULO_PAGAR_MODALIDADE"
                                         " where ID_TITULO_PAGAR_MODALIDADE = :OLD_ID_TITULO_PAGAR_MODALIDADE"));
}

// Amounts compare in whole cents, halves to even.
qint64 Centavos(double valor) { return qint64(std::nearbyint(valor * 100.0)); }

[[noreturn]] void Rejeita(const QString &mensagem, ui::TMsgDlgType tipo)
{
    // The message comes first because nothing after Abort runs. Since control does not come back,
    // a caller may treat the code after a refusal as reached only when its check has passed, with
    // no else branch.
    ui::MessageDlg(mensagem, tipo, ui::mbOK);
    rtl::Abort();
}

void Reabre(db::TQuery &q, const QVariant &chave)
{
    // The query is closed before the new key is bound and opened afterwards, so the rows read
    // belong to that key and not to the title shown before. The query must have a parameter called
    // SEQUENCIAL_TITULO_PAGAR.
    q.Close();
    q.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetValue(chave);
    q.Open();
}

const QString kQuebra = QStringLiteral("\r\n");

// The favoured party's join: CCE the accounts registered for the title's
// supplier F2, F the favoured supplier.
const char *const kJuncaoFavorecido = "TOLVA_FIN.CONTA_CORRENTE_ENTIDADE CCE"
                                      " INNER JOIN TOLVA_MAT.FORNECEDOR F ON F.ID_ENTIDADE = CCE.ID_ENTIDADE_FAVORECIDO"
                                      " INNER JOIN TOLVA_MAT.FORNECEDOR F2 ON CCE.ID_ENTIDADE = F2.ID_ENTIDADE";

} // namespace

// ---- creation

void TF_Titulo_Pagar_Detalhe::CriaInstrucoes()
{
    // "Modalidade Pagamento": the portfolio value above the rows.
    Panel_Modalidade = new ui::TPanel(TabSheet4, QStringLiteral("Panel_Modalidade"));
    Panel_Modalidade->SetBounds(8, 4, 870, 28);
    auto *rotulo = new ui::TLabel(Panel_Modalidade, QStringLiteral("Label_ValorCarteira"), QStringLiteral("Valor Carteira"));
    rotulo->SetBounds(8, 6, 100, 18);
    DBTextValorCarteira = new ui::TDBText(Panel_Modalidade, QStringLiteral("DBTextValorCarteira"), &Browse->DS_TituloPagar,
                                          QStringLiteral("VALOR_CARTEIRA"));
    DBTextValorCarteira->SetBounds(110, 6, 120, 18);
    DBTextValorCarteira->SetFontBold(true);
    // The grid, the two row buttons and the opening handlers below all depend on this dataset,
    // though it gets its SQL and events only at the end of this method. Nothing here opens it;
    // ReabreInstrucoes does.
    DS_Titulo_Modalidade.SetDataSet(&Q_Titulo_Modalidade);
    DBGrid3 = new ui::TDBGrid(TabSheet4, QStringLiteral("DBGrid3"));
    DBGrid3->SetBounds(8, 36, 870, 272);
    // Rows are not typed into the grid. Changes go through the three buttons, so that the rights,
    // the saving of the title and the reopening of the totals happen around them.
    DBGrid3->ReadOnly = true;
    struct TColuna {
        const char *campo, *titulo;
        int largura;
    };
    const TColuna colunas[] = {{"CODIGO_BANCO_MODALIDADE", "Banco", 50},    {"MODALIDADE_PAGAMENTO", "Modalidade", 75},
                               {"DESCRICAO_MODALIDADE", "Descrição", 185},  {"VALOR", "Valor", 95},
                               {"CODIGO_BANCO_FORNECEDOR", "Banco Fornecedor", 115},
                               {"CODIGO_AGENCIA_FORNECEDOR", "Agencia Fornecedor", 125},
                               {"DIGITO_AGENCIA_FORNECEDOR", "Dígito", 45}, {"CONTA_CORRENTE_FORNECEDOR", "CC Fornecedor", 100},
                               {"DIGITO_CONTA_FORNECEDOR", "Dígito", 45}};
    // Field names are plain ASCII, while titles such as "Descrição" carry accents and have to be
    // decoded as UTF-8.
    for (const TColuna &c : colunas)
        DBGrid3->AddColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo), c.largura);
    DBGrid3->SetDataSource(&DS_Titulo_Modalidade);
    SpeedButton1 = new ui::TSpeedButton(TabSheet4, QStringLiteral("SpeedButton1"));
    SpeedButton1->SetCaption(QStringLiteral("Ad&iciona"));
    SpeedButton1->SetBounds(8, 316, 90, 24);
    SpeedButton2 = new ui::TSpeedButton(TabSheet4, QStringLiteral("SpeedButton2"));
    SpeedButton2->SetCaption(QStringLiteral("&Modifica"));
    SpeedButton2->SetBounds(100, 316, 90, 24);
    SpeedButton3 = new ui::TSpeedButton(TabSheet4, QStringLiteral("SpeedButton3"));
    SpeedButton3->SetCaption(QStringLiteral("Excl&ui"));
    SpeedButton3->SetBounds(192, 316, 90, 24);
    PopupMenu3 = new ui::TPopupMenu(this, QStringLiteral("PopupMenu3"));
    // The menu items are tied to the same buttons as the clicks, so a key such as Ins and the
    // button lead to one handler.
    frame::AdicionaItem(PopupMenu3, QStringLiteral("Adiciona2"), QStringLiteral("Ad&iciona"), QStringLiteral("Ins"), SpeedButton1);
    frame::AdicionaItem(PopupMenu3, QStringLiteral("Modifica2"), QStringLiteral("&Modifica"), QStringLiteral("Enter"), SpeedButton2);
    frame::AdicionaItem(PopupMenu3, QStringLiteral("Exclui2"), QStringLiteral("Excl&ui"), QStringLiteral("Ctrl+Del"), SpeedButton3);
    DBGrid3->PopupMenu = PopupMenu3;
    SpeedButton1->OnClick = [this](QObject *s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](QObject *s) { SpeedButton2Click(s); };
    SpeedButton3->OnClick = [this](QObject *s) { SpeedButton3Click(s); };
    DBGrid3->OnDblClick = [this](QObject *s) { DBGrid3DblClick(s); };
    // Modify and delete act on a row: none while the title has no instruction.
    new ui::TRowActions(this, &DS_Titulo_Modalidade, {SpeedButton2, SpeedButton3});

    // "Favorecido".
    db::TDataSource *ds = &Browse->DS_TituloPagar;
    QWidget *f = tbFavorecido;
    // The first member is a reference to the form's pointer member, so creating the control inside
    // the loop sets txtCNPJ, txtBanco, txtAgencia or txtConta itself and not a copy.
    struct TTexto {
        ui::TDBText *&controle;
        const char *nome, *campo, *rotulo;
        int largura;
    };
    (new ui::TLabel(f, QStringLiteral("Label_Favorecido"), QStringLiteral("Favorecido")))->SetBounds(8, 13, 90, 18);
    edtFavorecido = new ui::TDBEdit(f, QStringLiteral("edtFavorecido"), ds, QStringLiteral("CODIGO_FAVORECIDO"));
    edtFavorecido->SetBounds(100, 10, 70, 22);
    btnFavorecido = new ui::TSpeedButton(f, QStringLiteral("btnFavorecido"));
    btnFavorecido->SetCaption(QStringLiteral("..."));
    btnFavorecido->SetBounds(172, 10, 24, 22);
    txtFavorecido = new ui::TDBText(f, QStringLiteral("txtFavorecido"), ds, QStringLiteral("RAZAO_FAVORECIDO"));
    txtFavorecido->SetBounds(204, 13, 400, 18);
    // This label is created by itself and kept in a member because MascaraFavorecido changes its
    // caption between CNPJ and CPF. For the same reason txtCNPJ has no label text in the table
    // below.
    lblCNPJ = new ui::TLabel(f, QStringLiteral("lblCNPJ"), QStringLiteral("CNPJ"));
    lblCNPJ->SetBounds(8, 43, 90, 18);
    // Top of the current line, moved by 30 per text. Starting at 40 with an offset of 3 puts
    // txtCNPJ at 43, level with lblCNPJ, and the next three at 73, 103 and 133.
    int y = 40;
    const TTexto textos[] = {{txtCNPJ, "txtCNPJ", "CGC_FAVORECIDO", nullptr, 200},
                             {txtBanco, "txtBanco", "BANCO_FAV", "Banco", 400},
                             {txtAgencia, "txtAgencia", "CODIGO_AGENCIA_FAV", "Agência", 200},
                             {txtConta, "txtConta", "CONTA_CORRENTE_FAV", "Conta", 200}};
    for (const TTexto &t : textos) {
        if (t.rotulo)
            (new ui::TLabel(f, QStringLiteral("Label_") + QString::fromLatin1(t.nome), QString::fromUtf8(t.rotulo)))
                ->SetBounds(8, y + 3, 90, 18);
        t.controle = new ui::TDBText(f, QString::fromLatin1(t.nome), ds, QString::fromLatin1(t.campo));
        t.controle->SetBounds(100, y + 3, t.largura, 18);
        y += 30;
    }
    // Leaving the field is what fills in the favoured party's name, bank and account.
    // btnFavorecidoClick calls the same handler directly after a choice in the search window.
    edtFavorecido->OnExit = [this](QObject *s) { edtFavorecidoExit(s); };
    edtFavorecido->OnKeyDown = [this](QObject *s, ui::Word &k, ui::TShiftState sh) { edtFavorecidoKeyDown(s, k, sh); };
    btnFavorecido->OnClick = [this](QObject *s) { btnFavorecidoClick(s); };

    // Queries.
    for (db::TQuery *q : {&Q_Titulo_Modalidade, &Q_Total_Modalidade, &Q_Aux})
        q->DatabaseName = QStringLiteral("Data_Base");
    Q_Titulo_Modalidade.Name = QStringLiteral("Q_Titulo_Modalidade");
    Q_Titulo_Modalidade.SQL().SetText(SqlInstrucoes());
    // These columns come from NVL, TO_CHAR or SUBSTR expressions, or from joined tables, so their
    // type and width are stated here. The declarations must follow the select list: a renamed
    // alias in SqlInstrucoes needs its name changed here too.
    for (const char *n : {"CODIGO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR"})
        Q_Titulo_Modalidade.DeclareFieldType(QString::fromLatin1(n), db::ftString, 20);
    for (const char *n : {"DIGITO_AGENCIA_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR", "TIPO_CHAVE"})
        Q_Titulo_Modalidade.DeclareFieldType(QString::fromLatin1(n), db::ftString, 2);
    Q_Titulo_Modalidade.DeclareFieldType(QStringLiteral("TIPO_PESSOA_FAVORECIDO"), db::ftString, 1);
    Q_Titulo_Modalidade.DeclareFieldType(QStringLiteral("CHAVE_PIX"), db::ftString, 77);
    for (const char *n : {"BANCO_CREDITO", "BANCO_MODALIDADE"})
        Q_Titulo_Modalidade.DeclareFieldType(QString::fromLatin1(n), db::ftString, 60);
    Q_Titulo_Modalidade.DeclareFieldType(QStringLiteral("LEIAUTE_PAGFOR"), db::ftString, 10);
    Q_Titulo_Modalidade.DeclareFieldType(QStringLiteral("DESCRICAO_PARAMETRO_PAG_INSS"), db::ftString, 250);
    // Width 12 matches the SUBSTR length, and blocks 1 to 4 match the aliases made from b + 1 in
    // SqlInstrucoes.
    for (int b = 1; b <= 4; ++b)
        Q_Titulo_Modalidade.DeclareFieldType(QStringLiteral("LINHA_DIGITAVEL_BLOCO%1").arg(b), db::ftString, 12);
    for (const char *n : {"CODIGO_BANCO_FORNECEDOR", "CODIGO_PARAMETRO_PAG_INSS", "VALOR_TOTAL_LIQUIDADO",
                          "VALOR_TOTAL_REJEITADO", "VALOR_TOTAL_LANCADO"})
        Q_Titulo_Modalidade.DeclareFieldType(QString::fromLatin1(n), db::ftFloat);
    for (const char *n : {"DATA_VENCIMENTO_BOLETO", "DATA_PAGAMENTO_BOLETO"})
        Q_Titulo_Modalidade.DeclareFieldType(QString::fromLatin1(n), db::ftDate);
    Q_Titulo_Modalidade.DeclareFieldType(QStringLiteral("HORA_CONSULTA_SALDO"), db::ftDateTime);
    Upd_Titulo_Modalidade.Name = QStringLiteral("Upd_Titulo_Modalidade");
    MontaAtualizacao(Upd_Titulo_Modalidade);
    // With cached updates a posted row waits in the dataset until the updates are applied, and the
    // update object supplies the SQL for it. The select joins several tables, so the statements
    // built by MontaAtualizacao are what ties a row back to the one table being written.
    Q_Titulo_Modalidade.SetCachedUpdates(true);
    Q_Titulo_Modalidade.UpdateObject = &Upd_Titulo_Modalidade;
    // The handlers form two chains. On opening, BeforeOpen sends reads ahead and AfterOpen uses
    // them. On a new or changed row, AfterInsert fills the defaults, BeforePost runs the rules and
    // may refuse, and AfterPost prepares the reopening.
    Q_Titulo_Modalidade.BeforeOpen = [this](db::TDataSet &d) { Q_Titulo_ModalidadeBeforeOpen(d); };
    Q_Titulo_Modalidade.AfterOpen = [this](db::TDataSet &d) { Q_Titulo_ModalidadeAfterOpen(d); };
    Q_Titulo_Modalidade.AfterInsert = [this](db::TDataSet &d) { Q_Titulo_ModalidadeAfterInsert(d); };
    Q_Titulo_Modalidade.BeforePost = [this](db::TDataSet &d) { Q_Titulo_ModalidadeBeforePost(d); };
    Q_Titulo_Modalidade.AfterPost = [this](db::TDataSet &d) { Q_Titulo_ModalidadeAfterPost(d); };
    Q_Total_Modalidade.Name = QStringLiteral("Q_Total_Modalidade");
    // VALOR_TOTAL is the sum of the rows less the rejected ones, and VALOR_MODALIDADE_BAIXADA the
    // sum of rows that already have a payment. With rows of 100, 50 rejected and 30 paid, they are
    // 130 and 30. Callers subtract the second from the first, here 100 still open. The query
    // selects from M, so it repeats the same figures per instruction and returns no record for a
    // title without one, which is why callers test IsEmpty first.
    Q_Total_Modalidade.SQL().SetText(
        QStringLiteral("SELECT /*PRG #4044*/ ") + SomaDoTitulo("") + QStringLiteral(" - ") + SomaRetorno("R") +
        QStringLiteral(" VALOR_TOTAL, ") +
        SomaDoTitulo(" AND EXISTS (SELECT 1 FROM TOLVA_FIN.PAGAMENTO_TITULO P"
                     " WHERE P.ID_TITULO_PAGAR_MODALIDADE = X.ID_TITULO_PAGAR_MODALIDADE)") +
        QStringLiteral(" VALOR_MODALIDADE_BAIXADA FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE M"
                       " WHERE M.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR"));
    for (const char *n : {"VALOR_TOTAL", "VALOR_MODALIDADE_BAIXADA"})
        Q_Total_Modalidade.DeclareFieldType(QString::fromLatin1(n), db::ftFloat);
    Q_Aux.Name = QStringLiteral("Q_Aux");
    // DECODE has no default, so a person type other than J or F yields a null mask.
    Q_Aux.SQL().SetText(QStringLiteral("SELECT /*PRG #4044*/ DECODE(:TIPO_ENTIDADE, 'J', C.MASCARA_CNPJ, 'F', C.MASCARA_CPF) MASCARA"
                                       "  FROM TOLVA.CONFIG_TOLVA C"));
}

// The totals are read before the rows: the rows' opening may store the
// title's portfolio value, and the totals that came back with the row's
// save would not serve a reading after that write. Neither reads what the
// other, or that write, changes.
void TF_Titulo_Pagar_Detalhe::ReabreInstrucoes()
{
    // The key is taken once, before either query is touched, so both are opened for the same
    // title.
    const QVariant chave = T().FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"));
    Reabre(Q_Total_Modalidade, chave);
    Reabre(Q_Titulo_Modalidade, chave);
}

// Without a browse form the answer is false. The result decides the way of saving throughout this
// code: Gravar on the title and a direct ShowModal in one mode, Grava and the modality form's own
// record methods in the other.
bool TF_Titulo_Pagar_Detalhe::ModoDevolucao() const { return Browse && Browse->utiliza_devolucao != 0; }

// ---- payment history without the instruction rows

void TF_Titulo_Pagar_Detalhe::PreparaBaixa(db::TQuery &q, bool semInstrucoes)
{
    // The server's date and time is a number whose whole part is the day, so floor drops the time:
    // 45000.75 becomes 45000.
    PreparaBaixa(q, semInstrucoes, std::floor(U_TOLVA::DataHoraServidor()));
}

void TF_Titulo_Pagar_Detalhe::PreparaBaixa(db::TQuery &q, bool semInstrucoes, double hoje)
{
    // The filter below replaces a marker in the text, so a query filtered once no longer has the
    // marker. Starting from the kept text brings it back and also removes an earlier filter. It is
    // also what gives the empty local queries of the callers their SQL.
    if (!sql_baixa.isEmpty())
        q.SQL().SetText(sql_baixa);
    // Restricts the history to payments not tied to an instruction row. Without this replacement
    // the marker stays a plain SQL comment and the payments are not restricted by it.
    if (semInstrucoes)
        U_TOLVA::SubstituiTextoSQL(q, QStringLiteral("/*FILTRO*/"),
                                   QStringLiteral("AND pagamento_titulo.id_titulo_pagar_modalidade is null"));
    q.ParamByName(QStringLiteral("sequencial")).SetValue(T().FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")));
    q.ParamByName(QStringLiteral("HOJE")).SetAsDate(hoje);
}

void TF_Titulo_Pagar_Detalhe::ReabreBaixa(bool semInstrucoes)
{
    // Closed before PreparaBaixa because the SQL text itself may change, not just the parameters.
    Q_Baixa.Close();
    PreparaBaixa(Q_Baixa, semInstrucoes);
    Q_Baixa.Open();
}

double TF_Titulo_Pagar_Detalhe::SomaPagamentosSemModalidade()
{
    // Leaves Q_Baixa open with the filter on. A caller that goes on to show the history must call
    // ReabreBaixa(false) afterwards, as Q_Titulo_ModalidadeAfterOpen does.
    ReabreBaixa(true);
    if (Q_Baixa.IsEmpty())
        return 0;
    // The loop moves through the same dataset the screen shows. Controls are switched off so they
    // do not follow each step, and the bookmark brings the cursor back to where it was.
    Q_Baixa.DisableControls();
    const db::TBookmark marca = Q_Baixa.GetBookmark();
    double soma = 0;
    for (Q_Baixa.First(); !Q_Baixa.Eof(); Q_Baixa.Next()) {
        const double bruto = Numero(Q_Baixa.FieldValues(QStringLiteral("Valor_Bruto")));
        // A reversal is stored with a positive gross value and marked in Estorno, so its sign is
        // turned here. A payment of 100, another of 50 and a reversal of 50 add up to 100.
        soma += Numero(Q_Baixa.FieldValues(QStringLiteral("Estorno"))) == 0 ? bruto : -bruto;
    }
    Q_Baixa.GotoBookmark(marca);
    Q_Baixa.EnableControls();
    return soma;
}

// ---- opening the rows

// What the rows' opening reads next (see Q_Titulo_ModalidadeAfterOpen)
// travels with the rows: the clock, the payments, and the rights and
// updated value a change of the portfolio value asks for. The payments are
// read at the server's day, which that clock reading gives: they go at the
// day it most likely is, and are taken only if it is that day.
void TF_Titulo_Pagar_Detalhe::LeiturasDaAberturaDasInstrucoes(QList<std::pair<QString, QVariantMap>> &leituras,
                                                              std::vector<db::TQuery *> &proprias, db::TQuery &valor,
                                                              db::TQuery &semInstrucoes, db::TQuery &todas, double dia)
{
    // This method only fills the two lists; sending them is up to the caller. The second list
    // holds pointers to queries the caller owns, so those must stay alive until it has sent them.
    U_TOLVA::AntecipaDataHora(leituras);
    // For a title already settled, the opening returns before it reaches the portfolio value, so
    // the rights are not needed ahead.
    if (T().FieldByName(QStringLiteral("DATA_BAIXA")).IsNull()) {
        frame::AntecipaDireitos(leituras);
        // Closes the query it is given and binds the title anew. A caller that must keep the value
        // on screen has to pass a copy, as AntecipaReaberturaInstrucoes does.
        valor.Close();
        valor.ParamByName(QStringLiteral("sequencial_titulo_pagar")).SetValue(T().FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")));
        proprias.push_back(&valor);
    }
    // The same history is prepared twice because the opening reads it twice: filtered for the sum,
    // then unfiltered for display.
    PreparaBaixa(semInstrucoes, true, dia);
    PreparaBaixa(todas, false, dia);
    proprias.push_back(&semInstrucoes);
    proprias.push_back(&todas);
}

void TF_Titulo_Pagar_Detalhe::Q_Titulo_ModalidadeBeforeOpen(db::TDataSet &)
{
    // Cleared before the early returns, so that an opening that sends nothing ahead cannot leave
    // the day of an earlier one for AfterOpen to trust.
    m_diaBaixasAntecipadas.reset();
    // An empty title dataset is accepted only while a new title is being inserted, for then there
    // is a record to work on although none is stored. AfterOpen starts its own reads with the same
    // test.
    if (!MainTable || !T().Active() || (T().IsEmpty() && T().State() != db::dsInsert))
        return;
    QList<std::pair<QString, U_TOLVA::Binds>> leituras;
    // The query being opened travels in the list as well, so its rows come with the other reads.
    std::vector<db::TQuery *> proprias{&Q_Titulo_Modalidade};
    const double dia = U_TOLVA::DiaProvavelServidor();
    db::TQuery semInstrucoes(Q_Baixa.DatabaseName), todas(Q_Baixa.DatabaseName);
    LeiturasDaAberturaDasInstrucoes(leituras, proprias, Q_ValorAtualizado, semInstrucoes, todas, dia);
    U_TOLVA::AntecipaConsultas(leituras, proprias);
    // Set last, once the reads have gone out. If sending them raises an exception the day stays
    // unset, and AfterOpen reads the payments itself.
    m_diaBaixasAntecipadas = dia;
}

void TF_Titulo_Pagar_Detalhe::AntecipaReaberturaInstrucoes()
{
    if (!MainTable || !T().Active())
        return;
    // Copies: the rows being saved and the values shown stay as they are
    // until the reopening reads each.
    const QVariant chave = T().FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"));
    // Takes over the database and text of a query, binds the title's key and returns the
    // destination, so the call can stand directly in the list of queries to send.
    auto copia = [&chave](db::TQuery &destino, const db::TQuery &q) -> db::TQuery & {
        destino.DatabaseName = q.DatabaseName;
        destino.SQL().SetText(q.SQL().Text());
        destino.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetValue(chave);
        return destino;
    };
    // These queries are local and are dropped when the method ends; the reopening later opens the
    // form's own queries with the same texts and keys. Q_ValorAtualizado is copied too because
    // LeiturasDaAberturaDasInstrucoes closes the query it receives.
    db::TQuery linhas, total, valor(Q_ValorAtualizado.DatabaseName), semInstrucoes(Q_Baixa.DatabaseName), todas(Q_Baixa.DatabaseName);
    valor.SQL().SetText(Q_ValorAtualizado.SQL().Text());
    QList<std::pair<QString, U_TOLVA::Binds>> leituras;
    std::vector<db::TQuery *> proprias{&copia(linhas, Q_Titulo_Modalidade)};
    LeiturasDaAberturaDasInstrucoes(leituras, proprias, valor, semInstrucoes, todas, U_TOLVA::DiaProvavelServidor());
    proprias.push_back(&copia(total, Q_Total_Modalidade));
    U_TOLVA::AntecipaAposCommit(leituras, proprias);
}

void TF_Titulo_Pagar_Detalhe::Q_Titulo_ModalidadeAfterPost(db::TDataSet &)
{
    // The flag is up while the modality form works on a row for SpeedButton1Click or
    // SpeedButton2Click, both of which end in ReabreInstrucoes. Outside that, no reopening is
    // known to follow, so nothing is read ahead.
    if (m_reabreInstrucoes)
        AntecipaReaberturaInstrucoes();
}

void TF_Titulo_Pagar_Detalhe::Q_Titulo_ModalidadeAfterOpen(db::TDataSet &)
{
    // FindField gives null for a field that is not there, so a missing column is skipped and does
    // not stop the opening.
    for (const char *n : {"VALOR", "VALOR_DOCUMENTO", "VALOR_RECEITA_BRUTA_ACUMULADA", "VALOR_HONORARIO", "VALOR_OUTRAS_ENTIDADES"})
        if (db::TField *f = Q_Titulo_Modalidade.FindField(QString::fromLatin1(n)))
            f->SetDisplayFormat(QStringLiteral("##,###,##0.00"));
    // Kept from the start because it decides three things below: whether the favoured party may be
    // edited, what has been launched so far, and how the portfolio value is stored.
    const bool semLinhas = Q_Titulo_Modalidade.IsEmpty();
    // The favoured party of the title can be changed only while it has no instruction row.
    if (edtFavorecido)
        Habilita({edtFavorecido, btnFavorecido}, semLinhas);
    if (!MainTable || !T().Active() || (T().IsEmpty() && T().State() != db::dsInsert))
        return;
    // The payments without instruction rows and all of them, read one
    // after the other below, go together unless they went with the rows.
    if (const double hoje = std::floor(U_TOLVA::DataHoraServidor()); m_diaBaixasAntecipadas != hoje) {
        // Reached when BeforeOpen sent nothing or guessed another day, as when the server passes
        // midnight in between. The payments are then read again for the day the clock gave.
        db::TQuery semInstrucoes(Q_Baixa.DatabaseName), todas(Q_Baixa.DatabaseName);
        PreparaBaixa(semInstrucoes, true, hoje);
        PreparaBaixa(todas, false, hoje);
        db::TQuery::OpenAhead({&semInstrucoes, &todas});
    }
    // What is still to be paid: today's updated value less the payments made without an
    // instruction. Updated 1000 with 200 paid that way leaves 800. If 500 is launched and 100 of
    // it was rejected, 800 - (500 - 100) leaves 400 for new rows.
    const double aPagar = CalculaValorAtualizadoHoje() - SomaPagamentosSemModalidade();
    // Has to come after the sum above, which left the history filtered; this puts all payments
    // back.
    ReabreBaixa(false);
    const double restante =
        aPagar - (semLinhas ? 0.0
                            : Numero(Q_Titulo_Modalidade.FieldValues(QStringLiteral("VALOR_TOTAL_LANCADO"))) -
                                  Numero(Q_Titulo_Modalidade.FieldValues(QStringLiteral("VALOR_TOTAL_REJEITADO"))));
    // Compared in cents, so a remainder of 0.004 counts as nothing left. Add is then switched off.
    // With something left it is switched on, except when v_nota_entrada_fechado is set, where the
    // button keeps the state it had.
    if (Centavos(restante) <= 0)
        SpeedButton1->SetEnabled(false);
    else if (!v_nota_entrada_fechado)
        SpeedButton1->SetEnabled(true);
    // A settled title keeps the portfolio value it has.
    if (!T().FieldByName(QStringLiteral("DATA_BAIXA")).IsNull())
        return;
    // Without rows, the whole open amount is the portfolio value, with a negative one taken as 0.
    // With rows it is the part not yet launched, and it is stored only while something is still to
    // be paid; otherwise the stored value stays as it is.
    if (semLinhas)
        AtualizaCarteira(std::max(aPagar, 0.0), true);
    else if (Centavos(aPagar) > 0)
        AtualizaCarteira(std::max(restante, 0.0), false);
}

// A stored title is saved only when its portfolio value changes and the
// user may change titles: merely looking at a title writes nothing. The save
// leaves the title in the state it found it: one only shown is not left in
// edit, where the show's rules for a title being changed would then rewrite
// it and its close would ask to save what the clerk never typed.
void TF_Titulo_Pagar_Detalhe::AtualizaCarteira(double carteira, bool semLinhas)
{
    // Rounded before comparing and storing, so the value kept and the value tested are the same.
    carteira = Rotinas::ArredondaCasas(2, carteira);
    db::TField &campo = T().FieldByName(QStringLiteral("VALOR_CARTEIRA"));
    // A title still being inserted just gets the value in its field; the clerk's own save will
    // write it. Saving here would store a title not yet finished.
    if (T().State() == db::dsInsert) {
        campo.SetAsFloat(carteira);
        Calcula_Valor_Liquido();
        return;
    }
    // A null field counts as a change even when the new value is 0. Otherwise 150.001 against
    // 150.00 is the same number of cents and nothing is written.
    if (!campo.IsNull() && Centavos(campo.AsFloat()) == Centavos(carteira))
        return;
    // Rights are read only when there is something to save. The NO_ flags are denials: true means
    // the user may not.
    frame::LeDireitos(NO_Insert, NO_Update, NO_Delete);
    if (NO_Update)
        return;
    // Remembered before Edit below changes the state, since it decides at the end whether the
    // title goes back into edit.
    const bool editava = EmEdicao();
    if (!editava)
        T().Edit();
    campo.SetAsFloat(carteira);
    Calcula_Valor_Liquido();
    // Drops the signal when the method is left, by return or by exception, so a failed save does
    // not leave the browse form with it raised. It lowers the signal only if this call was the one
    // to raise it, and it exists before the signal is set.
    struct Sinal {
        TF_Titulo_Pagar *browse;
        bool ligado;
        ~Sinal()
        {
            if (ligado)
                browse->v_atualiza_modalidade = false;
        }
    } sinal{Browse, semLinhas};
    if (semLinhas)
        Browse->v_atualiza_modalidade = true;
    // Grava ends the editing of the title, so a title the clerk was changing is put back into edit
    // after it. In the other mode Gravar is called alone.
    if (ModoDevolucao()) {
        Gravar(T());
    } else {
        Grava();
        if (editava)
            T().Edit();
    }
}

// ---- a new row

void TF_Titulo_Pagar_Detalhe::Q_Titulo_ModalidadeAfterInsert(db::TDataSet &d)
{
    auto f = [&d](const char *n) -> db::TField & { return d.FieldByName(QString::fromLatin1(n)); };
    // Sequence name, SQL text and binds are held in constants because each is used twice: in the
    // reads sent ahead and in the calls below that need the answers. The two uses must not drift
    // apart.
    const QString sequencia = QStringLiteral("TOLVA_FIN.SQ_TITULO_PAGAR_MODALIDADE");
    const QString sqlTipoConta = QStringLiteral("SELECT /*PRG #4044*/ TIPO_CONTA FROM TOLVA_MAT.FORNECEDOR"
                                                " WHERE CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR");
    const U_TOLVA::Binds fornecedor{{QStringLiteral("CODIGO_FORNECEDOR"), T().FieldValues(QStringLiteral("CODIGO_FORNECEDOR"))}};
    // The row's key, the title's totals and the supplier's account type
    // wait for no other's answer, nor do the first reads of the modality
    // form about to show the row.
    Q_Total_Modalidade.Close();
    Q_Total_Modalidade.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetValue(T().FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")));
    QList<std::pair<QString, U_TOLVA::Binds>> leituras{{U_TOLVA::TextoProximoValor(sequencia), {}}, {sqlTipoConta, fornecedor}};
    std::vector<db::TQuery *> proprias{&Q_Total_Modalidade};
    // The form's own reads join only when a button started this insert and the form exists; in the
    // other cases the row is filled without them.
    if (m_reabreInstrucoes && F_Titulo_Pagar_Detalhe_Modalidade)
        F_Titulo_Pagar_Detalhe_Modalidade->LeiturasDaExibicao(leituras, proprias);
    U_TOLVA::AntecipaConsultas(leituras, proprias);
    // The key comes from the sequence before the row is posted, so the insert statement has it as
    // an ordinary value.
    f("ID_TITULO_PAGAR_MODALIDADE").SetAsFloat(U_TOLVA::ProximoValorSequence(sequencia));
    f("SEQUENCIAL_TITULO_PAGAR").SetValue(T().FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")));
    f("MODALIDADE_PAGAMENTO").SetAsString(QStringLiteral("01"));
    f("DESCRICAO_MODALIDADE").SetAsString(QStringLiteral("Crédito Conta Corrente"));
    for (const char *n : {"VALOR_RECEITA_BRUTA_ACUMULADA", "PAGAMENTO_FGTS", "VALOR_OUTRAS_ENTIDADES"})
        f(n).SetAsFloat(0);
    f("CODIGO_INDICE").SetAsFloat(1);
    // Read again for each new row because rows saved before it have changed the totals.
    Reabre(Q_Total_Modalidade, T().FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")));
    const double lancado = Q_Total_Modalidade.IsEmpty()
                               ? 0.0
                               : Numero(Q_Total_Modalidade.FieldValues(QStringLiteral("VALOR_TOTAL"))) -
                                     Numero(Q_Total_Modalidade.FieldValues(QStringLiteral("VALOR_MODALIDADE_BAIXADA")));
    // The new row proposes what the title still lacks. With an updated value of 1000, totals of
    // 700 and 200 of that paid, the rows still open hold 500 and the proposal is 1000 - 500 = 500.
    // A title without rows proposes its whole updated value.
    f("VALOR").SetAsFloat(Rotinas::ArredondaCasas(2, Numero(T().FieldValues(QStringLiteral("VALOR_ATUALIZADO"))) - lancado));
    // Type 2 is kept; another value, or none at all, becomes 1. The field is therefore filled even
    // when the supplier has no account type.
    const QVariant tipoConta = Valor(sqlTipoConta, fornecedor);
    f("TIPO_CONTA").SetAsString(Texto(tipoConta) == QLatin1String("2") ? QStringLiteral("2") : QStringLiteral("1"));
}

// ---- saving a row

namespace {

// The checks of one instruction row, in the order they run.
class TRegrasInstrucao {
public:
    // Keeps references, not copies, so an object must not outlive the form or the row.
    // Q_Titulo_ModalidadeBeforePost builds one, runs it and drops it in a single statement.
    TRegrasInstrucao(TF_Titulo_Pagar_Detalhe &d, db::TDataSet &linha) : m_d(d), m_l(linha) {}

    // The first check that fails shows its message and aborts, and the post with it. Some steps
    // also change the row, filling digits, changing the account type or clearing fields, so moving
    // a step can change what later ones see and what is stored.
    void Executa()
    {
        // The totals the amount is checked against and the switch of the
        // favoured party's document check go together.
        m_d.Q_Total_Modalidade.Close();
        m_d.Q_Total_Modalidade.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetValue(Titulo("SEQUENCIAL_TITULO_PAGAR"));
        QList<std::pair<QString, U_TOLVA::Binds>> leituras;
        m_d.LeiturasDaGravacaoDaLinha(leituras);
        U_TOLVA::AntecipaConsultas(leituras);
        // The bank goes into the steps as a number, so a code stored as text with leading zeros
        // takes the same branch. A blank bank is refused only further down, after the amount
        // checks.
        const int banco = int(Numero(V("CODIGO_BANCO_MODALIDADE")));
        FavorecidoEPix(banco);
        // The modality form may not exist, so it is tested here and in the other places that use
        // it. The call comes before the two amount checks, the second of which reads the boleto's
        // amount from the row.
        if (auto *forma = m_d.F_Titulo_Pagar_Detalhe_Modalidade.get())
            forma->SetaValorCampoBoleto(true);
        Valor();
        ValorBoleto();
        DigitosBradesco();
        if (Vazio(V("CODIGO_BANCO_MODALIDADE")) || S("CODIGO_BANCO_MODALIDADE").trimmed().isEmpty())
            Rejeita(QStringLiteral("É necessário informar o Banco! "), ui::TMsgDlgType::mtError);
        Pareamento(banco);
        // For this paying bank the bar code is kept for modalities 11, 30 and 31 and removed for
        // the rest, so a code left from an earlier choice of modality is not stored.
        if (banco == 33 && !Em({"11", "30", "31"}))
            F("CODIGO_BARRA_BOLETO").Clear();
        auto *forma = m_d.F_Titulo_Pagar_Detalhe_Modalidade.get();
        // Here the boleto checks depend on the layout the form reports, so they run only when the
        // form exists and reports CNAB 240.
        if (banco == 237 && forma && forma->leiaute_pagfor() == QLatin1String("CNAB 240"))
            BancoEBoleto(banco);
        // This bank is not in the table of FavorecidoEPix, so the favoured party's document is
        // checked here, whatever the modality.
        if (banco == 756) {
            m_d.ValidaFavorecidoCnpjCpf();
            BancoEBoleto(banco);
            // The INSS data belongs to modality 16; for another one it is emptied so that
            // leftovers of an earlier choice do not stay in the row.
            if (S("MODALIDADE_PAGAMENTO") != QLatin1String("16"))
                for (const char *n : {"NUMERO_REFERENCIA_TRIBUTO", "CODIGO_PARAMETRO_PAG_INSS", "DESCRICAO_PARAMETRO_PAG_INSS",
                                      "ID_PARAMETRO_PAGAMENTO_INSS"})
                    F(n).Clear();
        }
    }

private:
    db::TField &F(const char *n) const { return m_l.FieldByName(QString::fromLatin1(n)); }
    QVariant V(const char *n) const { return F(n).Value(); }
    QString S(const char *n) const { return Texto(V(n)); }
    bool Cheio(const char *n) const { return !S(n).trimmed().isEmpty(); }
    // The code as a number: "05" gives 5, which suits the integer lists in FavorecidoEPix. Em
    // below compares the stored text instead, so there "5" and "05" are different.
    int Modalidade() const { return int(Numero(V("MODALIDADE_PAGAMENTO"))); }
    bool Em(std::initializer_list<const char *> codigos) const
    {
        for (const char *c : codigos)
            if (S("MODALIDADE_PAGAMENTO") == QLatin1String(c))
                return true;
        return false;
    }
    // Reads from the title, where F and V read from the instruction row. Both have fields called
    // VALOR, so the choice of helper matters.
    QVariant Titulo(const char *n) const { return m_d.MainTable->FieldValues(QString::fromLatin1(n)); }

    // Step 1: per paying bank, the favoured party and the PIX data.
    void FavorecidoEPix(int banco)
    {
        struct TSemVerificacao {
            int banco;
            std::initializer_list<int> modalidades;
        };
        // For the banks named here the document is checked unless the modality is in the list.
        // With bank 1, modality 11 goes unchecked and modality 3 is checked. A bank that is
        // neither here nor handled by the two branches below gets no document check in this step.
        static const TSemVerificacao excecoes[] = {{1, {11, 16, 17, 18, 21, 22, 23, 24}},
                                                   {275, {16, 17, 18, 22, 23, 24, 25, 26, 27}},
                                                   {409, {5, 6, 7}},
                                                   {341, {16, 17, 18, 19, 22, 25, 27, 28}}};
        // For this bank the PIX data is judged first, so its message appears before one about the
        // document. Bank 341 at the end of the loop does it the other way round.
        if (banco == 237) {
            Pix(true);
            m_d.ValidaFavorecidoCnpjCpf();
            return;
        }
        // Purpose 22 is the one case in which this bank goes without the document check.
        if (banco == 399) {
            if (Numero(V("FINALIDADE_DOC")) != 22)
                m_d.ValidaFavorecidoCnpjCpf();
            return;
        }
        for (const TSemVerificacao &e : excecoes) {
            if (e.banco != banco)
                continue;
            if (std::find(e.modalidades.begin(), e.modalidades.end(), Modalidade()) == e.modalidades.end())
                m_d.ValidaFavorecidoCnpjCpf();
            if (banco == 341)
                Pix(false);
        }
    }

    // PIX transfer (45) and QR code (47); set A (bank 237) also requires the
    // account kind.
    void Pix(bool conjuntoA)
    {
        // Writes the account type with two digits, "1" as "01" and "2" as "02". Other values stay
        // as they are, so a second run on the same row changes nothing.
        auto normalizaConta = [this] {
            const QString conta = S("TIPO_CONTA");
            if (conta == QLatin1String("1") || conta == QLatin1String("2"))
                F("TIPO_CONTA").SetAsString(QLatin1Char('0') + conta);
        };
        // Refuses at the first blank field, in the order given. Outside set A a blank account type
        // is passed over, and the second message accordingly does not mention it.
        auto exige = [this, conjuntoA](std::initializer_list<const char *> campos, const QString &mensagemA,
                                       const QString &mensagemB) {
            for (const char *c : campos)
                if (!Cheio(c) && (conjuntoA || qstrcmp(c, "TIPO_CONTA") != 0))
                    Rejeita((conjuntoA ? mensagemA : mensagemB) + kQuebra + QStringLiteral("Favor Verificar!"),
                           ui::TMsgDlgType::mtWarning);
        };
        // The format of the key is judged before the required fields. A row with key type 02 and a
        // key without @ is thus told about the e-mail and not about a missing purpose.
        if (Modalidade() == 45) {
            if (Cheio("TIPO_CHAVE") && !Cheio("CHAVE_PIX"))
                Rejeita(QStringLiteral("O tipo de chave está marcado, necessário informar a chave pix."), ui::TMsgDlgType::mtWarning);
            // Set B changes the account type before the format checks and set A after them, so
            // when a key is refused, a row of set A still has the account type as typed.
            if (!conjuntoA)
                normalizaConta();
            if (S("TIPO_CHAVE") == QLatin1String("02") && !S("CHAVE_PIX").contains(QLatin1Char('@')))
                Rejeita(QStringLiteral("O padrão do Tipo Chave E-mail está incorreto") + kQuebra + QStringLiteral("Favor verificar."),
                       ui::TMsgDlgType::mtError);
            // Surrounding blanks do not count. For key type 03 the length has to be 11, as in a
            // CPF, or 14, as in a CNPJ.
            const int tamanho = int(S("CHAVE_PIX").trimmed().size());
            if (S("TIPO_CHAVE") == QLatin1String("03") && tamanho != 14 && tamanho != 11)
                Rejeita(QStringLiteral("Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!") + kQuebra +
                           QStringLiteral("Favor verificar."),
                       ui::TMsgDlgType::mtError);
            if (conjuntoA)
                normalizaConta();
            exige({"TIPO_CHAVE", "CHAVE_PIX", "TIPO_CONTA", "FINALIDADE_DOC"},
                  QStringLiteral("Os Campos: Tipo de Chave, Chave Pix, Tipo de Conta e Tipo de serviço são obrigatórios para a modalidade 45."),
                  QStringLiteral("Os Campos: Tipo de Chave, Chave Pix e Tipo de serviço são obrigatórios para a modalidade 45."));
        } else if (Modalidade() == 47) {
            // The QR code has no key to judge, so both sets go straight to the account type and
            // the required fields.
            normalizaConta();
            exige({"PIX_QRCODE", "TIPO_CONTA", "FINALIDADE_DOC"},
                  QStringLiteral("Os Campos: Pix QR-CODE, Tipo de Conta e Tipo de serviço são obrigatórios para a modalidade 47."),
                  QStringLiteral("Os Campos: Pix QR-CODE e Tipo de serviço são obrigatórios para a modalidade 47."));
        }
    }

    // Step 3: the rows together may not exceed the title's net value.
    void Valor()
    {
        // Read again at the moment of saving, so the limit is tested against the rows stored now
        // and not those present when the form opened. Rejected and already paid rows are outside
        // the sum.
        Reabre(m_d.Q_Total_Modalidade, Titulo("SEQUENCIAL_TITULO_PAGAR"));
        db::TQuery &t = m_d.Q_Total_Modalidade;
        qint64 total = t.IsEmpty() ? 0
                                   : Centavos(Numero(t.FieldValues(QStringLiteral("VALOR_TOTAL")))) -
                                         Centavos(Numero(t.FieldValues(QStringLiteral("VALOR_MODALIDADE_BAIXADA"))));
        // A row being changed is already in the stored sum with its old amount, so that is taken
        // out before the new one goes in. With a net value of 1000 and 800 open, changing a row
        // from 300 to 450 gives 950 and passes; changing it to 550 gives 1050 and is refused. A
        // new row has nothing to take out.
        if (m_l.State() == db::dsEdit)
            total -= Centavos(Numero(F("VALOR").OldValue()));
        total += Centavos(Numero(V("VALOR")));
        // Reaching the net value exactly is allowed. Counting in whole cents keeps floating-point
        // remainders from refusing a row that just fits.
        if (Centavos(Numero(Titulo("VALOR_LIQUIDO"))) < total) {
            ui::MessageDlg(QStringLiteral("O valor a pagar não pode ser maior que o valor do título!"), ui::TMsgDlgType::mtWarning,
                           ui::mbOK);
            // The cursor goes to the amount before Abort, because nothing after it runs.
            if (auto *forma = m_d.F_Titulo_Pagar_Detalhe_Modalidade.get())
                forma->FocaValor();
            rtl::Abort();
        }
    }

    // Step 4: a boleto's amount must be one of the title's amounts.
    void ValorBoleto()
    {
        // The exemption goes by the supplier's bank, not by the paying bank used in most other
        // steps.
        if (Numero(V("CODIGO_BANCO_FORNECEDOR")) == 33)
            return;
        const qint64 documento = Centavos(Numero(V("VALOR_DOCUMENTO")));
        // An amount of zero or less means there is no boleto value to compare, so the row passes.
        if (documento <= 0)
            return;
        // One match is enough: the title's original, open or updated amount. A boleto of 105.00
        // passes for a title of 100.00 whose updated value is 105.00.
        for (const char *n : {"VALOR", "VALOR_ABERTO", "VALOR_ATUALIZADO"})
            if (Centavos(Numero(Titulo(n))) == documento)
                return;
        ui::MessageDlg(QStringLiteral("Atenção! O valor aberto do título é diferente do valor contido na linha digitável do Boleto. Verifique!"),
                       ui::TMsgDlgType::mtWarning, ui::mbOK);
        if (auto *forma = m_d.F_Titulo_Pagar_Detalhe_Modalidade.get())
            forma->FocaFormaLancamento();
        rtl::Abort();
    }

    // Step 5: Bradesco account credits carry the digits of agency and account.
    void DigitosBradesco()
    {
        if (Numero(V("CODIGO_BANCO_FORNECEDOR")) != 237 || S("MODALIDADE_PAGAMENTO") != QLatin1String("31"))
            return;
        // The account has to be free of dots and hyphens before its digit is calculated from it.
        // The message sends the clerk to the entity's registration, where the number usually comes
        // from.
        const QString conta = S("CONTA_CORRENTE_FORNECEDOR");
        if (conta.contains(QLatin1Char('.')) || conta.contains(QLatin1Char('-')))
            Rejeita(QStringLiteral("Atenção! A Conta Corrente informada(") + conta +
                       QStringLiteral(") possui caracteres especiais. Verifique o cadastro de Entidades!"),
                   ui::TMsgDlgType::mtWarning);
        // Both digits are calculated anew and replace what the row had, including digits typed by
        // hand or taken over from the supplier.
        F("DIGITO_AGENCIA_FORNECEDOR").SetAsString(Rotinas::CalculaDVModulo11Peso7(S("CODIGO_AGENCIA_FORNECEDOR")));
        F("DIGITO_CONTA_FORNECEDOR").SetAsString(Rotinas::CalculaDVModulo11Peso7(conta));
    }

    // Step 7: forms of payment between accounts of the same or of other banks.
    void Pareamento(int banco)
    {
        // The supplier's bank is the row's own one or the fallback from the query, so a row
        // without its own account is judged by the bank it would be paid to.
        const double fornecedor = Numero(V("CODIGO_BANCO_FORNECEDOR"));
        // Two lists for this bank: modalities that need the supplier's account at the same bank,
        // and modalities that need it at another. A modality in neither list is accepted with
        // both.
        if (banco == 399) {
            if (Em({"01", "02", "05", "07", "34", "30"}) && fornecedor != banco)
                Rejeita(QStringLiteral("Atenção! Esta modalidade de pagamento só é permitida entre contas do mesmo banco"),
                       ui::TMsgDlgType::mtWarning);
            if (Em({"03", "31"}) && fornecedor == banco)
                Rejeita(QStringLiteral("Atenção! Esta modalidade de pagamento só é permitida entre contas de bancos diferentes"),
                       ui::TMsgDlgType::mtWarning);
        } else if (banco == 409 && Em({"02", "03", "04"}) && fornecedor != 409) {
            Rejeita(QStringLiteral("Atenção! Esta modalidade de pagamento só é permitida entre contas do banco 409-Unibanco!."),
                   ui::TMsgDlgType::mtWarning);
        }
    }

    // Steps 9 and 10: the boleto's bank and, for bills, the boleto fields.
    void BancoEBoleto(int banco)
    {
        // A blank boleto bank becomes the paying bank. This happens before the test for modality
        // 11, so it applies to the other modalities as well.
        if (!Cheio("CODIGO_BANCO"))
            F("CODIGO_BANCO").SetAsFloat(banco);
        if (S("MODALIDADE_PAGAMENTO") != QLatin1String("11"))
            return;
        if (!Cheio("CODIGO_BARRA_BOLETO"))
            Rejeita(QStringLiteral("Atenção! É obrigatório o preenchimento do código de barras. Por favor verique."),
                   ui::TMsgDlgType::mtError);
        // A date without a value counts as zero here, which is how a blank date is recognised.
        if (Numero(V("DATA_VENCIMENTO_BOLETO")) == 0)
            Rejeita(QStringLiteral("Atenção! É obrigatório o preenchimento da data vencimento Por favor verique."),
                   ui::TMsgDlgType::mtError);
        if (Numero(V("DATA_PAGAMENTO_BOLETO")) == 0)
            Rejeita(QStringLiteral("Atenção! É obrigatório o preenchimento da data pagamento Por favor verique."),
                   ui::TMsgDlgType::mtError);
    }

    TF_Titulo_Pagar_Detalhe &m_d;
    db::TDataSet &m_l;
};

} // namespace

// Runs before the row enters the cache. An abort inside it stops the post, and the row stays in
// edit or insert for the clerk to correct.
void TF_Titulo_Pagar_Detalhe::Q_Titulo_ModalidadeBeforePost(db::TDataSet &DataSet) { TRegrasInstrucao(*this, DataSet).Executa(); }

void TF_Titulo_Pagar_Detalhe::LeiturasDaGravacaoDaLinha(QList<TLeitura> &leituras)
{
    // Two reads go together: the configuration, which holds the switch tested by
    // ValidaFavorecidoCnpjCpf, and the totals that the amount check opens. Text and key must
    // remain those of Q_Total_Modalidade, since it is that query the check reads.
    U_TOLVA::AntecipaConfiguracao(leituras);
    leituras.append({Q_Total_Modalidade.SQL().Text(),
                     {{QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), T().FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"))}}});
}

void TF_Titulo_Pagar_Detalhe::ValidaFavorecidoCnpjCpf()
{
    // With the switch off, rows are stored without a look at the document.
    if (!ChaveLigada(QStringLiteral("validar_cnpj_cpf")))
        return;
    // Reads the form's instruction dataset directly. The rules receive the same dataset, because
    // the event that starts them is set on it.
    db::TQuery &l = Q_Titulo_Modalidade;
    const QString documento = Texto(l.FieldValues(QStringLiteral("CNPJ_CPF_FAVORECIDO")));
    // A row that names no favoured party, neither by name nor by document, has nothing to check. A
    // name without a document goes on and is refused below.
    if (Texto(l.FieldValues(QStringLiteral("RAZAO_SOCIAL_FAVORECIDO"))).trimmed().isEmpty() && documento.trimmed().isEmpty())
        return;
    // Only J is treated as a company; a blank or other type is checked as a CPF and gets the CPF
    // message.
    const bool juridica = Texto(l.FieldValues(QStringLiteral("TIPO_PESSOA_FAVORECIDO"))) == QLatin1String("J");
    const bool valido = (juridica ? rtl::CheckCNPJ(documento) : rtl::CheckCPF(documento)) && !documento.trimmed().isEmpty();
    if (!valido)
        Rejeita(juridica ? QStringLiteral("CNPJ do Favorecido inválido !") : QStringLiteral("CPF do Favorecido inválido !"),
               ui::TMsgDlgType::mtError);
}

// ---- favoured party of the title

void TF_Titulo_Pagar_Detalhe::btnFavorecidoClick(QObject *)
{
    // The search is limited to accounts registered for the title's supplier, so a supplier has to
    // be chosen first.
    const QVariant fornecedor = T().FieldValues(QStringLiteral("CODIGO_FORNECEDOR"));
    if (Vazio(fornecedor) || Texto(fornecedor).trimmed().isEmpty())
        Rejeita(QStringLiteral("Informe o Fornecedor!"), ui::TMsgDlgType::mtError);
    if (edtFavorecido->CanFocus())
        SetActiveControl(edtFavorecido);
    // The supplier is passed as a bind and compared with F2, while the columns shown come from F
    // and its account. What comes back is the code of the favoured supplier, not the account.
    const rtl::Variant codigo = F_PesquisaGlobal5->Open(
        QStringLiteral("SELECT /*PRG #4044*/ F.CODIGO_FORNECEDOR \"Código\", F.RAZAO_SOCIAL \"Razão Social\","
                       " CCE.CONTA || '-' || CCE.DIGITO_CONTA \"Conta\", CCE.AGENCIA || '-' || CCE.DIGITO_AGENCIA \"Agência\","
                       " F.CGC \"CNPJ\" FROM ") +
            QString::fromLatin1(kJuncaoFavorecido) + QStringLiteral(" WHERE F2.CODIGO_FORNECEDOR = :FORNECEDOR"),
        1, 2, 3, pgWordSearch, QString(), {{QStringLiteral("FORNECEDOR"), fornecedor}});
    // Closing the search without a choice leaves the title untouched and does not put it into
    // edit.
    if (Vazio(codigo))
        return;
    if (!EmEdicao())
        T().Edit();
    T().FieldByName(QStringLiteral("CODIGO_FAVORECIDO")).SetValue(codigo);
    // Called directly because assigning the field is not the same as leaving the edit control.
    // Without it the name, bank and account would still be those of the previous favoured party.
    edtFavorecidoExit(edtFavorecido);
}

void TF_Titulo_Pagar_Detalhe::edtFavorecidoKeyDown(QObject *, ui::Word &Key, ui::TShiftState)
{
    // Follows the button's state, so the key does nothing once the title has instruction rows and
    // the button is switched off.
    if (Key == ui::VK_F3 && btnFavorecido->Enabled())
        btnFavorecidoClick(btnFavorecido);
}

void TF_Titulo_Pagar_Detalhe::edtFavorecidoExit(QObject *)
{
    const QVariant codigo = T().FieldValues(QStringLiteral("CODIGO_FAVORECIDO"));
    // A blank or zero code ends here without a search or a message, and the other fields are left
    // as they are.
    if (Numero(codigo) == 0)
        return;
    // The code alone does not do: the condition on F2 requires the favoured party to have an
    // account registered for this title's supplier, so the code of another existing supplier is
    // not found.
    auto linha = U_TOLVA::BuscaCampos(
        QString::fromLatin1(kJuncaoFavorecido) + QStringLiteral(" INNER JOIN TOLVA_FIN.BANCO B ON CCE.CODIGO_BANCO = B.CODIGO_BANCO"),
        QStringLiteral("F.ID_ENTIDADE, F.RAZAO_SOCIAL, F.CGC, F.TIPO_PESSOA, CCE.CODIGO_BANCO, CCE.AGENCIA, CCE.DIGITO_AGENCIA,"
                       " CCE.CONTA, CCE.DIGITO_CONTA, B.NOME NOME_BANCO, CCE.TIPO_PESSOA_FAVORECIDO"),
        QStringLiteral("F.CODIGO_FORNECEDOR"), QStringLiteral("F2.CODIGO_FORNECEDOR = :FORNECEDOR"), codigo,
        {{QStringLiteral("FORNECEDOR"), T().FieldValues(QStringLiteral("CODIGO_FORNECEDOR"))}});
    // Done before the result is looked at, because both outcomes write to the title.
    if (!EmEdicao())
        T().Edit();
    auto campo = [this](const char *n) -> db::TField & { return T().FieldByName(QString::fromLatin1(n)); };
    if (!linha) {
        // The texts on the tab are emptied before the refusal, so the name and account of the
        // previous favoured party do not stand beside a code that was not accepted.
        for (const char *n : {"RAZAO_FAVORECIDO", "CGC_FAVORECIDO", "BANCO_FAV", "CODIGO_AGENCIA_FAV", "CONTA_CORRENTE_FAV"})
            campo(n).Clear();
        Rejeita(QStringLiteral("Favorecido inválido, ou não ativo no Sistema!"), ui::TMsgDlgType::mtWarning);
    }
    auto p = [&linha](const char *n) { return linha->ParamByName(QString::fromLatin1(n)).AsString(); };
    campo("RAZAO_FAVORECIDO").SetAsString(p("RAZAO_SOCIAL"));
    campo("CGC_FAVORECIDO").SetAsString(p("CGC"));
    // These fields hold joined text for display, such as account 12345 with digit 6 as 12345-6.
    // The separate parts go into other fields below.
    campo("BANCO_FAV").SetAsString(p("CODIGO_BANCO") + QLatin1Char('-') + p("NOME_BANCO"));
    campo("CODIGO_AGENCIA_FAV").SetAsString(p("AGENCIA") + QLatin1Char('-') + p("DIGITO_AGENCIA"));
    campo("CONTA_CORRENTE_FAV").SetAsString(p("CONTA") + QLatin1Char('-') + p("DIGITO_CONTA"));
    const struct {
        const char *campo, *parte;
    } partes[] = {{"CODIGO_BANCO_FAVORECIDO_CCE", "CODIGO_BANCO"}, {"AGENCIA_FAVORECIDO_CCE", "AGENCIA"},
                  {"DIGITO_AGENCIA_CCE", "DIGITO_AGENCIA"},        {"CONTA_FAVORECIDO_CCE", "CONTA"},
                  {"DIGITO_CONTA_FAVORECIDO_CCE", "DIGITO_CONTA"}, {"TIPO_PESSOA_FAVORECIDO_CCE", "TIPO_PESSOA_FAVORECIDO"}};
    // Stores bank, agency, account, their digits and the person type one by one, so they can be
    // used without taking the joined texts apart.
    for (const auto &x : partes)
        campo(x.campo).SetAsString(p(x.parte));
    // Last, because it reads the person type the loop has just stored.
    MascaraFavorecido();
}

void TF_Titulo_Pagar_Detalhe::MascaraFavorecido()
{
    // The caption treats whatever is not J as a CPF, but the mask comes from the configuration
    // only for J and F. With another type the label says CPF and the number is shown without a
    // mask.
    const QString tipo = Texto(T().FieldValues(QStringLiteral("TIPO_PESSOA_FAVORECIDO_CCE")));
    lblCNPJ->SetCaption(tipo == QLatin1String("J") ? QStringLiteral("CNPJ") : QStringLiteral("CPF"));
    Q_Aux.Close();
    Q_Aux.ParamByName(QStringLiteral("TIPO_ENTIDADE")).SetAsString(tipo);
    Q_Aux.Open();
    // An empty result clears the mask, so the one of the previous favoured party does not remain
    // on the field.
    T().FieldByName(QStringLiteral("CGC_FAVORECIDO")).SetEditMask(Q_Aux.IsEmpty() ? QString() : Texto(Q_Aux.Fields(0).Value()));
}

// ---- the tab's buttons

void TF_Titulo_Pagar_Detalhe::GravaEEdita()
{
    // The flag is on for the duration of this method, telling the save that the title goes
    // straight back into edit.
    const TLigadoEnquanto edita(m_editaAposGravar);
    Grava();
    T().Edit();
}

namespace {
// Exactly as stored: a value of another kind or a blank for an empty text
// counts as changed, and is written as it always was.
bool ComoGuardado(const db::TDataSet &d)
{
    // Goes through every field and compares the present value with the one read. Null is settled
    // first: null against null is equal, null against an empty text is a change. The first
    // difference ends the search.
    for (int i = 0; i < d.FieldCount(); ++i) {
        const QVariant agora = d.Fields(i).Value(), lido = d.Fields(i).OldValue();
        const bool nulo = rtl::VarIsNull(agora);
        if (nulo != rtl::VarIsNull(lido) || (!nulo && agora != lido))
            return false;
    }
    return true;
}
} // namespace

// The tabs keep the title in edit while it is shown, so the save they ask
// for before each row finds it in edit whether or not the clerk changed it;
// only a title posted as it is stored is spared its write. Anything already
// waiting in the cache is written as always.
void TF_Titulo_Pagar_Detalhe::GravaAntesDaLinha(const std::function<void()> &grava)
{
    // Decided before the save starts, since the save itself changes the state of the title. The
    // three conditions together mean that a post made now would be the only thing in the cache,
    // which is what EsqueceGravacaoSemAlteracao relies on.
    const TLigadoEnquanto so(m_soOAlterado, T().State() == db::dsEdit && T().CachedUpdates() && !T().UpdatesPending());
    grava();
}

// The reads in the first argument go out in either case: along with those of the title's save when
// that applies, otherwise by themselves, and not at all when the list is empty. The second
// argument tells the save whether the title returns to edit afterwards.
void TF_Titulo_Pagar_Detalhe::AntecipaGravacaoAntesDaLinha(QList<TLeitura> juntas, bool editaDepois)
{
    // Only the browse's own title is saved by the checks it knows, and
    // only one held as stored is spared its write: a title the save writes
    // reads its checks inside its transaction, where the write then waits
    // for the commit and travels with it.
    if (Browse && MainTable == &Browse->Q_TituloPagar && T().State() == db::dsEdit && T().CachedUpdates() &&
        !T().UpdatesPending() && ComoGuardado(T()))
        Browse->AntecipaGravacao(std::move(juntas), editaDepois);
    else if (!juntas.isEmpty())
        U_TOLVA::AntecipaConsultas(juntas);
}

// True tells the caller that the post has been dropped and nothing of it remains to be written;
// false means the save goes on as usual.
bool TF_Titulo_Pagar_Detalhe::EsqueceGravacaoSemAlteracao(db::TDataSet &titulo)
{
    // The flag is taken down by the first call whatever its outcome, so it covers one post and not
    // a later one in the same save. The title must also be the main one, be marked as modified and
    // have each field equal to what was read.
    if (!std::exchange(m_soOAlterado, false) || &titulo != MainTable || titulo.UpdateStatus() != db::usModified ||
        !ComoGuardado(titulo))
        return false;
    // Nothing else was waiting: forgetting the cache forgets this post alone.
    titulo.CommitUpdates();
    return true;
}

bool TF_Titulo_Pagar_Detalhe::PodeAlterarInstrucoes(TAcaoInstrucao acao, bool usaForma)
{
    // Rights are read anew at each click, so a change made while the form is open takes effect.
    frame::LeDireitos(NO_Insert, NO_Update, NO_Delete);
    // The texts are picked by the action's value, so their order has to follow that of
    // TAcaoInstrucao: include, change, delete.
    static const char *const recusas[] = {"Usuário sem permissão para incluir registros.",
                                          "Usuário sem permissão para alterar registros.",
                                          "Usuário sem permissão para excluir registros."};
    if (acao == Incluir ? NO_Insert : acao == Alterar ? NO_Update : NO_Delete) {
        ui::MessageDlg(QString::fromUtf8(recusas[acao]), ui::mtWarning, ui::mbOK);
        return false;
    }
    // Deleting in the returns mode does not use the form, so it passes false and works without it.
    // The callers use the form without a further test after this one.
    if (usaForma && !F_Titulo_Pagar_Detalhe_Modalidade) {
        ui::MessageDlg(QStringLiteral("Modalidade de Pagamento não disponível."), ui::mtWarning, ui::mbOK);
        return false;
    }
    return true;
}

void TF_Titulo_Pagar_Detalhe::SpeedButton1Click(QObject *)
{
    // The method can be called by way of the menu as well, so the button's state is tested again
    // here.
    if (SpeedButton1->Enabled() && EmEdicao()) {
        QList<TLeitura> direitos;
        frame::AntecipaDireitos(direitos);
        // The rights read goes along with the reads of the title's save. In the returns mode the
        // title does not go back into edit after that save, hence the negated argument.
        AntecipaGravacaoAntesDaLinha(direitos, !ModoDevolucao());
        // The refusal comes before anything is saved or inserted, so the title stays exactly as it
        // was.
        if (!PodeAlterarInstrucoes(Incluir, true))
            return;
        if (ModoDevolucao()) {
            // The title is saved before the row is inserted, because the row carries the title's
            // key and AfterInsert reads the title's stored amounts.
            GravaAntesDaLinha([this] { Gravar(T()); });
            Q_Titulo_Modalidade.Insert();
            MostraNaLinha(Q_Titulo_Modalidade, [this] { F_Titulo_Pagar_Detalhe_Modalidade->ShowModal(); });
        } else {
            GravaAntesDaLinha([this] { GravaEEdita(); });
            // Raised after the title's save and only around the form, so that it marks the row's
            // insert and post. AfterInsert and AfterPost read ahead for the form and for the
            // reopening while it is up.
            const TLigadoEnquanto reabre(m_reabreInstrucoes);
            F_Titulo_Pagar_Detalhe_Modalidade->NovoRegistro(Q_Titulo_Modalidade);
        }
        // Brings in the stored rows and, through AfterOpen, works out again what is left, the
        // state of the add button and the portfolio value.
        ReabreInstrucoes();
    }
    // The tabs keep the title in edit, but some ways through the save leave it in browse. It is
    // put back unless v_nota_entrada_fechado is set or there is no title.
    if (!v_nota_entrada_fechado && T().State() == db::dsBrowse && !T().IsEmpty())
        T().Edit();
}

void TF_Titulo_Pagar_Detalhe::SpeedButton2Click(QObject *)
{
    if (!PodeAlterarInstrucoes(Alterar, true))
        return;
    // Only a title not yet stored is saved first, since its rows cannot be opened for change
    // before it exists. A title being edited stays unsaved here, unlike when a row is added.
    if (T().State() == db::dsInsert) {
        if (ModoDevolucao())
            Gravar(T());
        else
            GravaEEdita();
    }
    if (ModoDevolucao()) {
        // With no row to change the method ends here, so the totals are not read again.
        if (!Q_Titulo_Modalidade.Active() || Q_Titulo_Modalidade.IsEmpty())
            return;
        // The title enters edit before its row does, so that both are open for change while the
        // form is shown.
        if (!EmEdicao())
            T().Edit();
        Q_Titulo_Modalidade.Edit();
        MostraNaLinha(Q_Titulo_Modalidade, [this] { F_Titulo_Pagar_Detalhe_Modalidade->ShowModal(); });
    } else {
        // As when adding, the flag covers only the form's work, and the post of the changed row
        // prepares the reopening that follows.
        const TLigadoEnquanto reabre(m_reabreInstrucoes);
        F_Titulo_Pagar_Detalhe_Modalidade->AlteraRegistro(Q_Titulo_Modalidade);
    }
    ReabreInstrucoes();
}

void TF_Titulo_Pagar_Detalhe::SpeedButton3Click(QObject *)
{
    // The form is asked for only outside the returns mode, where it carries out the deletion.
    if (!SpeedButton3->Enabled() || !PodeAlterarInstrucoes(Excluir, !ModoDevolucao()))
        return;
    if (ModoDevolucao()) {
        if (!Q_Titulo_Modalidade.Active() || Q_Titulo_Modalidade.IsEmpty())
            return;
        ExcluiSemTransacao(Q_Titulo_Modalidade);
    } else {
        F_Titulo_Pagar_Detalhe_Modalidade->ExcluiRegistro(Q_Titulo_Modalidade);
    }
    // Deleting frees part of the title's amount; the reopening works out the remainder and can
    // switch the add button on again.
    ReabreInstrucoes();
}

void TF_Titulo_Pagar_Detalhe::DBGrid3DblClick(QObject *Sender)
{
    // A double click does not look at the button by itself, so the test keeps it from opening the
    // form when there is no row to change.
    if (SpeedButton2->Enabled())
        SpeedButton2Click(Sender);
}
