/*
 * Copies one barcode type, with its field map, to a destination bank chosen in a small dialog.
 * Whoever opens the dialog has to set idTipoCodBarOrigem, since this class only reads it. The
 * destination code is typed or picked from the search, and both ways end in edtBancoExit, which
 * shows the bank's name. B_OKClick then checks the code against the bank table, settles who owns
 * the transaction and lets Q_ExecCopia do the inserts.
 */
#include "banks/U_Copia_Config_Boleto.h"

#include "banks/BancoRotinas.h"

#include "frame/common/U_TOLVA.h"
#include "frame/forms/U_PesquisaGlobal.h"

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/rtl/Exceptions.h"

TF_Copia_Config_Boleto::TF_Copia_Config_Boleto(QWidget *owner) : TFilter(owner, QStringLiteral("F_Copia_Config_Boleto"))
{
    SetCaption(QStringLiteral("Copiar Configuração do Boleto de um Banco para Outro"));
    resize(520, 150);
    Panel1 = new ui::TPanel(this, QStringLiteral("Panel1"));
    Panel1->SetAlign(ui::alClient);
    // Makes the bold labels that hold the origin's values; no caption is set on them here.
    auto valor = [this](const char *name, int y) {
        auto *l = new ui::TLabel(Panel1, QString::fromLatin1(name));
        l->SetBounds(110, y, 390, 18);
        l->SetFontBold(true);
        return l;
    };
    bancos::Rotulo(Panel1, QStringLiteral("Label1"), QStringLiteral("Banco Origem"), 12, 14);
    L_BancoOrigem = valor("L_BancoOrigem", 14);
    bancos::Rotulo(Panel1, QStringLiteral("Label2"), QStringLiteral("Tipo CodBar"), 12, 40);
    L_TipoCodBarOrigem = valor("L_TipoCodBarOrigem", 40);
    bancos::Rotulo(Panel1, QStringLiteral("Label3"), QStringLiteral("Banco Destino"), 12, 72);
    edtBanco = new ui::TNumEdit(Panel1, QStringLiteral("edtBanco"));
    edtBanco->Decimals = 0;
    edtBanco->DisplayFormat = QStringLiteral("0");
    edtBanco->SetBounds(110, 68, 70, 22);
    edtBanco->OnExit = [this](QObject *s) { edtBancoExit(s); };
    edtBanco->OnKeyDown = [this](QObject *s, ui::Word &k, ui::TShiftState sh) { edtBancoKeyDown(s, k, sh); };
    b_banco = new ui::TSpeedButton(Panel1, QStringLiteral("b_banco"));
    b_banco->SetCaption(QStringLiteral("..."));
    b_banco->SetBounds(184, 68, 24, 22);
    b_banco->OnClick = [this](QObject *s) { b_bancoClick(s); };
    Label36 = new ui::TLabel(Panel1, QStringLiteral("Label36"));
    Label36->SetBounds(216, 71, 290, 18);
}

void TF_Copia_Config_Boleto::edtBancoKeyDown(QObject *, ui::Word &Key, ui::TShiftState)
{
    if (Key == ui::VK_F3)
        b_banco->ClickIfEnabled();
}

void TF_Copia_Config_Boleto::b_bancoClick(QObject *)
{
    // The search form is a shared global, so its query is closed and emptied before this dialog's
    // statement goes in; otherwise the new lines would be added to an earlier caller's SQL.
    TF_PesquisaGlobal &p = *F_PesquisaGlobal;
    p.Query.Close();
    p.Query.SQL().Clear();
    p.Query.SQL().Add(QStringLiteral("SELECT /*PRG #3564*/ Nome \"Nome\", codigo_banco \"Código\" FROM TOLVA_FIN.Banco"));
    p.Query.SQL().Add(QStringLiteral(" WHERE nome like :wordsearch"));
    // Fields count from 1 here: 1 is the name and 2 is codigo_banco, the value Open() hands back.
    p.ResultField = 2;
    p.WordSearch = true;
    const QVariant codigo = p.Open();
    // A null means no bank was picked, and the code already typed stays as it was.
    if (rtl::VarIsNull(codigo))
        return;
    edtBanco->SetValue(codigo.toDouble());
    // The name lookup hangs on leaving the field, so it is run by hand for a code set from the
    // search.
    edtBancoExit(edtBanco);
}

void TF_Copia_Config_Boleto::edtBancoExit(QObject *)
{
    const double codigo = edtBanco->Value();
    // Zero stands for no bank and clears the name without a query. An unknown code comes back
    // null, which also turns into an empty caption.
    Label36->SetCaption(codigo != 0 ? U_TOLVA::BuscaCampo("TOLVA_FIN.Banco", "NOME", "CODIGO_BANCO", {}, codigo).toString()
                                    : QString());
}

