// The fill-in of the four boleto forms: one routine, the variants' rules
// picked by the form's model.
#include "boleto/boBancoRegra.h"
#include "boleto/pix/UQrCode.h"
#include "boleto/print/boImpressaoBoleto.h"
#include "boleto/print/boLeiauteBoleto.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/Text.h"

#include <utility>

namespace bo {

using namespace report;
using M = TModeloBoleto;
using S = TSecaoBoleto;

namespace {

QString Maiusculas(const QString &s) { return rtl::AnsiUpperCase(s); }
QString Data(rtl::TDateTime d) { return rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy"), d); }
QString Valor(rtl::Currency v) { return rtl::FormatCurr(QStringLiteral("#,##0.00"), v); }
QString ValorReais(rtl::Currency v) { return rtl::FormatCurr(QStringLiteral("R$ #,##0.00"), v); }
// Zero and negative amounts give an empty text, so the field prints blank instead of a zero.
// Amounts that must print even when zero, such as the document value, go through Valor.
QString Positivo(rtl::Currency v) { return v > rtl::Currency() ? Valor(v) : QString(); }
// Unlike Positivo, this lets a negative amount through: it decides whether an instruction line is
// written at all.
bool NaoZero(rtl::Currency v) { return v != rtl::Currency(); }

// Codes are compared as whole text, so leading zeros count: "033" matches the entry "033", while
// "33" does not.
bool Em(const QString &codigo, std::initializer_list<const char *> lista)
{
    for (const char *c : lista)
        if (codigo == QLatin1String(c)) return true;
    return false;
}

// Banks whose mark replaces the name in every section.
constexpr std::initializer_list<const char *> kBancosComLogotipo = {
    "748", "341", "653", "033", "246", "756", "212", "643", "329",
    "604", "457", "094", "274", "133", "336", "208", "637"};

// Fills one form from one title. Everything that depends on the form's model is tested against m,
// and everything that depends on the bank against banco, corresp or semRegistro399, all fixed at
// construction. The private methods share the work values below, so they give right results only
// in the order in which Executar calls them.
class TPreenchimento {
public:
    // The members are initialised in their declared order, and each builds on an earlier one: l
    // needs m, conta needs t, banco and corresp need conta, and semRegistro399 needs banco. Moving
    // a declaration can make one of them read a member that is not set yet.
    TPreenchimento(TboTitulo &ATitulo, TFormBoleto &AForm)
        : titulo(ATitulo), t(ATitulo), f(AForm), m(AForm.Modelo()), l(LeiauteModelo(m)),
          conta(t.Cedente->ContaBancaria), banco(conta.Banco.Codigo()), corresp(conta.BancoCorrespondente),
          semRegistro399(banco == QLatin1String("399") && ATitulo.CobrancaRegistrada == 0)
    {
    }

    void Executar()
    {
        // The work values come first because the bank rule receives them, and Campos later prints
        // them as the rule left them. A bad Nosso Número throws here, before any control of the
        // form has been written.
        ValoresDeTrabalho();
        RegraDoBanco();
        // Built once, so the sections that print instructions show the same lines.
        const QStringList instrucoes = Instrucoes();
        const QString nomeBanco = conta.Banco.Nome();
        f.ReportTitle = m == M::SemRegistro
                            ? QStringLiteral("Cobrança - ") + t.NumeroDocumento + QStringLiteral(" - ") + nomeBanco
                                  + QStringLiteral(" - Sacado: ") + t.Sacado->Nome
                            : QStringLiteral(" Cobrança - ") + t.NumeroDocumento + QStringLiteral("  ") + nomeBanco
                                  + QStringLiteral(" - Sacado: ") + t.Sacado->Nome;
        // The barcode comes first: the typeable lines, the bars and the
        // ASBACE key of Banestes all print from this one reading.
        barra = titulo.CodigoBarra();
        // Must be set before the section loop, since LinhaDoRecibo prints it inside the receipt
        // section.
        linha = barra->LinhaDigitavel();

        // These two switches come before the loop because the loop skips a section whose band is
        // disabled.
        f.QRBandComprovanteEntrega->SetEnabled(t.ImprimeComprovanteEntrega == aSim);
        f.QRFichaRegistro->SetEnabled(t.ImprimeFichaRegistro == tSim);
        for (S s : kSecoesBoleto) {
            if (!f.Banda(s)->Enabled()) continue;
            Cabecalho(s, nomeBanco);
            Campos(s, instrucoes);
        }

        // These controls are addressed by their full name, once, after the sections. The Caixa
        // form takes a second copy of the typeable line in a control of its own.
        Escrever(QStringLiteral("txtLinhaDigitavel3"), linha);
        if (auto *bars = f.Find<Barcode>(QStringLiteral("imgCodigoBarras3"))) bars->SetPattern(Barras(*barra));
        if (m == M::Caixa) Escrever(QStringLiteral("txtLinhaDigitavel4"), linha);
    }

private:
    TboTitulo &titulo;      // reading its barcode sets its ASBACE key
    const TboTitulo &t;     // read without copying its shared blocks
    TFormBoleto &f;
    const M m;
    const TLeiauteModelo &l;
    const TboContaBancaria &conta;
    const QString banco;
    const QString corresp;
    const bool semRegistro399;
    // ValoresDeTrabalho gives the starting values, RegraDoBanco hands them to the bank's rule, and
    // Campos prints the result. The species and bank-use texts start empty, so they stay blank
    // unless the rule fills them.
    QString ag, nn, cart, esp, uso;
    QString processamento;  // today, read once for every section
    // Null until Executar reads the barcode, and then kept for the bars that are drawn after the
    // sections.
    std::unique_ptr<TboCobCodBar> barra;
    QString linha;

    static BarPattern Barras(const TboCobCodBar &b)
    {
        // Each "1" becomes an element three units wide and every other character one unit, so
        // "0110" gives 1, 3, 3, 1.
        const QString padrao = b.GetPadraoBarras();
        BarPattern p;
        // "Erro" is the failure answer, not a pattern. Without this test its four letters would be
        // drawn as four narrow elements; with it the pattern stays empty.
        if (padrao == QLatin1String("Erro")) return p;
        p.reserve(size_t(padrao.size()));
        for (QChar c : padrao) p.push_back(c == u'1' ? 3 : 1);
        return p;
    }

    // Finds a control by its root name and section. The result can be null where a layout lacks
    // the control, so callers either test it or rely on the layout having it.
    template <class T = Label> T *Controle(const QString &raiz, S s) const { return f.Controle<T>(raiz, s); }
    void Escrever(const QString &nome, const QString &texto) const
    {
        // A name that the form does not have is passed over. This lets one routine fill all the
        // variants, though a misspelt name also goes unnoticed.
        if (auto *lbl = f.Find<Label>(nome)) lbl->SetCaption(texto);
    }
    void Escrever(const char *raiz, S s, const QString &texto) const
    {
        if (auto *lbl = Controle(QLatin1String(raiz), s)) lbl->SetCaption(texto);
    }

    void ValoresDeTrabalho()
    {
        // Bank 399 prints the assignor's code alone: in every case on the standard form, but on
        // the SemRegistro form only when the title has no registration. Elsewhere the agency goes
        // in front, so agency 1234 and code 567 give "1234/567".
        const bool soCedente = (m == M::Padrao && banco == QLatin1String("399")) || (m == M::SemRegistro && semRegistro399);
        ag = soCedente ? t.Cedente->CodigoCedente.toString() : conta.CodigoAgencia + QLatin1Char('/') + t.Cedente->CodigoCedente;
        // The empty test stands first so that the conversion never receives an empty text. A
        // number made only of zeros, such as "000", is refused as well.
        if (t.NossoNumero.isEmpty() || rtl::StrToFloat(t.NossoNumero) == 0)
            throw rtl::Exception(QStringLiteral("Nosso Número em branco ou Inválido (") + t.NossoNumero
                                 + QStringLiteral(")!"));
        // The check digit needs the account's option and is left out for an unregistered 399 title
        // on the SemRegistro form. With it, number 123 and digit 4 print as "123-4"; without it,
        // "123".
        const bool comDigito = conta.ImprimirDigitoBoleto == 1 && !(m == M::SemRegistro && semRegistro399);
        nn = comDigito ? t.NossoNumero + QLatin1Char('-') + t.DigitoNossoNumero() : t.NossoNumero.toString();
        cart = t.Carteira;
        processamento = Data(rtl::Date());
        esp.clear();
        uso.clear();
    }

    void RegraDoBanco()
    {
        // The title is passed as const, so the rule can work only on the five texts. It has to run
        // after they get their starting values and before the sections are filled.
        TentarOperacaoBanco<TFormatarBoleto>(CodigoRegraBanco(banco), QStringLiteral("FormatarBoleto"),
                                             std::as_const(t), ag, nn, cart, esp, uso);
    }

    QStringList Instrucoes() const
    {
        QStringList linhas;
        // On the standard form, bank 329 prints the title's own instructions ahead of the
        // automatic lines. In the other cases they follow them.
        const bool antes = m == M::Padrao && banco == QLatin1String("329");
        if (antes) linhas << t.Instrucoes.List();
        // The automatic lines need the title's flag, and then each one also needs its own date or
        // amount. The title's own instructions are added whatever the flag says.
        if (t.GeraObsevacaoPadraoVariaveis == 1) {
            if (t.DataProtesto != 0) linhas << QStringLiteral("Protestar em ") + Data(t.DataProtesto);
            // A rebate without a date of its own uses the due date, because its sentence always
            // names a limit.
            if (NaoZero(t.ValorAbatimento))
                linhas << QStringLiteral("Conceder abatimento de ") + ValorReais(t.ValorAbatimento)
                              + QStringLiteral(" para pagamento até ")
                              + Data(t.DataAbatimento != 0 ? t.DataAbatimento : t.DataVencimento);
            // A discount without a date just drops the "até" part and does not fall back to the
            // due date as the rebate does. The interest line below treats a missing date in the
            // same way.
            if (NaoZero(t.ValorDesconto))
                linhas << QStringLiteral("Conceder desconto de ") + ValorReais(t.ValorDesconto)
                              + (t.DataDesconto != 0 ? QStringLiteral(" para pagamento até ") + Data(t.DataDesconto)
                                                     : QString());
            if (NaoZero(t.ValorMoraJuros))
                linhas << QStringLiteral("Cobrar juros de ") + ValorReais(t.ValorMoraJuros)
                              + QStringLiteral(" por dia de atraso")
                              + (t.DataMoraJuros != 0
                                     ? QStringLiteral(" para pagamento a partir de ") + Data(t.DataMoraJuros)
                                     : QString());
        }
        if (!antes) linhas << t.Instrucoes.List();
        // Correspondent 320 adds the assignor's company name, tax number and address after all
        // other lines. The warning not to pay the assignor directly is left out on the SemRegistro
        // form, and the Banestes form gets none of these lines.
        if (corresp == QLatin1String("320") && m != M::Banestes) {
            const TboEndereco &e = t.Cedente->Endereco;
            if (m != M::SemRegistro)
                linhas << QStringLiteral("Titulo cedido fiduciariamente, não pagar diretamente a ")
                              + t.Cedente->RazaoSocial;
            linhas << t.Cedente->RazaoSocial + QStringLiteral(" CNPJ: ") + t.Cedente->NumeroCPFCGC;
            linhas << e.Rua + QStringLiteral(", ") + e.Numero + QStringLiteral(" - ") + e.CEP + QLatin1Char(' ')
                          + e.Bairro + QLatin1Char(' ') + e.Cidade + QLatin1Char(' ') + e.Estado;
        }
        return linhas;
    }

    // ------------------------------------------------------------ bank header

    void Cabecalho(S s, const QString &nomeBanco)
    {
        // The bank name is written first and the model's rules below then change it. Those rules
        // use the control without a test, so a layout whose rules touch the name must have it in
        // each section filled.
        auto *nome = Controle(QStringLiteral("txtNomeBanco"), s);
        if (nome) nome->SetCaption(nomeBanco);
        std::vector<std::pair<Image *, const TLogotipoBanco *>> logos;
        for (const auto &[controle, dono] : l.Logotipos(s)) {
            auto *img = f.Find<Image>(QLatin1String(controle));
            // The pictures are emptied so that only the logo of the title's own bank can come back
            // through devolver. The Banestes form keeps the pictures of its layout, and its branch
            // of the switch changes nothing.
            if (m != M::Banestes) img->SetPicture(QImage());
            if (QLatin1String(dono->Banco) == banco) logos.emplace_back(img, dono);
        }
        // Puts the collected logos back. With frente they are also raised above the controls that
        // overlap them; without it the stacking order stays as it was.
        const auto devolver = [&](bool frente) {
            for (const auto &[img, dono] : logos) {
                img->SetPicture(LogotipoBanco(QLatin1String(dono->Banco), QString::fromUtf8(dono->Nome)));
                if (frente) img->BringToFront();
            }
        };

        switch (m) {
        case M::Padrao:
            // These two banks show the logo and the name together. The banks of the next branch
            // show the logo alone, with the name blanked.
            if (Em(banco, {"399", "356"})) {
                devolver(false);
            } else if (Em(banco, kBancosComLogotipo) || (Em(banco, {"707", "224"}) && s != S::Entrega)) {
                // Banks 707 and 224 get here in every section but the delivery slip. There the
                // branch after this one blanks the name and leaves the logo out too.
                devolver(true);
                nome->SetCaption(QString());
            } else if (Em(banco, {"707", "224"})) {
                nome->SetCaption(QString());
            } else if (banco == QLatin1String("594")) {
                nome->SetCaption(QStringLiteral("ASA"));
                nome->SetFontSize(19);
                nome->BringToFront();
                // The larger text needs its own position in each band: 4 in the receipt, 1 in the
                // registration slip and 5 in the others.
                nome->SetTop(s == S::Recibo ? 4 : s == S::Registro ? 1 : 5);
                nome->SetHeight(28);
            } else {
                nome->SetFontSize(banco == QLatin1String("004") ? 8 : 10);
            }
            break;
        case M::SemRegistro:
            // On this form only banks 399 and 356 get their logo back. The other banks stay as
            // text, and the branches differ just in font size and bold.
            if (banco == QLatin1String("033")) nome->SetFontSize(15);
            else if (Em(banco, {"399", "356"})) devolver(false);
            else if (banco == QLatin1String("004")) nome->SetFontSize(8);
            else if (banco == QLatin1String("748") || (s == S::Compensacao && banco == QLatin1String("594"))) {
                nome->SetFontSize(10);
                nome->SetBold(true);
            } else nome->SetFontSize(10);
            break;
        case M::Caixa:
            // The logo stands in for the name only for bank 104. With another bank on this form
            // the name prints as text and no logo is restored.
            if (banco == QLatin1String("104")) {
                devolver(false);
                nome->SetCaption(QString());
            } else {
                nome->SetFontSize(10);
            }
            break;
        case M::Banestes:
            break;
        }

        // Payment-place heading; Banestes keeps the layout's.
        if (auto *titulo = Controle(QStringLiteral("lblLocalPagamento"), s); titulo && m != M::Banestes) {
            // The caption is read after the switch above, so the heading receives the name as it
            // now stands. For bank 594 on the standard form that is "ASA", and for a bank shown by
            // its logo alone it is an empty text.
            if (m == M::Caixa) titulo->SetCaption(QStringLiteral("Local de Pagamento"));
            else titulo->SetCaption(TituloLocalPagamento(nome ? nome->Caption() : QString()));
        }
        Escrever("txtCodigoBanco", s, CodigoBanco(s));

        auto *local = Controle(QStringLiteral("txtLocalPagamento"), s);
        // Bank 409 keeps the payment place as it was entered, except on the Caixa and Banestes
        // forms. Otherwise it is printed in capitals.
        const bool comoEsta = banco == QLatin1String("409") && m != M::Banestes && m != M::Caixa;
        local->SetCaption(comoEsta ? t.LocalPagamento.toString() : Maiusculas(t.LocalPagamento));
        if (m == M::Padrao) {
            // The smaller size applies to bank 001 in every section, but to bank 637 only on the
            // delivery slip.
            const bool pequeno = banco == QLatin1String("001") || (s == S::Entrega && banco == QLatin1String("637"));
            local->SetFontSize(pequeno ? 7 : 8);
        } else if (m == M::Banestes) {
            local->SetFontSize(8);
        }
    }

    QString TituloLocalPagamento(const QString &nomeImpresso) const
    {
        // Banks with a wording of their own are tested first. The last return is the general
        // sentence, the only one that uses the name passed in.
        if (banco == QLatin1String("341"))
            return QStringLiteral("Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)");
        if (banco == QLatin1String("399"))
            return QStringLiteral("Local de Pagamento (Pagar preferencialmente em agência do HSBC)");
        if (banco == QLatin1String("409"))
            return QStringLiteral("Local de Pagamento:   Até o vencimento pagável em qualquer Banco.");
        // Bank 237 gets the bare heading only together with correspondent 229 or 707. With any
        // other correspondent it falls through to the general sentence.
        if (Em(banco, {"001", "329"}) || (banco == QLatin1String("237") && Em(corresp, {"229", "707"})))
            return QStringLiteral("Local de Pagamento");
        return QStringLiteral("Local de Pagamento (Pagável preferencialmente em qualquer Agência ") + nomeImpresso
               + QLatin1Char(')');
    }

    QString CodigoBanco(S s) const
    {
        // The usual text is the bank's code, a hyphen and its digit, so code 033 with digit 7
        // gives "033-7". The Caixa and Banestes forms always use it; the other two first go
        // through the fixed texts below.
        const QString comDigito = banco + QLatin1Char('-') + conta.Banco.Digito();
        if (m == M::Caixa || m == M::Banestes) return comDigito;
        if (banco == QLatin1String("237") && corresp == QLatin1String("229")) return QStringLiteral("237-2");
        // The text depends on the section here: the delivery slip of the standard form prints
        // "094-9", and every other place on these two forms "094-1".
        if (banco == QLatin1String("094"))
            return s == S::Entrega && m == M::Padrao ? QStringLiteral("094-9") : QStringLiteral("094-1");
        if (banco == QLatin1String("237") && corresp == QLatin1String("707")) return QStringLiteral("237-4");
        if (banco == QLatin1String("748")) return QStringLiteral("748-X");
        if (banco == QLatin1String("329")) return QStringLiteral("329-8");
        if (banco == QLatin1String("208") && m == M::Padrao) return QStringLiteral("208-1");
        return comDigito;
    }

    // ------------------------------------------------------------ fields

    QString NomeCedente(S s) const
    {
        QString nome = Maiusculas(t.Cedente->Nome);
        // On the Banestes form only the registration slip can go on to the additions below.
        if (m == M::Banestes && s != S::Registro) return nome;
        // This addition returns at once, so a title with correspondent 707 never also shows the
        // CNPJ, not even on the SemRegistro form.
        if (corresp == QLatin1String("707")) return nome + QStringLiteral(" / BANCO DAYCOVAL S.A");
        const bool cnpj = m == M::SemRegistro || corresp == QLatin1String("637");
        // The delivery slip gets the name alone, and an empty tax number adds no label.
        if (s != S::Entrega && cnpj && !t.Cedente->NumeroCPFCGC.isEmpty())
            nome += QStringLiteral("      CNPJ: ") + t.Cedente->NumeroCPFCGC;
        return nome;
    }

    void EnderecoCedente(S s) const
    {
        auto *endereco = Controle(QStringLiteral("txtEnderecoCedente"), s);
        // A section without an address control keeps the layout's placement of the name and its
        // heading.
        if (!endereco) return;
        // The compensation slip of the Banestes form never shows the address, even when the title
        // has one.
        const bool com = !t.Cedente->EnderecoCedente.isEmpty() && !(m == M::Banestes && s == S::Compensacao);
        const TGeometriaCedente g = GeometriaCedente(s);
        auto *nome = Controle(QStringLiteral("txtNomeCedente"), s);
        auto *titulo = Controle(QStringLiteral("lblNomeCedente"), s);
        endereco->SetCaption(com ? t.Cedente->EnderecoCedente.toString() : QString());
        endereco->SetVisible(com);
        if (!com) endereco->SendToBack();
        // Name and heading have two placements, one that leaves room for the address line and one
        // for when there is none. Both are set every time, so the result does not depend on an
        // earlier fill.
        const QPointF p = com ? g.NomeComEndereco : g.NomeSemEndereco;
        nome->SetLeft(p.x());
        nome->SetTop(p.y());
        // The right edge stays at 536 wherever the name starts: with a left of 36 the width is
        // 500, with a left of 136 it is 400.
        nome->SetWidth(536 - p.x());
        titulo->SetTop(com ? g.TituloComEndereco : g.TituloSemEndereco);
    }

    void LinhaDoRecibo() const
    {
        auto *linhaR = Controle(QStringLiteral("txtLinhaDigitavel"), S::Recibo);
        auto *pagador = Controle(QStringLiteral("lblReciboPagador"), S::Recibo);
        auto *sacado = Controle(QStringLiteral("lblReciboSacado"), S::Recibo);
        // This control decides for the whole group: a layout that has it must also have both
        // receipt headings, which are used below without a test.
        if (!linhaR) return;
        // Only the exact text "1" shows the typeable line on the receipt. The heading changes with
        // it: "Recibo Pagador" when the line shows, the layout's other heading when it does not.
        const bool mostra = t.Cedente->LinhaDigitavelRecibPagador == QLatin1String("1");
        linhaR->SetCaption(mostra ? linha : QString());
        linhaR->SetVisible(mostra);
        pagador->SetVisible(mostra);
        pagador->SetCaption(mostra ? QStringLiteral("Recibo Pagador") : QString());
        sacado->SetVisible(!mostra);
        // The headings and the line are also restacked, so that the hidden ones do not lie over
        // the visible ones.
        if (mostra) {
            linhaR->BringToFront();
            sacado->SendToBack();
        } else {
            linhaR->SendToBack();
            sacado->BringToFront();
        }
    }

    void Qr(S s) const
    {
        auto *img = Controle<Image>(QStringLiteral("ImgQRCode"), s);
        auto *memo = Controle<Memo>(QStringLiteral("txtInstrucoes"), s);
        if (!img) return;
        // Both are needed: the title asks for the code and a Pix text is there to encode. An empty
        // text hides the picture.
        const bool mostra = t.EmissaoQrCode->Gerar == 1 && !t.QRCodePix->QrCode.isEmpty();
        if (mostra) {
            QImage bmp;
            pix::GerarQRCodePixBitmap(t.QRCodePix->QrCode, bmp);
            img->SetPicture(bmp);
        }
        img->SetVisible(mostra);
        // The instructions give up width and one font size to make room beside the code. The full
        // width and size 7 are set again when there is no code.
        memo->SetWidth(mostra ? kLarguraInstrucoesComQr : kLarguraInstrucoes);
        memo->SetFontSize(mostra ? 6 : 7);
    }

    QString TituloInstrucoes(S s) const
    {
        // The account decides who answers for the instructions: "S" names the Sacador/Avalista,
        // any other value the beneficiary. The Caixa form has shorter wordings, and its
        // registration slip differs from its other sections by one full stop.
        const bool avalista = conta.BoletoResponsabilidade == QLatin1String("S");
        if (m == M::Caixa)
            return avalista ? (s == S::Registro ? QStringLiteral("Instruções (Texto de Responsabilidade do Sacador/Avalista.)")
                                                : QStringLiteral("Instruções (Texto de Responsabilidade do Sacador/Avalista)"))
                            : QStringLiteral("Instruções (Texto de Responsabilidade do Beneficiário)");
        return avalista ? QStringLiteral("Instruções (Todas as informações deste bloqueto são de exclusiva "
                                         "responsabilidade do Sacador/Avalista.)")
                        : QStringLiteral("Instruções (Todas as informações deste bloqueto são de exclusiva "
                                         "responsabilidade do beneficiário.)");
    }

    void Campos(S s, const QStringList &instrucoes) const
    {
        // The delivery slip takes only the fields down to the early return. The other sections go
        // on to addresses, amounts, instructions and the payer's data.
        const bool e = s == S::Entrega;
        Escrever("txtDataVencimento", s, Data(t.DataVencimento));
        Escrever("txtNomeCedente", s, NomeCedente(s));
        Escrever("txtAgenciaCodigoCedente", s, ag);
        Escrever("txtNumeroDocumento", s, t.NumeroDocumento);
        Escrever("txtDataProcessamento", s, m == M::SemRegistro && semRegistro399 ? QString() : processamento);
        Escrever("txtNossoNumero", s, nn);
        // On these two forms bank 399 prints the currency as a word, and the same flag sets the
        // document species further down.
        const bool real = banco == QLatin1String("399") && (m == M::Padrao || m == M::SemRegistro);
        Escrever("txtEspecieMoeda", s, real ? QStringLiteral("REAL") : QStringLiteral("R$"));
        Escrever("txtValorDocumento", s, Valor(t.ValorDocumento));
        Escrever("txtSacadoNome", s, Maiusculas(t.Sacado->Nome));
        if (e) return;

        EnderecoCedente(s);
        if (s == S::Recibo) LinhaDoRecibo();
        if (m == M::SemRegistro && s == S::Recibo) {
            Escrever("txtCedenteRuaNumeroComplementoBairro", s, t.Cedente->Endereco.Rua);
            Escrever("txtCedenteCEPEstado", s, t.Cedente->Endereco.Complemento);
        }
        Qr(s);

        // On the standard form, an unregistered title of bank 341 leaves the wallet, the amounts
        // for deductions, additions and total, and two of their headings blank.
        const bool semRegistro341 = m == M::Padrao && banco == QLatin1String("341") && t.CobrancaRegistrada == 0;
        Escrever("txtDataDocumento", s, Data(t.DataDocumento));
        Escrever("txtCIP", s, conta.CIP);
        QString especie = esp;
        // The order matters: an unregistered 399 title on the SemRegistro form meets both
        // conditions, and the second one must win so that the species stays blank.
        if (real) especie = QStringLiteral("PD");
        if (m == M::SemRegistro && semRegistro399) especie.clear();
        Escrever("txtEspecieDocumento", s, especie);
        Escrever("txtAceite", s,
                 m == M::SemRegistro && semRegistro399 ? QString()
                 : t.AceiteDocumento == adSim         ? QStringLiteral("S")
                                                      : QStringLiteral("N"));
        Escrever("txtUsoBanco", s, uso);
        // The test uses the wallet as the bank rule left it, not the title's own field. Wallet 101
        // of bank 033 then prints as "RCR".
        const bool rcr = (m == M::Padrao || m == M::SemRegistro) && banco == QLatin1String("033")
                         && cart == QLatin1String("101");
        Escrever("txtCarteira", s, semRegistro341 ? QString() : rcr ? QStringLiteral("RCR") : cart);
        Escrever("txtQuantidadeMoeda", s, QString());
        Escrever("txtValorMoeda", s, QString());
        Escrever("lblInstrucoes", s, TituloInstrucoes(s));
        // The memo is used without a test, so every section that gets this far must have one.
        Controle<Memo>(QStringLiteral("txtInstrucoes"), s)->SetLines(instrucoes);
        Escrever("txtValorDescontoAbatimento", s, semRegistro341 ? QString() : Positivo(t.DescontoAbatimento));
        Escrever("txtValorDescontoAbatimentoB", s, QString());
        Escrever("txtValorMoraMulta", s, QString());
        // The other credits print in the second surcharge field, and the field above is written
        // empty.
        Escrever("txtValorMoraMultaB", s, semRegistro341 ? QString() : Positivo(t.ValorOutrosCreditos));
        Escrever("txtValorCobrado", s, semRegistro341 ? QString() : Positivo(t.ValorCobrado));
        if (semRegistro341) {
            Escrever("lblOutrasDeducoes", s, QString());
            Escrever("lblOutrosAcrescimos", s, QString());
        }
        Escrever("txtSacadoCPFCGC", s, Documento(*t.Sacado));
        const TboEndereco &end = t.Sacado->Endereco;
        Escrever("txtSacadoRuaNumeroComplemento", s,
                 Maiusculas(end.Rua + QStringLiteral(", ") + end.Numero + QStringLiteral("   ") + end.Complemento));
        const QString quatro = QStringLiteral("    ");
        // The mask puts the hyphen after the fifth digit, so 12345678 becomes "12345-678". The
        // capitals are applied to the joined line.
        Escrever("txtSacadoCEPBairroCidadeEstado", s,
                 Maiusculas(FormatarMascara(QStringLiteral("00000\\-000;0; "), end.CEP) + quatro + end.Bairro + quatro
                            + end.Cidade + quatro + end.Estado));
        // Holds the same number as the Nosso Número field. It is blanked for an unregistered 399
        // title, except on the Caixa and Banestes forms.
        Escrever("txtCodigoBaixa", s, m != M::Caixa && m != M::Banestes && semRegistro399 ? QString() : nn);
        // The registration slip gets no guarantor data. In the other sections a missing guarantor
        // empties the heading as well as the two fields.
        if (s != S::Registro) {
            const bool avalista = !t.SacadoAvalista->Nome.isEmpty();
            Escrever("txtSacadoAvalistaNome", s, avalista ? Maiusculas(t.SacadoAvalista->Nome) : QString());
            Escrever("txtSacadoAvalistaCPFCGC", s, avalista ? Documento(*t.SacadoAvalista) : QString());
            if (!avalista) Escrever("lblSacadoAvalista", s, QString());
        }
        Escrever("txtParcela", s, t.Parcela);
        // The receipt's control has a fixed name here, while the other sections build theirs from
        // root and section. The key is already set, because Executar reads the barcode before the
        // sections.
        if (m == M::Banestes)
            Escrever(s == S::Recibo ? QStringLiteral("txtChaveASBACE1") : TFormBoleto::NomeControle(QStringLiteral("txtChaveASBACE"), s),
                     QStringLiteral("CHAVE ASBACE: ") + t.ChaveASBACE);
    }

public:
    // A person's tax number through the CPF or the CNPJ mask, chosen by the
    // number of digits, so a mistyped kind of person cannot garble it.
    static QString Documento(const TboPessoa &p)
    {
        // A person of the "other" kind prints the number as stored, with no mask or label. So does
        // a number without a single digit.
        if (p.TipoInscricao == tiOutro) return p.NumeroCPFCGC;
        const QString digitos = rtl::OnlyDigits(p.NumeroCPFCGC);
        if (digitos.isEmpty()) return p.NumeroCPFCGC;
        // Up to 11 digits take the CPF mask and more take the CNPJ one: 11122233344 gives "CPF:
        // 111.222.333-44", and 11222333444455 gives "CNPJ: 11.222.333/4444-55".
        if (digitos.size() <= 11)
            return QStringLiteral("CPF: ") + FormatarMascara(QStringLiteral("!000\\.000\\.000\\-00;0; "), digitos);
        return QStringLiteral("CNPJ: ") + FormatarMascara(QStringLiteral("!00\\.000\\.000\\/0000\\-00;0; "), digitos);
    }
};

} // namespace

// The filling object lives for this one call, so no work value passes from one title to the next.
void PreencherFormulario(TboTitulo &ATitulo, TFormBoleto &AForm) { TPreenchimento(ATitulo, AForm).Executar(); }

// The four named entries fix the form's type for their callers but share one fill, which asks the
// form itself for its model.
void PrepararBoleto(TboTitulo &ATitulo, TBoleto &ABoleto) { PreencherFormulario(ATitulo, ABoleto); }
void PrepararBoletoSemRegistro(TboTitulo &ATitulo, TBoletoSemRegistro &ABoleto)
{
    PreencherFormulario(ATitulo, ABoleto);
}
void PrepararBoleto104(TboTitulo &ATitulo, TBoleto104 &ABoleto) { PreencherFormulario(ATitulo, ABoleto); }
void PrepararBoleto021(TboTitulo &ATitulo, TBoleto021 &ABoleto) { PreencherFormulario(ATitulo, ABoleto); }

} // namespace bo
