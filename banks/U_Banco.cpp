/*
 * Shows the bank register as a read-only grid over a cached query and hands insert, change and
 * delete to the detail form. Q_Banco and DS_Banco belong to this form, and the detail edits that
 * same row through them, so the detail has to be freed first. One list of column names feeds both
 * the generated update statements and the zero defaults of a new row. Defaults are set after
 * insert, and the last corrections are made before post.
 */
#include "banks/U_Banco.h"

#include "banks/BancoRotinas.h"
#include "banks/U_Banco_Detalhe.h"

#include "frame/common/U_TOLVA.h"
#include "frame/forms/U_PesquisaGlobal2.h"

TF_Banco *F_Banco = nullptr;

namespace bancos {

// Built once, on the first call, and shared from then on. The loops make pairs such as LINHA_VALOR
// and COLUNA_VALOR, then LINHA_VALOR_CHEQUE2 and COLUNA_VALOR_CHEQUE2. A name added here must
// exist in TOLVA_FIN.BANCO, as it goes straight into the insert and the update; if it starts with
// LINHA_ or COLUNA_ it also gets a zero in Q_BancoAfterInsert, unless it contains VENCIMENTO.
const QStringList &ColunasGravadasBanco()
{
    static const QStringList colunas = [] {
        QStringList c{"CODIGO_BANCO", "NOME", "HOME_PAGE", "BANCO_CORRESPONDENTE", "QUANTIDADE_LINHAS", "LARGURA",
                      "DIGITO_IMPRESSORA_CHEQUE", "QUANTIDADE_CHEQUES", "IMPRESSAO_OITAVOS"};
        for (const char *campo : {"VALOR", "EXTENSO1", "EXTENSO2", "NOMINAL", "DATA", "ANO"})
            c << QStringLiteral("LINHA_%1").arg(campo) << QStringLiteral("COLUNA_%1").arg(campo);
        c << "LINHA_VENCIMENTO" << "COLUNA_VENCIMENTO";
        for (const char *cheque : {"CHEQUE2", "CHEQUE3"})
            for (const char *campo : {"VALOR", "EXTENSO1", "EXTENSO2", "NOMINAL", "DATA", "ANO"})
                c << QStringLiteral("LINHA_%1_%2").arg(campo, cheque) << QStringLiteral("COLUNA_%1_%2").arg(campo, cheque);
        c << "DESCRICAO_VENCIMENTO" << "ANO_QUANTIDADE_CASAS"
          << "REMESSA_PAGAMENTO_ELETRONICO" << "RETORNO_PAGAMENTO_ELETRONICO" << "LEIAUTE_PAGFOR" << "CODIGO_ISPB"
          << "VERSAO_LEIAUTE_ARQUIVO_PAGFOR" << "DENSIDADE_GRAVACAO_PAGFOR" << "NUMERO_INICIAL_REMESSA_PAGFOR"
          << "VERSAO_LEIAUTE_LOTE_PAGFOR" << "TIPO_NUMERACAO_BOLETO" << "NUMERO_DOCUMENTO_BOLETO"
          << "TAXA" << "ENDERECO" << "CIDADE" << "CEP" << "SEQUENCIAL_CONTA_GARANTIDA" << "INCIDE_FLUXO"
          << "SEQUENCIAL_CONTA_COBRANCA";
        return c;
    }();
    return colunas;
}

namespace {

QString Parametro(const QString &coluna)
{
    // A null first remittance number is stored as 1 by both the insert and the update, while the
    // other columns go in as plain parameters, for example :NOME.
    return coluna == QLatin1String("NUMERO_INICIAL_REMESSA_PAGFOR") ? QStringLiteral("nvl(:NUMERO_INICIAL_REMESSA_PAGFOR,1)")
                                                                     : ':' + coluna;
}

void MontaGravacao(db::TUpdateSQL &upd)
{
    // The key is also among the written columns, so the update sets CODIGO_BANCO while finding the
    // row by :OLD_CODIGO_BANCO.
    MontaAtualizacao(upd, QStringLiteral("TOLVA_FIN.BANCO"), ColunasGravadasBanco(), QStringLiteral("CODIGO_BANCO"),
                     QStringLiteral("/*PRG# 3466*/"), Parametro);
}

} // namespace
} // namespace bancos

