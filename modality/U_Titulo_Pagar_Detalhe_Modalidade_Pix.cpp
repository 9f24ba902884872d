// The PIX key on the four pages that take it: what may be typed, the checks
// of each kind on leaving the key and its length per kind. One routine per handler, fed
// by the pages' table.
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade.h"

#include "frame/common/U_TOLVA.h"
#include "platform/rtl/Documents.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Interaction.h"

namespace {

enum Tipo { Telefone = 0, Email = 1, CpfCnpj = 2, Aleatoria = 3 };

struct PaginaPix {
    const char *grupo;
    const char *chave;
    bool esvaziaNaTroca;  // the kind change also empties the key
};

const PaginaPix Paginas[] = {
    {"cxTipoChave", "memoChave", true},
    {"cxDBRG_tipo_chave_pix", "DBM_chave_pix", false},
    {"ckb_Sofisa_tipo_chave_pix", "edt_Sofisa_chave_pix", false},
    {"ckb_Banrisul_tipo_chave_pix", "edt_Banrisul_chave_pix", false},
};

int Limite(int tipo)
{
    switch (tipo) {
    case Telefone: return 14;
    case Email: return 77;
    case CpfCnpj: return 14;
    default: return 40;
    }
}

// The key set from code reaches the row as a typed one would.
void PoeTexto(ui::TMemo *m, const QString &texto)
{
    m->SetText(texto);
    if (auto *d = dynamic_cast<ui::TDataAware *>(m); d && d->Field() && d->Editing())
        d->Field()->SetAsString(texto);
}

void Tecla(ui::TCustomRadioGroup *g, ui::TMemo *m, QChar &k)
{
    const int tipo = g->ItemIndex();
    if ((tipo == CpfCnpj || tipo == Telefone) && !(k >= QLatin1Char('0') && k <= QLatin1Char('9')) && k != QChar(8)) {
        k = QChar();
        return;
    }
    const QString t = m->Text();
    if (tipo == Telefone && t.size() == 1 && t[0].isDigit()) {
        m->SetText(QStringLiteral("+55") + t);
        m->SetSelStart(m->Text().size());
    }
}

// A key refused by its kind's rule: the message, and the focus stays in the key.
[[noreturn]] void Recusa(const QString &mensagem)
{
    ui::MessageDlg(mensagem + QStringLiteral("\r\nFavor verificar."), ui::mtError, ui::mbOK);
    rtl::Abort();
}

// Each kind is checked as the PIX key rule of the platform reads it, so a key
// accepted here is one the bank takes.
void Saida(ui::TCustomRadioGroup *g, ui::TMemo *m)
{
    const int tipo = g->ItemIndex();
    const QString chave = m->Text().trimmed();
    if (!chave.isEmpty()) {
        const rtl::TPxPixTipoChave lida = rtl::DetectarTipoChave(chave);
        switch (tipo) {
        case Email:
            if (lida != rtl::TPxPixTipoChave::tchEmail)
                Recusa(QStringLiteral("O padrão do Tipo Chave E-mail está incorreto"));
            break;
        case CpfCnpj:
            if (chave.size() != 14 && chave.size() != 11)
                Recusa(QStringLiteral("Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!"));
            if (lida != (chave.size() == 11 ? rtl::TPxPixTipoChave::tchCPF : rtl::TPxPixTipoChave::tchCNPJ))
                Recusa(QStringLiteral("Tipo Chave CPF/CNPJ com dígitos verificadores incorretos!"));
            break;
        case Telefone:
            if (lida != rtl::TPxPixTipoChave::tchCelular)
                Recusa(QStringLiteral("Tipo Chave Telefone precisa conter +55, o DDD e o número (10 ou 11 dígitos)!"));
            break;
        case Aleatoria:
            if (lida != rtl::TPxPixTipoChave::tchAleatoria)
                Recusa(QStringLiteral("Tipo Chave Aleatória precisa conter 32 dígitos hexadecimais no formato "
                                      "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX!"));
            break;
        default:
            break;
        }
    }
    const QString maiusculas = m->Text().toUpper();
    if (maiusculas != m->Text())
        PoeTexto(m, maiusculas);
}

void Troca(ui::TCustomRadioGroup *g, ui::TMemo *m, bool esvazia)
{
    const int tipo = g->ItemIndex();
    m->MaxLength = Limite(tipo);
    if (esvazia)
        PoeTexto(m, {});
}

// The favoured party's bank data are editable only when the payment uses them.
void TipoBanrisul(TF_Titulo_Pagar_Detalhe_Modalidade &f)
{
    auto *g = f.C<ui::TCustomRadioGroup>(QStringLiteral("ckb_Banrisul_tipo_chave_pix"));
    const bool dados = !g->Enabled() || g->ItemIndex() < 0 || g->ItemIndex() > 3;
    for (const char *n : {"edtBanrisulAgenciaFornecedor", "edtBanrisulBancoFornecedor", "edtBanrisulDigitoAgenciaFornecedor",
                          "edtBanrisulContaCorrenteFornecedor", "edtBanrisulDigitoContaCorrenteFornecedor"})
        U_TOLVA::HabilitaCampoEdicao(f.C(QLatin1String(n)), dados);
    ui::AsControl(f.C(QStringLiteral("btnBanrisulBancoFornecedor")))->SetEnabled(dados);
}

void Liga(TF_Titulo_Pagar_Detalhe_Modalidade &f)
{
    for (const PaginaPix &p : Paginas) {
        auto *g = f.C<ui::TCustomRadioGroup>(QLatin1String(p.grupo));
        auto *m = f.C<ui::TMemo>(QLatin1String(p.chave));
        if (!g || !m)
            continue;
        m->OnKeyPress = [g, m](QObject *, QChar &k) { Tecla(g, m, k); };
        m->OnExit = [g, m](QObject *) { Saida(g, m); };
        const bool esvazia = p.esvaziaNaTroca;
        g->OnPropertiesChange = [g, m, esvazia](QObject *) { Troca(g, m, esvazia); };
    }
    if (auto *g = f.C<ui::TCustomRadioGroup>(QStringLiteral("ckb_Banrisul_tipo_chave_pix"))) {
        auto anterior = g->OnClick;
        g->OnClick = [&f, anterior](QObject *s) {
            if (anterior)
                anterior(s);
            TipoBanrisul(f);
        };
    }
}

const bool registrada = RegistraFamiliaModalidade(QStringLiteral("Pix"), Liga);

} // namespace
