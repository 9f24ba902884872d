// The serial barcode reader: the port set from the workstation's settings,
// each read code put into the barcode entry of the paying bank's page, and
// the lights that tell whether the reader is on.
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade.h"

#include "frame/common/U_TOLVA.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"

#include <cmath>

namespace {

// Connects a serial barcode reader to the modality form. Liga, registered under "Leitor", hooks
// the handlers to the form's lights, button and packet object. ConfiguraLeitorCodBar then loads
// the stored port settings and opens the port, and a packet that arrives is routed by bank, layout
// and modality to one edit. The tables refer to controls by name, and controls the form does not
// have are skipped.
const QString ErroAbertura = QStringLiteral(
    "Problemas ao abrir conexão com o leitor de CodBar!\rVerifique as suas configurações no cadastro de parâmetros ou no "
    "botão \"Leitor\" desta Tela!");

// The arrays behind leds live as long as the namespace-scope table that initialises them. Copying
// a Luz copies only the reference to its array, so one built in a function and returned would
// dangle.
struct Luz {
    std::initializer_list<const char *> leds;
    const char *rotulo;
};
const Luz Luzes[] = {
    {{"ComLed1", "ComLed12", "ComLed13", "ComLed14"}, "lblCodBarBrd"},
    {{"ComLed2"}, "lblCodBarHSBC"},
    {{"ComLed3"}, "lblCodBarBrasil"},
    {{"ComLed4"}, "lblCodBarraReal"},
    {{"ComLed5"}, "lblCodBarraUnb"},
    {{"ComLed6"}, "lblCodBarraCtb"},
    {{"ComLed7", "ComLed11", "ComLed9", "ComLed10"}, "lblCodBarraItau"},
    {{"ComLed8"}, "lblCodBarraSantander"},
    {{"ComLedSicoob"}, "LblCodBarSicoob"},
    {{"ComLedCtoSicoob"}, "LblCodBarCtoSicoob"},
    {{"ComLedSicredi"}, "Lbl_CodBarSicredi"},
    {{"ComLedCtoSicredi"}, "LblCodBarCtoSicredi"},
};

// The barcode entry per paying bank: for a tax with barcode (type "11") and for the rest.
struct Destino {
    int banco;
    const char *tributo;
    const char *outros;
};
// Bank 237 is absent because its entry depends on the file layout as well;
// ComDataPacketLeitorPacket chooses it from the two constants below.
const Destino Destinos[] = {
    {1, "edtCodBarBB", "edtCodBarBB"},
    {33, "edtCodBarraSantanderCtaTriComCodigoBarra", "edtCodBarSantander"},
    {41, "EdtCodBarraBanrisulCtaTriComCodigoBarra", "edtBanrisulCodBarraTT"},
    {341, "edtCodBarItau", "edtCodBarItau"},
    {356, "edtCodBarReal", "edtCodBarReal"},
    {399, "edtCodBarHSBC", "edtCodBarHSBC"},
    {409, "edtCodBarUnb", "edtCodBarUnb"},
    {422, "edtSafraCodBarraTT", "edtSafraCodBarraTT"},
    {637, "EdtCodBarraSofisaCtaTriComCodigoBarra", "edtSofisaCodBarraTT"},
    {745, "edtCodBarCtb", "edtCodBarCtb"},
    {748, "EdtCodBarraSicrediCtaTriComCodigoBarra", "Edt_CodBarraSicredi"},
    {756, "EdtCodBarraSicoobCtaTriComCodigoBarra", "EdtCodBarraSicoob"},
};
const Destino Bradesco240{237, "edtCodBarraBradescoCtaTriComCodigoBarra", "edtCodBarBradesco"};
const Destino BradescoPagfor{237, "ed_Codigo_Barra", "ed_Codigo_Barra"};

// Copies the settings row to the port. Baud rate, data bits and flow control keep their previous
// value when the stored one is not recognised, whereas stop bits and parity fall through to two
// bits and space parity.
void Aplica(serial::TComPort &p, db::TQuery &q)
{
    auto campo = [&q](const char *n) { return q.FieldByName(QLatin1String(n)).Value(); };
    p.Port = campo("porta_leitor").toString();
    // Only the listed rates reach the cast; a stored 1200, for example, leaves BaudRate unchanged.
    switch (campo("bits_segundos_leitor").toInt()) {
    case 2400: case 4800: case 9600: case 14400: case 19200: case 38400:
        p.BaudRate = serial::TBaudRate(campo("bits_segundos_leitor").toInt());
        break;
    default:
        break;
    }
    const int dados = campo("bits_dados_leitor").toInt();
    if (dados >= 5 && dados <= 8)
        p.DataBits = serial::TDataBits(dados);
    // Comparing with == works because 1 and 1.5 are exact in binary floating point. A value of 0
    // gives two stop bits.
    const double parada = campo("Bits_Parada_leitor").toDouble();
    p.StopBits = parada == 1 ? serial::sbOneStopBit : parada == 1.5 ? serial::sbOne5StopBits : serial::sbTwoStopBits;
    const QString paridade = campo("Paridade_leitor").toString();
    p.Parity.Bits = paridade == QLatin1String("Nenhum")  ? serial::prNone
                    : paridade == QLatin1String("Par")   ? serial::prEven
                    : paridade == QStringLiteral("Ímpar") ? serial::prOdd
                    : paridade == QLatin1String("Marca") ? serial::prMark
                                                         : serial::prSpace;
    const QString fluxo = campo("Controle_Fluxo_leitor").toString();
    if (fluxo == QLatin1String("Nenhum"))
        p.FlowControl.SetFlowControl(serial::fcNone);
    else if (fluxo == QLatin1String("Hardware"))
        p.FlowControl.SetFlowControl(serial::fcHardware);
    else if (fluxo == QLatin1String("Software"))
        p.FlowControl.SetFlowControl(serial::fcSoftware);
}

// Reloads the port from the company's settings. The port is closed before anything changes and
// opened last, after the packet limits are set. With no settings row it stays closed, and no
// message is shown.
void ConfiguraLeitorCodBar(TF_Titulo_Pagar_Detalhe_Modalidade &f)
{
    try {
        if (f.ComPortLeitor.Connected())
            f.ComPortLeitor.Close();
        db::TQuery &q = f.Q_ParametroPerifericos;
        f.PreparaPerifericos(U_TOLVA::RetornaEmpresaSessao().toLongLong());
        q.Open();
        if (q.IsEmpty())
            return;
        Aplica(f.ComPortLeitor, q);
        f.ComDataPacketLeitor.SetStartString({});
        f.ComDataPacketLeitor.SetStopString(QStringLiteral("\r\n"));
        f.ComPortLeitor.Open();
    } catch (const std::exception &) {
        ui::MessageDlg(ErroAbertura, ui::mtError, ui::mbOK);
    }
}

// Lets the user change the port in its setup dialog, then opens it if the dialog left it closed.
// Nothing here writes the choices to the settings query, so the next ConfiguraLeitorCodBar applies
// the stored row again.
void B_LeitorClick(TF_Titulo_Pagar_Detalhe_Modalidade &f)
{
    try {
        if (f.ComPortLeitor.Connected())
            f.ComPortLeitor.Close();
        f.ComPortLeitor.ShowSetupDialog();
        if (!f.ComPortLeitor.Connected())
            f.ComPortLeitor.Open();
    } catch (const std::exception &) {
    }
}

// Puts a code that was read into the right edit. Without a main table the code is dropped; with a
// bank that has no entry the user is asked to set one.
void ComDataPacketLeitorPacket(TF_Titulo_Pagar_Detalhe_Modalidade &f, const QString &pacote)
{
    const QString codigo = pacote.trimmed();
    if (!f.MainTable)
        return;
    const int banco = int(f.BancoModalidade());
    const Destino *d = nullptr;
    if (banco == 237)
        d = f.leiaute_pagfor() == QLatin1String("CNAB 240") ? &Bradesco240 : &BradescoPagfor;
    for (const Destino &c : Destinos)
        if (c.banco == banco)
            d = &c;
    if (!d) {
        ui::MessageDlg(QStringLiteral("Atenção!\rInforme o Banco da Modalidade para Ler o Codbar!"), ui::mtWarning, ui::mbOK);
        return;
    }
    // For bank 33, modality "11" selects edtCodBarraSantanderCtaTriComCodigoBarra and any other
    // selects edtCodBarSantander.
    const char *nome = f.Modalidade() == QLatin1String("11") ? d->tributo : d->outros;
    if (auto *e = f.C<ui::TCustomEdit>(QLatin1String(nome)))
        e->SetText(codigo);
}

// Needs the controls Monta creates, B_Leitor among them, so it has to run after the form is built.
// The handlers hold the form by reference and must not outlive it.
void Liga(TF_Titulo_Pagar_Detalhe_Modalidade &f)
{
    for (const Luz &l : Luzes) {
        const QString rotulo = QLatin1String(l.rotulo);
        // Lights that share a row write to the same label, so the last one to change state decides
        // its text. The label's name is captured by value because the handler runs long after this
        // loop.
        for (const char *n : l.leds)
            if (auto *led = f.C<ui::TComLed>(QLatin1String(n)))
                led->OnStateChange = [&f, rotulo](QObject *, bool ligado) {
                    if (auto *r = f.C<ui::TLabel>(rotulo))
                        r->SetCaption(ligado ? QStringLiteral("Leitor CodBar ativado") : QStringLiteral("Leitor CodBar desativado"));
                };
    }
    f.Rotinas[QStringLiteral("ConfiguraLeitorCodBar")] = [&f](const QString &) { ConfiguraLeitorCodBar(f); };
    if (f.B_Leitor)
        f.B_Leitor->OnClick = [&f](QObject *) { B_LeitorClick(f); };
    f.ComDataPacketLeitor.OnPacket = [&f](QObject *, const QString &s) { ComDataPacketLeitorPacket(f, s); };
}

// Initialising this constant is what registers Liga; nothing else here calls it.
const bool registrada = RegistraFamiliaModalidade(QStringLiteral("Leitor"), Liga);

} // namespace
