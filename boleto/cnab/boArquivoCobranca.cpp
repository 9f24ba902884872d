#include "boleto/cnab/boArquivoCobranca.h"

#include "boleto/boBancoRegra.h"
#include "boleto/cnab/boArquivosBanco.h"
#include "boleto/cnab/boLeiauteCnab.h"
#include "platform/rtl/Exceptions.h"

#include <QFileInfo>

namespace bo {

namespace {

const QString SemClasse = QStringLiteral("Processamento de arquivos remessa / retorno para o banco %s não está disponível");

} // namespace

// ------------------------------------------------------------------ TboTituloList

int TboTituloList::Add(const TboTitulo &ATitulo)
{
    auto copia = std::make_unique<TboTitulo>();
    copia->Assign(ATitulo);
    return rtl::TObjectList<TboTitulo>::Add(std::move(copia));
}

void TboTituloList::Insert(int Index, std::unique_ptr<TboTitulo> ATitulo)
{
    rtl::TObjectList<TboTitulo>::Insert(Index, std::move(ATitulo));
}

void TboTituloList::SetItem(int Index, std::unique_ptr<TboTitulo> ATitulo)
{
    Delete(Index);  // checks the index before anything changes
    rtl::TObjectList<TboTitulo>::Insert(Index, std::move(ATitulo));
}

// ------------------------------------------------------------------ TboCobranca

TboCobranca::TboCobranca(QObject *AOwner) : QObject(AOwner), FTitulos(std::make_unique<TboTituloList>()) {}

TboCobranca::~TboCobranca() = default;

void TboCobranca::SetTitulos(std::unique_ptr<TboTituloList> ATitulos)
{
    FTitulos = ATitulos ? std::move(ATitulos) : std::make_unique<TboTituloList>();
}

bool TboCobranca::GerarRemessa()
{
    if (FTitulos->IsEmpty())
        throw rtl::Exception(QStringLiteral("Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia"));
    rtl::TStringList remessa;
    if (TipoMovimento != tmRemessa && TipoMovimento != tmRemessaTeste) TipoMovimento = tmRemessa;
    const QString banco = FTitulos->GetItem(0).Cedente.ContaBancaria.Banco.Codigo();
    const bool gerou = ChamarOperacaoBanco(
        banco, &TRegrasBanco::GerarRemessa, SemClasse,
        QStringLiteral("A geração de arquivo remessa para o banco %s não está disponível"), *this, remessa);
    if (gerou) remessa.SaveToFile(NomeArquivo);
    return gerou;
}

bool TboCobranca::LerRetorno()
{
    FTitulos->Clear();
    if (!QFileInfo(NomeArquivo).isFile())
        throw rtl::Exception(QStringLiteral("O arquivo %1 não foi localizado").arg(NomeArquivo));
    rtl::TStringList retorno;
    retorno.LoadFromFile(NomeArquivo);
    if (retorno.Count() < 3) return false;

    const QString &primeira = retorno[0];
    QString banco;
    if (primeira.size() == 240) {
        LayoutArquivo = laCNAB240;
        if (primeira.at(142) != QLatin1Char('2'))
            throw rtl::Exception(NomeArquivo + QStringLiteral(" não é um arquivo de retorno de cobrança com layout CNAB240"));
        banco = primeira.left(3);
    } else if (primeira.size() == 400) {
        LayoutArquivo = laCNAB400;
        if (!primeira.startsWith(QLatin1String("02RETORNO01COBRANCA")))
            throw rtl::Exception(NomeArquivo + QStringLiteral(" não é um arquivo de retorno de cobrança com layout CNAB400"));
        banco = primeira.mid(76, 3);
    } else {
        LayoutArquivo = laOutro;
        throw rtl::Exception(NomeArquivo + QStringLiteral(" não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400"));
    }
    TipoMovimento = tmRetorno;
    // The code is looked up as it stands in the file: normalising "04 " to
    // "004" would hand a damaged header to another bank's rules.
    if (CodigoRegraBanco(banco) != banco) throw rtl::Exception(QString(SemClasse).replace(QLatin1String("%s"), banco));
    // A bank that reads nothing says so: its False is the answer.
    return ChamarOperacaoBanco(
        banco, &TRegrasBanco::LerRetorno, SemClasse,
        QStringLiteral("O processamento de arquivo retorno do banco %s não está disponível"), *this, retorno);
}

// ------------------------------------------------------------------ banks without files

namespace cnab {

bool RemessaIndisponivel(TboCobranca &ACobranca, rtl::TStringList &)
{
    ExigirTitulos(ACobranca);
    const QString banco = ACobranca.Titulos()[0].Cedente.ContaBancaria.Banco.Codigo();
    throw rtl::Exception(QStringLiteral("Geração de arquivo remessa não está disponível para o banco %1 - %2")
                             .arg(banco, NomeBanco(banco)));
}

bool RetornoIndisponivel(TboCobranca &, rtl::TStringList &Retorno)
{
    if (LinhasUteis(Retorno) == 0) RecusarRetornoVazio();
    // The bank code stands where the layout of the first line puts it.
    const QString &primeira = Retorno[0];
    const QString banco = CodigoRegraBanco(primeira.size() == 400 ? primeira.mid(76, 3) : primeira.left(3));
    throw rtl::Exception(QStringLiteral("Processamento de arquivo retorno não está disponível para o banco %1 - %2")
                             .arg(banco, NomeBanco(banco)));
}

bool SemArquivos(TboCobranca &, rtl::TStringList &)
{
    return false;
}

} // namespace cnab
} // namespace bo
