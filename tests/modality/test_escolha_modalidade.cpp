// Every payment type of every bank tab picked from its combo as a clerk
// picks it, saved from the title detail, and read back from the database:
// the stored code is the one of the caption picked, and the stored caption
// is the item as it reads, nothing hidden after it.
#include "ModalidadeFixture.h"
#include "CodigosTeste.h"
#include "TelaTeste.h"

#include <map>

using namespace modalidadetest;
using namespace telateste;

namespace {

// Holds bare pointers and owns no text. The literals of the table live as long as the program, but
// captions read from the database need an owner that outlives the list, which is doBanco in the
// test.
struct Tipo {
    const char *legenda;
    const char *codigo;
};

// One combo with the types it must offer. A list written out here fixes captions, codes and order;
// an empty one is filled from the database during the test and fixes only captions and codes.
struct TiposDoBanco {
    double banco;
    const char *leiaute;
    const char *combo;
    QList<Tipo> tipos;  // in the order the Part lists them; empty: the bank's list in the database
};

// The captions and codes as the payment-type tables give them, item by item.
const QList<TiposDoBanco> &Combos()
{
    // Codes have meaning only within their bank: "05" is a savings credit for bank 1 and DARF
    // Simples for 409, and 745 uses three digits such as "071". Copying a row from one bank to
    // another is therefore not enough. The texts must match the combo items letter by letter,
    // including case and the spaces around slashes. Bank 237 has two entries with different
    // combos, and "30" and "31" even stand in a different order between its layouts.
    static const QList<TiposDoBanco> c{
        {1, "CNAB 240", "dbFormaLancamento",
         {{"Crédito em Conta Corrente", "01"}, {"Crédito Administrativo", "02"}, {"DOC/TED - Documento de Crédito", "03"},
          {"Cartão Salário", "04"}, {"Crédito em Conta Poupança", "05"}, {"OP à disposição", "10"},
          {"Liquidação de Títulos do próprio Banco", "30"}, {"Pagamento de Títulos de outros Bancos", "31"},
          {"Pagamento de Contas e Tributos com Código de Barras", "11"}, {"Tributo - DARF Normal", "16"},
          {"Tributo - GPS (Guia da Previdência Social)", "17"}, {"Tributo - DARF Simples", "18"}, {"Tributo - DARJ", "21"},
          {"Tributo - GARE-SP ICMS", "22"}, {"Tributo - GARE-SP DR", "23"}, {"Tributo - GARE-SP ITCMD", "24"}}},
        {356, "CNAB 240", "dbFormaLancamentoReal",
         {{"Crédito em Conta Corrente", "01"}, {"Cheque Pagamento / Administrativo", "02"}, {"DOC / TED", "03"},
          {"Recibo (OP à Disposição)", "10"}, {"Pagamento de Contas e Tributos com Código de Barras", "11"},
          {"Tributo - DARF Normal", "16"}, {"Tributo - GPS (Guia da Previdência Social)", "17"}, {"Tributo - DARF Simples", "18"},
          {"Pagamento com Autenticação", "20"}, {"Tributo - GARE SP ICMS", "22"}, {"Tributo - GARE SP DR", "23"},
          {"Tributo - GARE SP ITCMD", "24"}, {"Tributo - IPVA SP", "25"}, {"Tributo - Licenciamento SP", "26"},
          {"Tributo - DPVAT SP", "27"}, {"Liquidação de Títulos do Próprio Banco", "30"},
          {"Pagamento de Títulos de Outros Bancos", "31"}, {"TED - Outra Titularidade", "41"}, {"TED - Mesma Titularidade", "43"}}},
        {409, "CNAB 240", "dbFormaLancamentoUnb",
         {{"Crédito em Conta Corrente de Outros Bancos (DOC / TED)", "01"}, {"Crédito em Conta Corrente do Unibanco", "02"},
          {"OCT (Ordem de Créd. por Teleprocessamento)/Cobrança Especial", "03"}, {"Ordem Pagamento/Cheque Administrativo", "04"},
          {"Liquidação de Títulos do Próprio Banco", "30"}, {"Pagamento de Títulos de Outros Bancos", "31"},
          {"Tributo - DARF Simples", "05"}, {"Tributo - DARF Normal", "06"}, {"Tributo - GPS (Guia da Previdência Social)", "07"}}},
        {745, "CNAB 240", "dbFormaLancamentoCtb",
         {{"DOC COMPE", "071"}, {"Transf. de fundos de uma conta Citibank para outra conta Citibank", "072"},
          {"Cheque administrativo", "073"}, {"Pagamento de título bancário (Ficha de Compensação)", "081"}, {"TED (novo)", "083"}}},
        {341, "CNAB 240", "dbFormaLancamentoItau",
         {{"CRÉDITO EM CONTA CORRENTE NO ITAÚ", "01"}, {"CHEQUE PAGAMENTO/ADMINISTRATIVO", "02"}, {"DOC \"C\"", "03"},
          {"CRÉDITO EM CONTA POUPANÇA NO ITAÚ", "05"}, {"CRÉDITO EM CONTA CORRENTE DE MESMA TITULARIDADE", "06"},
          {"DOC \"D\"", "07"}, {"ORDEM DE PAGAMENTO À DISPOSIÇÃO", "10"}, {"PAGAMENTO DE CONCESSIONÁRIAS", "13"},
          {"DARF NORMAL", "16"}, {"GPS - GUIA DA PREVIDÊNCIA SOCIAL", "17"}, {"DARF SIMPLES", "18"}, {"IPTU", "19"},
          {"GARE - SP ICMS", "22"}, {"IPVA", "25"}, {"DPVAT", "27"}, {"GR-PR - COM CÓDIGO DE BARRAS", "28"},
          {"PAGAMENTO DE TÍTULOS EM COBRANÇA NO ITAÚ", "30"}, {"PAGAMENTO DE TÍTULOS EM COBRANÇA EM OUTROS BANCOS", "31"},
          {"TED - OUTRO TITULAR", "41"}, {"TED - MESMO TITULAR", "43"}, {"CARTÃO SALÁRIO", "60"}, {"PIX TRANSFERÊNCIA", "45"},
          {"PIX QR-CODE", "47"}}},
        {33, "CNAB 240", "dbFormaLancamentoSantander",
         {{"Crédito em Conta Corrente", "01"}, {"Transferências para outros bancos (DOC, TED CIP e TED STR)", "03"},
          {"Crédito em Conta Poupança", "05"}, {"Ordem de Pagamento/Recibo", "10"},
          {"Pagamento de Contas e Tributos com Código de Barras", "11"}, {"Tributo - DARF Normal", "16"},
          {"Tributo - GPS (Guia da Previdência Social)", "17"}, {"Tributo - DARF Simples", "18"}, {"Caixa \"Autenticação\"", "20"},
          {"Tributo - GARE SP ICMS", "22"}, {"Tributo - GARE SP DR", "23"}, {"Tributo - GARE SP ITCMD", "24"},
          {"Tributo - IPVA SP, RS e MG", "25"}, {"Tributo - LICENCIAMENTO SP, RS e MG", "26"},
          {"Tributo - DPVAT SP, RS e MG", "27"}, {"Liquidação de Títulos do Próprio Banco", "30"},
          {"Liquidação de Títulos outros Bancos", "31"}, {"Ordem de Crédito por Teleprocessamento - OCT", "35"}}},
        {237, "CNAB 240", "DBCBFormaLancamentoBradesco",
         {{"Cadastro de favorecidos", "99"}, {"Cartão Salário", "04"}, {"Cheque Pagamento / Administrativo", "02"},
          {"Crédito em Conta Corrente", "01"}, {"Crédito em Conta Poupança", "05"}, {"Débito em Conta Corrente", "50"},
          {"Depósito Judicial em Conta Corrente", "71"}, {"Depósito Judicial em Poupança", "72"}, {"DOC/TED", "03"},
          {"Extrato de Conta Corrente", "40"}, {"Extrato de Conta Investimento", "73"}, {"Extrato para Gestão de Caixa", "70"},
          {"Liquidação de Títulos do Próprio Banco", "30"}, {"OP à Disposição", "10"}, {"Pagamento com Autenticação", "20"},
          {"Pagamento de Contas e Tributos com Código de Barras", "11"}, {"Pagamento de Títulos de Outros Bancos", "31"},
          {"Pix QR-CODE", "47"}, {"Pix Transferência", "45"}, {"TED - Mesma Titularidade", "43"},
          {"TED - Outra Titularidade", "41"}, {"TED para Transferência de Conta Investimento", "44"},
          {"Tributo - DARF Normal", "16"}, {"Tributo - DARF Simples", "18"}, {"Tributo - DARJ", "21"}, {"Tributo - DPVAT", "27"},
          {"Tributo - GARE-SP DR", "23"}, {"Tributo - GARE-SP ICMS", "22"}, {"Tributo - GARE-SP ITCMD", "24"},
          {"Tributo - GPS (Guia da Previdência Social)", "17"}, {"Tributo - IPTU - Prefeituras", "19"}, {"Tributo - IPVA", "25"},
          {"Tributo - Licenciamento", "26"}}},
        {237, "PAGFOR", "DBComboBox1",
         {{"Crédito Conta Corrente", "01"}, {"Cheque OP - Ordem Pagamento", "02"}, {"DOC - Documento Ordem de Crédito", "03"},
          {"Crédito Conta Corrente Real Time", "05"}, {"TED CIP", "07"}, {"TED STR", "08"},
          {"Título de Terceiro (Boleto Bancário)", "31"}, {"Rastreamento de Titulo (DDA)", "30"}}},
        {399, "CNAB 240", "DBComboBox2",
         {{"Crédito Conta Corrente", "01"}, {"Crédito Administrativo", "02"}, {"DOC - Documento de Crédito", "03"},
          {"Crédito em Conta Poupança", "05"}, {"Emissão de Cheque Salário", "07"}, {"Arrecadação de Tributos Federais", "34"},
          {"Liquidação de Títulos em Carteira de Cobrança no HSBC", "30"},
          {"Liquidação de Títulos em Carteira em outros Bancos", "31"}}},
        {41, "CNAB 240", "cmbBanrisulModalidade", {}},
        {422, "CNAB 240", "cmbSafraModalidade", {}},
        {637, "CNAB 240", "cmbSofisaModalidade", {}},
        {756, "CNAB 240", "DBLkC_ModalidadeSicoob", {}},
        {748, "CNAB 240", "LkCSicrediModalidade", {}},
    };
    return c;
}

} // namespace

