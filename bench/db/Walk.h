#pragma once
// The statement both database benches walk, and its walk through TQuery,
// so the embedded and the server figures measure the same work.
#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <QString>

namespace benchdb {

inline constexpr const char * kOracle = "select sequencial, numero_titulo, valor, data_vencimento, observacao "
                            "from tolva_fin.titulo_pagar where sequencial <= %1 order by sequencial";

inline QString oracle(int rows)
{
    return QString::fromLatin1(kOracle).arg(rows);
}

inline double walkQuery(db::TDatabase &database, int rows)
{
    db::TQuery q;
    q.Database = &database;
    q.SQL().SetText(oracle(rows));
    q.Open();
    double sum = 0;
    // Every column of every row, read the way screens read them: by name,
    // through the accessor of the column's kind.
    for (q.First(); !q.Eof(); q.Next()) {
        sum += double(q.FieldByName(QStringLiteral("SEQUENCIAL")).AsInteger());
        sum += q.FieldByName(QStringLiteral("NUMERO_TITULO")).AsString().size();
        sum += q.FieldByName(QStringLiteral("VALOR")).AsFloat();
        sum += q.FieldByName(QStringLiteral("DATA_VENCIMENTO")).AsDateTime();
        const db::TField &observacao = q.FieldByName(QStringLiteral("OBSERVACAO"));
        if (!observacao.IsNull())
            sum += observacao.AsString().size();
    }
    return sum;
}

} // namespace benchdb
