/*
 * Builds the printed boleto as four bands, one per section, filled with headings, rules and empty
 * named controls that receive their values later. The form's constructor creates the bands, then
 * runs a short-lived builder over each section, with the model's layout deciding which optional
 * boxes, marks and texts appear. A control's name is a root plus the section's suffix, so one
 * field can be addressed separately in each section. Vertical positions start from the section's
 * header top and run down the page, except the beneficiary block, which uses fixed band
 * coordinates.
 */
#include "boleto/print/boBoleto5.h"

#include "boleto/print/boLeiauteBoleto.h"
#include "boleto/print/boLogotipos.h"
#include "platform/report/Fonts.h"

#include <QPainter>
#include <map>

namespace bo {

using namespace report;

namespace {

constexpr double kLargura = 718;   // printable width of A4 with 10 mm sides
constexpr double kColuna = 540;    // left edge of the right-hand column
constexpr double kCabecalho = 30;  // height of the bank header row

// Fonts of the layout, made once: resolving a family is costly and every
// boleto asks for the same few.
const QFont &Fonte(double pt, bool negrito)
{
    // Lookup is by exact size and weight, and at() throws for a pair that was not loaded. A
    // control in a new size, say 9 points, needs that size added to this list first.
    static const auto fontes = [] {
        std::map<std::pair<double, bool>, QFont> m;
        for (double p : {6.0, 7.0, 8.0, 10.0, 11.0, 14.0})
            for (bool b : {false, true}) m.emplace(std::pair(p, b), ReportFont(QStringLiteral("Arial"), p, b));
        return m;
    }();
    return fontes.at({pt, negrito});
}

QImage LinhaPontilhada()
{
    static const QImage img = [] {
        QImage i(int(kLargura), 1, QImage::Format_RGB32);
        i.fill(Qt::white);
        // Repeats three black pixels and three white ones: x 0 to 2 are black, 3 to 5 white, 6
        // starts again.
        for (int x = 0; x < i.width(); ++x)
            if (x % 6 < 3) i.setPixel(x, 0, 0);
        return i;
    }();
    return img;
}

// Builds one section of a form: headings, value controls, rules and boxes.
class TConstrutor : public TConstrutorSecao {
public:
    // Reads the band pointer from the form straight away, so the form's bands must exist before a
    // builder is made. The members are initialised in their declaration order, and the band and
    // header top depend only on the arguments.
    TConstrutor(TFormBoleto &AForm, const TLeiauteModelo &ALeiaute, TSecaoBoleto ASecao)
        : f(AForm), l(ALeiaute), s(ASecao), b(AForm.Banda(ASecao)), hT(TopoCabecalho(ASecao))
    {
    }

    TFormBoleto &f;
    const TLeiauteModelo &l;
    TSecaoBoleto s;
    Band *b;
    double hT;

    QString Nome(const QString &raiz) const { return TFormBoleto::NomeControle(raiz, s); }

