#include "boleto/cnab/boArquivoCobranca.h"

#include "boleto/boBancoRegra.h"
#include "boleto/cnab/boArquivosBanco.h"
#include "boleto/cnab/boLeiauteCnab.h"
#include "platform/rtl/Environment.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Win1252.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace bo {

namespace {

const QString SemClasse = QStringLiteral("Processamento de arquivos remessa / retorno para o banco %s não está disponível");

// A remittance written a block of records at a time under a private name
// beside the file (0600, created exclusively; the permissions of a file it
// replaces) and renamed over the file once whole: a failed remittance leaves
// no file behind and an earlier file of that name as it was. A file error is
// raised by Concluir, after the records, as when the file was written only
// once every record was built.
class TArquivoRemessa final : public cnab::TSaidaRegistros {
public:
    explicit TArquivoRemessa(const QString &ANome) : FNome(ANome)
    {
        const QFileInfo info(ANome);
        FParcial = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
        FDescritor = ::mkstemp(FParcial.data());
        if (FDescritor < 0) {
            FErro = errno;
            FParcial.clear();
        }
        FBloco.reserve(Bloco + 1024);
    }
    ~TArquivoRemessa() override
    {
        if (FDescritor >= 0) ::close(FDescritor);
        if (!FParcial.isEmpty()) ::unlink(FParcial.constData());
    }
    TArquivoRemessa(const TArquivoRemessa &) = delete;
    TArquivoRemessa &operator=(const TArquivoRemessa &) = delete;

    void Registro(QStringView registro) override
    {
        rtl::Win1252::AppendEncoded(FBloco, registro);
        FBloco.append("\r\n", 2);
        if (FBloco.size() >= Bloco) Descarregar();
    }

    void Concluir()
    {
        Descarregar();
        const QByteArray destino = QFile::encodeName(FNome);
        struct stat st;
        if (!FErro && ::lstat(destino.constData(), &st) == 0) {
            // A link planted at the name is refused, as writing through it
            // would be; a file replaced keeps its permissions.
            if (S_ISLNK(st.st_mode)) FErro = ELOOP;
            else if (S_ISREG(st.st_mode) && ::fchmod(FDescritor, st.st_mode & 07777) != 0) FErro = errno;
        }
        // On disk before it replaces the earlier file: a crash must not leave
        // an empty remittance under the name.
        if (!FErro && FDescritor >= 0 && ::fsync(FDescritor) != 0) FErro = errno;
        if (FDescritor >= 0 && ::close(FDescritor) != 0 && !FErro) FErro = errno;
        FDescritor = -1;
        if (!FErro && std::rename(FParcial.constData(), destino.constData()) != 0) FErro = errno;
        if (FErro) rtl::RaiseCannotCreate(FNome, FErro);
        FParcial.clear();
    }

private:
    static constexpr qsizetype Bloco = 1 << 20;

    void Descarregar()
    {
        if (FDescritor >= 0 && !FErro && !rtl::WriteBytes(FDescritor, FBloco)) FErro = errno;
        FBloco.resize(0);
    }

    QString FNome;
    QByteArray FParcial;  // the private name while the file is written
    int FDescritor = -1;
    int FErro = 0;  // the first failure, raised by Concluir
    QByteArray FBloco;
};

// The lines a return's first look read, then the rest of its file.
class TLinhasDoArquivo final : public cnab::TLinhasRetorno {
public:
    TLinhasDoArquivo(QString (&ALidas)[3], rtl::TFileLines &AArquivo) : FLidas(ALidas), FArquivo(AArquivo) {}
    bool Proxima(QString &linha) override
    {
        if (FProxima < 3) {
            linha = std::move(FLidas[FProxima++]);
            return true;
        }
        return FArquivo.Next(linha);
    }

private:
    QString (&FLidas)[3];
    rtl::TFileLines &FArquivo;
    int FProxima = 0;
};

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
    if (TipoMovimento != tmRemessa && TipoMovimento != tmRemessaTeste) TipoMovimento = tmRemessa;
    const QString banco = FTitulos->GetItem(0).Cedente->ContaBancaria.Banco.Codigo();
    const TGerarRemessa gerar = OperacaoBanco(
        banco, &TRegrasBanco::GerarRemessa, SemClasse, QStringLiteral("A geração de arquivo remessa para o banco %s não está disponível"));
    if (const cnab::TRemessaDireta direta = cnab::RemessaDireta(gerar)) {
        TArquivoRemessa arquivo(NomeArquivo);
        const bool gerou = direta(*this, arquivo);
        if (gerou) arquivo.Concluir();
        return gerou;
    }
    rtl::TStringList remessa;
    const bool gerou = gerar(*this, remessa);
    if (gerou) remessa.SaveToFile(NomeArquivo);
    return gerou;
}

bool TboCobranca::LerRetorno()
{
    FTitulos->Clear();
    if (!QFileInfo(NomeArquivo).isFile())
        throw rtl::Exception(QStringLiteral("O arquivo %1 não foi localizado").arg(NomeArquivo));
    // The first lines tell the layout and the bank; a bank that reads a line
    // at a time goes on from them through the rest of the file.
    rtl::TFileLines arquivo(NomeArquivo);
    QString lidas[3];
    int quantas = 0;
    while (quantas < 3 && arquivo.Next(lidas[quantas])) ++quantas;
    if (quantas < 3) return false;

    const QString &primeira = lidas[0];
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
    const TLerRetorno ler = OperacaoBanco(
        banco, &TRegrasBanco::LerRetorno, SemClasse, QStringLiteral("O processamento de arquivo retorno do banco %s não está disponível"));
    TLinhasDoArquivo linhas(lidas, arquivo);
    if (const cnab::TRetornoDireto direto = cnab::RetornoDireto(ler)) return direto(*this, linhas);
    // The rest of the file, from where the first look stopped.
    rtl::TStringList retorno;
    for (QString linha; linhas.Proxima(linha);) retorno.Add(linha);
    // A bank that reads nothing says so: its False is the answer.
    return ler(*this, retorno);
}

// ------------------------------------------------------------------ banks without files

namespace cnab {

bool RemessaIndisponivel(TboCobranca &ACobranca, rtl::TStringList &)
{
    ExigirTitulos(ACobranca);
    const QString banco = ACobranca.Titulos()[0].Cedente->ContaBancaria.Banco.Codigo();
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

TRemessaDireta RemessaDireta(bool (*AOperacao)(TboCobranca &, rtl::TStringList &))
{
    static const std::pair<TGerarRemessa, TRemessaDireta> Diretas[] = {
        {&GerarRemessa341, &Remessa341},         {&GerarRemessa653, &Remessa653},
        {&GerarRemessa104, &Remessa104},         {&GerarRemessaCNAB240, &RemessaCNAB240},
        {&GerarRemessaCNAB400, &RemessaCNAB400},
    };
    for (const auto &[lista, direta] : Diretas)
        if (lista == AOperacao) return direta;
    return nullptr;
}

TRetornoDireto RetornoDireto(bool (*AOperacao)(TboCobranca &, rtl::TStringList &))
{
    if (AOperacao == &LerRetorno341) return &Retorno341;
    if (AOperacao == &LerRetorno653) return &Retorno653;
    return nullptr;
}

bool SemArquivos(TboCobranca &, rtl::TStringList &)
{
    return false;
}

} // namespace cnab
} // namespace bo
