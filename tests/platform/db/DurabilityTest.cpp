/*
 * Kills a writing process again and again and checks that the database file keeps each transaction
 * whose commit was reported and no half of another. In each round a forked child writes one row to
 * each of two tables per transaction and sends the id through a pipe. The parent counts some
 * reports, kills the child, drains the pipe, then opens the file and compares the tables with the
 * reports. The file is kept between rounds, so a later writer starts from what the last kill left.
 */
#include "Fixture.h"

#include <QTemporaryDir>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace dbtest;

namespace {

// The child: commits transactions spanning two schemas and reports each
// id on the pipe once its COMMIT returned. Never returns.
[[noreturn]] void commitLoop(const QString &file, int firstId, int out)
{
    try {
        // Opened after the fork, since an SQLite connection must not be carried into a child
        // process.
        auto c = db::Connection::Open(file, QStringLiteral("durabilidade"));
        for (int id = firstId;; ++id) {
            c->Begin();
            c->Execute(QStringLiteral("INSERT INTO \"TOLVA_FIN.TITULO_PAGAR\"(SEQUENCIAL, NUMERO_TITULO, VALOR) VALUES (?, ?, ?)"),
                       {id, QStringLiteral("T%1").arg(id), id * 1.5});
            c->Execute(QStringLiteral("INSERT INTO \"TOLVA_FIS.LANCAMENTO\"(ID, SEQUENCIAL, VALOR) VALUES (?, ?, ?)"),
                       {id, id, id * 1.5});
            c->Commit();
            if (write(out, &id, sizeof id) != sizeof id)
                _exit(3);
        }
    } catch (...) {
        // An exception must not leave the child: unwinding into its copy of the test would run
        // QTemporaryDir's destructor and delete the parent's directory.
        _exit(2);
    }
}

} // namespace

TEST(Durability, KilledWriterLosesNoCommittedTransactionAndLeavesNoHalf)
{
    FILE_RUN_ONLY("a file's durability: the server's is tested by the server connection's crash tests");
    RegisterFixture();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("durable.db"));
    db::Connection::Create(file, QStringLiteral("durabilidade")).reset();
    std::mt19937 random(20240315);
    int nextId = 1000;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            commitLoop(file, nextId, fds[1]);
        }
        // If the parent kept this end open, the draining read further down would wait for ever
        // instead of meeting the end of the pipe.
        close(fds[1]);
        // Kill after a random number of reported commits: the child is then
        // somewhere inside a later transaction.
        const int wanted = std::uniform_int_distribution<int>(1, 30)(random);
        int lastCommitted = nextId - 1, id = 0, seen = 0;
        while (seen < wanted && read(fds[0], &id, sizeof id) == sizeof id) {
            lastCommitted = id;
            ++seen;
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // Commits reported after the ones counted are committed too.
        while (read(fds[0], &id, sizeof id) == sizeof id)
            lastCommitted = id;
        close(fds[0]);
        ASSERT_EQ(seen, wanted) << "the writer stopped early";

        auto c = db::Connection::Open(file, QStringLiteral("leitor"));
        EXPECT_EQ(c->SelectValue(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        const int titles = c->SelectValue(QStringLiteral("SELECT COUNT(*) FROM \"TOLVA_FIN.TITULO_PAGAR\" WHERE SEQUENCIAL >= 1000")).toInt();
        const int entries = c->SelectValue(QStringLiteral("SELECT COUNT(*) FROM \"TOLVA_FIS.LANCAMENTO\" WHERE ID >= 1000")).toInt();
        const int orphans = c->SelectValue(QStringLiteral(
            "SELECT COUNT(*) FROM \"TOLVA_FIN.TITULO_PAGAR\" T WHERE T.SEQUENCIAL >= 1000 AND NOT EXISTS "
            "(SELECT 1 FROM \"TOLVA_FIS.LANCAMENTO\" L WHERE L.ID = T.SEQUENCIAL)")).toInt();
        const int maxId = c->SelectValue(QStringLiteral("SELECT IFNULL(MAX(SEQUENCIAL), 999) FROM \"TOLVA_FIN.TITULO_PAGAR\"")).toInt();
        EXPECT_EQ(titles, entries);
        EXPECT_EQ(orphans, 0);
        // Every reported commit is there; at most the one in flight beyond.
        EXPECT_GE(maxId, lastCommitted);
        // The child can die between COMMIT and write: with 1012 as the last id reported, 1013 may
        // be in the file too.
        EXPECT_LE(maxId, lastCommitted + 1);
        // Ids run from 1000 without a gap, so a highest id of 1013 means 14 rows.
        EXPECT_EQ(titles, maxId - 999);
        nextId = maxId + 1;
    }
}
