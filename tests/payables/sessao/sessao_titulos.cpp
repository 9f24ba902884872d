// A second clerk's session in a process of its own, on the database given
// as its argument, for the tests of several sessions on one database. It
// reads commands on standard input and answers on standard output, one line
// each, so that the test and the session keep step through the pipe:
//   grava <n> <prefixo>   n new titles "<prefixo>-<i>" with two instruction
//                         rows each: "titulo <key> <row key> <row key>" per
//                         title, then "fim"
//   segura <key> <valor> solta|esperarem
//                         saves the title's new value and, inside the save's
//                         transaction, says "segurando" and holds the row
//                         until the line "solta" comes, or until another
//                         session waits for it; then "fim"
//   sai
// A failure answers "erro <text>"; a message the screens showed, "aviso <text>".
#include "Balcao.h"

#include "hostdb/HostDb.h"
#include "hostdb/ServerSchema.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

void Diz(const QString &linha)
{
    std::fputs((linha + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QString Le()
{
    std::string linha;
    if (!std::getline(std::cin, linha))
        return QStringLiteral("sai");
    return QString::fromStdString(linha).trimmed();
}

void Executa(const QString &sql)
{
    db::TQuery q(QStringLiteral("Data_Base"));
    q.SQL().SetText(sql);
    q.ExecSQL();
}

// Until a session of the server waits for a lock this one holds. A file
// database cannot tell another process's wait: it goes on at once, and the
// other session finds either the lock or the committed row.
void EsperaQueOutraEspere(db::Connection &c)
{
    if (c.Kind() == db::Engine::Sqlite)
        return;
    while (hostdb::ServerValue(c, QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                                 "WHERE pg_backend_pid() = ANY (pg_blocking_pids(pid))"))
               .toLongLong() == 0) {
    }
}

void Segura(TF_Titulo_Pagar *&browse, db::Connection &c, double chave, double valor, const QString &ate)
{
    db::TQuery &t = balcao::AbreTitulos(browse, chave);
    TF_Titulo_Pagar_Detalhe &detalhe = *F_Titulo_Pagar_Detalhe;
    detalhe.MainTable = &t;
    t.Edit();
    t.FieldByName(QStringLiteral("VALOR")).SetAsFloat(valor);
    const auto proprio = detalhe.OnCommit;
    detalhe.OnCommit = [&](bool exclusao) {
        if (proprio)
            proprio(exclusao);
        Diz(QStringLiteral("segurando"));
        if (ate == QLatin1String("esperarem"))
            EsperaQueOutraEspere(c);
        else
            for (QString l = Le(); l != QLatin1String("solta") && l != QLatin1String("sai"); l = Le()) {
            }
    };
    struct Devolve {
        TF_Titulo_Pagar_Detalhe &d;
        std::function<void(bool)> proprio;
        ~Devolve() { d.OnCommit = proprio; }
    } devolve{detalhe, proprio};
    detalhe.Grava();
}

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <database>\n", argv[0]);
        return 2;
    }
    hostdb::Install();
    auto conexao = db::Connection::Open(QString::fromLocal8Bit(argv[1]), QStringLiteral("TOLVA"));
    db::TDatabase base(QStringLiteral("Data_Base"));
    base.SetHandle(conexao.get());
    ui::ScriptedInteraction script;
    Executa(QStringLiteral("BEGIN TOLVA.PKG_TOLVA.SET_EMPRESA(1); END;"));
    TF_Titulo_Pagar *browse = nullptr;
    Diz(QStringLiteral("pronto"));
    for (;;) {
        const QStringList comando = Le().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (comando.isEmpty())
            continue;
        if (comando[0] == QLatin1String("sai"))
            break;
        try {
            if (comando[0] == QLatin1String("grava") && comando.size() == 3) {
                for (int i = 1; i <= comando[1].toInt(); ++i) {
                    const balcao::TituloGravado g = balcao::NovoTitulo(browse, comando[2] + QLatin1Char('-') + QString::number(i),
                                                                       100, 2, 30);
                    QStringList linha{QStringLiteral("titulo"), QString::number(qint64(g.titulo))};
                    for (double instrucao : g.instrucoes)
                        linha << QString::number(qint64(instrucao));
                    Diz(linha.join(QLatin1Char(' ')));
                }
            } else if (comando[0] == QLatin1String("segura") && comando.size() == 4) {
                Segura(browse, *conexao, comando[1].toDouble(), comando[2].toDouble(), comando[3]);
            } else {
                throw rtl::Exception(QStringLiteral("comando desconhecido: ") + comando.join(QLatin1Char(' ')));
            }
            for (const QString &aviso : script.Texts())
                Diz(QStringLiteral("aviso ") + QString(aviso).replace(QLatin1Char('\n'), QLatin1Char(' ')));
            script.Take();
            Diz(QStringLiteral("fim"));
        } catch (const std::exception &e) {
            script.Take();
            Diz(QStringLiteral("erro ") + QString::fromUtf8(e.what()).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        }
    }
    if (browse)
        browse->Free();
    return 0;
}