    Label *Texto(const QString &nome, const QString &texto, double x, double y, double w, double pt,
                 bool negrito = false, Align a = Align::Left)
    {
        // The label is added to the band of the current section, and the caller may adjust the
        // returned pointer further.
        auto *lbl = b->Add<Label>(nome);
        lbl->SetFont(Fonte(pt, negrito));
        lbl->SetCaption(texto);
        // Height follows the font size: 9 up to 6 points, 11 up to 8, and 1.6 times the size above
        // that, so 10 points gives 16 and 14 gives 22.4. Callers that need another height set it
        // afterwards.
        lbl->SetGeometry(x, y, w, pt <= 6 ? 9 : pt <= 8 ? 11 : pt * 1.6);
        lbl->SetAlignment(a);
        lbl->SetTransparent(true);
        return lbl;
    }
    // A static heading; unnamed headings get a running name.
    Label *Titulo(const char *nome, const QString &texto, double x, double y, double w, double pt = 6,
                  bool negrito = false, Align a = Align::Left)
    {
        // A named heading gets the section suffix like a value control; give one a name when other
        // code has to find it. The running number belongs to the builder and starts again at 1 for
        // each section, so it does not identify a label across the form.
        const QString n = nome ? Nome(QLatin1String(nome)) : QStringLiteral("QRLabel%1").arg(++FRotulos);
        return Texto(n, l.Texto(texto), x, y, w, pt, negrito, a);
    }
    // Creates the control with an empty caption; its name is what ties it to the data. The text
    // bypasses the layout's Texto, which only headings go through.
    Label *Valor(const char *raiz, double x, double y, double w, bool direita = false, double pt = 8,
                 bool negrito = false)
    {
        return Texto(Nome(QLatin1String(raiz)), QString(), x, y, w, pt, negrito,
                     direita ? Align::Right : Align::Left);
    }
    void Horizontal(double x, double y, double w, double pen = 1)
    {
        // Horizontal and vertical rules and the cut line draw their numbers from one counter, so
        // inserting a rule shifts the names of those that follow it.
        auto *sh = b->Add<Shape>(QStringLiteral("QRShape%1").arg(++FFormas));
        sh->SetKind(ShapeKind::HorLine);
        sh->SetPenWidth(pen);
        sh->SetGeometry(x, y, w, 1);
    }
    void Vertical(double x, double y, double h, double pen = 1)
    {
        auto *sh = b->Add<Shape>(QStringLiteral("QRShape%1").arg(++FFormas));
        sh->SetKind(ShapeKind::VertLine);
        sh->SetPenWidth(pen);
        sh->SetGeometry(x, y, 1, h);
    }
    void Corte(double y)
    {
        auto *img = b->Add<Image>(QStringLiteral("imgCorte%1").arg(++FFormas));
        img->SetPicture(LinhaPontilhada());
        // The picture is one pixel high and shown at its own size; smoothing is off to keep the
        // dashes sharp.
        img->SetSmooth(false);
        img->SetGeometry(0, y, kLargura, 1);
    }

    // A row of boxes: its top rule, the rules between cells, each cell's
    // heading and value control.
    void Linha(double y, double h, std::initializer_list<TCelula> celulas, double largura = kLargura)
    {
        // The top rule runs from the first cell's left edge to the absolute right edge given by
        // largura, which is a coordinate and not a length. The list must hold at least one cell,
        // since its first element is read here.
        Horizontal(celulas.begin()->x, y, largura - celulas.begin()->x);
        for (const TCelula &c : celulas) {
            // A cell without a title is a placeholder that draws nothing, which lets a caller keep
            // an optional box in the list.
            if (c.titulo == nullptr) continue;
            // Each rule is a cell's left edge, so a cell at x 0 gets none and the outer left side
            // stays open.
            if (c.x > 0) Vertical(c.x, y, h);
            // Contents sit 3 units inside the box. For a cell at 330 that is 140 wide, the heading
            // starts at 333 with width 134 and the value, 10 below the rule, has width 133.
            Titulo(c.rotulo, QString::fromUtf8(c.titulo), c.x + 3, y + 1, c.w - 6);
            if (c.valor) Valor(c.valor, c.x + 3, y + 10, c.w - 7, c.direita, 8, c.negrito);
        }
    }

