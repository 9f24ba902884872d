#pragma once
// The sequence store of a connection (see Connection::Sequences).
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace db {

class Connection;

// Makes "SYS.SEQUENCES" readable and writable on the connection.
void RegisterSequenceTable(Connection &connection);
// The table of a newly opened sequence connection.
void PrepareSequenceStore(Connection &store);
// Before anything is written into a newly opened store: a file of another
// program or a damaged store is refused (EDatabaseError naming the store
// and its database), never written into.
void CheckSequenceStore(Connection &store);
// Why an existing file cannot be a sequence store, "" when it can; `rows`
// runs a query on it and returns its rows as texts.
QString SequenceStoreProblem(const std::function<QList<QStringList>(const QString &)> &rows);
// Moves the sequences of an older file, kept in its own main database,
// into the store.
void MoveSequencesOutOfMain(Connection &connection);

} // namespace db
