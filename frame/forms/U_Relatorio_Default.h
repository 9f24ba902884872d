#pragma once
// The frame of every listing: A4 portrait, a page header with the company
// logo and the title, a page footer with the system line, the printing date
// and the page number. The generation-5 twin differs in the table below.
#include "platform/report/Report.h"

struct FormatoRelatorio {
    QString tituloRelatorio;   // the report's own title
    QString linhaSistema;      // the footer's system line
    QString nomeLinhaRodape;   // the footer's horizontal line
    bool logoEmCadaPagina;     // the logo is also loaded before each page header
};

class TF_Relatorio_Default : public report::Report {
public:
    TF_Relatorio_Default();

    report::Band *QRBand2;  // page header
    report::Band *QRBand4;  // page footer
    report::Image *QRImage1;
    report::Label *QRLabel1;
    report::Shape *QRShape1;
    report::Shape *LinhaRodape;
    report::Label *QRLabel4, *QRLabel5, *QRLabel6;
    report::SysData *QRSysData1, *QRSysData2;

    // Fills the logo once per report; any failure leaves it empty.
    void CarregaLogotipo();

protected:
    explicit TF_Relatorio_Default(const FormatoRelatorio &formato);

private:
    bool m_logoCarregado = false;
};
