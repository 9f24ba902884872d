#pragma once
// The printed boleto: one A4 page of up to four sections separated by cut
// lines (delivery receipt, payer's receipt, registration form, compensation
// form with the barcode). The standard form and its three variants share one
// layout; what differs per variant is a table in the layout unit.
#include "platform/report/Report.h"

#include <QString>

namespace bo {

enum class TSecaoBoleto { Entrega, Recibo, Registro, Compensacao };
inline constexpr TSecaoBoleto kSecoesBoleto[] = {TSecaoBoleto::Entrega, TSecaoBoleto::Recibo,
                                                 TSecaoBoleto::Registro, TSecaoBoleto::Compensacao};

enum class TModeloBoleto { Padrao, SemRegistro, Caixa, Banestes };

// Layout shared by the four boleto forms. Controls are named per section:
// the stem alone in the payer's receipt, "2" in the registration form, "3"
// in the compensation form and "Entrega" in the delivery receipt.
class TFormBoleto : public report::Report {
public:
    TModeloBoleto Modelo() const { return FModelo; }

    report::Band *QRBandComprovanteEntrega;
    report::Band *QRSubDetail1;
    report::Band *QRFichaRegistro;
    report::Band *bandDetalhe;

    report::Band *Banda(TSecaoBoleto ASecao) const;
    static QString Sufixo(TSecaoBoleto ASecao);
    // The name of a field's control in a section (the CIP fields keep their
    // own spelling: txtCIP, txtCip2, txtCIP3).
    static QString NomeControle(const QString &ARaiz, TSecaoBoleto ASecao);
    // A section's control of a stem, nullptr where the section has none.
    template <class T> T *Controle(const QString &ARaiz, TSecaoBoleto ASecao) const
    {
        return Find<T>(NomeControle(ARaiz, ASecao));
    }

    // The compensation form always prints; its bars are drawn from the
    // pattern the fill-in left, so nothing is left to do here.
    void bandDetalheBeforePrint(report::Band &ABand, bool &PrintBand);

protected:
    explicit TFormBoleto(TModeloBoleto AModelo);

private:
    TModeloBoleto FModelo;
};

// The standard form: every bank except Banestes, Caixa and unregistered HSBC.
class TBoleto : public TFormBoleto {
public:
    TBoleto() : TFormBoleto(TModeloBoleto::Padrao) {}
};

} // namespace bo