TF_Banco::TF_Banco(QWidget *owner) : TF_EntryGrid2(owner, QStringLiteral("F_Banco"))
{
    SetCaption(QStringLiteral("Banco"));
    resize(760, 460);
    Q_Banco.Name = QStringLiteral("Q_Banco");
    // Wrapping the join makes NUMERO_CONTA and NOME_CONTA_CORRENTE ordinary columns of X, which an
    // outer condition or sort can name. The account's NOME needs its alias because B.* already
    // brings a NOME.
    Q_Banco.SQL().SetText(QStringLiteral(
        "SELECT * FROM (\n"
        "SELECT /*PRG# 3466*/ B.*, C.NUMERO_CONTA, C.NOME NOME_CONTA_CORRENTE\n"
        "  FROM TOLVA_FIN.BANCO B\n"
        "  LEFT OUTER JOIN TOLVA_FIN.CONTA_CORRENTE C ON C.SEQUENCIAL_CONTA_CORRENTE = B.SEQUENCIAL_CONTA_CORRENTE\n"
        ") X\n"
        "/* Clausula WHERE */\n"
        "/* Clausula ORDER BY */\n"
        "ORDER BY CODIGO_BANCO"));
    Q_Banco.SetCachedUpdates(true);
    UpdateSQL1.Name = QStringLiteral("UpdateSQL1");
    bancos::MontaGravacao(UpdateSQL1);
    Q_Banco.UpdateObject = &UpdateSQL1;
    Q_Banco.AfterInsert = [this](db::TDataSet &d) { Q_BancoAfterInsert(d); };
    Q_Banco.BeforePost = [this](db::TDataSet &d) { Q_BancoBeforePost(d); };
    // The handler reads DBGrid1 when it runs, so the query must not be opened before the grid
    // below has been created.
    Q_Banco.AfterOpen = [this](db::TDataSet &d) { Pesquisa::AjustaColunas(DBGrid1, d); };
    DS_Banco.Name = QStringLiteral("DS_Banco");
    DS_Banco.SetDataSet(&Q_Banco);

    DBGrid1 = new ui::TDBGrid(this, QStringLiteral("DBGrid1"));
    DBGrid1->SetAlign(ui::alClient);
    DBGrid1->ReadOnly = true;
    DBGrid1->SetDataSource(&DS_Banco);
    DBGrid1->OnDblClick = [this](QObject *s) { DBGrid1DblClick(s); };
    DBGrid1->OnTitleClick = [this](QObject *, ui::TGridColumn *c) { DBGrid1TitleClick(c); };
    B_Print->SetEnabled(true);
}

TF_Banco::~TF_Banco()
{
    if (F_Banco == this)
        F_Banco = nullptr;
    // The query and data source are members and die before the base class deletes the child
    // widgets. Without this step the grid would still point at them in between.
    bancos::DesligaDados(this);
    DS_Banco.SetDataSet(nullptr);
}

void TF_Banco::FormCreate(QObject *Sender)
{
    TF_EntryGrid2::FormCreate(Sender);
    MainTable = &Q_Banco;
    Grid = DBGrid1;
    // There is one global detail form. One left from an earlier list is bound to that list's data
    // source, so it goes before the new one is made for this form.
    if (F_Banco_Detalhe)
        F_Banco_Detalhe->Free();
    F_Banco_Detalhe = ui::TForm::Create<TF_Banco_Detalhe>(this, this);
}

