#include "engine/generation/proximo_numero_nf.h"

#include "common/ini_file.h"
#include "engine/configuration.h"
#include "engine/conversion_error.h"
#include "engine/database/sql_statement.h"
#include "engine/generation/erro_geracao.h"

#include <optional>

namespace {

const QString kNFe = QStringLiteral("NFe");

int EmitenteDoPedido(TDM1 &dm, int codPedidos) {
    BufferedQuery pedido;
    try {
        pedido.open(dm, QStringLiteral("select COD_EMITENTE from PEDIDOS where COD_PEDIDOS = :COD_PEDIDOS"),
                    {{QStringLiteral("COD_PEDIDOS"), codPedidos}});
    } catch (const DatabaseError &e) {
        throw ErroGeracao(QStringLiteral("Erro ao ler o pedido %1: %2").arg(codPedidos).arg(e.message()));
    }
    if (pedido.isEmpty()) throw ErroGeracao(QStringLiteral("Pedido %1 não encontrado.").arg(codPedidos));
    RowReader linha = pedido.reader();
    const int emitente = linha.integer(QStringLiteral("COD_EMITENTE"));
    if (!linha.ok()) throw ErroGeracao(linha.error());
    return emitente;
}

// The environment stored with the order (TP_AMB): 1 production, 2 homologação.
int AmbienteDoPedido(TDM1 &dm, int codPedidos) {
    BufferedQuery pedido;
    try {
        pedido.open(dm, QStringLiteral("select TP_AMB from PEDIDOS where COD_PEDIDOS = :COD_PEDIDOS"),
                    {{QStringLiteral("COD_PEDIDOS"), codPedidos}});
    } catch (const DatabaseError &e) {
        throw ErroGeracao(QStringLiteral("Erro ao ler o pedido %1: %2").arg(codPedidos).arg(e.message()));
    }
    if (pedido.isEmpty()) throw ErroGeracao(QStringLiteral("Pedido %1 não encontrado.").arg(codPedidos));
    const QString ambiente = pedido.reader().text(QStringLiteral("TP_AMB")).trimmed();
    if (ambiente != QLatin1String("1") && ambiente != QLatin1String("2")) {
        throw ErroGeracao(
            QStringLiteral("Pedido %1: o ambiente da nota (TP_AMB) \"%2\" não é 1 (produção) nem 2 (homologação).")
                .arg(codPedidos)
                .arg(ambiente));
    }
    return ambiente.toInt();
}

void GravarNumeroNoPedido(TDM1 &dm, int codPedidos, const QString &numero) {
    StatementResult resultado;
    try {
        resultado = executeSql(
            dm, QStringLiteral("update PEDIDOS set NUM_NF = :NUM_NF where COD_PEDIDOS = :COD_PEDIDOS"),
            {{QStringLiteral("NUM_NF"), numero}, {QStringLiteral("COD_PEDIDOS"), codPedidos}}, SqlCommit::Later);
    } catch (const DatabaseError &e) {
        throw ErroGeracao(QStringLiteral("Erro ao gravar o número da nota: %1").arg(e.message()));
    }
    if (resultado.rowsAffected == 0) throw ErroGeracao(QStringLiteral("Pedido %1 não encontrado.").arg(codPedidos));
}

// The scope goes on in a fresh snapshot of the database.
void Renovar(TransactionScope &escopo) {
    try {
        escopo.refreshSnapshot();
    } catch (const DatabaseError &e) {
        throw ErroGeracao(QStringLiteral("Erro ao gravar o número da nota: %1").arg(e.message()));
    }
}

void Confirmar(TransactionScope &escopo) {
    try {
        escopo.commit();
    } catch (const DatabaseError &e) {
        throw ErroGeracao(QStringLiteral("Erro ao gravar o número da nota: %1").arg(e.message()));
    }
}

QString NumeroEmitente(TDM1 &dm, int codEmitente) {
    BufferedQuery emitente;
    try {
        emitente.open(dm,
                      QStringLiteral("Select NUM_PROX_NF from SINTEGRA_INFO where COD_SINTEGRA_INFO = "
                                     ":COD_SINTEGRA_INFO"),
                      {{QStringLiteral("COD_SINTEGRA_INFO"), codEmitente}});
    } catch (const DatabaseError &e) {
        throw ErroGeracao(QStringLiteral("Erro ao ler o emitente da nota: %1").arg(e.message()));
    }
    return emitente.isEmpty() ? QString() : emitente.reader().text(QStringLiteral("NUM_PROX_NF"));
}

// Takes the issuer's next number and advances it in one statement; nothing when the issuer's row
// is missing. Throws with the database's reason when the statement fails.
std::optional<QString> TomarNumeroDoEmitente(TDM1 &dm, int codEmitente) {
    StatementResult resultado;
    try {
        resultado = executeSql(dm,
                               QStringLiteral("update SINTEGRA_INFO set NUM_PROX_NF = NUM_PROX_NF + 1\n"
                                              "where COD_SINTEGRA_INFO = :COD_SINTEGRA_INFO\n"
                                              "returning old.NUM_PROX_NF"),
                               {{QStringLiteral("COD_SINTEGRA_INFO"), codEmitente}}, SqlCommit::Later);
    } catch (const DatabaseError &e) {
        throw ErroGeracao(QStringLiteral("Erro ao obter o próximo número da nota: %1").arg(e.message()));
    }
    // Firebird answers an update that found no row with a row of NULLs.
    if (resultado.returned.isEmpty() || resultado.returned.value(0).isNull()) return std::nullopt;
    return resultado.returned.value(0).toString();
}

// The production number: the issuer's counter taken and advanced by one statement, and the order
// given that number, committed together. The work starts on a fresh snapshot of the database, so
// that a number another workstation took in the meantime is seen; when two take one at the same
// instant, the database makes the second wait and then refuses its update, which is tried again.
void NumerarProducao(TDM1 &dm, int codPedidos, NumeracaoNF &numeracao) {
    constexpr int kTentativas = 3;
    for (int tentativa = 1;; ++tentativa) {
        TransactionScope escopo(dm);
        Renovar(escopo);
        const int emitente = EmitenteDoPedido(dm, codPedidos);
        std::optional<QString> numero;
        try {
            numero = TomarNumeroDoEmitente(dm, emitente);
        } catch (const ErroGeracao &) {
            if (tentativa == kTentativas) throw;
            continue;
        }
        if (!numero) {
            throw ErroGeracao(
                QStringLiteral("O emitente da nota (código %1) não foi encontrado; não há próximo número a usar.")
                    .arg(emitente));
        }
        GravarNumeroNoPedido(dm, codPedidos, *numero);
        Confirmar(escopo);
        numeracao.NumeroEmitente = *numero;
        numeracao.NumNFAtual = *numero;
        return;
    }
}

void NumerarHomologacao(TDM1 &dm, int codPedidos, IniFile &ini, NumeracaoNF &numeracao) {
    numeracao.NumeroEmitente = NumeroEmitente(dm, EmitenteDoPedido(dm, codPedidos));
    bool inteiro = false;
    const qint64 numero = numeracao.NumNFHomologacao.toLongLong(&inteiro);
    if (!inteiro) {
        throw ConversionError(QStringLiteral("O próximo número de homologação (Prox_NF_Hom) \"%1\" não é um número "
                                             "inteiro.")
                                  .arg(numeracao.NumNFHomologacao));
    }
    ini.writeString(kNFe, QStringLiteral("Prox_NF_Hom"), QString::number(numero + 1));
    if (!ini.save()) {
        throw ErroGeracao(QStringLiteral("Erro ao gravar o próximo número de homologação no arquivo %1: %2")
                              .arg(ini.fileName(), ini.errorString()));
    }
    TransactionScope escopo(dm);
    GravarNumeroNoPedido(dm, codPedidos, QString::number(numero));
    Confirmar(escopo);
    numeracao.NumNFAtual = QString::number(numero);
}

}  // namespace

NumeracaoNF ProximoNumeroNF(TDM1 &dm, int codPedidos) {
    const int tpAmb = AmbienteDoPedido(dm, codPedidos);
    IniFile ini(CreateIniFile());
    NumeracaoNF numeracao;
    numeracao.NumNFHomologacao = ini.readString(kNFe, QStringLiteral("Prox_NF_Hom"), QStringLiteral("1"));
    if (tpAmb == 1) {
        NumerarProducao(dm, codPedidos, numeracao);
    } else {
        NumerarHomologacao(dm, codPedidos, ini, numeracao);
    }
    return numeracao;
}
