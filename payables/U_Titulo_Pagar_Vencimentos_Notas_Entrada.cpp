/*
 * Lists the payable titles tied to one purchase invoice in a read-only grid, in a modal form.
 * AbreVencimentosNotaEntrada takes the key from the caller's current row, stores it in the form
 * and shows it. The constructor only wires query, data source and grid; the query opens in
 * FormShow, and its BeforeOpen handler copies the stored key into the SQL parameter. So the key
 * must be in place before the form is shown.
 */
#include "payables/U_Titulo_Pagar_Vencimentos_Notas_Entrada.h"

namespace {

// The titles of the invoice that no due-date row names, plus the titles its
// due-date rows name.
const QString kColunas = QStringLiteral(
    "SELECT /* PRG #7927 */ DECODE(T.ORIGEM, 'M', 'Notas de Entradas', 'T', 'Contatos', 'A', 'Adiantamentos',\n"
    "              'D', 'Outras Despesas', 'P', 'Previsões', 'C', 'Acadêmico', 'O', 'Conversão',\n"
    "              'L', 'Folha de Pagamento') ORIGEM,\n"
    "       T.SEQUENCIAL_TITULO_PAGAR, E.CODIGO_ESPECIE, E.DESCRICAO, T.NUMERO_TITULO, T.DATA_EMISSAO,\n"
    "       T.DATA_VENCIMENTO, T.VALOR,\n"
    "       TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(T.SEQUENCIAL_TITULO_PAGAR) VALOR_ABERTO,\n"
    "       TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_PAGO(T.SEQUENCIAL_TITULO_PAGAR) VALOR_LIQUIDADO\n");

// The titles of the invoice that no due-date row names, plus the titles its
// due-date rows name.
QString SqlVencimentos()
{
    // A due-date row outranks the title's own invoice column. If title 50 carries invoice 7 but a
    // due-date row of invoice 8 names it, NOT EXISTS drops it from the list of 7 and the second
    // half lists it under 8. UNION, unlike UNION ALL, also merges equal rows, so a title named by
    // two due-date rows of the same invoice shows once. Both halves share kColunas because a UNION
    // needs matching columns, and the final ORDER BY sorts the combined result.
    return kColunas +
           QStringLiteral("  FROM TOLVA_FIN.TITULO_PAGAR T, TOLVA_FIN.ESPECIE_TITULO E\n"
                          " WHERE E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO\n"
                          "   AND T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
                          "   AND NOT EXISTS (SELECT 1 FROM TOLVA_MAT.VENCIMENTOS_NOTA V\n"
                          "                    WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)\n"
                          "UNION\n") +
           kColunas +
           QStringLiteral("  FROM TOLVA_FIN.TITULO_PAGAR T, TOLVA_FIN.ESPECIE_TITULO E, TOLVA_MAT.VENCIMENTOS_NOTA V\n"
                          " WHERE E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO\n"
                          "   AND V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR\n"
                          "   AND V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
                          " ORDER BY DATA_EMISSAO, DATA_VENCIMENTO");
}

} // namespace

