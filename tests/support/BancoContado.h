#pragma once
// The test database reached, both sessions of its clerk, through a path
// that counts the turns a clerk far from the server waits for. On the file,
// or on a server reached otherwise than by its Unix socket, nothing is
// counted and the database is used as it was opened.
#include "hostdb/HostDb.h"
#include "platform/db/Connection.h"
#include "support/StallingProxy.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>

namespace testsupport {

class BancoContado {
public:
    // The connection to use instead of `direta`, which is kept open behind
    // it (the test database lives as long as it does).
    std::unique_ptr<db::Connection> Abre(std::unique_ptr<db::Connection> direta)
    {
        const QString socket = UnixSocketOf(hostdb::TestServer());
        if (direta->Kind() == db::Engine::Sqlite || socket.isEmpty())
            return direta;
        auto caminho = std::make_unique<StallingProxy>(socket);
        if (caminho->Port() == 0)
            return direta;
        // In libpq's keyword form a later keyword replaces an earlier one.
        auto contada = db::Connection::Open(direta->Location() + QStringLiteral(" host=127.0.0.1 port=%1").arg(caminho->Port()),
                                            direta->UserName());
        m_direta = std::move(direta);
        m_caminho = std::move(caminho);
        return contada;
    }
    // 0 while nothing is counted.
    long long Voltas() const { return m_caminho ? m_caminho->Turns() : 0; }
    // The turns of `passo`, a step of its own: the program is back in its
    // event loop before and after it.
    long long VoltasDoPasso(const std::function<void()> &passo) const
    {
        QCoreApplication::sendPostedEvents();
        const long long antes = Assentadas();
        passo();
        const long long voltas = Assentadas() - antes;
        QCoreApplication::sendPostedEvents();
        return voltas;
    }
    // The fewest and the most of `vezes` counts of `conta`. A loaded machine
    // now and then counts a turn more (a batch reaching the path in pieces,
    // or a read's end, sent without waiting for its answer, counted alone),
    // never fewer: what a step costs is held to the fewest, what it is
    // judged against to the most.
    static long long Menor(int vezes, const std::function<long long()> &conta)
    {
        long long menor = conta();
        for (int i = 1; i < vezes; ++i)
            menor = std::min(menor, conta());
        return menor;
    }
    static long long Maior(int vezes, const std::function<long long()> &conta)
    {
        long long maior = conta();
        for (int i = 1; i < vezes; ++i)
            maior = std::max(maior, conta());
        return maior;
    }
    // The turns once the path has counted what the program sent so far: it
    // counts on a thread of its own, and what goes without waiting for its
    // answer (a read's end) may reach it after the program went on.
    long long Assentadas() const
    {
        long long antes = Voltas();
        for (int i = 0; i < 20; ++i) {
            QThread::msleep(25);
            const long long agora = Voltas();
            if (agora == antes)
                break;
            antes = agora;
        }
        return antes;
    }

private:
    std::unique_ptr<db::Connection> m_direta;
    std::unique_ptr<StallingProxy> m_caminho;
};

} // namespace testsupport
