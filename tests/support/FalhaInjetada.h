#pragma once
// A write to one table that fails, for a test to show that a failing save
// leaves nothing behind; gone again with the object. The embedded engine
// takes a trigger of the session; a server, a trigger of the test's own
// database.
#include "platform/db/Connection.h"

#include <QString>

namespace testsupport {

class FalhaInjetada {
public:
    // tabela as the module names it ("TOLVA_FIN.TITULO_PAGAR"); evento
    // INSERT, UPDATE or DELETE; texto, the error's.
    FalhaInjetada(db::Connection &c, const QString &tabela, const QString &evento,
                  QString texto = QStringLiteral("falha injetada"))
        : m_c(c), m_tabela(tabela.toLower())
    {
        texto.replace(QLatin1Char('\''), QStringLiteral("''"));
        if (m_c.Kind() == db::Engine::Sqlite) {
            m_c.ExecuteScript(QStringLiteral("CREATE TEMP TRIGGER falha_injetada BEFORE %1 ON \"%2\" "
                                             "BEGIN SELECT RAISE(ABORT, '%3'); END;")
                                  .arg(evento, tabela.toUpper(), texto));
        } else {
            m_c.ExecuteNative(QStringLiteral("CREATE FUNCTION public.falha_injetada() RETURNS trigger LANGUAGE plpgsql AS "
                                             "$$ BEGIN RAISE EXCEPTION '%3'; END $$; "
                                             "CREATE TRIGGER falha_injetada BEFORE %1 ON %2 FOR EACH ROW "
                                             "EXECUTE FUNCTION public.falha_injetada()")
                                  .arg(evento, m_tabela, texto));
        }
    }
    ~FalhaInjetada()
    {
        if (m_c.Kind() == db::Engine::Sqlite)
            m_c.ExecuteScript(QStringLiteral("DROP TRIGGER IF EXISTS falha_injetada;"));
        else
            m_c.ExecuteNative(QStringLiteral("DROP TRIGGER IF EXISTS falha_injetada ON %1; "
                                             "DROP FUNCTION IF EXISTS public.falha_injetada()").arg(m_tabela));
    }
    FalhaInjetada(const FalhaInjetada &) = delete;
    FalhaInjetada &operator=(const FalhaInjetada &) = delete;

private:
    db::Connection &m_c;
    QString m_tabela;
};

} // namespace testsupport