TF_Titulo_Pagar_Vencimentos_Notas_Entrada::TF_Titulo_Pagar_Vencimentos_Notas_Entrada(QWidget *owner)
    : TF_Single_Form5(owner, QStringLiteral("F_Titulo_Pagar_Vencimentos_Notas_Entrada"))
{
    SetCaption(QStringLiteral("Vencimentos da Nota de Entrada"));
    SetClientSize(860, 360);
    Q_VencimentosNotaEntrada.DatabaseName = QStringLiteral("Data_Base");
    Q_VencimentosNotaEntrada.Name = QStringLiteral("Q_VencimentosNotaEntrada");
    Q_VencimentosNotaEntrada.SQL().SetText(SqlVencimentos());
    Q_VencimentosNotaEntrada.DeclareFieldType(QStringLiteral("DATA_EMISSAO"), db::ftDate);
    Q_VencimentosNotaEntrada.DeclareFieldType(QStringLiteral("DATA_VENCIMENTO"), db::ftDate);
    // The handlers work on the member query and ignore the dataset they are passed. Capturing this
    // is sound while the query is a member of the form.
    Q_VencimentosNotaEntrada.BeforeOpen = [this](db::TDataSet &d) { Q_VencimentosNotaEntradaBeforeOpen(d); };
    Q_VencimentosNotaEntrada.AfterOpen = [this](db::TDataSet &d) { Q_VencimentosNotaEntradaAfterOpen(d); };
    DS_VencimentosNotaEntrada.Name = QStringLiteral("DS_VencimentosNotaEntrada");
    DS_VencimentosNotaEntrada.SetDataSet(&Q_VencimentosNotaEntrada);

    DBGrid1 = new ui::TDBGrid(this, QStringLiteral("DBGrid1"));
    DBGrid1->SetAlign(ui::alClient);
    DBGrid1->ReadOnly = true;
    DBGrid1->SetDataSource(&DS_VencimentosNotaEntrada);
    // Each campo must match a column name or alias in kColunas.
    const struct {
        const char *campo, *titulo;
        int largura;
    } colunas[] = {{"ORIGEM", "Origem", 120},         {"SEQUENCIAL_TITULO_PAGAR", "Chave", 60},
                   {"CODIGO_ESPECIE", "Espécie", 60},  {"NUMERO_TITULO", "Número Título", 110},
                   {"DATA_EMISSAO", "Emissão", 80},    {"DATA_VENCIMENTO", "Vencimento", 80},
                   {"VALOR", "Valor", 100},            {"VALOR_ABERTO", "Aberto", 100},
                   {"VALOR_LIQUIDADO", "Liquidado", 100}};
    for (const auto &c : colunas) {
        // Titles hold accented letters and need UTF-8 decoding; field names are plain ASCII.
        ui::TGridColumn *col = DBGrid1->AddColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo), c.largura);
        // The prefix matches VALOR, VALOR_ABERTO and VALOR_LIQUIDADO, so a new amount column with
        // that prefix is right-aligned too.
        if (QByteArray(c.campo).startsWith("VALOR"))
            col->Alignment = Qt::AlignRight | Qt::AlignVCenter;
    }
}

void TF_Titulo_Pagar_Vencimentos_Notas_Entrada::FormShow(QObject *Sender)
{
    TF_Single_Form5::FormShow(Sender);
    // Closing first makes a repeated show run the query again with the current key.
    Q_VencimentosNotaEntrada.Close();
    Q_VencimentosNotaEntrada.Open();
}

void TF_Titulo_Pagar_Vencimentos_Notas_Entrada::Q_VencimentosNotaEntradaBeforeOpen(db::TDataSet &)
{
    Q_VencimentosNotaEntrada.ParamByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).SetAsInteger(pb_Sequencial_Nota_Entrada);
}

void TF_Titulo_Pagar_Vencimentos_Notas_Entrada::Q_VencimentosNotaEntradaAfterOpen(db::TDataSet &)
{
    // The names here must stay in step with the amount columns of kColunas. The format asks for
    // digit grouping and two decimals.
    for (const char *campo : {"VALOR", "VALOR_ABERTO", "VALOR_LIQUIDADO"})
        Q_VencimentosNotaEntrada.FieldByName(QString::fromLatin1(campo)).SetDisplayFormat(QStringLiteral(",0.00"));
}

void AbreVencimentosNotaEntrada(db::TDataSet *notasEntrada)
{
    // The order matters: the pointer is tested before it is used, and the field is read only from
    // an open dataset with rows.
    if (!notasEntrada || !notasEntrada->Active() || notasEntrada->IsEmpty())
        return;
    const QVariant chave = notasEntrada->FieldValues(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
    // Text that is not a number converts to 0 and stops here as well. Comparing as double also
    // refuses 0.6, which toInt would round up to 1.
    if (chave.isNull() || chave.toDouble() < 1)
        return;
    auto *tela = ui::TForm::Create<TF_Titulo_Pagar_Vencimentos_Notas_Entrada>(nullptr);
    tela->pb_Sequencial_Nota_Entrada = chave.toInt();
    try {
        tela->ShowModal();
    } catch (...) {
        // The form has no owner, so it is released here before the exception goes on to the
        // caller, as it is after a normal close.
        tela->Free();
        throw;
    }
    tela->Free();
}
