// The field rules of every bank and payment type applied to the real form:
// every name they use exists with a class that takes the state, and the
// form ends in the state the rules resolve.
#include "ModalidadeFixture.h"

#include "modality/RegrasCampos.h"

using namespace modalidadetest;
using modalidade::Acao;
using modalidade::Propriedade;

namespace {

struct Banco {
    double codigo;
    QString leiaute;
    QStringList tipos;
};

// The payment types of each bank's tables, with one each that no table lists.
const QList<Banco> &Bancos()
{
    static const QList<Banco> b{
        {1, "CNAB 240", {"01", "02", "03", "04", "05", "10", "30", "31", "11", "16", "17", "18", "21", "22", "23", "24", "06"}},
        {33, "CNAB 240", {"01", "05", "10", "03", "20", "35", "11", "16", "17", "18", "22", "23", "24", "25", "26", "27", "30", "31"}},
        {341, "CNAB 240", {"01", "02", "03", "05", "06", "07", "10", "41", "43", "60", "13", "19", "28", "30", "31", "16", "17",
                           "18", "22", "25", "27", "45", "47", "21", "29"}},
        {356, "CNAB 240", {"01", "02", "03", "10", "20", "41", "43", "30", "31", "11", "16", "17", "18", "19", "22", "23", "24",
                           "25", "26", "27", "99"}},
        {409, "CNAB 240", {"01", "02", "03", "04", "30", "31", "05", "06", "07", ""}},
        {237, "PAGFOR", {"01", "02", "03", "05", "07", "08", "31", "30"}},
        {237, "CNAB 240", {"01", "02", "03", "04", "05", "10", "41", "43", "11", "19", "30", "31", "16", "17", "18", "22", "25",
                           "27", "45", "47"}},
        {41, "CNAB 240", {"01", "03", "05", "10", "41", "43", "45", "20", "30", "31", "11", "16", "17", "18", "60"}},
        {422, "CNAB 240", {"CC", "DOC", "TED", "CHQ", "CAB", "COB", "PIX"}},
        {637, "CNAB 240", {"01", "03", "04", "05", "41", "43", "44", "50", "70", "30", "31", "11", "16", "17", "18", "19", "20",
                           "21", "22", "23", "24", "25", "26", "27", "45", "47"}},
        {756, "CNAB 240", {"01", "03", "05", "41", "43", "30", "31", "11", "16", "17", "18", "20"}},
        {745, "CNAB 240", {"071", "072", "073", "083", "081"}},
        {748, "CNAB 240", {"01", "03", "05", "10", "41", "43", "30", "31", "11", "16", "17", "18", "20"}},
        {399, "CNAB 240", {"01", "30"}},
    };
    return b;
}

// What the form shows for one action's property, as the action states it.
std::optional<QString> Diferenca(TF_Titulo_Pagar_Detalhe_Modalidade &f, const Acao &a)
{
    QWidget *w = f.C(a.componente);
    if (!w)
        return QStringLiteral("missing");
    ui::TControl *c = ui::AsControl(w);
    auto *folha = qobject_cast<ui::TTabSheet *>(w);
    auto *grupo = qobject_cast<ui::TCustomRadioGroup *>(w);
    auto mostra = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    auto compara = [&](bool atual, bool esperado) -> std::optional<QString> {
        if (atual == esperado)
            return std::nullopt;
        return mostra(atual);
    };
    switch (a.propriedade) {
    case Propriedade::Visivel: return compara(c->Visible(), a.ligado);
    case Propriedade::Habilitado: return compara(c->Enabled(), a.ligado);
    case Propriedade::AbaVisivel: return compara(folha->TabVisible(), a.ligado);
    case Propriedade::PaginaAtiva: return compara(folha->PageControl()->ActivePage() == folha, true);
    case Propriedade::ItemHabilitado: return compara(grupo->RadioItems().value(a.item).Enabled, a.ligado);
    case Propriedade::ItemEscolhido:
        if (grupo->ItemIndex() == a.item)
            return std::nullopt;
        return QString::number(grupo->ItemIndex());
    case Propriedade::Legenda: {
        QString atual;
        if (auto *l = qobject_cast<ui::TLabel *>(w)) atual = l->Caption();
        else if (folha) atual = folha->Caption();
        else if (grupo) atual = grupo->Caption();
        if (atual == a.texto)
            return std::nullopt;
        return atual;
    }
    case Propriedade::TamanhoMaximo: {
        const int atual = qobject_cast<ui::TCustomEdit *>(w)->MaxLength();
        if (atual == a.item)
            return std::nullopt;
        return QString::number(atual);
    }
    default: return std::nullopt;
    }
}

} // namespace

