#pragma once
// How the columns of a bank-slip query map to the JSON fields of an outside
// registration service: five lists built at load and freed at unload.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace frame {

enum TJSONTipoCampo { tpString = 0, tpNumeric = 1, tpInteger = 2, tpBoolean = 3, tpDate = 4, tpDateTime = 5, tpMoney = 6 };

class TDeDadosParaJSON {
public:
    TDeDadosParaJSON(const QString &ANomeColunaDataSet, TJSONTipoCampo ATipoDoCampoJSon, const QString &ANomeColunaAPI)
        : NomeColunaDataSet(ANomeColunaDataSet), TipoDoCampoJSON(ATipoDoCampoJSon), NomeColunaAPI(ANomeColunaAPI) {}
    void SetNomeColunaDataSet(const QString &v) { NomeColunaDataSet = v; }
    void SetTipoDoCampoJSON(TJSONTipoCampo v) { TipoDoCampoJSON = v; }
    void SetNomeColunaAPI(const QString &v) { NomeColunaAPI = v; }
    QString NomeColunaDataSet;
    TJSONTipoCampo TipoDoCampoJSON;
    QString NomeColunaAPI;
};

// Keys, each with its owned mapping.
class TListaDeDadosParaJSON {
public:
    void Add(const QString &chave, std::unique_ptr<TDeDadosParaJSON> objeto);
    int Count() const { return int(m_chaves.size()); }
    const QString &Strings(int i) const { return m_chaves.at(i); }
    const TDeDadosParaJSON &Objects(int i) const { return *m_objetos.at(size_t(i)); }
    int IndexOf(const QString &chave) const { return int(m_chaves.indexOf(chave)); }
private:
    QStringList m_chaves;
    std::vector<std::unique_ptr<TDeDadosParaJSON>> m_objetos;
};

// The title, the print request, the beneficiary, the bank account and the
// collection agreement.
const TListaDeDadosParaJSON &ListaTitulo();
const TListaDeDadosParaJSON &ListaImpressao();
const TListaDeDadosParaJSON &ListaCedente();
const TListaDeDadosParaJSON &ListaConta();
const TListaDeDadosParaJSON &ListaConvenio();

} // namespace frame
