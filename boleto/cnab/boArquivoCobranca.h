#pragma once
// The collection file: a list of titles written as a bank remittance file or
// read back from a bank return file. The file layouts live with the banks;
// this component finds the bank's rule class and its file operation by name.
#include "boleto/boCobranca.h"
#include "platform/rtl/ObjectList.h"
#include "platform/rtl/StringList.h"

#include <QObject>
#include <QString>
#include <memory>

namespace bo {

// Owns its titles: a title is freed when it is removed, replaced, cleared or
// when the list goes.
class TboTituloList : public rtl::TObjectList<TboTitulo> {
public:
    TboTituloList() = default;

    // Adds a copy made by TboTitulo::Assign; the caller keeps its title.
    int Add(const TboTitulo &ATitulo);
    // The list takes the given title over.
    void Insert(int Index, std::unique_ptr<TboTitulo> ATitulo);
    // Stores the given title at Index and frees the one it replaces.
    void SetItem(int Index, std::unique_ptr<TboTitulo> ATitulo);
    // EListError for an index outside the list.
    TboTitulo &GetItem(int Index) const { return *Items(Index); }
    TboTitulo &operator[](int Index) const { return *Items(Index); }
};

class TboCobranca : public QObject {
public:
    explicit TboCobranca(QObject *AOwner = nullptr);
    ~TboCobranca() override;
    TboCobranca(const TboCobranca &) = delete;
    TboCobranca &operator=(const TboCobranca &) = delete;

    QString NomeArquivo;
    int NumeroArquivo = 0;
    rtl::TDateTime DataArquivo = 0;
    TLayoutArquivo LayoutArquivo = laCNAB400;
    TTipoMovimento TipoMovimento = tmRetorno;

    TboTituloList &Titulos() { return *FTitulos; }
    const TboTituloList &Titulos() const { return *FTitulos; }
    // Takes the given list over and frees the one held before.
    void SetTitulos(std::unique_ptr<TboTituloList> ATitulos);

    // Writes NomeArquivo with the remittance of the titles, by the rules of
    // the first title's bank. False when the bank writes no file (nothing is
    // written then); every failure raises and leaves no file behind.
    bool GerarRemessa();
    // Reads the return file NomeArquivo into Titulos. False for a file of
    // fewer than three lines or a bank that reads nothing; every failure
    // raises and leaves Titulos empty.
    bool LerRetorno();

    // A text report of the collection; the caller owns the list.
    std::unique_ptr<rtl::TStringList> GerarRelatorio() const;
    std::unique_ptr<rtl::TStringList> Relatorio() const { return GerarRelatorio(); }

private:
    std::unique_ptr<TboTituloList> FTitulos;
};

} // namespace bo
