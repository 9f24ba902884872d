// The reads of a title's show, sent to the database together: each of the
// show's lists and lookups waits for no other's rows, only for the title's
// row, so that a clerk far from the server waits for one answer instead of
// one per list.
#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "frame/common/U_TOLVA.h"
#include "frame/forms/C_Global_Form.h"
#include "payables/TituloPagarComum.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe_Anexos.h"
#include "payables/U_Titulo_Pagar_Detalhe_Custo.h"
#include "payables/U_Titulo_Pagar_Detalhe_Ocorrencia.h"

#include <cmath>

using namespace titulopagar;

namespace {
// A copy of the screen's own query, with the values it holds now, that
// travels in its place: the screen's keeps what it shows until it reopens.
db::TQuery &Copia(std::vector<std::unique_ptr<db::TQuery>> &leituras, db::TQuery &q)
{
    auto c = std::make_unique<db::TQuery>(q.DatabaseName);
    c->Database = q.Database;
    c->SQL().SetText(q.SQL().Text());
    c->Params().AssignValues(q.Params());
    leituras.push_back(std::move(c));
    return *leituras.back();
}

void EnviaJuntas(const std::vector<std::unique_ptr<db::TQuery>> &leituras)
{
    std::vector<db::TQuery *> juntas;
    for (const auto &q : leituras)
        juntas.push_back(q.get());
    db::TQuery::OpenAhead(juntas);
}
} // namespace

TF_Titulo_Pagar_Detalhe::TLeitura TF_Titulo_Pagar_Detalhe::LeituraCifra(const QVariant &indice)
{
    return {QStringLiteral("SELECT CIFRA FROM TOLVA_FIN.INDICE WHERE CODIGO_INDICE = :CODIGO_MOEDA"),
            {{QStringLiteral("CODIGO_MOEDA"), indice}}};
}

TF_Titulo_Pagar_Detalhe::TLeitura TF_Titulo_Pagar_Detalhe::LeituraPedidoCheque(const QVariant &chave)
{
    return {QStringLiteral("SELECT /*PRG #4044*/ pedido_cheque FROM TOLVA_FIN.TITULO_PAGAR "
                           " WHERE SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo "),
            {{QStringLiteral("sequencial_titulo"), chave}}};
}

TF_Titulo_Pagar_Detalhe::TLeitura TF_Titulo_Pagar_Detalhe::LeituraConversao(const QVariant &chave)
{
    // The conversion the title took part in, on either side.
    return {QStringLiteral("SELECT SEQUENCIAL_CONVERSAO\n"
                           "FROM TOLVA_FIN.ITEM_CONVERSAO_PAGAR\n"
                           "WHERE SEQUENCIAL_TITULO_ORIGEM = :SEQUENCIAL_TITULO\n"
                           "OR SEQUENCIAL_TITULO_DESTINO = :SEQUENCIAL_TITULO"),
            {{QStringLiteral("SEQUENCIAL_TITULO"), chave}}};
}

