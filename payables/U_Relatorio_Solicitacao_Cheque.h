#pragma once
// The cheque request: the chosen titles with their late charge and discount
// as of today, printed straight to the chosen printer.
#include "platform/db/Query.h"
#include "platform/report/DbDataSource.h"
#include "platform/report/Report.h"

#include <QVariantList>

class TF_Relatorio_Solicitacao_Cheque : public report::Report {
public:
    TF_Relatorio_Solicitacao_Cheque();

    db::TQuery Q_Relatorio;
    // Opens Q_Relatorio on the titles of these keys, each bound.
    void AbreTitulos(const QVariantList &chaves);

private:
    report::DbDataSource m_fonte;
};

extern TF_Relatorio_Solicitacao_Cheque *F_Relatorio_Solicitacao_Cheque;
