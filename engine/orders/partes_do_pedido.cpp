#include "engine/orders/partes_do_pedido.h"

#include "engine/database/cadastro_records.h"
#include "engine/database/emitente_records.h"
#include "engine/text_helpers.h"

bool DocumentoValido(const QString &documento, DocumentoAceito aceito) {
    if (documento.contains(QLatin1Char(','))) return false;
    const QString limpo = DocumentoLimpo(documento);
    // A number of other length would pass the check digits cut or padded with zeros.
    if (limpo.isEmpty()) return aceito == DocumentoAceito::CpfCnpjOuNenhum;
    if (limpo.size() == 14) return ValidarCNPJ(limpo);
    if (limpo.size() == 11 && !CnpjAlfanumerico(limpo)) {
        // Eleven equal digits pass the check digits, and the Receita gives none such.
        if (limpo == QString(11, limpo.at(0))) return false;
        return aceito != DocumentoAceito::Cnpj && ValidarCPF(limpo);
    }
    return false;
}

namespace {

// The register row of `key`; key 0 is no register row.
template <class R>
void lerCadastro(TDM1 &dm, const records::ColumnTable<R> &table, int key, R &record, const QString &naoEncontrado) {
    if (key == 0 || !table.loadByKey(dm, key, record)) records::Fail(naoEncontrado);
}

}  // namespace

void CopiarEmitenteParaPedido(TDM1 &dm, int codEmitente, Pedido &pedido) {
    Emitente e;
    lerCadastro(dm, EmitenteColumns(), codEmitente, e, QStringLiteral("Emitente não encontrado no cadastro."));
    pedido.COD_EMITENTE = e.COD_SINTEGRA_INFO;
    pedido.ENDERECO_EMITENTE = e.LOGRADOURO;
    pedido.NRO_EMITENTE = e.NRO;
    pedido.COMPLEMENTO_EMITENTE = e.COMPLEMENTO;
    pedido.BAIRRO_EMITENTE = e.BAIRRO;
    pedido.CEP_EMITENTE = e.CEP;
    pedido.UF_EMITENTE = e.UF;
    pedido.CIDADE_EMITENTE = e.MUNICIPIO;
    pedido.PAIS_EMITENTE = e.PAIS;
    pedido.COD_UF_EMITENTE = e.COD_UF;
    pedido.COD_MUN_EMITENTE = e.COD_MUNICIPIO;
    pedido.COD_PAIS_EMITENTE = e.COD_PAIS;
}

void CopiarClienteParaPedido(TDM1 &dm, int codCliente, Pedido &pedido) {
    Cliente c;
    lerCadastro(dm, ClienteColumns(), codCliente, c, QStringLiteral("Cliente não encontrado no cadastro."));
    pedido.COD_CLI_DESTINATARIO = c.CODCLI;
    pedido.ENDERECO_DESTINATARIO = c.ENDERECO;
    pedido.NRO_DESTINATARIO = c.NRO;
    pedido.CEP_DESTINATARIO = c.CEP;
    pedido.COMPLEMENTO_DESTINATARIO = c.REFERENCIA;
    pedido.BAIRRO_DESTINATARIO = c.BAIRRO;
    pedido.CIDADE_DESTINATARIO = c.CIDADE;
    pedido.UF_DESTINATARIO = c.UF;
    pedido.PAIS_DESTINATARIO = c.PAIS;
    pedido.COD_MUN_DESTINATARIO = c.COD_CIDADE;
    pedido.COD_UF_DESTINATARIO = c.COD_UF;
    pedido.COD_PAIS_DESTINATARIO = c.COD_PAIS;
}

void CopiarDestinatarioSemCadastro(const Pedido &origem, Pedido &pedido) {
    pedido.COD_CLI_DESTINATARIO = 0;
    pedido.ENDERECO_DESTINATARIO = origem.ENDERECO_DESTINATARIO;
    pedido.NRO_DESTINATARIO = origem.NRO_DESTINATARIO;
    pedido.CEP_DESTINATARIO = origem.CEP_DESTINATARIO;
    pedido.COMPLEMENTO_DESTINATARIO = origem.COMPLEMENTO_DESTINATARIO;
    pedido.BAIRRO_DESTINATARIO = origem.BAIRRO_DESTINATARIO;
    pedido.CIDADE_DESTINATARIO = origem.CIDADE_DESTINATARIO;
    pedido.UF_DESTINATARIO = origem.UF_DESTINATARIO;
    pedido.PAIS_DESTINATARIO = origem.PAIS_DESTINATARIO;
    pedido.COD_MUN_DESTINATARIO = origem.COD_MUN_DESTINATARIO;
    pedido.COD_UF_DESTINATARIO = origem.COD_UF_DESTINATARIO;
    pedido.COD_PAIS_DESTINATARIO = origem.COD_PAIS_DESTINATARIO;
}
