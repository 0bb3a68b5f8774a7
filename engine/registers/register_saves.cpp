#include "engine/registers/register_saves.h"

#include "engine/database/database_error.h"
#include "engine/database/dm1.h"
#include "engine/database/register_field_rules.h"
#include "engine/database/sql_statement.h"
#include "engine/invoice/cest.h"
#include "engine/invoice/tabela_ibscbs.h"
#include "engine/invoice/item_field_rules.h"
#include "engine/invoice/rastro_medicamento.h"
#include "engine/orders/partes_do_pedido.h"

#include <QStringList>

namespace {

QString NomeDoCampo(CampoCadastro campo) {
    switch (campo) {
        case CampoCadastro::Telefone:
            return QStringLiteral("Telefone");
        case CampoCadastro::Cep:
            return QStringLiteral("CEP");
        case CampoCadastro::Email:
            return QStringLiteral("E-mail");
        case CampoCadastro::InscricaoEstadual:
            return QStringLiteral("Inscrição Estadual");
    }
    return QString();
}

void RecusarCampos(const QList<CampoRecusado> &recusados) {
    if (recusados.isEmpty()) return;
    QStringList linhas;
    for (const CampoRecusado &r : recusados) linhas << NomeDoCampo(r.campo) + QStringLiteral(": ") + r.motivo;
    throw DatabaseError(linhas.join(QLatin1Char('\r')));
}

// Runs the composed insert or update in a scope of its own; the key of the row written.
int Gravar(TDM1 &dm, const StatementHolder &comando, int chave) {
    TransactionScope escopo(dm);
    const StatementResult resultado = executeSql(dm, comando.sql(), comando.params(), SqlCommit::Later);
    if (chave <= 0) {
        if (resultado.returned.isEmpty()) throw DatabaseError(QStringLiteral("A inclusão não devolveu a sua chave."));
        chave = resultado.returned.value(0).toInt();
    } else if (resultado.rowsAffected == 0) {
        throw DatabaseError(
            QStringLiteral("Nenhuma alteração foi gravada: o cadastro %1 não foi encontrado.").arg(chave));
    }
    escopo.commit();
    return chave;
}

void Compor(StatementHolder &comando, const Emitente &emitente, bool alteracao) {
    if (alteracao) {
        AlterarEmitente(comando, emitente);
    } else {
        InserirEmitente(comando, emitente);
    }
}

void Compor(StatementHolder &comando, const Cliente &cliente, bool alteracao) {
    if (alteracao) {
        AlterarCliente(comando, cliente);
    } else {
        InserirCliente(comando, cliente);
    }
}

void Compor(StatementHolder &comando, const Produto &produto, bool alteracao) {
    if (alteracao) {
        AlterarProduto(comando, produto);
    } else {
        InserirProduto(comando, produto);
    }
}

int SalvarCadastro(TDM1 &dm, const Cliente &cliente) {
    const bool exterior = cliente.UF == QLatin1String("EX");
    if (!DocumentoValido(cliente.CGCCPF, exterior ? DocumentoAceito::CpfCnpjOuNenhum : DocumentoAceito::CpfOuCnpj)) {
        throw DatabaseError(QStringLiteral("Aviso: Número de CPF ou CNPJ ") + cliente.CGCCPF +
                            QStringLiteral(" inválido!\r"));
    }
    RecusarCampos(CamposRecusadosDoCliente(cliente));
    StatementHolder comando;
    Compor(comando, cliente, cliente.CODCLI > 0);
    return Gravar(dm, comando, cliente.CODCLI);
}

// The product's CEST, which its items copy: of the layout's shape or none.
void ConferirCEST(const Produto &produto) {
    const QString recusa = RecusaFormaCEST(produto.CEST);
    if (!recusa.isEmpty()) throw DatabaseError(QStringLiteral("CEST: ") + recusa);
}

// The product's IBS and CBS situation and classification, which its items copy: a pair of the table
// that the NF-e may carry, or none.
void ConferirClassificacaoIBSCBS(const Produto &produto) {
    if (produto.IBSCBS_CST.trimmed().isEmpty() && produto.IBSCBS_CCLASSTRIB.trimmed().isEmpty()) return;
    QString recusa;
    try {
        recusa = RecusaClassificacaoIBSCBS(TabelaClassificacaoIBSCBS(), produto.IBSCBS_CST, produto.IBSCBS_CCLASSTRIB);
    } catch (const ErroTabelaIBSCBS &e) {
        throw DatabaseError(e.message());
    }
    if (!recusa.isEmpty()) throw DatabaseError(QStringLiteral("Classificação IBS/CBS: ") + recusa);
}

// The product's values the item editor would refuse on every item of it, refused here first by
// the same rules, naming the register's field.
void ConferirValoresProduto(const Produto &produto) {
    struct Valor {
        const char *campo;
        std::optional<Decimal> Produto::*coluna;
        bool taxa;
    };
    const Valor valores[] = {{"Valor Unit. Com.", &Produto::PRC_VENDA, false},
                             {"ICMS (%)", &Produto::ALIQUOTA_ICMS, true},
                             {"IPI (%)", &Produto::ALIQUOTA_IPI, true},
                             {"COFINS (%)", &Produto::ALIQUOTA_COFINS, true},
                             {"PIS (%)", &Produto::ALIQUOTA_PIS, true}};
    for (const Valor &v : valores) {
        const QString recusa = RecusaValorFiscal(produto.*v.coluna, v.taxa);
        if (!recusa.isEmpty()) throw DatabaseError(QStringLiteral("%1: %2").arg(QString::fromUtf8(v.campo), recusa));
    }
    const QString beneficio = RecusaCBenef(produto.CBENEF);
    if (!beneficio.isEmpty()) throw DatabaseError(QStringLiteral("cBenef: ") + beneficio);
}

// The product's medicine data, which its items copy: a whole med group or none.
void ConferirMedicamento(const Produto &produto) {
    const QList<RecusaDeCampo> recusados =
        RecusasDoMedicamento(produto.COD_ANVISA, produto.MOTIVO_ISENCAO_ANVISA, produto.PRECO_MAXIMO_CONSUMIDOR);
    if (!recusados.isEmpty()) throw DatabaseError(recusados.first().legenda + QStringLiteral(": ") + recusados.first().motivo);
}

}  // namespace