    // Bank mark or name, bank code and the section's heading at the right.
    void Cabecalho()
    {
        if (l.NomeBanco) {
            auto *nome = Texto(Nome(QStringLiteral("txtNomeBanco")), QString(), 2, hT + 7, 146, 10, true,
                               Align::Center);
            // Opaque, unlike the other labels, so wherever it lies in front it hides the part of a
            // mark beneath it.
            nome->SetTransparent(false);
            nome->SetGeometry(2, hT + 7, 146, 16);
        }
        // The section's marks all take the same rectangle, so their stacking matters. An entry
        // without a bank gets an image control with no picture.
        for (const auto &[controle, banco] : l.Logotipos(s)) {
            auto *img = b->Add<Image>(QString::fromLatin1(controle));
            img->SetStretch(true);
            img->SetGeometry(9, hT, kLogoLargura, kLogoAltura);
            if (banco) img->SetPicture(LogotipoBanco(QLatin1String(banco->Banco), QString::fromUtf8(banco->Nome)));
        }
        // The label lies above most marks; a few marks lie above it.
        if (auto *nome = f.Find(Nome(QStringLiteral("txtNomeBanco"))))
            if (l.NomeAcimaDosLogotipos) {
                // The name is raised first and the exceptions after it; in the reverse order the
                // name would end up covering those marks too.
                nome->BringToFront();
                for (const char *acima : l.LogotiposAcimaDoNome(s))
                    if (Item *img = f.Find(QLatin1String(acima))) img->BringToFront();
            }
        Vertical(150, hT + 6, kCabecalho - 6, 2);
        Vertical(215, hT + 6, kCabecalho - 6, 2);
        // Valor only offers left or right, so centring is set on the returned label.
        Valor("txtCodigoBanco", 150, hT + 8, 65, false, 14, true)->SetAlignment(Align::Center);
        // At 14 points the label would be 22.4 high and, starting at hT + 8, would reach past the
        // rule at hT + 30. A height of 20 ends it at hT + 28.
        f.Find<Label>(Nome(QStringLiteral("txtCodigoBanco")))->SetHeight(20);
        Horizontal(0, hT + kCabecalho, kLargura, 2);
    }

    // Lays out the delivery receipt: four rows of title data on the left, the reasons for
    // non-delivery on the right, and a signature row under both.
    void Entrega()
    {
        Cabecalho();
        Titulo(nullptr, QStringLiteral("Comprovante de Entrega"), 220, hT + 12, 498, 10, true, Align::Right);
        const double y = hT + kCabecalho;
        // Right edge of the data rows. The cells of each row must add up to it, as 80 + 110 + 70 +
        // 100 + 110 does for the due-date row.
        const double esquerda = 470;
        Linha(y, 24, {{"Local de Pagamento", "lblLocalPagamento", "txtLocalPagamento", 0, esquerda}}, esquerda);
        Linha(y + 24, 24, {{"Beneficiário", nullptr, "txtNomeCedente", 0, 330},
                           {"Agência/Código Beneficiário", nullptr, "txtAgenciaCodigoCedente", 330, 140, true}},
              esquerda);
        Linha(y + 48, 24, {{"Pagador", nullptr, "txtSacadoNome", 0, 330},
                           {"Nosso Número", nullptr, "txtNossoNumero", 330, 140, true}},
              esquerda);
        Linha(y + 72, 24, {{"Vencimento", nullptr, "txtDataVencimento", 0, 80},
                           {"N. do Documento", nullptr, "txtNumeroDocumento", 80, 110},
                           {"Espécie Moeda", nullptr, "txtEspecieMoeda", 190, 70},
                           {"Valor do Documento", nullptr, "txtValorDocumento", 260, 100, true},
                           {"Data Processamento", nullptr, "txtDataProcessamento", 360, 110}},
              esquerda);
        // Leaves out the right edge argument, so this row crosses the full 718 units: 170 + 80 +
        // 220 + 90 + 158. Its cells have no value control because they are filled in by hand.
        Linha(y + 96, 34, {{"Recibi(emos) o bloqueto", nullptr, nullptr, 0, 170},
                           {"Data", nullptr, nullptr, 170, 80},
                           {"Assinatura", nullptr, nullptr, 250, 220},
                           {"Data", nullptr, nullptr, 470, 90},
                           {"Entregador", nullptr, nullptr, 560, 158}});
        // Closes the left block over its four rows of 24, stopping where the full-width signature
        // row begins.
        Vertical(esquerda, y, 96);
        Titulo(nullptr, QStringLiteral("Motivos de não entrega(para uso da empresa entregadora)"), esquerda + 4,
               y + 2, kLargura - esquerda - 6);
        static const char *const motivos[] = {
            "(  ) Mudou-se", "(  ) Recusado", "(  ) Desconhecido", "(  ) Ausente", "(  ) Não Procurado",
            "(  ) Endereço insuficiente", "(  ) Não existe n. indicado", "(  ) Falecido",
            "(  ) Outros(anotar no verso)"};
        // Fills two columns of five downwards. Reason 7 falls in column 1, row 2, at x 596 and y +
        // 46. The lowest line ends at y + 85, inside the 96 available; a tenth reason would still
        // fit, an eleventh would start a third column beyond the right margin.
        for (int i = 0; i < 9; ++i)
            Titulo(nullptr, QString::fromUtf8(motivos[i]), esquerda + 6 + (i / 5) * 120, y + 16 + (i % 5) * 15,
                   118, 6);
        // Closes the signature row, 96 + 34 below the header.
        Horizontal(0, y + 130, kLargura);
        // Measured from the bottom of the band, so the cut line follows the height given by the
        // layout and not the content above it.
        Corte(b->Height() - 7);
    }