void TF_Copia_Config_Boleto::Q_ExecCopia(double idOrigem, double destino)
{
    db::TQuery tipo(QStringLiteral("Data_Base"));
    tipo.SQL().SetText(QStringLiteral("SELECT /*PRG #3564*/ DESCRICAO FROM tolva_fin.tipo_codbar WHERE id_tipo_codbar = :id_tipo_codbar_origem"));
    tipo.ParamByName("id_tipo_codbar_origem").SetAsFloat(idOrigem);
    tipo.Open();
    // Tested before the sequence is asked for, so a vanished origin uses up no new id.
    if (tipo.IsEmpty())
        return;
    // This one id goes into the new type row and into every map row below, which ties the copy
    // together.
    const double novo = U_TOLVA::ProximoValorSequence("tolva_fin.sq_tipo_codbar");
    db::TQuery insere(QStringLiteral("Data_Base"));
    // The insert names only id, bank and description, so the origin's CODIGO_BARRA_PADRAO mark is
    // not carried over.
    insere.SQL().SetText(QStringLiteral(
        "INSERT /*PRG #3564*/ INTO tolva_fin.tipo_codbar (id_tipo_codbar, codigo_banco, descricao)\n"
        "VALUES (:id_tipo_codbar, :Codigo_Banco_Destino, :descricao)"));
    insere.ParamByName("id_tipo_codbar").SetAsFloat(novo);
    insere.ParamByName("Codigo_Banco_Destino").SetAsFloat(destino);
    insere.ParamByName("descricao").SetValue(tipo.FieldByName("DESCRICAO").Value());
    insere.ExecSQL();

    db::TQuery campos(QStringLiteral("Data_Base"));
    // Reading in key order hands out the new keys in the order of the old ones: rows 10, 14 and 15
    // take the first, second and third number drawn.
    campos.SQL().SetText(QStringLiteral(
        "SELECT /*PRG #3564*/ ORDEM, DESCRICAO, NOME_CAMPO, POSICAO, TAMANHO, TIPO\n"
        "  FROM tolva_fin.config_boleto WHERE id_tipo_codbar = :id_tipo_codbar_origem\n"
        " ORDER BY sequencial_config_boleto"));
    campos.ParamByName("id_tipo_codbar_origem").SetAsFloat(idOrigem);
    campos.Open();
    db::TQuery campo(QStringLiteral("Data_Base"));
    campo.SQL().SetText(QStringLiteral(
        "INSERT /*PRG #3564*/ INTO tolva_fin.config_boleto\n"
        "  (sequencial_config_boleto, id_tipo_codbar, codigo_banco, ordem, descricao, nome_campo, posicao, tamanho, tipo)\n"
        "VALUES (:sequencial, :id_tipo_codbar, :Codigo_Banco_Destino, :ordem, :descricao, :nome_campo, :posicao, :tamanho, :tipo)"));
    for (campos.First(); !campos.Eof(); campos.Next()) {
        campo.ParamByName("sequencial").SetAsFloat(U_TOLVA::ProximoValorSequence("tolva_fin.sq_config_boleto"));
        campo.ParamByName("id_tipo_codbar").SetAsFloat(novo);
        campo.ParamByName("Codigo_Banco_Destino").SetAsFloat(destino);
        // Each column name in lower case is also its parameter name, so NOME_CAMPO fills
        // :nome_campo. A column added to the map has to go into this list, the select and the
        // insert together.
        for (const char *c : {"ORDEM", "DESCRICAO", "NOME_CAMPO", "POSICAO", "TAMANHO", "TIPO"})
            campo.ParamByName(QString::fromLatin1(c).toLower()).SetValue(campos.FieldByName(c).Value());
        campo.ExecSQL();
    }
}

void TF_Copia_Config_Boleto::B_OKClick(QObject *Sender)
{
    TFilter::B_OKClick(Sender);
    const double destino = edtBanco->Value();
    // The exit handler only leaves the name blank for an unknown code, so this is the check that
    // really stops the copy.
    if (rtl::VarIsNull(U_TOLVA::BuscaCampo("TOLVA_FIN.Banco", "CODIGO_BANCO", "CODIGO_BANCO", {}, destino))) {
        bancos::Adverte(QStringLiteral("Banco Destino informado (%1) não encontrado !\nInforme um Banco válido!")
                            .arg(edtBanco->Text()));
        return;
    }
    // Only a transaction of its own is committed or rolled back here; a
    // caller's stays open for the caller to end.
    db::TDatabase *base = db::TDatabase::Find(QStringLiteral("Data_Base"));
    // Has to be asked before StartTransaction, because afterwards InTransaction() is true whoever
    // opened it.
    const bool propria = !base->InTransaction();
    if (propria)
        base->StartTransaction();
    try {
        Q_ExecCopia(idTipoCodBarOrigem, destino);
    } catch (const std::exception &e) {
        // Asked again because the failure may itself have ended the transaction, leaving nothing
        // to roll back.
        if (propria && base->InTransaction())
            base->Rollback();
        bancos::Adverte(QStringLiteral("Problemas ao Copiar Tipo. Processo Cancelado!\n\n") + QString::fromUtf8(e.what()));
        return;
    }
    if (propria)
        base->Commit();
}
