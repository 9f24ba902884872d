// Barcode types and the boleto-field grid: the type edits, their lookups and
// F3 keys, the grid of mapped fields kept in memory and written back into the
// instruction, and the split of a code into the mapped columns.
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Boleto.h"

#include "frame/common/U_TOLVA.h"
#include "frame/forms/U_PesquisaGlobal.h"
#include "modality/CodigoBarras.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/ui/Interaction.h"

#include <map>

namespace modalidade {

// The table is built once and lives until the program ends, so pointers and references to its rows
// stay valid; the handlers wired in Liga depend on that. The second value limits a row to one file
// layout: -1 fits both, 0 everything but "CNAB 240", 1 only "CNAB 240". A list such as {"30, 31"}
// is one single string and needs the contained match that TipoBoleto applies when contido is set.
const QList<MembroBoleto> &MembrosBoleto()
{
    // clang-format off
    static const QList<MembroBoleto> m{
        {1, -1, "edtCodBarBB", "rgTipoLayoutBB", "dbtTipoCodBarBB", "psqTipoCodBarBB", "lblTipoCodBarBB", "dbtCodBancoFornBB", "dbeCampoBoletoBB",
         {"30", "31"}, false, false, false, false, false, 0, true, "btnApagaCodBarBB"},
        {33, -1, "edtCodBarSantander", "rgTipoLayoutSantander", "dbtTipoCodBarSantander", "psqTipoCodBarSantander", "lblTipoCodBarSantander",
         "dbtCodBancoFornSantander", "dbeCampoBoletoSantander", {"11", "30", "31"}, false, false, true, false, false, 0, true, {}},
        {41, -1, "edtBanrisulCodBarraTT", "rgpBanrisulTipoLayout", "edtBanrisulTipoCodBarraTT", "btnBanrisulTipoCodigoBarra",
         "LblTipoCodigoBarraBanrisul", "edtBanrisulBancoFornecedorTT", "edtBanrisulCampoCodBarraTT", {"30, 31"}, true, true, false, false, false,
         1, true, "btnBanrisulCodBarraLimpa"},
        {237, 0, "ed_Codigo_Barra", "rg_Linha_Barra", "dbtTipoCodBar", "psqTipoCodBar", "lblTipoCodBar", "edBanco", "dbeCampoBoletoBrd",
         {"31"}, false, false, false, false, false, 0, true, {}},
        {237, 1, "edtCodBarBradesco", "rgTipoLayoutBradesco", "dbtTipoCodBarBradesco", "psqTipoCodBarbradesco", "lblTipoCodBarBradesco",
         "dbtCodBancoFornBradesco", "DBEdit157", {"19", "30", "31"}, false, false, false, false, false, 0, true, {}},
        {341, -1, "edtCodBarItau", "rgTipoLayoutItau", "dbtTipoCodBarItau", "psqTipoCodBarItau", "lblTipoCodBarItau", "dbtCodBancoFornItau",
         "dbeCampoBoletoItau", {"13", "19", "28", "30", "31"}, false, false, false, true, false, 0, true, {}},
        {356, -1, "edtCodBarReal", "rgTipoLayoutReal", "dbtTipoCodBarReal", "psqTipoCodBarReal", "lblTipoCodBarReal", "dbtCodBancoFornReal",
         "dbeCampoBoletoReal", {"30", "31"}, false, false, false, false, false, 0, true, {}},
        {399, -1, "edtCodBarHSBC", "rgTipoLayoutHSBC", "dbtTipoCodBarHSBC", "psqTipoCodBarHSBC", "lblTipoCodBarHSBC", "DBEdit13",
         "dbeCampoBoletoHSBC", {"31"}, false, false, false, false, false, 0, true, {}},
        {409, -1, "edtCodBarUnb", "rgTipoLayoutUnb", "dbtTipoCodBarUnb", "psqTipoCodBarUnb", "lblTipoCodBarUnb", "dbtCodBancoFornUnb",
         "dbeCampoBoletoUnb", {"30", "31"}, false, false, false, false, false, 0, true, {}},
        {422, -1, "edtSafraCodBarraTT", "rgpSafraTipoLayout", "edtSafraTipoCodBarraTT", "btnSafraTipoCodigoBarra", "LblTipoCodigoBarraSafra",
         "edtSafraBancoFornecedorTT", "edtSafraCampoCodBarraTT", {"CAB, COB"}, true, true, false, true, false, 1, true, "btnSafraCodBarraLimpa"},
        {637, -1, "edtSofisaCodBarraTT", "rgpSofisaTipoLayout", "edtSofisaTipoCodBarraTT", "btnSofisaTipoCodigoBarra", "LblTipoCodigoBarraSofisa",
         "edtSofisaBancoFornecedorTT", "edtSofisaCampoCodBarraTT", {"30, 31"}, true, true, false, false, false, 1, true, "btnSofisaCodBarraLimpa"},
        {745, -1, "edtCodBarCtb", "rgTipoLayoutCtb", "dbtTipoCodBarCtb", "psqTipoCodBarCtb", "lblTipoCodBarCtb", "dbtCodBancoFornCtb",
         "dbeCampoBoletouCtb", {"081"}, false, false, false, false, true, 0, true, {}},
        {748, -1, "Edt_CodBarraSicredi", "RdGTipoLayoutSicredi", "DBEd_TipoCodBarSicredi", "SpB_TipoCodigoBarraSicredi",
         "LblTipoCodigoBarraSicredi", "DBEdt_CodBancoFornSicredi", "DBEdit210", {"30, 31"}, true, true, false, false, false, 2, true,
         "SpB_CodigoBarraSicredi"},
        {756, -1, "EdtCodBarraSicoob", "RdGTipoLayoutSicoob", "DBEdTipoCodBarSicoob", "SpBTipoCodigoBarraSicoob", "LblTipoCodigoBarraSicoob",
         "DBEdtCodBancoFornSicoob", "DBEdit184", {"30, 31"}, true, true, false, false, false, 1, false, "SpBCodigoBarraSicoob"},
    };
    // clang-format on
    return m;
}

// Returns the first row that fits, so rows sharing a bank must differ in cnab240. Bank 237 with
// "CNAB 240" finds the row of edtCodBarBradesco; with any other layout text it finds the one of
// ed_Codigo_Barra. A bank without a row gives nullptr, which callers must test.
const MembroBoleto *MembroBoletoDoBanco(double banco, const QString &leiautePagfor)
{
    const int cnab240 = leiautePagfor == QLatin1String("CNAB 240") ? 1 : 0;
    for (const MembroBoleto &m : MembrosBoleto())
        if (m.banco == banco && (m.cnab240 < 0 || m.cnab240 == cnab240))
            return &m;
    return nullptr;
}

bool TipoBoleto(const MembroBoleto &m, const QString &modalidade)
{
    // With contido the modality is looked for inside the one string: "31" is found in "30, 31". An
    // empty modality has to be ruled out first, since every string contains the empty one. Without
    // contido a whole entry must match, so "081" is accepted for bank 745 but "81" is not.
    if (m.contido)
        return !modalidade.isEmpty() && m.tiposBoleto.value(0).contains(modalidade);
    return m.tiposBoleto.contains(modalidade);
}

bool ColunaProtegida(const QString &coluna)
{
    // These columns say which instruction, title, bank and barcode type the row belongs to, so a
    // configured map must not overwrite them. The comparison ignores case and outer spaces: "
    // id_tipo_codbar " is refused as well.
    static const QStringList chaves{"ID_TITULO_PAGAR_MODALIDADE", "SEQUENCIAL_TITULO_PAGAR", "CODIGO_BANCO_MODALIDADE",
                                    "MODALIDADE_PAGAMENTO", "ID_TIPO_CODBAR", "LEIAUTE_PAGFOR"};
    return chaves.contains(coluna.trimmed(), Qt::CaseInsensitive);
}

void AcrescentaPasso(TF_Titulo_Pagar_Detalhe_Modalidade &f, const QString &rotina, std::function<void()> passo)
{
    // The earlier routine is copied before its slot is replaced; the new one calls that copy. New
    // steps therefore run first, the latest added before all others, and a step that throws keeps
    // the earlier ones from running. The copy is empty if nothing was registered under the name,
    // hence the test before the call.
    auto anterior = f.Rotinas[rotina];
    f.Rotinas[rotina] = [anterior, passo](const QString &a) {
        passo();
        if (anterior)
            anterior(a);
    };
}

double BuscaTipoCodBarPadrao(double banco)
{
    std::unique_ptr<db::TQuery> q;
    U_TOLVA::AbreConsulta(q,
                          QStringLiteral("SELECT /*PRG #6018 */ ID_TIPO_CODBAR FROM TOLVA_FIN.TIPO_CODBAR"
                                         " WHERE CODIGO_BANCO = :codigo_banco AND CODIGO_BARRA_PADRAO = 1"),
                          {{QStringLiteral("codigo_banco"), banco}});
    // Zero stands for a bank that has no default type.
    return q->IsEmpty() ? 0 : q->FieldByName(QStringLiteral("ID_TIPO_CODBAR")).AsFloat();
}

namespace {

bool Vazio(const QVariant &v) { return !v.isValid() || v.isNull() || v.toString().isEmpty(); }

const MembroBoleto *Membro(const TF_Titulo_Pagar_Detalhe_Modalidade &f)
{
    // Without an open main table there is no bank to read, so the callers get nullptr and do
    // nothing.
    if (!f.MainTable || !f.MainTable->Active())
        return nullptr;
    return MembroBoletoDoBanco(f.BancoModalidade(), f.leiautePagfor);
}

int Leiaute(const TF_Titulo_Pagar_Detalhe_Modalidade &f, const MembroBoleto &m)
{
    // The index is used directly as the Tipo of the configuration queries. A missing radio group
    // gives -1.
    auto *g = f.C<ui::TCustomRadioGroup>(m.leiaute);
    return g ? g->ItemIndex() : -1;
}

double TipoCodBar(const TF_Titulo_Pagar_Detalhe_Modalidade &f) { return f.Valor(QStringLiteral("ID_TIPO_CODBAR")).toDouble(); }

// The column a map names, refused when it is no column of the instruction
// or one of its keys.
db::TField &ColunaMapeada(const TF_Titulo_Pagar_Detalhe_Modalidade &f, const QString &nome)
{
    // A protected name is treated just like an unknown one, so both end in the same exception and
    // callers always receive a usable field.
    db::TField *c = ColunaProtegida(nome) ? nullptr : f.Campo(nome);
    if (!c)
        throw rtl::Exception(QStringLiteral("O campo \"%1\" da parametrização do código de barras não pode ser preenchido!")
                                 .arg(nome));
    return *c;
}

QString TextoGrade(const db::TField &c)
{
    // Numbers lose needless decimals: 150.00 is shown as "150". An empty text becomes one space,
    // because Oracle takes an empty string for null.
    if (c.DataType() == db::ftFloat)
        return rtl::FormatFloat(QStringLiteral("0.##"), c.AsFloat());
    const QString t = c.AsString();
    return t.isEmpty() ? QStringLiteral(" ") : t;
}

} // namespace

// Rebuilds the grid from the columns mapped for the current barcode type and layout, with the
// values the instruction holds now. When the bank has no row, the layout control is missing or no
// type is set, it returns before touching the grid, which keeps its former rows.
void AtualizaGridCamposBoleto(TF_Titulo_Pagar_Detalhe_Modalidade &f)
{
    const MembroBoleto *m = Membro(f);
    if (!m || !f.C(m->leiaute))
        return;
    if (f.Valor(QStringLiteral("ID_TIPO_CODBAR")).toString().isEmpty())
        return;
    std::unique_ptr<db::TQuery> mapa;
    U_TOLVA::AbreConsulta(mapa,
                          QStringLiteral("Select /*PRG #6018 */ Distinct C.DESCRICAO, C.NOME_CAMPO   From tolva_fin.V_Config_Boleto C"
                                         "  Where NVL(C.Id_Tipo_CodBar,0) = :Id_Tipo_CodBar    and C.Tipo                  = :Tipo "),
                          {{QStringLiteral("Id_Tipo_CodBar"), TipoCodBar(f)}, {QStringLiteral("Tipo"), Leiaute(f, *m)}});
    // Closed before the map is examined, so a type without mapped fields leaves the grid inactive.
    // SetaValorCampoBoleto then finds nothing to copy, instead of rows belonging to the previous
    // type.
    f.Q_Grid.Close();
    if (mapa->IsEmpty())
        return;
    // One row per mapped field, every value bound: the grid lives in memory
    // and its texts never become SQL.
    QStringList selects;
    // Each entry holds description, value and column name, in that order; the binding loop below
    // relies on these positions.
    QList<QStringList> linhas;
    for (mapa->First(); !mapa->Eof(); mapa->Next()) {
        const QString nome = mapa->FieldByName(QStringLiteral("NOME_CAMPO")).AsString();
        // A key column is never offered for editing; the split refuses it.
        if (ColunaProtegida(nome))
            continue;
        // ColunaMapeada throws on a name that is no column of the instruction, so a wrong map
        // stops the rebuild with the grid still closed.
        linhas << QStringList{mapa->FieldByName(QStringLiteral("DESCRICAO")).AsString(), TextoGrade(ColunaMapeada(f, nome)), nome};
        const int i = int(linhas.size());
        // The number comes from the size after the append, so it starts at 1. Two mapped fields
        // give one SELECT with :D1, :V1, :N1 and a second with :D2, :V2, :N2, joined by UNION ALL.
        selects << QStringLiteral("SELECT /*PRG #6018 */ :D%1 DESCRICAO_CAMPO, :V%1 VALOR_CAMPO, :N%1 NOME_CAMPO FROM DUAL").arg(i);
    }
    // The map can hold rows and still yield none here, when all of them name key columns; there
    // would be no statement to open.
    if (linhas.isEmpty())
        return;
    f.Q_Grid.SQL().SetText(selects.join(QStringLiteral(" UNION ALL ")));
    // The list counts from 0 and the parameters from 1, so entry 0 fills D1, V1 and N1.
    for (int i = 0; i < linhas.size(); ++i) {
        f.Q_Grid.ParamByName(QStringLiteral("D%1").arg(i + 1)).SetAsString(linhas[i][0]);
        f.Q_Grid.ParamByName(QStringLiteral("V%1").arg(i + 1)).SetAsString(linhas[i][1]);
        f.Q_Grid.ParamByName(QStringLiteral("N%1").arg(i + 1)).SetAsString(linhas[i][2]);
    }
    // The result columns are bare parameters and have no table column to take a type from, so type
    // and length are declared before the query is opened.
    for (const char *c : {"DESCRICAO_CAMPO", "VALOR_CAMPO", "NOME_CAMPO"})
        f.Q_Grid.DeclareFieldType(QString::fromLatin1(c), db::ftString, 4000);
    f.Q_Grid.Open();
}

namespace {

void SetaValorCampoBoleto(TF_Titulo_Pagar_Detalhe_Modalidade &f, bool todosCampos)
{
    db::TQuery &g = f.Q_Grid;
    if (!f.EditandoOuInserindo() || !g.Active() || g.IsEmpty())
        return;
    auto copia = [&] {
        const QString nome = g.FieldByName(QStringLiteral("NOME_CAMPO")).AsString();
        // The name passes through ColunaMapeada again, so a key column is refused here too; a row
        // with a blank name is skipped.
        if (!nome.trimmed().isEmpty())
            ColunaMapeada(f, nome).SetAsString(g.FieldByName(QStringLiteral("VALOR_CAMPO")).AsString());
    };
    if (!todosCampos) {
        copia();
        return;
    }
    // This walk moves the grid's own cursor and leaves it after the last row.
    for (g.First(); !g.Eof(); g.Next())
        copia();
}

} // namespace

// Splits the typed code into the mapped columns. False means there was nothing to split: no row
// for the bank, a missing control or no code. True means the code was accepted, even if no column
// is mapped. A refused code ends in Abort and returns nothing.
bool SetarCodBarraBoleto(TF_Titulo_Pagar_Detalhe_Modalidade &f)
{
    const MembroBoleto *m = Membro(f);
    if (!m)
        return false;
    auto *edit = f.C<ui::TCustomEdit>(m->codigo);
    if (!edit || !f.C(m->leiaute))
        return false;
    const QString codigo = edit->Text();
    if (codigo.isEmpty() || codigo == QLatin1String("!"))
        return false;
    // The destructor rebuilds the grid on every way out from here on, whether by return or by
    // Abort, so no exit needs a call of its own. The exits above this point leave the grid alone.
    struct Atualiza {
        TF_Titulo_Pagar_Detalhe_Modalidade &f;
        ~Atualiza() { AtualizaGridCamposBoleto(f); }
    } atualiza{f};
    const int leiaute = Leiaute(f, *m);
    // The second argument says whether the second item of the layout group is selected, since the
    // index counts from 0.
    if (const auto recusa = RecusaCodigoBoleto(codigo, leiaute == 1)) {
        ui::MessageDlg(*recusa, ui::mtError, ui::mbOK);
        rtl::Abort();
    }
    // The window function puts the furthest position used by any piece on every row. Pieces at 1
    // with length 3 and at 20 with length 25 give 3 and 44, so each row carries 44. The order by
    // Ordem matters because pieces of one column are joined in that order.
    std::unique_ptr<db::TQuery> mapa;
    U_TOLVA::AbreConsulta(mapa,
                          QStringLiteral("Select /*PRG #6018 */ C.* , MAX(C.posicao + C.tamanho - 1) over() posicao_maxima"
                                         "   From tolva_fin.V_Config_Boleto C  Where C.Id_Tipo_CodBar = :Id_Tipo_CodBar"
                                         "    and Tipo             = :Tipo  Order By Ordem"),
                          {{QStringLiteral("Id_Tipo_CodBar"), TipoCodBar(f)}, {QStringLiteral("Tipo"), leiaute}});
    if (mapa->IsEmpty()) {
        // Remembers the code as dealt with although no column was filled. The same mark is set at
        // the end of the method only after every column is written, so a refused code is never
        // marked.
        edit->setProperty("modalidadeCodigoSeparado", codigo);
        return true;
    }
    const int maxima = mapa->FieldByName(QStringLiteral("posicao_maxima")).AsInteger();
    // With a furthest position of 44, a code of 43 characters is refused. Without this test mid
    // would silently return a shortened or empty last piece.
    if (codigo.size() < maxima) {
        ui::MessageDlg(QStringLiteral("Atenção! Quantidade de dígitos do Código de Barra é insuficiente para a parametrização desse "
                                      "banco!\rExistem campos parametrizados que vão até a posição %1 e o código de barras informado "
                                      "possui apenas %2 posições.")
                           .arg(maxima)
                           .arg(codigo.size()),
                       ui::mtError, ui::mbOK);
        rtl::Abort();
    }
    // Every piece and column is checked before the first is written.
    std::map<QString, QVariant> valores;
    // Both maps use the trimmed upper-case name as key, so pieces whose map entries differ only in
    // case still meet in the same column.
    std::map<QString, db::TField *> colunas;
    for (mapa->First(); !mapa->Eof(); mapa->Next()) {
        const QString nome = mapa->FieldByName(QStringLiteral("NOME_CAMPO")).AsString().trimmed().toUpper();
        db::TField &c = ColunaMapeada(f, nome);
        // POSICAO counts from 1 and mid from 0. Position 20 with length 5 starts at index 19 and
        // takes characters 20 to 24.
        const QString peca = codigo.mid(mapa->FieldByName(QStringLiteral("POSICAO")).AsInteger() - 1,
                                        mapa->FieldByName(QStringLiteral("TAMANHO")).AsInteger());
        const bool real = c.DataType() == db::ftFloat;
        auto it = valores.find(nome);
        QVariant novo;
        if (it == valores.end()) {
            // The amount stands in the code as cents without a separator: "0000012345" becomes
            // 123.45. Other numeric columns take the digits as they are.
            if (nome == QLatin1String("VALOR_DOCUMENTO"))
                novo = rtl::StrToFloat(peca) / 100.0;
            else if (real)
                novo = rtl::StrToFloat(peca);
            else
                novo = peca;
        } else if (real) {
            // A further piece of a numeric column is appended as digits, not added. "001" is held
            // as 1, and a following "23" makes "123", so 123. Zeros leading the later piece count:
            // 12 followed by "05" gives 1205.
            novo = rtl::StrToFloat(rtl::FormatFloat(QStringLiteral("0.##"), it->second.toDouble()) + peca);
        } else {
            // Text pieces keep all their zeros: "001" and "23" give "00123".
            novo = it->second.toString() + peca;
        }
        valores[nome] = novo;
        colunas[nome] = &c;
    }
    // Writes in alphabetical order of the names; the order of the map rows has already done its
    // work in joining the pieces.
    for (const auto &[nome, v] : valores)
        colunas[nome]->SetValue(v);
    edit->setProperty("modalidadeCodigoSeparado", codigo);
    return true;
}

} // namespace modalidade