TEST_F(ModalidadeTest, RegrasDeCadaBancoETipoNoFormulario)
{
    // An instruction being edited: the resets of the newer tabs act on new rows only.
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR,"
                           " VALOR, CODIGO_BANCO_MODALIDADE, MODALIDADE_PAGAMENTO, CODIGO_BANCO_FORNECEDOR)"
                           " VALUES (9001, 8, 10, 1, '01', 341)"));
    db::TQuery &q = Reabre();
    ASSERT_TRUE(q.Locate(QStringLiteral("ID_TITULO_PAGAR_MODALIDADE"), 9001));
    form->MainTable = &q;
    int casos = 0;
    for (const Banco &b : Bancos()) {
        form->leiautePagfor = b.leiaute;
        for (const QString &tipo : b.tipos) {
            q.Edit();
            q.FieldByName(QStringLiteral("CODIGO_BANCO_MODALIDADE")).SetAsFloat(b.codigo);
            q.FieldByName(QStringLiteral("MODALIDADE_PAGAMENTO")).SetAsString(tipo);
            form->MostraTabBanco();
            const QString caso = QStringLiteral("%1/%2 %3").arg(b.codigo).arg(b.leiaute, tipo);
            EXPECT_TRUE(form->NomesDesconhecidos.isEmpty()) << caso.toStdString() << ": "
                                                            << form->NomesDesconhecidos.join(',').toStdString();
            // The rules as the form resolved them, read back from the controls.
            modalidade::Entrada e;
            e.banco = b.codigo;
            e.modalidade = tipo;
            e.leiaute = b.leiaute;
            e.bancoFornecedor = q.FieldValues(QStringLiteral("CODIGO_BANCO_FORNECEDOR"));
            e.codigoFavorecido = form->CampoTitulo(QStringLiteral("CODIGO_FAVORECIDO")).toDouble();
            e.descricao = q.FieldByName(QStringLiteral("DESCRICAO_MODALIDADE")).AsString();
            e.editando = true;
            const modalidade::Regras r = modalidade::RegrasCampos(e);
            QSet<QString> vistos;
            for (auto it = r.acoes.crbegin(); it != r.acoes.crend(); ++it) {
                const QString chave = QStringLiteral("%1|%2|%3").arg(int(it->propriedade)).arg(it->componente).arg(it->item);
                if (it->propriedade == Propriedade::PaginaAtiva)
                    continue;  // checked below, page control by page control
                if (vistos.contains(chave))
                    continue;
                vistos.insert(chave);
                if (const auto d = Diferenca(*form, *it))
                    ADD_FAILURE() << caso.toStdString() << ": " << it->componente.toStdString() << " property "
                                  << int(it->propriedade) << " item " << it->item << " shows " << d->toStdString();
            }
            // The page each page control was last turned to.
            QSet<QString> controles;
            for (auto it = r.acoes.crbegin(); it != r.acoes.crend(); ++it) {
                if (it->propriedade != Propriedade::PaginaAtiva)
                    continue;
                auto *folha = form->C<ui::TTabSheet>(it->componente);
                ASSERT_NE(folha, nullptr) << it->componente.toStdString();
                if (controles.contains(folha->PageControl()->objectName()))
                    continue;
                controles.insert(folha->PageControl()->objectName());
                EXPECT_EQ(folha->PageControl()->ActivePage(), folha) << caso.toStdString() << ": " << it->componente.toStdString();
            }
            // The paying bank's tab is the one shown.
            const QStringList abas = AbasVisiveis();
            EXPECT_EQ(abas.size(), 1) << caso.toStdString();
            ++casos;
        }
    }
    int total = 0;
    for (const Banco &b : Bancos())
        total += int(b.tipos.size());
    EXPECT_EQ(casos, total);
    q.Cancel();
}

