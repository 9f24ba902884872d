// The payment-modality form built from its layout and driven as the title
// detail drives it.
#include "ModalidadeFixture.h"

#include "modality/RegrasCampos.h"
#include "platform/ui/Render.h"

#include <QTemporaryDir>

using namespace modalidadetest;

// Opens a new instruction for one bank after another and checks the tab that the form shows for
// it. The first test compares the captions of the visible tabs with the expected one, and the
// second renders the form to a PNG that must not be empty. Both cancel the instruction at the end
// of each round, so no pending row is carried into the next.
TEST_F(ModalidadeTest, CadaBancoMostraSoASuaAba)
{
    struct Caso {
        double banco;
        QString leiaute;
        QString aba;
    };
    // For bank 237 the layout picks the tab: "CNAB 240" gives TabBradescoCNAB240 and "PAGFOR"
    // gives TabBradesco. The lower-case "cnab 240" also gives TabBradesco, so case matters. Bank
    // 104 has no tab, and the visible list must then be empty.
    const QList<Caso> casos{
        {1, "CNAB 240", "TabBrasil"},      {33, "CNAB 240", "TabSantander"}, {41, "CNAB 240", "tabBanrisul"},
        {237, "PAGFOR", "TabBradesco"},    {237, "CNAB 240", "TabBradescoCNAB240"}, {237, "cnab 240", "TabBradesco"},
        {341, "CNAB 240", "TabItau"},      {356, "CNAB 240", "TabReal"},     {399, "CNAB 240", "TabHSBC"},
        {409, "CNAB 240", "TabUnibanco"},  {745, "CNAB 240", "TabCitibank"}, {637, "CNAB 240", "tabSofisa"},
        {756, "CNAB 240", "TbSSicoob"},    {422, "CNAB 240", "tabSafra"},    {748, "CNAB 240", "TabSicredi"},
        {104, "CNAB 240", ""},
    };
    for (const Caso &c : casos) {
        NovaInstrucao(c.banco, {}, c.leiaute);
        // AbasVisiveis is compared by caption, so the control name in the table is first turned
        // into its tab's caption.
        const QStringList esperadas = c.aba.isEmpty() ? QStringList{} : QStringList{form->C<ui::TTabSheet>(c.aba)->Caption()};
        EXPECT_EQ(AbasVisiveis(), esperadas) << c.banco << " " << c.leiaute.toStdString();
        EXPECT_TRUE(form->NomesDesconhecidos.isEmpty()) << form->NomesDesconhecidos.join(',').toStdString();
        Instrucoes().Cancel();
    }
}

TEST_F(ModalidadeTest, DesenhaCadaAbaDeBanco)
{
    QTemporaryDir dir;
    // Point MODALIDADE_PNG at an existing folder to keep the pictures; the temporary folder is
    // deleted when dir goes out of scope.
    const QString destino = qEnvironmentVariableIsSet("MODALIDADE_PNG") ? qEnvironmentVariable("MODALIDADE_PNG") : dir.path();
    struct Caso {
        double banco;
        const char *tipo;
        const char *leiaute;
        const char *nome;
    };
    for (const Caso &c : {Caso{1, "01", "CNAB 240", "brasil"}, Caso{33, "03", "CNAB 240", "santander"},
                          Caso{41, "01", "CNAB 240", "banrisul"}, Caso{237, "03", "PAGFOR", "bradesco"},
                          Caso{237, "01", "CNAB 240", "bradesco240"}, Caso{341, "30", "CNAB 240", "itau"},
                          Caso{356, "16", "CNAB 240", "real"}, Caso{399, "01", "CNAB 240", "hsbc"},
                          Caso{409, "07", "CNAB 240", "unibanco"}, Caso{745, "073", "CNAB 240", "citibank"},
                          Caso{637, "45", "CNAB 240", "sofisa"}, Caso{756, "30", "CNAB 240", "sicoob"},
                          Caso{422, "CC", "CNAB 240", "safra"}, Caso{748, "16", "CNAB 240", "sicredi"}}) {
        NovaInstrucao(c.banco, QString::fromLatin1(c.tipo), QString::fromLatin1(c.leiaute));
        const QString arquivo = destino + QStringLiteral("/modalidade_%1.png").arg(QString::fromLatin1(c.nome));
        EXPECT_TRUE(ui::RenderToPng(form, arquivo)) << c.nome;
        EXPECT_GT(QFileInfo(arquivo).size(), 0) << c.nome;
        Instrucoes().Cancel();
    }
}
