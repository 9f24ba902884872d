#pragma once
// The server's failures in the words the module expects: Oracle's codes
// and texts, the connection's own in Portuguese.
#include <QString>
#include <libpq-fe.h>

namespace db::pg {

// The Oracle text of a failed statement, worded as the SQLite side words
// the same failure; statement is the text that failed, where known.
QString errorText(const PGresult *r, PGconn *conn, const QByteArray &statement = {});

// The connection went (the server stopped, restarted, or dropped it);
// what the server said of it, and its state, for the technical details.
QString lostText(PGconn *conn, const QString &serverSaid = {}, const QString &state = {});
// The connection went and could not be made again.
QString notReconnectedText(PGconn *conn);
// The session went after its COMMIT was sent, and the server cannot be
// asked (or does not know) whether it committed.
QString inDoubtText();
// The server did not answer within the time-out, in milliseconds.
QString timeoutText(int milliseconds);
// The connection could not be made, for the user.
QString connectionProblem(PGconn *conn, const QString &location, const char *const *keywords, const char *const *values);

} // namespace db::pg
