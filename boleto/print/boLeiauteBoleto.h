#pragma once
// What the four boleto forms share and where they differ: the table behind
// the layout (boBoleto5.cpp) and the fill-in (boPreencheBoleto.cpp).
#include "boleto/boCobranca.h"
#include "boleto/print/boBoleto5.h"
#include "boleto/print/boLogotipos.h"

#include <QPointF>
#include <QString>
#include <utility>
#include <vector>

namespace bo {

// One box of a row of boxes: heading, optional heading name, value stem.
struct TCelula {
    const char *titulo = nullptr;
    const char *rotulo = nullptr;
    const char *valor = nullptr;
    double x = 0, w = 0;
    bool direita = false;
    bool negrito = false;
};

// The layout builder as the variants' hooks see it.
class TConstrutorSecao {
public:
    virtual ~TConstrutorSecao() = default;
};

struct TImagemVazia {
    const char *Nome;
    TSecaoBoleto Secao;
    bool Habilitada;
};

struct TLeiauteModelo {
    double Alturas[4];               // E, R, F, C in design pixels
    bool NomeBanco = false;                  // bank-name labels
    bool NomeAcimaDosLogotipos = false;      // the label lies above most marks
    bool Cip = false;
    bool Qr = false;
    bool EnderecoCedente = false;            // address label beside the beneficiary
    bool EnderecoCedenteSacado = false;      // two address lines of the older wording
    bool Parcela = false;
    bool Asbace = false;
    bool MemoCaixa = false;
    bool AntesDaFicha = false;               // bandDetalheBeforePrint bound
    std::vector<const TLogotipoBanco *> Bancos{};         // marks present
    std::vector<std::pair<const char *, const char *>> Textos{};  // headings replaced
    void (*CabecalhoRecibo)(TConstrutorSecao &) = nullptr;
    std::vector<TImagemVazia> ImagensVazias{};

    QString Texto(const QString &ATexto) const;
    // Mark controls of a section with their bank.
    std::vector<std::pair<const char *, const TLogotipoBanco *>> Logotipos(TSecaoBoleto ASecao) const;
    // Marks that lie above the bank-name label.
    std::vector<const char *> LogotiposAcimaDoNome(TSecaoBoleto ASecao) const;
};

const TLeiauteModelo &LeiauteModelo(TModeloBoleto AModelo);

void CabecalhoReciboPadrao(TConstrutorSecao &c);
void CabecalhoReciboCaixa(TConstrutorSecao &c);
void CabecalhoReciboSemRegistro(TConstrutorSecao &c);

// Where the beneficiary's name, heading and address stand, by section, with
// and without an address line (design pixels in the band).
struct TGeometriaCedente {
    double Endereco;
    QPointF NomeComEndereco, NomeSemEndereco;
    double TituloComEndereco, TituloSemEndereco;
};
TGeometriaCedente GeometriaCedente(TSecaoBoleto ASecao);
double TopoCabecalho(TSecaoBoleto ASecao);

inline constexpr double kLarguraInstrucoes = 502;
inline constexpr double kLarguraInstrucoesComQr = 368;

// The fill-in every form shares: the variant's rules follow its model.
void PreencherFormulario(TboTitulo &ATitulo, TFormBoleto &AForm);

// The marks of the variant forms.
const TLogotipoBanco &LogotipoCaixa();
const TLogotipoBanco &LogotipoBanestes();

} // namespace bo