int SalvarEmitente(TDM1 &dm, const Emitente &emitente) {
    if (!DocumentoValido(emitente.CGC, DocumentoAceito::Cnpj)) {
        throw DatabaseError(QStringLiteral("Aviso: Número de CNPJ ") + emitente.CGC + QStringLiteral(" inválido!\r"));
    }
    RecusarCampos(CamposRecusadosDoEmitente(emitente));
    StatementHolder comando;
    Compor(comando, emitente, emitente.COD_SINTEGRA_INFO > 0);
    return Gravar(dm, comando, emitente.COD_SINTEGRA_INFO);
}

int SalvarCliente(TDM1 &dm, const Cliente &cliente) {
    Cliente c = cliente;
    if (c.CODCLI <= 0) c.TIPO = QStringLiteral("C");
    return SalvarCadastro(dm, c);
}

int SalvarTransportadora(TDM1 &dm, const Cliente &transportadora) {
    Cliente t = transportadora;
    if (t.CODCLI <= 0) t.TIPO = QStringLiteral("T");
    return SalvarCadastro(dm, t);
}

int SalvarProduto(TDM1 &dm, const Produto &produto) {
    ConferirCEST(produto);
    ConferirClassificacaoIBSCBS(produto);
    ConferirValoresProduto(produto);
    ConferirMedicamento(produto);
    StatementHolder comando;
    Compor(comando, produto, produto.COD_PRODUTOS > 0);
    return Gravar(dm, comando, produto.COD_PRODUTOS);
}

void ConferirEmitente(const Emitente &emitente, bool alteracao) {
    StatementHolder comando;
    Compor(comando, emitente, alteracao);
}

void ConferirCliente(const Cliente &cliente, bool alteracao) {
    StatementHolder comando;
    Compor(comando, cliente, alteracao);
}

void ConferirProduto(const Produto &produto, bool alteracao) {
    ConferirCEST(produto);
    ConferirClassificacaoIBSCBS(produto);
    ConferirValoresProduto(produto);
    ConferirMedicamento(produto);
    StatementHolder comando;
    Compor(comando, produto, alteracao);
}