// For each type of each bank, the title is reopened, the type picked in the modal form, the
// instruction saved and its row read back and deleted. One type per save means that a wrong code
// is reported under its own caption by the two SCOPED_TRACE lines. The supplier is changed first,
// because the same supplier 4 must be acceptable to all the types in turn.
TEST_F(ModalidadeTest, CadaItemDeCadaComboGravaOCodigoDaSuaLegenda)
{
    // The supplier's account would pair a same-bank-only type with another bank.
    Executa(QStringLiteral("UPDATE TOLVA_MAT.FORNECEDOR SET CODIGO_BANCO = NULL, CODIGO_AGENCIA = NULL, DIGITO_AGENCIA = NULL,"
                           " CONTA_CORRENTE_FORNECEDOR = NULL, DIGITO_CONTA_CORRENTE = NULL WHERE CODIGO_FORNECEDOR = 4"));
    // The account is held in two places, the supplier's own columns and this table, so both are
    // emptied.
    Executa(QStringLiteral("DELETE FROM TOLVA_FIN.CONTA_CORRENTE_ENTIDADE WHERE ID_ENTIDADE = 4"));
    // A PIX transfer takes the supplier's key.
    Executa(QStringLiteral("UPDATE TOLVA_MAT.FORNECEDOR SET TIPO_CHAVE = '02', CHAVE_PIX = 'FINANCEIRO@EMBALAGENS.COM.BR'"
                           " WHERE CODIGO_FORNECEDOR = 4"));
    // What a clerk fills in besides the type, where the save asks for it.
    const QString dataPagamento = rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy"), hoje + 1);
    // A bill: its barcode, due and payment dates.
    auto conta = [&](const char *edit) {
        // Looks the edit up by name when called, which must be while the form is open. The date
        // fields are then searched from the edit's parent, because the same column can have a
        // control on other tabs too.
        QWidget *codigo = form->C(QString::fromLatin1(edit));
        // A collection code and not a boleto, as type "11" pays bills and taxes; the helper takes
        // the same first arguments as in the barcode tests.
        Preenche(codigo, codigosteste::Arrecadacao(u'2', u'6', 12345, QStringLiteral("0000000000000000000000000")));
        Preenche(CampoDaPagina(codigo->parentWidget(), "DATA_VENCIMENTO_BOLETO"), dataPagamento);
        Preenche(CampoDaPagina(codigo->parentWidget(), "DATA_PAGAMENTO_BOLETO"), dataPagamento);
    };
    // Keyed by bank and code together, since "47" needs a different memo for 341 than for 237. The
    // functions are only stored here and run inside the modal, after the type has been picked. A
    // type without an entry must save with nothing more than the choice itself; when a new type
    // asks for further data, this is the place to add it.
    const std::map<std::pair<int, QString>, std::function<void()>> completa{
        {{341, "47"}, [&] { Preenche(form->C("memoQRCode"), QStringLiteral("00020126360014BR.GOV.BCB.PIX")); }},
        {{237, "47"}, [&] { Preenche(form->C("DBM_pix_qrcode"), QStringLiteral("00020126360014BR.GOV.BCB.PIX")); }},
        {{237, "11"}, [&] { conta("edtCodBarraBradescoCtaTriComCodigoBarra"); }},
        {{756, "11"}, [&] { conta("EdtCodBarraSicoobCtaTriComCodigoBarra"); }},
    };
    db::TQuery &titulo = browse->Q_TituloPagar;
    Reabre();
    for (const TiposDoBanco &cb : Combos()) {
        const QString leiaute = QString::fromLatin1(cb.leiaute);
        const QString combo = QString::fromLatin1(cb.combo);
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(cb.banco).arg(combo).toStdString());
        // The layout decides which tab and combo bank 237 shows, so it is set before the form
        // opens for this group.
        if (cb.banco == 237)
            LeiauteBradesco(leiaute);
        // Works on a copy, so cb.tipos stays empty for the banks read from the database and can
        // still tell them apart after the loop.
        QList<Tipo> tipos = cb.tipos;
        QList<QByteArray> doBanco;  // keeps the texts of the bank's list alive
        if (tipos.isEmpty()) {
            db::TQuery l(QStringLiteral("Data_Base"));
            // Takes the expected pairs from the view, so these five banks follow its contents
            // without a list to maintain here.
            l.SQL().SetText(QStringLiteral("SELECT MODALIDADE_PAGAMENTO, DESCRICAO_MODALIDADE FROM TOLVA_FIN.V_DESCRICAO_MODALIDADE_PAGTO"
                                           " WHERE CODIGO_BANCO = :B ORDER BY DESCRICAO_MODALIDADE"));
            l.ParamByName(QStringLiteral("B")).SetAsFloat(cb.banco);
            for (l.Open(); !l.Eof(); l.Next()) {
                // Caption first and code second, so the texts lie in pairs: two rows give four
                // entries, with captions at 0 and 2 and codes at 1 and 3. The loop below steps by
                // two for this reason, and swapping these two lines would swap caption and code in
                // every Tipo it builds.
                doBanco << l.FieldByName(QStringLiteral("DESCRICAO_MODALIDADE")).AsString().toUtf8()
                        << l.FieldByName(QStringLiteral("MODALIDADE_PAGAMENTO")).AsString().toUtf8();
            }
            for (int i = 0; i + 1 < doBanco.size(); i += 2)
                tipos << Tipo{doBanco[i].constData(), doBanco[i + 1].constData()};
        }
        // Declared outside the loop over the types because the order check after it needs the
        // items as the last opened form showed them.
        QStringList itens;
        for (const Tipo &t : tipos) {
            const QString legenda = QString::fromUtf8(t.legenda);
            SCOPED_TRACE(legenda.toStdString());
            // Reabre runs after each type, so the title has to be put back into edit each time
            // before an instruction is added.
            if (titulo.State() == db::dsBrowse)
                titulo.Edit();
            // Registered anew for each type and before the button is clicked, as the form is modal
            // and the steps run while it is open. An ASSERT in here returns from the lambda only:
            // the test body goes on after the form has closed, and still reads the database.
            script->OnModal([&](ui::TForm &) {
                // Entering the paying bank comes first, since it brings up the tab; the visibility
                // check below confirms that the combo found by name is on the page the clerk sees.
                Preenche(form->DBEdit2, QString::number(cb.banco));
                auto *c = form->C<ui::TComboBox>(combo);
                ASSERT_NE(c, nullptr);
                ASSERT_TRUE(c->isVisible());
                itens = c->Items();
                QString item;
                // Requires the whole item to equal the caption. An item such as "TED" followed by
                // blanks and a code would not match, so text pushed out of sight to the right
                // fails here and not only in the saved row.
                for (const QString &i : itens)
                    if (i == legenda)
                        item = i;
                ASSERT_FALSE(item.isEmpty()) << itens.join(" | ").toStdString();
                ASSERT_TRUE(testsupport::Escolhe(c, item));
                // Fills in the extra fields after the choice and before the save. The bank is a
                // double in the table and is cast to int to serve as map key.
                if (auto f = completa.find({int(cb.banco), QString::fromLatin1(t.codigo)}); f != completa.end())
                    f->second();
                testsupport::Clica(form->B_Grava);
            });
            Detalhe().SpeedButton1->click();
            // Joins code and caption so that one comparison covers both: for 341 the PIX transfer
            // must read "45|PIX TRANSFERÊNCIA". No trimming is done, so blanks stored after the
            // caption fail as well. The query has no order and relies on title 8 having a single
            // instruction.
            const QString lido = Valor(QStringLiteral("SELECT MODALIDADE_PAGAMENTO || '|' || DESCRICAO_MODALIDADE"
                                                      " FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = 8"))
                                     .toString();
            EXPECT_EQ(lido.toStdString(), (QString::fromLatin1(t.codigo) + u'|' + legenda).toStdString())
                << script->Texts().join(" | ").toStdString();
            script->Take();
            // Keeps that single row true for the next type; a leftover instruction could be read
            // in place of the new one.
            Executa(QStringLiteral("DELETE FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = 8"));
            Reabre();
        }
        // These lists were read sorted by description, which says nothing about the order the
        // combo should have.
        if (cb.tipos.isEmpty())
            continue;
        // The combo lists its items in the order the tables give them, sorted or not.
        QStringList ordem, vistos;
        for (const Tipo &p : cb.tipos)
            ordem << QString::fromUtf8(p.legenda);
        // Blank items are left out, so an empty choice in the combo does not count as a type.
        for (const QString &i : itens)
            if (!i.trimmed().isEmpty())
                vistos << i;
        // Also catches what the loop cannot see: an extra or repeated item in the combo, which no
        // expected type would ever pick.
        EXPECT_EQ(vistos.join(u'|').toStdString(), ordem.join(u'|').toStdString());
    }
}