TEST_F(ModalidadeTest, PartesQueAsRegrasDecidemNoFormulario)
{
    // Banco do Brasil "11" with FGTS: the boleto page in front, the tax tab shown too, only its FGTS panel.
    NovaInstrucao(1, "11");
    Instrucoes().FieldByName(QStringLiteral("PAGAMENTO_FGTS")).SetAsFloat(1);
    form->AjustaCamposModalidade();
    EXPECT_EQ(F<ui::TPageControl>("pgFormaLancBB")->ActivePage()->objectName(), "TabDupBancariaBB");
    EXPECT_EQ(F<ui::TPageControl>("pgFormaLancBB")->VisibleTabs(),
              (QStringList{"Liquidação de Títulos em Carteira de Cobrança", "Tributo"}));
    EXPECT_TRUE(F<ui::TPanel>("pnlFGTSBB")->Visible());
    EXPECT_FALSE(F<ui::TPanel>("pnlDataExercicioBB")->Visible());
    Instrucoes().Cancel();

    // Itaú "45" after "16": the PIX tab shown, the tax page still in front, the credit tab as it was.
    NovaInstrucao(341, "16");
    Instrucoes().FieldByName(QStringLiteral("MODALIDADE_PAGAMENTO")).SetAsString(QStringLiteral("45"));
    form->AjustaCamposModalidade();
    EXPECT_EQ(F<ui::TPageControl>("pgFormaLancItau")->ActivePage()->objectName(), "TabTributoItau");
    EXPECT_TRUE(F<ui::TTabSheet>("tbPIX")->TabVisible());
    EXPECT_FALSE(F<ui::TTabSheet>("TabTributoItau")->TabVisible());
    EXPECT_TRUE(F<ui::TcxDBMemo>("memoChave")->Enabled());
    EXPECT_FALSE(F<ui::TcxDBMemo>("memoQRCode")->Enabled());
    Instrucoes().Cancel();

    // Banrisul "17": the tax page, reference and payment code hidden, exercise limited to six characters.
    NovaInstrucao(41, "17");
    EXPECT_TRUE(F<ui::TPageControl>("pgcBanrisulTipoDocumentos")->Visible());
    EXPECT_EQ(F<ui::TPageControl>("pgcBanrisulTipoDocumentos")->ActivePage()->objectName(), "tabBanrisulTributo");
    EXPECT_FALSE(F<ui::TDBEdit>("edtBanrisulTributoNumeroReferencia")->Visible());
    EXPECT_FALSE(F<ui::TPanel>("PnlBanrisulFavorecido")->Visible());
    EXPECT_EQ(F<ui::TDBEdit>("edtExercicioBanrisul")->MaxLength(), 6);
    EXPECT_EQ(F<ui::TLabel>("LblExercicioBanrisul")->Caption(), "Exercício (MMAAAA)");
    Instrucoes().Cancel();

    // Safra credit on a new row: the reset empties the clearing house, the rule then chooses "CC".
    NovaInstrucao(422, "CC");
    EXPECT_EQ(F<ui::TCustomRadioGroup>("rgpSafraCamaraCompensacao")->ItemIndex(), 2);
    EXPECT_EQ(Instrucoes().FieldByName(QStringLiteral("CODIGO_COMPENSACAO")).AsString(), "03");
    EXPECT_EQ(Instrucoes().FieldByName(QStringLiteral("TIPO_DOCUMENTO")).AsString(), "OUT");
    Instrucoes().Cancel();

    // A code of no branch leaves the newer tab's page control hidden and its favoured panel shown.
    NovaInstrucao(422, "PIX");
    EXPECT_FALSE(F<ui::TPageControl>("pgcSafraTipoDocumentos")->Visible());
    EXPECT_TRUE(F<ui::TPanel>("PnlSafraFavorecido")->Visible());
    Instrucoes().Cancel();

    // A bank without rules: only the reset; the PIX tab and the observation panel hidden.
    NovaInstrucao(104, "01");
    EXPECT_TRUE(AbasVisiveis().isEmpty());
    EXPECT_FALSE(F<ui::TTabSheet>("TabPix")->TabVisible());
    EXPECT_FALSE(F<ui::TPanel>("pnlObservacao")->Visible());
    Instrucoes().Cancel();
}
