#include "payables/TituloPagarComum.h"

#include "frame/common/U_TOLVA.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/db/Query.h"

namespace titulopagar {

double Numero(const QVariant &v) { return Vazio(v) ? 0.0 : v.toDouble(); }
QString Texto(const QVariant &v) { return Vazio(v) ? QString() : v.toString(); }
bool Vazio(const QVariant &v) { return !v.isValid() || v.isNull(); }

QVariant Valor(const QString &sql, const QVariantMap &binds)
{
    std::unique_ptr<db::TQuery> q;
    U_TOLVA::AbreConsulta(q, sql, binds);
    return q->IsEmpty() ? QVariant() : q->Fields(0).Value();
}

QString NomeEmpresa(double empresa)
{
    return Texto(Valor(QStringLiteral("SELECT RAZAO_SOCIAL FROM TOLVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :EMPRESA"),
                       {{QStringLiteral("EMPRESA"), empresa}}));
}

bool ChaveLigada(const QString &coluna)
{
    const QVariant v = U_TOLVA::BuscaConfiguracao(coluna);
    return !Vazio(v) && v.toString().trimmed() == QLatin1String("1");
}

void FocaDetalhe(const char *nome)
{
    if (!F_Titulo_Pagar_Detalhe)
        return;
    if (auto *c = ui::AsControl(F_Titulo_Pagar_Detalhe->findChild<QWidget *>(QString::fromLatin1(nome))))
        if (c->CanFocus())
            F_Titulo_Pagar_Detalhe->SetActiveControl(c->Widget());
}

} // namespace titulopagar

namespace titulopagar {

QString ListaParametros(const QString &nome, int quantos)
{
    QStringList l;
    for (int i = 0; i < quantos; ++i)
        l << QStringLiteral(":%1%2").arg(nome).arg(i);
    return l.join(QStringLiteral(", "));
}

} // namespace titulopagar