using namespace modalidade;

namespace {

const QString TituloAdvertencia = QStringLiteral(".:: Advertência ::.");
const QString InformeBanco = QStringLiteral("Informe o banco do fornecedor/pagamento para continuar!");

void Foca(QWidget *w)
{
    // Does nothing for a missing widget or one that cannot take the focus now, so callers can pass
    // the result of a lookup by name untested.
    if (ui::TControl *c = ui::AsControl(w); c && c->CanFocus())
        c->SetFocus();
}

bool SemBancoFornecedor(const TF_Titulo_Pagar_Detalhe_Modalidade &f, bool apara)
{
    // apara decides whether a bank made only of spaces counts as missing.
    const QString b = f.Valor(QStringLiteral("CODIGO_BANCO_FORNECEDOR")).toString();
    return (apara ? b.trimmed() : b).isEmpty();
}

void SaidaTipo(TF_Titulo_Pagar_Detalhe_Modalidade &f, const MembroBoleto &m)
{
    // With saidaTipo 2 an empty type may be left without any check. The other kinds demand the
    // supplier's bank even when no type is typed, and send the focus to the bank edit instead of
    // the type edit.
    const bool sicredi = m.saidaTipo == 2;
    if (!sicredi || !f.Valor(QStringLiteral("ID_TIPO_CODBAR")).toString().trimmed().isEmpty()) {
        if (SemBancoFornecedor(f, sicredi)) {
            ui::MessageBox(InformeBanco, TituloAdvertencia, ui::MB_ICONWARNING | ui::MB_OK);
            Foca(f.C(sicredi ? m.tipo : m.bancoFornecedor));
            rtl::Abort();
        }
        // Looks the description up by type and supplier bank together. When none is found the
        // label is cleared, so it does not go on naming the previous type.
        auto descricao = [&] {
            const QVariant d = U_TOLVA::BuscaCampo(QStringLiteral("Tolva_Fin.Tipo_CodBar"), QStringLiteral("descricao"),
                                                   QStringLiteral("Id_Tipo_CodBar"), QStringLiteral("Codigo_Banco = :codigo_banco"),
                                                   TipoCodBar(f),
                                                   {{QStringLiteral("codigo_banco"), f.Valor(QStringLiteral("CODIGO_BANCO_FORNECEDOR"))}});
            if (auto *l = f.C<ui::TLabel>(m.rotuloTipo))
                l->SetCaption(Vazio(d) ? QString() : d.toString());
        };
        // For saidaTipo 0 a failed lookup is dropped and the grid is still rebuilt. For 1 and 2
        // the exception leaves the method, so the grid stays as it was.
        if (m.saidaTipo == 0) {
            try {
                descricao();
            } catch (const rtl::EAbort &) {
                throw;
            } catch (...) {
                // The label keeps what it showed; the grid follows the type regardless.
            }
        } else {
            descricao();
        }
    }
    AtualizaGridCamposBoleto(f);
}

// Offers the barcode types of the supplier's bank and stores the chosen one in the instruction.
// The button's click leads here, and so does F3 on the rows that have f3 set.
void PesquisaTipo(TF_Titulo_Pagar_Detalhe_Modalidade &f, const MembroBoleto &m)
{
    Foca(f.C(m.tipo));
    // Without the supplier's bank there is no list of its types to offer.
    if (SemBancoFornecedor(f, false)) {
        Foca(f.C(m.bancoFornecedor));
        rtl::Abort();
    }
    // The search form is shared, so its statement and options are set anew before each Open.
    // ResultField 2 asks for the second column, the type's id, which is what ID_TIPO_CODBAR needs.
    F_PesquisaGlobal->Query.SQL().SetText(QStringLiteral("SELECT /*PRG #6018 */ descricao \"Descrição\", id_tipo_codbar \"Código\"\n"
                                                         "  FROM Tolva_Fin.tipo_codbar\n"
                                                         " WHERE Codigo_Banco = :codigo_banco\n"
                                                         "   AND descricao    like :wordsearch "));
    F_PesquisaGlobal->ResultField = 2;
    F_PesquisaGlobal->WordSearch = true;
    const QVariant r = F_PesquisaGlobal->Open({{QStringLiteral("codigo_banco"), f.Valor(QStringLiteral("CODIGO_BANCO_FORNECEDOR"))}});
    // No choice means no change: type, label and grid keep what they had.
    if (Vazio(r))
        return;
    f.Poe(QStringLiteral("ID_TIPO_CODBAR"), r.toDouble());
    // The same checks as on leaving the edit are run here, so that label and grid follow a type
    // set from the list.
    SaidaTipo(f, m);
}

void Liga(TF_Titulo_Pagar_Detalhe_Modalidade &f)
{
    TF_Titulo_Pagar_Detalhe_Modalidade *pf = &f;
    f.Rotinas[QStringLiteral("AtualizaGridCamposBoleto")] = [pf](const QString &) { AtualizaGridCamposBoleto(*pf); };
    f.Rotinas[QStringLiteral("SetarCodBarraBoleto")] = [pf](const QString &) { SetarCodBarraBoleto(*pf); };
    f.Rotinas[QStringLiteral("SetaValorCampoBoleto")] = [pf](const QString &todos) {
        // Routines take text: "True" in any case means the whole grid, while anything else, an
        // empty argument included, means the current row.
        const bool todosCampos = todos.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        // Before the row is posted a code typed but not yet split is checked and split, or the save is refused.
        if (todosCampos)
            pf->ExecutaRotina(QStringLiteral("ConfereCodigosPendentes"));
        SetaValorCampoBoleto(*pf, todosCampos);
    };
    // The controls of every bank present on the form are wired, not just those of the current one.
    // The lambdas hold references to table rows, which is sound because the table is static. A row
    // whose type edit or button is missing is skipped completely, its value edit included.
    for (const MembroBoleto &m : MembrosBoleto()) {
        auto *tipo = f.C<ui::TCustomEdit>(m.tipo);
        auto *botao = f.C<ui::TSpeedButton>(m.botaoTipo);
        if (!tipo || !botao)
            continue;
        tipo->OnExit = [pf, &m](QObject *) { SaidaTipo(*pf, m); };
        botao->OnClick = [pf, &m](QObject *) { PesquisaTipo(*pf, m); };
        // The key acts only while the type could also be typed by hand, and goes through the
        // button, so a disabled button blocks it too.
        if (m.f3)
            tipo->OnKeyDown = [tipo, botao](QObject *, ui::Word &k, ui::TShiftState) {
                if (k == ui::VK_F3 && tipo->Enabled() && !tipo->ReadOnly())
                    botao->ClickIfEnabled();
            };
        // Leaving the value edit copies just the current grid row, so an edited field reaches the
        // instruction before the whole grid is copied.
        if (ui::TControl *valor = ui::AsControl(f.C(m.valorGrade)))
            valor->OnExit = [pf](QObject *) { SetaValorCampoBoleto(*pf, false); };
    }
}

// Runs during static initialisation and registers this Liga under its family name.
const bool registrada = RegistraFamiliaModalidade(QStringLiteral("GridBoleto"), Liga);

} // namespace