    // The field boxes the payer's receipt, the registration form and the
    // compensation form share.
    void Ficha()
    {
        // The header comes first because the boxes below start at its lower rule, hT + 30.
        Cabecalho();
        const double y = hT + kCabecalho;
        const bool recibo = s == TSecaoBoleto::Recibo;
        Linha(y, 24, {{"Local de Pagamento (Pagável preferencialmente em qualquer agência até o vencimento)",
                       "lblLocalPagamento", "txtLocalPagamento", 0, kColuna},
                      {"Vencimento", nullptr, "txtDataVencimento", kColuna, kLargura - kColuna, true, true}});

        // Beneficiary: name beside the heading, its address under both.
        const TGeometriaCedente g = GeometriaCedente(s);
        // This row is drawn piece by piece instead of through Linha because the name stands beside
        // its heading and the address goes below, which a cell cannot express.
        Horizontal(0, y + 24, kLargura);
        // The positions from GeometriaCedente are already measured from the top of the band, so y
        // must not be added to them.
        Titulo("lblNomeCedente", QStringLiteral("Beneficiário"), 3, g.TituloComEndereco, 44);
        Valor("txtNomeCedente", g.NomeComEndereco.x(), g.NomeComEndereco.y(), kColuna - 52);
        if (l.EnderecoCedente) Valor("txtEnderecoCedente", 8, g.Endereco, kColuna - 12, false, 7);
        // These two address lines exist only in the receipt; the other sections have no control by
        // these names, whatever the layout says.
        if (l.EnderecoCedenteSacado && recibo) {
            Valor("txtCedenteRuaNumeroComplementoBairro", 8, y + 37, kColuna - 12, false, 7);
            Valor("txtCedenteCEPEstado", 8, y + 46, kColuna - 12, false, 7);
        }
        // Covers the 32 units between this row's top rule and the next row at y + 56.
        Vertical(kColuna, y + 24, 32);
        Titulo(nullptr, recibo ? QStringLiteral("Agência/Código Beneficiario") : QStringLiteral("Agência/Código Beneficiário"),
               kColuna + 3, y + 25, kLargura - kColuna - 6);
        Valor("txtAgenciaCodigoCedente", kColuna + 3, y + 35, kLargura - kColuna - 7, true);

        Linha(y + 56, 22, {{"Data do Documento", nullptr, "txtDataDocumento", 0, 100},
                           {"Número do Documento", nullptr, "txtNumeroDocumento", 100, 130},
                           {"Espécie Doc.", nullptr, "txtEspecieDocumento", 230, 70},
                           {"Aceite", nullptr, "txtAceite", 300, 50},
                           {"Data do Processamento", nullptr, "txtDataProcessamento", 350, 190},
                           {"Nosso Número", nullptr, "txtNossoNumero", kColuna, kLargura - kColuna, true}});
        // Chooses the optional fourth box: CIP takes precedence over Parcela when a layout sets
        // both, and with neither the cell stays empty and Linha skips it.
        const TCelula quarta = l.Cip       ? TCelula{"CIP", nullptr, "txtCIP", 100, 50}
                               : l.Parcela ? TCelula{"Parcela", nullptr, "txtParcela", 100, 50}
                                           : TCelula{};
        // The bank-use box gives up its last 50 units when the optional box is present (100 + 50)
        // and otherwise takes all 150, so Carteira starts at 150 either way.
        Linha(y + 78, 22, {{"Uso do Banco", nullptr, "txtUsoBanco", 0, quarta.titulo ? 100.0 : 150.0},
                           quarta,
                           {"Carteira", nullptr, "txtCarteira", 150, 80},
                           {"Espécie", nullptr, "txtEspecieMoeda", 230, 70},
                           {"Quantidade", nullptr, "txtQuantidadeMoeda", 300, 100},
                           {"Valor", nullptr, "txtValorMoeda", 400, 140},
                           {"(=) Valor do Documento", nullptr, "txtValorDocumento", kColuna, kLargura - kColuna, true,
                            true}});

        // Instructions at the left, deductions and additions at the right.
        const double yi = y + 100;
        // The ASBACE key needs its own line under the instructions: the memo ends at yi + 117,
        // where the 11-unit key line starts and runs to yi + 128.
        const double hi = l.Asbace ? 128 : 118;
        Horizontal(0, yi, kLargura);
        Titulo("lblInstrucoes", l.Texto(QStringLiteral("Instruções (Todas as informações deste bloqueto são de "
                                                       "exclusiva responsabilidade do beneficiário.)")),
               3, yi + 1, kColuna - 6);
        // The memo is added directly, not through Valor, because it wraps and justifies several
        // lines. Its name still carries the section suffix.
        auto *memo = b->Add<Memo>(Nome(QStringLiteral("txtInstrucoes")));
        memo->SetFont(Fonte(7, false));
        memo->SetGeometry(4, yi + 12, kLarguraInstrucoes, 105);
        memo->SetWordWrap(true);
        memo->SetAlignment(Align::Justify);
        memo->SetTransparent(true);
        // The QR image occupies x 411 to 534, just left of the right-hand column. It starts
        // hidden, so a boleto without a code shows nothing there, and unsmoothed stretching keeps
        // the module edges hard.
        if (l.Qr) {
            auto *qr = b->Add<Image>(Nome(QStringLiteral("ImgQRCode")));
            qr->SetGeometry(kColuna - 129, yi + 14, 123, 97);
            qr->SetStretch(true);
            qr->SetSmooth(false);
            qr->SetVisible(false);
        }
        // The suffix is added to this root as well. The receipt's suffix is empty, so its root
        // carries the 1 itself, giving txtChaveASBACE1, txtChaveASBACE2 and txtChaveASBACE3 across
        // the three forms.
        if (l.Asbace)
            Valor(s == TSecaoBoleto::Recibo ? "txtChaveASBACE1" : "txtChaveASBACE", 4, yi + 117, 500, false, 8, true);
        Vertical(kColuna, yi, hi);
        // Five equal boxes share the height of the instructions block: 23.6 each for 118, 25.6
        // each for 128. Changing hi therefore moves the right-hand column along with it.
        const double hr = hi / 5;
        const TCelula direita[] = {
            {"(-) Desconto/Abatimento", nullptr, "txtValorDescontoAbatimento", kColuna, kLargura - kColuna, true},
            {"(-) Outras Deduções", "lblOutrasDeducoes", "txtValorDescontoAbatimentoB", kColuna, kLargura - kColuna, true},
            {"(+) Mora/Multa", nullptr, "txtValorMoraMulta", kColuna, kLargura - kColuna, true},
            {"(+) Outros Acréscimos", "lblOutrosAcrescimos", "txtValorMoraMultaB", kColuna, kLargura - kColuna, true},
            {"(=) Valor Cobrado", nullptr, "txtValorCobrado", kColuna, kLargura - kColuna, true}};
        for (int i = 0; i < 5; ++i) {
            const TCelula &c = direita[i];
            // The first box needs no rule of its own, since the full-width one at yi already
            // closes its top.
            if (i > 0) Horizontal(kColuna, yi + i * hr, kLargura - kColuna);
            Titulo(c.rotulo, QString::fromUtf8(c.titulo), c.x + 3, yi + i * hr + 1, c.w - 6);
            Valor(c.valor, c.x + 3, yi + i * hr + 10, c.w - 7, true);
        }

        // Payer, guarantor and the write-off code.
        const double p = yi + hi;
        Horizontal(0, p, kLargura);
        Titulo(nullptr, QStringLiteral("Pagador"), 3, p + 2, 36);
        Valor("txtSacadoNome", 40, p + 1, 495);
        Valor("txtSacadoRuaNumeroComplemento", 40, p + 12, 495);
        Valor("txtSacadoCEPBairroCidadeEstado", 40, p + 23, 495);
        Vertical(kColuna, p, 58);
        Titulo(nullptr, QStringLiteral("CPF/CNPJ do Pagador"), kColuna + 3, p + 1, 170);
        Valor("txtSacadoCPFCGC", kColuna + 3, p + 9, 170);
        Titulo(nullptr, QStringLiteral("Código de Baixa"), kColuna + 3, p + 29, 170);
        Valor("txtCodigoBaixa", kColuna + 3, p + 37, 170);
        // The registration form gets no guarantor line, so code that fills the fields must not
        // expect these controls with the suffix 2.
        if (s != TSecaoBoleto::Registro) {
            Titulo("lblSacadoAvalista", QStringLiteral("Sacador / Avalista "), 3, p + 45, 66);
            Valor("txtSacadoAvalistaNome", 70, p + 44, 300);
            Valor("txtSacadoAvalistaCPFCGC", 380, p + 44, 155);
        }
        Horizontal(0, p + 58, kLargura, 2);

        switch (s) {
        case TSecaoBoleto::Recibo:
            Titulo(nullptr, QStringLiteral("Autenticação mecânica"), kColuna + 3, p + 60, 170);
            Titulo(nullptr, QStringLiteral("Recebimento através do cheque núm.                                        do banco"),
                   3, p + 61, 400);
            Titulo(nullptr, QStringLiteral("Esta quitação só terá validade após o pagamento do cheque pelo"), 3,
                   p + 69, 400);
            Titulo(nullptr, QStringLiteral("banco pagador."), 3, p + 77, 400);
            // This memo has a fixed name without a section suffix, which works because it is
            // created only in the receipt.
            if (l.MemoCaixa) {
                auto *sac = b->Add<Memo>(QStringLiteral("QRMemo1"));
                sac->SetFont(Fonte(7, false));
                sac->SetAlignment(Align::Center);
                sac->SetTransparent(true);
                sac->SetGeometry(100, p + 90, 518, 34);
                sac->SetLines({QStringLiteral("SAC CAIXA: 0800 726 0101 (informações, reclamações, sugestões e elogios)"),
                               QStringLiteral("Para pessoas com deficiência auditiva ou de fala: 0800 726 2492"),
                               QStringLiteral("Ouvidoria: 0800 725 7474    www.caixa.gov.br")});
            }
            // The receipt and the registration form end in a cut line; the compensation form, the
            // last band, has none.
            Corte(b->Height() - 7);
            break;
        case TSecaoBoleto::Registro:
            Titulo(nullptr, QStringLiteral("Autenticação mecânica"), kColuna + 3, p + 60, 170);
            Corte(b->Height() - 7);
            break;
        // Stands for the compensation form, since the constructor sends the delivery receipt to
        // Entrega and not here.
        default: {
            Titulo(nullptr, QStringLiteral("Autenticação mecânica - Ficha de Compensação"), 430, p + 60, 288, 6,
                   false, Align::Right);
            // The only barcode on the form, named outright with its 3 instead of through Nome. The
            // digitable line of this section gets the same suffix.
            auto *barras = b->Add<Barcode>(QStringLiteral("imgCodigoBarras3"));
            barras->SetGeometry(8, p + 64, 415, 49);
            barras->SetModuleWidth(1);
            break;
        }
        }

        // The heading at the right of the bank header.
        switch (s) {
        case TSecaoBoleto::Recibo:
            // Hands the builder to the layout's own heading routine, which adds its labels to this
            // same band with this section's suffix.
            l.CabecalhoRecibo(*this);
            break;
        case TSecaoBoleto::Registro:
            Titulo(nullptr, QStringLiteral("Ficha de Registro"), 220, hT + 12, 498, 10, true, Align::Right);
            break;
        default:
            // The 11-point line would be 17.6 high by the font rule; 18 rounds it up.
            Valor("txtLinhaDigitavel", 220, hT + 12, 498, true, 11, true)->SetHeight(18);
            break;
        }
        // Image controls that the layout wants without a picture, placed on the rectangle of the
        // bank marks. Each entry names its section and is skipped in the others.
        for (const auto &[nome, secao, habilitado] : l.ImagensVazias)
            if (secao == s) {
                auto *img = b->Add<Image>(QLatin1String(nome));
                img->SetGeometry(9, hT, kLogoLargura, kLogoAltura);
                img->SetEnabled(habilitado);
            }
    }

private:
    int FRotulos = 0;
    int FFormas = 0;
};

} // namespace

// Standard receipt heading. The cast relies on the argument being a TConstrutor, as it is when
// Ficha passes itself; another kind of builder here would be undefined behaviour.
void CabecalhoReciboPadrao(TConstrutorSecao &c)
{
    auto &k = static_cast<TConstrutor &>(c);
    k.Titulo("lblReciboPagador", QStringLiteral("Recibo Pagador"), 220, k.hT + 2, 498, 6, false, Align::Right);
    k.Titulo("lblReciboSacado", QStringLiteral("Recibo do Pagador"), 220, k.hT + 12, 498, 10, true, Align::Right);
    // Takes the same spot as the lblReciboSacado heading, both right-aligned, so the two must not
    // show text at once.
    k.Valor("txtLinhaDigitavel", 220, k.hT + 12, 498, true, 10, true)->SetHeight(16);
}

// Receipt heading with room for both texts: the 7-point heading fills hT + 2 to hT + 13 and the
// digitable line follows from there to hT + 29, just above the header rule. The line is named
// txtLinhaDigitavel4, so code filling txtLinhaDigitavel does not reach it.
void CabecalhoReciboCaixa(TConstrutorSecao &c)
{
    auto &k = static_cast<TConstrutor &>(c);
    k.Titulo("lblReciboSacado", QStringLiteral("Recibo do Pagador"), 220, k.hT + 2, 498, 7, true, Align::Right);
    k.Valor("txtLinhaDigitavel4", 220, k.hT + 13, 498, true, 10, true)->SetHeight(16);
}

// Receipt heading for unregistered collection. It creates no digitable line, so the receipt then
// has no such control to fill.
void CabecalhoReciboSemRegistro(TConstrutorSecao &c)
{
    auto &k = static_cast<TConstrutor &>(c);
    k.Titulo(nullptr, QStringLiteral("CNR - COBRANÇA NÃO REGISTRADA"), 220, k.hT + 2, 498, 7, true, Align::Right);
    k.Titulo("lblReciboSacado", QStringLiteral("Recibo do Pagador"), 220, k.hT + 13, 498, 10, true, Align::Right);
}

// Prepares the whole form for one model; a derived boleto only has to choose the model. The bands
// come first because each builder fetches its band from the form as it is created.
TFormBoleto::TFormBoleto(TModeloBoleto AModelo) : FModelo(AModelo)
{
    const TLeiauteModelo &l = LeiauteModelo(AModelo);
    SetMargins(5, 10, 10, 0);
    // Boletos go out by the thousand: written by the lean PDF emission.
    DirectPdf = true;
    // The heights are indexed in section order: delivery receipt, payer's receipt, registration
    // form, compensation form.
    QRBandComprovanteEntrega = AddBand(BandKind::Title, QStringLiteral("QRBandComprovanteEntrega"), l.Alturas[0]);
    QRSubDetail1 = AddBand(BandKind::SubDetail, QStringLiteral("QRSubDetail1"), l.Alturas[1]);
    QRFichaRegistro = AddBand(BandKind::SubDetail, QStringLiteral("QRFichaRegistro"), l.Alturas[2]);
    bandDetalhe = AddBand(BandKind::Summary, QStringLiteral("bandDetalhe"), l.Alturas[3]);
    // The handler is attached only when the layout asks for it. It captures this form's address,
    // so the form must stay where it is while the band can still call it.
    if (l.AntesDaFicha)
        bandDetalhe->BeforePrint = [this](Band &band, bool &print) { bandDetalheBeforePrint(band, print); };
    // The delivery receipt and the registration form are off until someone enables them. They are
    // still built below, so their controls can be found and filled beforehand.
    QRBandComprovanteEntrega->SetEnabled(false);
    QRFichaRegistro->SetEnabled(false);

    TConstrutor(*this, l, TSecaoBoleto::Entrega).Entrega();
    // A fresh builder for each section restarts the running numbers of labels and rules.
    for (TSecaoBoleto s : {TSecaoBoleto::Recibo, TSecaoBoleto::Registro, TSecaoBoleto::Compensacao})
        TConstrutor(*this, l, s).Ficha();
}

// Maps a section to its band. The pointers are set in the constructor, which must have created the
// bands before this is called.
Band *TFormBoleto::Banda(TSecaoBoleto ASecao) const
{
    switch (ASecao) {
    case TSecaoBoleto::Entrega: return QRBandComprovanteEntrega;
    case TSecaoBoleto::Recibo: return QRSubDetail1;
    case TSecaoBoleto::Registro: return QRFichaRegistro;
    default: return bandDetalhe;
    }
}

// Tells the copies of one field apart: txtValorDocumento becomes txtValorDocumentoEntrega,
// txtValorDocumento, txtValorDocumento2 and txtValorDocumento3. The receipt keeps the bare name.
QString TFormBoleto::Sufixo(TSecaoBoleto ASecao)
{
    switch (ASecao) {
    case TSecaoBoleto::Entrega: return QStringLiteral("Entrega");
    case TSecaoBoleto::Recibo: return QString();
    case TSecaoBoleto::Registro: return QStringLiteral("2");
    default: return QStringLiteral("3");
    }
}

QString TFormBoleto::NomeControle(const QString &ARaiz, TSecaoBoleto ASecao)
{
    // The CIP names do not follow the suffix rule: the registration form's is txtCip2, with a
    // different case from txtCIP and txtCIP3. The delivery receipt has no such field and yields an
    // empty name.
    if (ARaiz == QLatin1String("txtCIP")) {
        switch (ASecao) {
        case TSecaoBoleto::Recibo: return QStringLiteral("txtCIP");
        case TSecaoBoleto::Registro: return QStringLiteral("txtCip2");
        case TSecaoBoleto::Compensacao: return QStringLiteral("txtCIP3");
        default: return QString();
        }
    }
    return ARaiz + Sufixo(ASecao);
}

// Lets the band print every time, leaving its contents untouched.
void TFormBoleto::bandDetalheBeforePrint(Band &, bool &PrintBand)
{
    PrintBand = true;
}

// Coordinates of the beneficiary block, counted from the top of the band. They move with the
// header: the first value is 72, 74 and 76 where TopoCabecalho gives 2, 4 and 6, so a change there
// has to be repeated here by hand.
TGeometriaCedente GeometriaCedente(TSecaoBoleto ASecao)
{
    switch (ASecao) {
    case TSecaoBoleto::Recibo: return {74, {48, 61}, {8, 71}, 63, 61};
    case TSecaoBoleto::Registro: return {72, {48, 59}, {8, 68}, 61, 59};
    default: return {76, {48, 63}, {8, 72}, 65, 61};
    }
}

// Origin of a section's layout: the header is drawn from it and the boxes start 30 below, at 34 in
// the receipt, 32 in the registration form and 36 in the compensation form.
double TopoCabecalho(TSecaoBoleto ASecao)
{
    switch (ASecao) {
    case TSecaoBoleto::Registro: return 2;
    case TSecaoBoleto::Compensacao: return 6;
    default: return 4;
    }
}

} // namespace bo
