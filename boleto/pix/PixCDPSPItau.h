#pragma once
// The PIX receivables provider of bank 341: OAuth2 client credentials, its
// own request headers, the sandbox status-code parameter and the
// certificate service (CSR, first certificate, renewal).
#include "boleto/pix/PixCDLoc.h"
#include "boleto/pix/PixOpenSSL.h"
#include <functional>

namespace pix {

// The bank's three host names (optionally with ":port"): settings of the
// installation. The defaults are the bank's published hosts.
struct TPixItauHosts {
    QString AutorizacaoProducao = QStringLiteral("sts.itau.com.br");
    QString APIProducao = QStringLiteral("secure.api.itau");
    QString Sandbox = QStringLiteral("devportal.itau.com.br");
    static TPixItauHosts &Instalacao();
};

using TPxQuandoNecessitarCredencial = std::function<void(TPxOpenSSLCredential TipoCredencial, QByteArray &Resposta)>;

class TPixCDPSPItau : public TPxPSPCertificate {
public:
    TPixCDPSPItau() = default;
    ~TPixCDPSPItau() override { DesligarCliente(); }
    QString ClassName() const override { return QStringLiteral("TPixCDPSPItau"); }

    TPxQuandoNecessitarCredencial QuandoNecessitarCredenciais;
    QString xCorrelationID;
    QString SandboxStatusCode;

    QString ObterURLAmbiente(TPxPixCDAmbienteLoc Ambiente) override;
    void ConfigurarHeaders(const QString &Method, const QString &URL) override;
    void ConfigurarParametrosConsulta(const QString &Method, const QString &EndPoint) override;
    void Autenticar() override;
    bool DeveUsarPFX(const QString &Method, const QString &URL) override;
    bool DeveUsarCertificado(const QString &Method, const QString &URL) override;
    bool DeveUsarChavePrivada(const QString &Method, const QString &URL) override;

    QString GerarCertificadoCSR();
    QString SolicitarCertificado(const QString &TokenTemporario);
    QString RenovarCertificado();

    // The full addresses of the environment in use.
    QString URLToken();
    QString URLSolicitacao();
    QString URLRenovacao();

private:
    bool Producao();
    bool UsaTlsCliente(bool baseAnswer, const QString &URL);
    void CarregarChavePrivada();
    QString EnviarCSR(const QString &URL, const QString &token);
    TPxOpenSSLUtils m_ssl;
};

} // namespace pix