void TF_Banco::FormDestroy(QObject *Sender)
{
    if (F_Banco_Detalhe) {
        // The global is cleared before Free, so code that runs during the destruction finds null
        // and not a half-destroyed form.
        TF_Banco_Detalhe *detalhe = F_Banco_Detalhe;
        F_Banco_Detalhe = nullptr;
        detalhe->Free();
    }
    TF_EntryGrid2::FormDestroy(Sender);
    if (F_Banco == this)
        F_Banco = nullptr;
}

void TF_Banco::B_NovoClick(QObject *) { F_Banco_Detalhe->NovoRegistro(Q_Banco); }

void TF_Banco::B_AlteraClick(QObject *) { F_Banco_Detalhe->AlteraRegistro(Q_Banco); }

void TF_Banco::B_ExcluiClick(QObject *) { F_Banco_Detalhe->ExcluiRegistro(Q_Banco); }

void TF_Banco::B_PrintClick(QObject *Sender)
{
    // Grid is inherited and can be reassigned, so it is pointed back at the bank list before the
    // base class prints.
    Grid = DBGrid1;
    TF_EntryGrid2::B_PrintClick(Sender);
}

void TF_Banco::DBGrid1DblClick(QObject *) { B_Altera->ClickIfEnabled(); }

void TF_Banco::DBGrid1TitleClick(ui::TGridColumn *Column) { OnCliqueTitulo(Column); }

void TF_Banco::Q_BancoAfterInsert(db::TDataSet &d)
{
    d.FieldByName("BANCO_CORRESPONDENTE").SetAsInteger(0);
    d.FieldByName("TIPO_NUMERACAO_BOLETO").SetAsString("B");
    d.FieldByName("NUMERO_DOCUMENTO_BOLETO").SetAsString("T");
    for (const char *c : {"QUANTIDADE_LINHAS", "LARGURA", "QUANTIDADE_CHEQUES", "IMPRESSAO_OITAVOS"})
        d.FieldByName(c).SetAsInteger(0);
    // Every line and column of the printed fields, for the three cheques of
    // a sheet; the due date stays empty.
    for (const QString &c : bancos::ColunasGravadasBanco())
        if ((c.startsWith("LINHA_") || c.startsWith("COLUNA_")) && !c.contains("VENCIMENTO"))
            d.FieldByName(c).SetAsInteger(0);
    d.FieldByName("ANO_QUANTIDADE_CASAS").SetAsInteger(4);
    d.FieldByName("DESCRICAO_VENCIMENTO").SetAsString(QStringLiteral("BOM PARA "));
    // Must be one of the items of the detail's Leiaute box, which takes its value from a fixed
    // list.
    d.FieldByName("LEIAUTE_PAGFOR").SetAsString(QStringLiteral("CNAB 240"));
    d.FieldByName("NUMERO_INICIAL_REMESSA_PAGFOR").SetAsInteger(1);
}

void TF_Banco::Q_BancoBeforePost(db::TDataSet &d)
{
    db::TQuery q(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("Select /*PRG# 3466*/ sequencial_conta_corrente from tolva_fin.conta_corrente "));
    q.SQL().Add(QStringLiteral("Where numero_conta = :conta"));
    q.ParamByName("conta").SetAsString(d.FieldByName("NUMERO_CONTA").AsString());
    q.Open();
    d.FieldByName("SEQUENCIAL_CONTA_CORRENTE").SetValue(q.IsEmpty() ? QVariant() : q.Fields(0).Value());
    db::TField &inicial = d.FieldByName("NUMERO_INICIAL_REMESSA_PAGFOR");
    // Null, 0 and negative numbers become 1; a value such as 7 is kept.
    if (inicial.IsNull() || inicial.AsFloat() < 1)
        inicial.SetAsInteger(1);
}

void TF_Banco::Q_ContaAfterInsert(db::TDataSet &d)
{
    d.FieldByName("SEQUENCIAL_CONTA_CORRENTE").SetAsFloat(U_TOLVA::ProximoValorSequence("tolva_fin.sq_conta_corrente"));
}
