#pragma once
// The sequence store of a connection (see Connection::Sequences).
namespace db {

class Connection;

// Makes "SYS.SEQUENCES" readable and writable on the connection.
void RegisterSequenceTable(Connection &connection);
// The table of a newly opened sequence connection.
void PrepareSequenceStore(Connection &store);
// Moves the sequences of an older file, kept in its own main database,
// into the store.
void MoveSequencesOutOfMain(Connection &connection);

} // namespace db
