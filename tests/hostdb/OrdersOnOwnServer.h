#pragma once
// Orders with their items, in a schema made anew for each test on a private
// server of the suite's own, and a session on it.
#include "platform/db/Connection.h"
#include "support/PrivateServer.h"

#include <memory>

class OrdersOnOwnServer : public testsupport::OnPrivateServer<> {
protected:
    void SetUp() override
    {
        if (!ServerUp())
            return;
        c = db::Connection::Open(s_server->Location(), QStringLiteral("TOLVA"));
        c->ExecuteNative(QStringLiteral(
            "DROP SCHEMA IF EXISTS tst CASCADE; CREATE SCHEMA tst; CREATE SEQUENCE tst.sq_pedido; "
            "CREATE TABLE tst.pedido(id numeric PRIMARY KEY, balconista varchar(10) NOT NULL); "
            "CREATE TABLE tst.item(pedido numeric NOT NULL REFERENCES tst.pedido, n numeric NOT NULL, PRIMARY KEY (pedido, n))"));
    }
    std::unique_ptr<db::Connection> c;
};
