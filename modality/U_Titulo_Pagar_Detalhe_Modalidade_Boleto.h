#pragma once
// The boleto block of every bank tab (code edit, layout group, barcode type,
// supplier bank, field grid) as one table of members; the barcode-type and
// field-grid family and the code-entry family are each written once over it.
#include <QString>
#include <QStringList>
#include <functional>

class TF_Titulo_Pagar_Detalhe_Modalidade;

namespace modalidade {

struct MembroBoleto {
    double banco;
    int cnab240;  // bank 237 only: 1 the "CNAB 240" tab, 0 the other; -1 any layout
    QString codigo, leiaute, tipo, botaoTipo, rotuloTipo, bancoFornecedor, valorGrade;
    // Payment types whose codes are checked on leaving the edit; `contido`:
    // the type passes when it occurs in the list's text.
    QStringList tiposBoleto;
    bool contido = false;
    bool exigeBanco = false;      // the supplier bank comes before the code
    bool gravaCodBarSaida = false; // leaving stores CODIGO_BARRA_BOLETO
    bool gravaCodigosEnter = false; // Enter stores CODIGO_BARRA_BOLETO and LINHA_DIGITAVEL_BOLETO
    bool aparaEnter = false;       // Enter trims the code for its tests
    // A failed description lookup of the type exit: 0 ignored, 1 passed on
    // (the grid not refreshed), 2 the Sicredi exit (empty type skips the lookup).
    int saidaTipo = 0;
    bool f3 = true;               // F3 on the type edit presses the lookup
    QString limpa;                // the clear button this family handles; empty: none
};

const QList<MembroBoleto> &MembrosBoleto();
// The member of the paying bank; nullptr when the bank has no boleto block.
const MembroBoleto *MembroBoletoDoBanco(double banco, const QString &leiautePagfor);
bool TipoBoleto(const MembroBoleto &m, const QString &modalidade);

// Columns a field map may never write: the instruction's keys and links.
bool ColunaProtegida(const QString &coluna);

// Adds a step to a routine by name; the steps added earlier run after it.
void AcrescentaPasso(TF_Titulo_Pagar_Detalhe_Modalidade &f, const QString &rotina, std::function<void()> passo);

// The bank's default barcode type, 0 when it has none.
double BuscaTipoCodBarPadrao(double banco);

// The split of the tab's code into the mapped columns, all or nothing:
// the code is checked first (a refusal aborts); true when the code was
// accepted, also by a type without a map.
bool SetarCodBarraBoleto(TF_Titulo_Pagar_Detalhe_Modalidade &f);
void AtualizaGridCamposBoleto(TF_Titulo_Pagar_Detalhe_Modalidade &f);

} // namespace modalidade
