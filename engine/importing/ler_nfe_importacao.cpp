#include "engine/importing/ler_nfe_importacao.h"

#include "common/qvnfe_error.h"
#include "engine/database/sql_statement.h"
#include "engine/importing/erro_importacao.h"
#include "engine/invoice/tabela_ibscbs.h"
#include "engine/text_helpers.h"
#include "nfe_model/nfe_v310.h"

#include <exception>

namespace {

// The issuer's register, found by its document. The NF-e does not carry the issuer's e-mail, which
// the order needs: it comes from the register.
struct EmitenteDoCadastro {
    int codigo = 0;
    QString email;
};

EmitenteDoCadastro EmitenteCadastrado(TDM1 &dm, const QString &documento) {
    const QString digitos = DocumentoLimpo(documento);
    BufferedQuery emitentes;
    try {
        emitentes.open(
            dm, QStringLiteral("select COD_SINTEGRA_INFO, CGC, EMAIL from SINTEGRA_INFO order by COD_SINTEGRA_INFO"));
    } catch (const DatabaseError &e) {
        FalharImportacao(e.message());
    }
    if (!digitos.isEmpty()) {
        for (emitentes.first(); !emitentes.eof(); emitentes.next()) {
            RowReader r = emitentes.reader();
            if (DocumentoLimpo(r.text(QStringLiteral("CGC"))) == digitos) {
                return {r.integer(QStringLiteral("COD_SINTEGRA_INFO")), r.text(QStringLiteral("EMAIL"))};
            }
        }
    }
    FalharImportacao(QStringLiteral("O emitente da nota (CNPJ %1) não está cadastrado. Cadastre o emitente antes de "
                                    "importar a nota.")
                         .arg(documento));
}

std::optional<int> CodigoDaUF(TDM1 &dm, const QString &sigla) {
    if (sigla.isEmpty()) return std::nullopt;
    BufferedQuery uf;
    try {
        uf.open(dm, QStringLiteral("SELECT COD_UF_IBGE FROM UF WHERE DESC_UF = :DESC_UF"),
                {{QStringLiteral("DESC_UF"), sigla}});
    } catch (const DatabaseError &e) {
        FalharImportacao(e.message());
    }
    if (uf.isEmpty()) return std::nullopt;
    return uf.reader().integer(QStringLiteral("COD_UF_IBGE"));
}

// The initials of the state of IBGE code `codigo`, as the page of references shows them.
QString SiglaDaUF(TDM1 &dm, int codigo) {
    BufferedQuery uf;
    try {
        uf.open(dm, QStringLiteral("SELECT DESC_UF FROM UF WHERE COD_UF_IBGE = :COD_UF_IBGE"),
                {{QStringLiteral("COD_UF_IBGE"), codigo}});
    } catch (const DatabaseError &e) {
        FalharImportacao(e.message());
    }
    return uf.isEmpty() ? QString() : uf.reader().text(QStringLiteral("DESC_UF"));
}

// An item's IBS/CBS situation and classification as the table in use has them: a classification
// the table lacks (or of another situation) could be neither shown nor issued again.
void ConferirClassificacoes(const NFeImportada &lida) {
    for (qsizetype n = 0; n < lida.itens.size(); ++n) {
        const ItemPedido &item = lida.itens[n];
        const QString recusa =
            RecusaClassificacaoIBSCBS(TabelaClassificacaoIBSCBS(), item.IBSCBS_CST, item.IBSCBS_CCLASSTRIB);
        if (!recusa.isEmpty()) {
            FalharImportacao(QStringLiteral("Item %1 (código %2): o campo IBSCBS/cClassTrib: %3")
                                 .arg(n + 1)
                                 .arg(item.REF_PRODUTOS, recusa));
        }
    }
}

}  // namespace

NFeImportada LerNFeImportacao(const QString &arquivo, TDM1 &dm) {
    NFeImportada lida;
    try {
        std::shared_ptr<IXMLTNFe> documento;
        try {
            documento = LoadNFeOrProc(arquivo);
        } catch (const QvNFeError &e) {
            FalharImportacao(QStringLiteral("O arquivo não é uma NF-e que o sistema possa importar: ") + e.message());
        }
        lida = LerDocumentoImportacao(*documento);
        if (!lida.error.isEmpty()) return lida;
        ConferirClassificacoes(lida);
        Pedido &p = lida.cabecalho;
        p.COD_UF_DESTINATARIO = CodigoDaUF(dm, p.UF_DESTINATARIO);
        const EmitenteDoCadastro emitente = EmitenteCadastrado(dm, p.CNPJ_EMITENTE);
        p.COD_EMITENTE = emitente.codigo;
        p.EMAIL_EMITENTE = emitente.email;
        for (NotaReferenciada &n : lida.referenciadas) {
            if (n.COD_UF.value_or(0) > 0) n.UF = SiglaDaUF(dm, *n.COD_UF);
        }
    } catch (const QvNFeError &erro) {
        NFeImportada falha;
        falha.error = erro.message();
        return falha;
    } catch (const std::exception &e) {
        NFeImportada falha;
        falha.error = QString::fromUtf8(e.what());
        return falha;
    }
    return lida;
}
