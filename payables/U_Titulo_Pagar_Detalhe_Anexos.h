#pragma once
// Attachments of a payable title: the "Anexos" tab of the title detail, the
// editor of one attachment, and the copies written to open a stored file.
#include "frame/forms/C_DetailGrid5.h"
#include "frame/forms/C_Form.h"

#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Menus.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class TF_Titulo_Pagar_Detalhe;
class TF_Titulo_Pagar_Detalhe_Anexos;

namespace anexos {

// Blanks and " % * , . / : < > ? \ | become underscores.
QString LimpaNomeArquivo(const QString &texto);
// The name a copy is written under: the stored name's last component (either
// separator), cleaned, its extension cleaned too and kept after one dot.
QString NomeCopia(const QString &nomeArquivo);
// The user's own folder for copies (0700, refused when it is a link or
// belongs to someone else); "" when it cannot be had.
QString PastaCopias();
// Writes a copy inside the folder (0600, never through a link) and returns
// its path; raises EInOutError with the reason.
QString GravaCopia(const QString &pasta, const QString &nomeArquivo, const QByteArray &conteudo);
// Hands a file to the program the desktop associates with it; false when none took it.
extern std::function<bool(const QString &path)> AbreNoShell;
// Writes and opens a copy; a failure is warned with its reason.
void AbreCopia(const QString &nomeArquivo, const QByteArray &conteudo);

} // namespace anexos

// The "Anexos" tab of a title detail: list, buttons and menu, the attachment
// connection, and the editor it opens.
class TTituloPagarAnexos : public QObject {
    Q_OBJECT
public:
    explicit TTituloPagarAnexos(TF_Titulo_Pagar_Detalhe &detalhe);
    ~TTituloPagarAnexos() override;

    TF_Titulo_Pagar_Detalhe &Detalhe;
    db::TQuery Q_TituloPagarAnexos;
    db::TDataSource DS_TituloPagarAnexos;
    db::TUpdateSQL UPD_TituloPagarAnexos;
    std::unique_ptr<db::TDatabase> DB_Anexos;

    ui::TDBGrid *cxGridAnexos;
    ui::TSpeedButton *B_AdicionaAnexos, *B_ModificaAnexos, *B_ExcluiAnexos;
    ui::TPopupMenu *PopupMenuAnexos;
    ui::TMenuItem *Adiciona3, *Modifica3, *Exclui3;
    TF_Titulo_Pagar_Detalhe_Anexos *Editor = nullptr;

    // Opens the list for the detail's title (the detail's show calls it).
    void Abre();
    void tabAnexosShow(QObject *Sender);
    void Q_TituloPagarAnexosAfterOpen(db::TDataSet &DataSet);
    void Q_TituloPagarAnexosAfterInsert(db::TDataSet &DataSet);
    void Q_TituloPagarAnexosBeforePost(db::TDataSet &DataSet);
    void Q_TituloPagarAnexosAfterPost(db::TDataSet &DataSet);
    void B_AdicionaAnexosClick(QObject *Sender);
    void B_ModificaAnexosClick(QObject *Sender);
    void B_ExcluiAnexosClick(QObject *Sender);
    // A click on the "Arquivo" link: a copy of the current attachment is opened.
    void cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick(QObject *Sender);
    void cxGridAnexosDBTVDblClick(QObject *Sender);
    void DB_AnexosAfterConnect(db::TDatabase &Sender);

private:
    // The grid dies with its page, maybe before this object.
    QPointer<ui::TDBGrid> m_grade;
    bool TelaAprovacao() const;
    bool TituloEmEdicao() const;
    void GravaTitulo();
    TF_Titulo_Pagar_Detalhe_Anexos &Edita();
};

class TF_Titulo_Pagar_Detalhe_Anexos : public frame::TF_DetailGrid5 {
    Q_OBJECT
public:
    TF_Titulo_Pagar_Detalhe_Anexos(QWidget *owner, db::TDataSource *fonte);

    // Full path of the file picked in this editing; "" when none.
    QString arquivoAnexado;
    ui::TDBEdit *edtArquivo;
    ui::TSpeedButton *B_Anexo;
    ui::TcxDBMemo *edtDescricao;
    ui::TOpenDialog OpenDialogAnexo;

    void FormShow(QObject *Sender) override;
    void B_AnexoClick(QObject *Sender);
    void B_NovoClick(QObject *Sender) override;

private:
    db::TDataSource *m_fonte;
};

// Attachments of a purchase invoice and of the titles tied to it.
class TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada : public frame::TF_Single_Form {
    Q_OBJECT
public:
    explicit TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada(QWidget *owner);
    db::TQuery Q_NotaEntradaAnexos;
    db::TDataSource DS_NotaEntradaAnexos;
    ui::TDBGrid *cxGridAnexos;
    void cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick(QObject *Sender);
};

// The compensation tab's " &Anexos": the list of the invoice, or the
// warning when it has no attachments.
void AbreAnexosNotaEntrada(const QVariant &sequencialNotaEntrada);
