// The amount of the instruction ("Valor", VALOR) on every page that pays
// one, so that a title can be paid in parts and a refused amount corrected.
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Layout.h"

#include <stdexcept>

namespace modalidade {

const QList<ControleValor> &ControlesValor()
{
    // Placed after `depois`, or last on the page when it names none.
    static const QList<ControleValor> v{
        // Banco do Brasil
        {"TabCreditoCCBB", "edtValorCreditoBB"},
        {"TabDupBancariaBB", "edtValorDupBB"},
        {"TabTributoBB", "edtValorTributoBB"},
        // Santander
        {"TabCreditoCCSantander", "edtValorCreditoSantander"},
        {"TabDupBancariaSantander", "edtValorDupSantander"},
        {"TabTributoSantander", "edtValorTributoSantander"},
        {"TabIpvaSantander", "edtValorIpvaSantander", {}, 0},
        {"TabContasTributosComCodigoBarrasSantander", "edtValorSantanderCtaTriComCodigoBarra", {}, SomenteLeitura},
        // Banrisul (its PIX fields are on the credit page)
        {"tabBanrisulContaCorrente", "edtValorCreditoBanrisul"},
        {"tabBanrisulTT", "edtValorDupBanrisul"},
        {"tabBanrisulContasTributosComCodigoBarras", "edtValorBanrisulCtaTriComCodigoBarra", {}, SomenteLeitura},
        {"tabBanrisulTributo", "edtValorTributoBanrisul", {}, 0},
        // Bradesco PAGFOR: one edit above all its pages
        {"TabBradesco", "DBEdit1", "DBComboBox1", 0, "TDBEdit"},
        // Bradesco CNAB 240
        {"TabCreditoCCBradesco", "edtValorCreditoBradesco"},
        {"TabDupBancariaBradesco", "edtValorDupBradesco"},
        {"TabTributoBradesco", "edtValorTributoBradesco"},
        {"TabIpvaBradeco", "edtValorIpvaBradesco", {}, 0},
        {"TabContasTributosComCodigoBarras", "edtValorCtaTriComCodigoBarra", {}, SomenteLeitura},
        {"TabPix", "edtValorPixBradesco"},
        // Itaú
        {"TabCreditoCCItau", "edtValorCreditoItau"},
        {"TabDupBancariaItau", "edtValorDupItau"},
        {"TabTributoItau", "edtValorTributoItau"},
        {"TabIpvaItau", "edtValorIpvaItau", {}, 0},
        {"tbPIX", "edtValorPixItau"},
        // Banco Real
        {"TabCreditoCCReal", "edtValorCreditoReal"},
        {"TabDupBancariaReal", "edtValorDupReal"},
        {"TabTributoReal", "edtValorTributoReal"},
        {"TabIpvaReal", "edtValorIpvaReal", {}, 0},
        // HSBC
        {"TabSheet1", "DBEdit3", "AdrockDBRadioGroup12", Quebra, "TDBEdit"},
        {"TabSheet2", "edtValorDupHSBC"},
        // Unibanco
        {"TabCreditoCCUnb", "edtValorCreditoUnb"},
        {"TabDupBancariaUnb", "edtValorDupUnb"},
        {"TabTributoUnb", "edtValorTributoUnb"},
        // Citibank
        {"TabCreditoCCCtb", "edtValorCreditoCtb"},
        {"TabDupBancariaCtb", "edtValorDupCtb"},
        // Sofisa
        {"tabSofisaContaCorrente", "edtValorCreditoSofisa"},
        {"tabSofisaTT", "edtValorDupSofisa"},
        {"tabSofisaContasTributosComCodigoBarras", "edtValorSofisaCtaTriComCodigoBarra", {}, SomenteLeitura},
        {"tabSofisaTributo", "edtValorTributoSofisa", {}, 0},
        {"tabSofisaPIX", "edtValorPixSofisa"},
        // Sicoob
        {"TbSCreditoCCSicoob", "edtValorCreditoSicoob"},
        {"TbSDupBancariaSicoob", "edtValorDupSicoob"},
        {"TbSContasTributosComCodigoBarrasSicoob", "edtValorSicoobCtaTriComCodigoBarra", {}, SomenteLeitura},
        {"TbSTributoSicoob", "edtValorTributoSicoob", {}, 0},
        // Safra
        {"tabSafraContaCorrente", "edtValorCreditoSafra"},
        {"tabSafraTitulo", "edtValorDupSafra"},
        // Sicredi
        {"TbSCreditoCCSicredi", "edtValorCreditoSicredi"},
        {"TbSDupBancariaSicredi", "edtValorDupSicredi"},
        {"TbSContasTributosComCodigoBarrasSicredi", "edtValorSicrediCtaTriComCodigoBarra", {}, SomenteLeitura},
        {"TbSTributoSicredi", "edtValorTributoSicredi", {}, 0},
    };
    return v;
}

void PoeControlesValor(Tabela &linhas)
{
    for (const ControleValor &c : ControlesValor()) {
        // The page's line comes before its own, so the last of them is the page's end.
        qsizetype depois = -1;
        for (qsizetype i = 0; i < linhas.size(); ++i)
            if (c.depois.isEmpty() ? linhas[i].pai == c.pagina || linhas[i].nome == c.pagina : linhas[i].nome == c.depois)
                depois = i;
        if (depois < 0)
            throw std::logic_error(("layout: no place for " + c.nome).toStdString());
        linhas.insert(depois + 1, Componente{c.classe, c.nome, c.pagina, "VALOR", "Valor", {}, c.opcoes, 0, 110});
    }
}

} // namespace modalidade
