/*
 * Builds five constant lookup tables when the module loads, each pairing a key with an owned
 * mapping object, and hands them out by reference. Monta turns rows of TMapa into a list through
 * Add, and g_listas holds the results. Readers walk a list with Count, Strings and Objects under
 * one index, or find that index with IndexOf.
 */
#include "frame/forms/UDeDadosParaJSON.h"

namespace frame {

// Both containers grow together, so index i names the same entry in each; a change to one alone
// would pair keys with the wrong mapping. A repeated key is stored again, and IndexOf finds the
// first. objeto must not be null, since Objects dereferences it.
void TListaDeDadosParaJSON::Add(const QString &chave, std::unique_ptr<TDeDadosParaJSON> objeto)
{
    m_chaves.append(chave);
    m_objetos.push_back(std::move(objeto));
}

namespace {

struct TMapa {
    const char *chave;
    const char *api;  // nullptr: a key-only item
    TJSONTipoCampo tipo;
};

// The list owns its mappings through unique_ptr, so it can be moved out of here but not copied.
TListaDeDadosParaJSON Monta(std::initializer_list<TMapa> itens)
{
    TListaDeDadosParaJSON lista;
    for (const TMapa &m : itens) {
        const QString chave = QString::fromUtf8(m.chave);
        // The row VALOR, TituloValor, tpMoney gives the key VALOR and a mapping with all three
        // values. ContaAgencia with a null api gives the key ContaAgencia and a mapping whose two
        // names are empty, so the name has to come from Strings.
        lista.Add(chave, m.api ? std::make_unique<TDeDadosParaJSON>(chave, m.tipo, QString::fromUtf8(m.api))
                               : std::make_unique<TDeDadosParaJSON>(QString(), m.tipo, QString()));
    }
    return lista;
}

// Built at load, in the order of the lists; freed with the module.
struct TListas {
    // Each row holds the query column, the field name on the service's side and the type. Dates
    // and rates are typed tpString like the rest; only VALOR is tpMoney and only hibrido is
    // tpBoolean.
    TListaDeDadosParaJSON titulo = Monta({
        {"LOCAL_PAGAMENTO", "TituloLocalPagamento", tpString},
        {"CONTA_CORRENTE_DEFAULT", "CedenteContaNumero", tpString},
        {"DIGITO_CONTA_CORRENTE_DEFAULT", "CedenteContaNumeroDV", tpString},
        {"ID_ESPECIE_COBRANCA", "CedenteConvenioNumero", tpString},
        {"CODIGO_BANCO", "CedenteContaCodigoBanco", tpString},
        {"CNPJ_CLIENTE", "SacadoCPFCNPJ", tpString},
        {"EMAIL_FINANCEIRO", "SacadoEmail", tpString},
        {"ENDERECO_NUMERO_PLUGBOLETO", "SacadoEnderecoNumero", tpString},
        {"BAIRRO", "SacadoEnderecoBairro", tpString},
        {"CEP", "SacadoEnderecoCep", tpString},
        {"CIDADE", "SacadoEnderecoCidade", tpString},
        {"COMPLEMENTO_CEDENTE", "SacadoEnderecoComplemento", tpString},
        {"ENDERECO", "SacadoEnderecoLogradouro", tpString},
        {"SacadoEnderecoPais", "SacadoEnderecoPais", tpString},
        {"UF", "SacadoEnderecoUf", tpString},
        {"NOME_CLIENTE", "SacadoNome", tpString},
        {"SacadoTelefone", "SacadoTelefone", tpString},
        {"SacadoCelular", "SacadoCelular", tpString},
        {"DATA_EMISSAO", "TituloDataEmissao", tpString},
        {"DATA_VENCIMENTO", "TituloDataVencimento", tpString},
        {"NUMERO_TITULO_BANCO", "TituloNossoNumero", tpString},
        {"NUMERO_TITULO", "TituloNumeroDocumento", tpString},
        {"VALOR", "TituloValor", tpMoney},
        {"ACEITE_COBRANCA", "TituloAceite", tpString},
        {"TituloDocEspecie", "TituloDocEspecie", tpString},
        {"DATA_DESCONTO", "TituloDataDesconto", tpString},
        {"DESCONTO", "TituloValorDescontoTaxa", tpString},
        {"TituloCodigoMulta", "TituloCodigoMulta", tpString},
        {"TituloDataMulta", "TituloDataMulta", tpString},
        {"MULTA", "TituloValorMultaTaxa", tpString},
        {"CODIGO_PROTESTO", "titulocodprotesto", tpString},
        {"DIAS_PROTESTO", "TituloPrazoProtesto", tpString},
        {"hibrido", "hibrido", tpBoolean},
    });
    TListaDeDadosParaJSON impressao = Monta({{"TIPO_IMPRESSAO_PLUGBOLETO", "TipoImpressao", tpInteger}});
    // Key-only rows from here on: the key is the one name kept.
    TListaDeDadosParaJSON cedente = Monta({
        {"CedenteRazaoSocial", nullptr, tpString}, {"CedenteNomeFantasia", nullptr, tpString},
        {"CedenteCPFCNPJ", nullptr, tpString}, {"CedenteEnderecoLogradouro", nullptr, tpString},
        {"CedenteEnderecoNumero", nullptr, tpString}, {"CedenteEnderecoComplemento", nullptr, tpString},
        {"CedenteEnderecoBairro", nullptr, tpString}, {"CedenteEnderecoCEP", nullptr, tpString},
        {"CedenteEnderecoCidadeIBGE", nullptr, tpString}, {"CedenteTelefone", nullptr, tpString},
        {"CedenteEmail", nullptr, tpString},
    });
    TListaDeDadosParaJSON conta = Monta({
        {"ContaCodigoBanco", nullptr, tpString}, {"ContaAgencia", nullptr, tpString},
        {"ContaAgenciaDV", nullptr, tpString}, {"ContaNumero", nullptr, tpString},
        {"ContaNumeroDV", nullptr, tpString}, {"ContaTipo", nullptr, tpString},
        {"ContaCodigoBeneficiario", nullptr, tpString}, {"ContaCodigoEmpresa", nullptr, tpString},
        {"ContaValidacaoAtiva", nullptr, tpBoolean}, {"ContaImpressaoAtualizada", nullptr, tpBoolean},
    });
    TListaDeDadosParaJSON convenio = Monta({
        {"ConvenioNumero", nullptr, tpString}, {"ConvenioDescricao", nullptr, tpString},
        {"ConvenioCarteira", nullptr, tpString}, {"ConvenioEspecie", nullptr, tpString},
        {"ConvenioPadraoCNAB", nullptr, tpString}, {"ConvenioReiniciarDiariamente", nullptr, tpBoolean},
        {"ConvenioNumeroRemessa", nullptr, tpString}, {"ConvenioUtilizaVan", nullptr, tpBoolean},
        {"Conta", nullptr, tpInteger}, {"ConvenioDensidaDeRemessa", nullptr, tpInteger},
        {"ConvenioApiId", nullptr, tpString}, {"ConvenioApiKey", nullptr, tpString},
        {"ConvenioApiSecret", nullptr, tpString}, {"ConvenioEstacao", nullptr, tpString},
        {"ConvenioNossoNumeroBanco", nullptr, tpBoolean},
    });
};

// Initialisation has no fixed order across source files, so the functions below must not be called
// while another file's static objects are being built. The references they return stay valid until
// this module's statics are destroyed.
const TListas g_listas;

} // namespace

const TListaDeDadosParaJSON &ListaTitulo() { return g_listas.titulo; }
const TListaDeDadosParaJSON &ListaImpressao() { return g_listas.impressao; }
const TListaDeDadosParaJSON &ListaCedente() { return g_listas.cedente; }
const TListaDeDadosParaJSON &ListaConta() { return g_listas.conta; }
const TListaDeDadosParaJSON &ListaConvenio() { return g_listas.convenio; }

} // namespace frame
