#include "Balcao.h"

#include "frame/forms/C_DetailGrid2.h"
#include "payables/U_Titulo_Pagar_Detalhe_Custo.h"
#include "platform/ui/Forms.h"

namespace balcao {

namespace {

// The record editor the instruction rows are saved with: its save posts
// the row and applies the cache in a transaction of its own.
class EditorInstrucao : public frame::TF_DetailGrid2 {
public:
    explicit EditorInstrucao(QWidget *detalhe) : TF_DetailGrid2(detalhe, QStringLiteral("F_Titulo_Pagar_Detalhe_Modalidade"))
    {
        MainTable = &static_cast<TF_Titulo_Pagar_Detalhe *>(detalhe)->Q_Titulo_Modalidade;
    }
};

} // namespace

TituloGravado NovoTitulo(TF_Titulo_Pagar *&browse, const QString &numero, double valor, int instrucoes,
                         double valorInstrucao, int custos, double valorCusto, const std::function<void()> &fimDeAcao)
{
    auto fim = [&fimDeAcao] {
        if (fimDeAcao)
            fimDeAcao();
    };
    db::TQuery &t = AbreTitulos(browse, -1);
    TF_Titulo_Pagar_Detalhe &detalhe = *F_Titulo_Pagar_Detalhe;
    detalhe.MainTable = &t;
    t.Insert();
    t.FieldByName(QStringLiteral("NUMERO_TITULO")).SetAsString(numero);
    t.FieldByName(QStringLiteral("CODIGO_FORNECEDOR")).SetAsFloat(1);
    t.FieldByName(QStringLiteral("RAZAO_SOCIAL_FORNECEDOR")).SetAsString(QStringLiteral("FORNECEDOR"));
    t.FieldByName(QStringLiteral("VALOR")).SetAsFloat(valor);
    detalhe.Grava();
    fim();
    TituloGravado gravado;
    gravado.titulo = t.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).AsFloat();
    db::TQuery &linhas = detalhe.Q_Titulo_Modalidade;
    struct Editor {
        EditorInstrucao *form;
        ~Editor() { form->Free(); }
    } editor{ui::TForm::Create<EditorInstrucao>(&detalhe)};
    for (int i = 0; i < instrucoes; ++i) {
        if (t.State() == db::dsBrowse)
            t.Edit();
        linhas.Close();
        linhas.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetAsFloat(gravado.titulo);
        linhas.Open();
        linhas.Insert();
        linhas.FieldByName(QStringLiteral("CODIGO_BANCO_MODALIDADE")).SetAsFloat(1);
        linhas.FieldByName(QStringLiteral("CODIGO_BANCO_FORNECEDOR")).SetAsFloat(1);
        linhas.FieldByName(QStringLiteral("VALOR")).SetAsFloat(valorInstrucao);
        const double chave = linhas.FieldByName(QStringLiteral("ID_TITULO_PAGAR_MODALIDADE")).AsFloat();
        editor.form->Grava();
        fim();
        gravado.instrucoes << chave;
    }
    if (custos > 0) {
        TTituloPagarDistribuicao &distribuicao = *detalhe.Distribuicao;
        TF_Titulo_Pagar_Detalhe_Custo &editorCusto = *distribuicao.Editor;
        db::TQuery &custo = distribuicao.Q_Custo_Titulo_Pagar;
        editorCusto.MainTable = &custo;
        for (int i = 0; i < custos; ++i) {
            if (t.State() == db::dsBrowse)
                t.Edit();
            distribuicao.ReabreLinhas();
            custo.Insert();
            custo.FieldByName(QStringLiteral("CODIGO_EMPENHO")).SetValue(3101);
            custo.FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).SetValue(20);
            custo.FieldByName(QStringLiteral("VALOR")).SetAsFloat(valorCusto);
            custo.FieldByName(QStringLiteral("CODIGO_HISTORICO")).SetValue(200);
            editorCusto.DBEdit3Exit(nullptr);
            fim();
            editorCusto.DBEdit2Exit(nullptr);
            fim();
            editorCusto.DBEdit4Exit(nullptr);
            fim();
            gravado.custos << custo.FieldByName(QStringLiteral("ID_CUSTO_TITULO_PAGAR")).AsFloat();
            editorCusto.Grava();
            fim();
        }
    }
    if (t.State() != db::dsBrowse)
        t.Cancel();
    return gravado;
}

} // namespace balcao