void TF_Titulo_Pagar_Detalhe::AntecipaExibicao(const QVariant &chave, TEtapaExibicao etapa)
{
    if (!T().Active())
        return;
    // The screen's own queries keep what they show until the show reopens
    // each: copies of them, with the values the show is about to give
    // them, travel in their place.
    std::vector<std::unique_ptr<db::TQuery>> leituras;
    auto copia = [&leituras](db::TQuery &q) -> db::TQuery & { return Copia(leituras, q); };
    auto pelaChave = [&copia, &chave](db::TQuery &q, const char *parametro) {
        copia(q).ParamByName(QString::fromLatin1(parametro)).SetValue(chave);
    };
    auto consulta = [&leituras](const TLeitura &l) {
        auto q = std::make_unique<db::TQuery>(QStringLiteral("data_base"));
        q->SQL().SetText(l.first);
        for (auto it = l.second.begin(); it != l.second.end(); ++it)
            q->ParamByName(it.key()).SetValue(it.value());
        leituras.push_back(std::move(q));
    };
    auto consultas = [&consulta](const QList<TLeitura> &lista) {
        for (const TLeitura &l : lista)
            consulta(l);
    };
    // The show's first column of the configuration reads its row whole,
    // its other columns taking from that row.
    bool configuracaoPedida = false;
    auto configuracao = [&consultas, &configuracaoPedida] {
        if (configuracaoPedida)
            return;
        configuracaoPedida = true;
        QList<TLeitura> linha;
        U_TOLVA::AntecipaConfiguracao(linha);
        consultas(linha);
    };
    auto baixas = [this, &copia](bool semInstrucoes, double dia) { PreparaBaixa(copia(Q_Baixa), semInstrucoes, dia); };
    const bool semBaixa = T().FieldByName(QStringLiteral("DATA_BAIXA")).IsNull();

    if (etapa == InicioExibicao) {
        QList<TLeitura> direitos;
        frame::AntecipaDireitos(direitos);
        consultas(direitos);
        pelaChave(Q_Total, "CHAVE");
        configuracao();
        consulta(LeituraLegendas());
        const QVariant indice = T().FieldValues(QStringLiteral("CODIGO_INDICE"));
        if (!Vazio(indice))
            consulta(LeituraCifra(indice));
        QList<TLeitura> relogio;
        U_TOLVA::AntecipaDataHora(relogio);
        consultas(relogio);
        const double dia = U_TOLVA::DiaProvavelServidor();
        baixas(false, dia);
        pelaChave(Q_ConfigTolva, "sequencial_titulo_pagar");
        // Most titles were paid in no foreign currency.
        db::TQuery &resumo = copia(Q_Resumo);
        resumo.ParamByName(QStringLiteral("sequencial")).SetValue(chave);
        for (const char *moeda : {"moeda_internacional1", "moeda_internacional2"})
            resumo.ParamByName(QString::fromLatin1(moeda)).SetValue(QVariant());
        Q_CotacaoBeforeOpen(copia(Q_Cotacao));
        pelaChave(Q_Custo_Titulo_Pagar, "SEQUENCIAL_TITULO_PAGAR");
        if (Distribuicao)
            pelaChave(Distribuicao->Q_Total_Custo, "SEQUENCIAL_TITULO_PAGAR");
        // The instruction rows and what their opening reads.
        pelaChave(Q_Titulo_Modalidade, "SEQUENCIAL_TITULO_PAGAR");
        if (semBaixa)
            pelaChave(Q_ValorAtualizado, "sequencial_titulo_pagar");
        baixas(true, dia);
        baixas(false, dia);
    }

    pelaChave(Q_Total_Modalidade, "SEQUENCIAL_TITULO_PAGAR");
    if (Ocorrencias)
        pelaChave(Ocorrencias->Q_HistoricoOcorrencia, "sequencial_titulo_pagar");
    if (Anexos)
        pelaChave(Anexos->Q_TituloPagarAnexos, "SEQUENCIAL_TITULO_PAGAR");
    pelaChave(Q_HistoricoCancelamentoPagFor, "sequencial_titulo_pagar");
    Q_Parametros.BeforeOpen(copia(Q_Parametros));
    pelaChave(Q_HistoricoAprovacao, "SEQUENCIAL_TITULO_PAGAR");
    Q_NotaEntradaBeforeOpen(copia(Q_NotaEntrada));
    pelaChave(Q_TipoBaixa, "CHAVE");
    consulta(LeituraPedidoCheque(chave));
    // The control states of a stored title.
    configuracao();
    if (!AtivaOuDesativa) {
        QList<TLeitura> parametros;
        U_TOLVA::AntecipaParametros(parametros, Browse->Q_BloqueiaAlteracaoTitulo.ParamByName(QStringLiteral("CODIGO_EMPRESA")).Value());
        consultas(parametros);
    }
    consulta(LeituraConversao(chave));
    // Most titles took part in no conversion.
    for (db::TQuery *q : {&Q_ConversaoOrigem, &Q_ConversaoDestino})
        copia(*q).ParamByName(QStringLiteral("SEQUENCIAL_CONVERSAO")).SetAsFloat(0);
    pelaChave(Q_TitulosAdiantamento, "sequencial_titulo_pagar");
    // The emission window of a new loose title.
    QList<TLeitura> emissao;
    Browse->AntecipaDataEmissao(T(), emissao);
    consultas(emissao);
    pelaChave(Q_HistoricoCancelamento, "sequencial_titulo");
    consulta(LeituraCompensados());

    EnviaJuntas(leituras);
}

void TF_Titulo_Pagar_Detalhe::AntecipaSaidaValor()
{
    std::vector<std::unique_ptr<db::TQuery>> leituras;
    // Each fee's exit reads the updated value again, nothing written between.
    const int recalculos = EmEdicao() ? 2 : 1;
    for (int i = 0; i < recalculos; ++i)
        Copia(leituras, Q_ValorAtualizado)
            .ParamByName(QStringLiteral("sequencial_titulo_pagar"))
            .SetValue(T().FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")));
    // The currency's value is read on the day the clock's answer gives.
    QList<TLeitura> relogio;
    if (T().State() == db::dsInsert) {
        Q_CotacaoBeforeOpen(Copia(leituras, Q_Cotacao));
        U_TOLVA::AntecipaDataHora(relogio);
    }
    std::vector<db::TQuery *> copias;
    for (const auto &q : leituras)
        copias.push_back(q.get());
    U_TOLVA::AntecipaConsultas(relogio, copias);
}
