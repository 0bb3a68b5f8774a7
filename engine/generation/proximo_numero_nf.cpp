#include "engine/generation/proximo_numero_nf.h"

#include "common/ini_file.h"
#include "engine/configuration.h"
#include "engine/conversion_error.h"
#include "engine/database/emitente_records.h"
#include "engine/database/issuing_records.h"
#include "engine/database/pedido_records.h"
#include "engine/database/sql_statement.h"
#include "engine/generation/erro_geracao.h"
#include "engine/generation/linha_geracao.h"
#include "engine/text_helpers.h"

#include <QList>

#include <optional>

namespace {

int EmitenteDoPedido(TDM1 &dm, int codPedidos) {
    static const records::ColumnTable<Pedido> emitente = PedidoColumns().only({&Pedido::COD_EMITENTE});
    return PedidoDaGeracao(dm, codPedidos, emitente).COD_EMITENTE.value_or(0);
}

// The environment stored with the order (TP_AMB): 1 production, 2 homologação.
int AmbienteDoPedido(TDM1 &dm, int codPedidos) {
    static const records::ColumnTable<Pedido> ambienteDoPedido = PedidoColumns().only({&Pedido::TP_AMB});
    const std::optional<int> tpAmb = PedidoDaGeracao(dm, codPedidos, ambienteDoPedido).TP_AMB;
    const QString ambiente = tpAmb ? QString::number(*tpAmb) : QString();
    if (ambiente != QLatin1String("1") && ambiente != QLatin1String("2")) {
        throw ErroGeracao(
            QStringLiteral("Pedido %1: o ambiente da nota (TP_AMB) \"%2\" não é 1 (produção) nem 2 (homologação).")
                .arg(codPedidos)
                .arg(ambiente));
    }
    return ambiente.toInt();
}

// A range of numbers voided at the authority.
struct Faixa {
    qint64 inicio = 0;
    qint64 fim = 0;
};

// A whole number as the authority reads one: its digits (0 for none, or too many).
qint64 Inteiro(const QString &texto) {
    const QString digitos = SomenteDigitos(texto);
    return digitos.size() > 18 ? 0 : digitos.toLongLong();
}

// The ranges that an inutilização registered (cStat 102) for the order's issuer (its CNPJ), model,
// series and environment `tpAmb`; rows written by hand or by an older program may carry zeros or
// punctuation, so the comparison is by number.
QList<Faixa> FaixasInutilizadas(TDM1 &dm, int codPedidos, int tpAmb) {
    const auto falha = [](const DatabaseError &e) {
        return ErroGeracao(QStringLiteral("Erro ao ler as faixas inutilizadas: %1").arg(e.message()));
    };
    static const records::ColumnTable<Pedido> colunasDoPedido =
        PedidoColumns().only({&Pedido::CNPJ_EMITENTE, &Pedido::MODELO_NF, &Pedido::SERIE_NF});
    static const records::ColumnTable<InutilizacaoNF> colunasDaFaixa =
        InutilizacaoNFColumns().only({&InutilizacaoNF::CNPJ, &InutilizacaoNF::MOD_DOC, &InutilizacaoNF::SERIE_NF,
                                      &InutilizacaoNF::TP_AMB, &InutilizacaoNF::NUM_INI, &InutilizacaoNF::NUM_FIN});
    Pedido nota;
    BufferedQuery inutilizadas;
    try {
        LerPedido(dm, codPedidos, colunasDoPedido, nota);
        inutilizadas.open(dm, QStringLiteral("select %1 from %2 where trim(%3) = '102'")
                                  .arg(colunasDaFaixa.selectList(), colunasDaFaixa.table(),
                                       InutilizacaoNFColumns().name(&InutilizacaoNF::STATUS)));
    } catch (const PedidoNaoEncontrado &e) {
        throw ErroGeracao(e.message());
    } catch (const DatabaseError &e) {
        throw falha(e);
    }
    const QString cnpj = DocumentoLimpo(nota.CNPJ_EMITENTE);
    const qint64 modelo = Inteiro(nota.MODELO_NF);
    const qint64 serie = Inteiro(nota.SERIE_NF);
    QList<Faixa> faixas;
    for (inutilizadas.first(); !inutilizadas.eof(); inutilizadas.next()) {
        InutilizacaoNF r;
        try {
            colunasDaFaixa.load(inutilizadas.row(), r);
        } catch (const DatabaseError &e) {
            throw falha(e);
        }
        if (DocumentoLimpo(r.CNPJ) != cnpj) continue;
        if (Inteiro(r.MOD_DOC) != modelo) continue;
        if (Inteiro(r.SERIE_NF) != serie) continue;
        if (Inteiro(r.TP_AMB) != tpAmb) continue;
        faixas.append({Inteiro(r.NUM_INI), Inteiro(r.NUM_FIN)});
    }
    return faixas;
}

// The highest number that another order of the order's issuer (its CNPJ), model, series and
// environment `tpAmb` holds; 0 when none. The counters (the issuer's, the configuration file's) may
// have been put back from an older copy: a number below this one may be held already, and the
// authority refuses a second invoice under it (539).
qint64 MaiorNumeroDoBanco(TDM1 &dm, int codPedidos, int tpAmb) {
    static const records::ColumnTable<Pedido> colunas = PedidoColumns().only(
        {&Pedido::NUM_NF, &Pedido::CNPJ_EMITENTE, &Pedido::MODELO_NF, &Pedido::SERIE_NF});
    static const records::ColumnTable<Pedido> colunasDoPedido =
        PedidoColumns().only({&Pedido::CNPJ_EMITENTE, &Pedido::MODELO_NF, &Pedido::SERIE_NF});
    Pedido nota;
    BufferedQuery numerados;
    try {
        LerPedido(dm, codPedidos, colunasDoPedido, nota);
        numerados.open(dm,
                       QStringLiteral("select %1 from %2 where %3 <> :cod and %4 = :tp and %5 is not null")
                           .arg(colunas.selectList(), colunas.table(), colunas.keyColumn(),
                                PedidoColumns().name(&Pedido::TP_AMB), PedidoColumns().name(&Pedido::NUM_NF)),
                       {{QStringLiteral("cod"), codPedidos}, {QStringLiteral("tp"), tpAmb}});
    } catch (const PedidoNaoEncontrado &e) {
        throw ErroGeracao(e.message());
    } catch (const DatabaseError &e) {
        throw ErroGeracao(QStringLiteral("Erro ao ler os números já dados: %1").arg(e.message()));
    }
    const QString cnpj = DocumentoLimpo(nota.CNPJ_EMITENTE);
    const qint64 modelo = Inteiro(nota.MODELO_NF);
    const qint64 serie = Inteiro(nota.SERIE_NF);
    qint64 maior = 0;
    for (numerados.first(); !numerados.eof(); numerados.next()) {
        Pedido outro;
        try {
            colunas.load(numerados.row(), outro);
        } catch (const DatabaseError &e) {
            throw ErroGeracao(QStringLiteral("Erro ao ler os números já dados: %1").arg(e.message()));
        }
        if (DocumentoLimpo(outro.CNPJ_EMITENTE) != cnpj || Inteiro(outro.MODELO_NF) != modelo ||
            Inteiro(outro.SERIE_NF) != serie)
            continue;
        maior = qMax(maior, Inteiro(outro.NUM_NF));
    }
    return maior;
}

// The first number from `numero` on that no voided range covers.
qint64 PrimeiroNaoInutilizado(qint64 numero, const QList<Faixa> &faixas) {
    for (bool coberto = true; coberto;) {
        coberto = false;
        for (const Faixa &f : faixas) {
            if (numero >= f.inicio && numero <= f.fim) {
                numero = f.fim + 1;
                coberto = true;
            }
        }
    }
    return numero;
}

// Sets the issuer's counter, whose row the scope holds locked since it took its number.
void AvancarContadorDoEmitente(TDM1 &dm, int codEmitente, qint64 proximo) {
    const records::ColumnTable<Emitente> &emitentes = EmitenteColumns();
    StatementHolder avancar;
    records::ComposeUpdate(avancar, emitentes.table(), emitentes.values({{&Emitente::NUM_PROX_NF, proximo}}),
                           emitentes.keyColumn(), codEmitente);
    try {
        executeSql(dm, avancar.sql(), avancar.params(), SqlCommit::Later);
    } catch (const DatabaseError &e) {
        throw ErroGeracao(QStringLiteral("Erro ao obter o próximo número da nota: %1").arg(e.message()));
    }
}

void GravarNumeroNoPedido(TDM1 &dm, int codPedidos, const QString &numero) {
    const records::ColumnTable<Pedido> &pedidos = PedidoColumns();
    StatementHolder gravar;
    records::ComposeUpdate(gravar, pedidos.table(), pedidos.values({{&Pedido::NUM_NF, numero}}), pedidos.keyColumn(),
                           codPedidos);
    StatementResult resultado;
    try {
        resultado = executeSql(dm, gravar.sql(), gravar.params(), SqlCommit::Later);
    } catch (const DatabaseError &e) {
        throw ErroGeracao(QStringLiteral("Erro ao gravar o número da nota: %1").arg(e.message()));
    }
    if (resultado.rowsAffected == 0) throw ErroGeracao(PedidoNaoEncontrado(codPedidos).message());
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
    static const records::ColumnTable<Emitente> numero = EmitenteColumns().only({&Emitente::NUM_PROX_NF});
    Emitente emitente;
    try {
        if (!numero.loadByKey(dm, codEmitente, emitente)) return {};
    } catch (const DatabaseError &e) {
        throw ErroGeracao(QStringLiteral("Erro ao ler o emitente da nota: %1").arg(e.message()));
    }
    return emitente.NUM_PROX_NF;
}

// Takes the issuer's next number and advances it in one statement; nothing when the issuer's row
// is missing. Throws with the database's reason when the statement fails.
std::optional<QString> TomarNumeroDoEmitente(TDM1 &dm, int codEmitente) {
    const records::ColumnTable<Emitente> &emitentes = EmitenteColumns();
    StatementResult resultado;
    try {
        resultado =
            executeSql(dm,
                       QStringLiteral("update %1 set %2 = %2 + 1\nwhere %3 = :%3\nreturning old.%2")
                           .arg(emitentes.table(), emitentes.name(&Emitente::NUM_PROX_NF), emitentes.keyColumn()),
                       {{emitentes.keyColumn(), codEmitente}}, SqlCommit::Later);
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
        // A number voided at the authority is never given: the counter moves past its range.
        const qint64 tomado = Inteiro(*numero);
        const QList<Faixa> faixas = FaixasInutilizadas(dm, codPedidos, 1);
        const qint64 livre =
            PrimeiroNaoInutilizado(qMax(tomado, MaiorNumeroDoBanco(dm, codPedidos, 1) + 1), faixas);
        if (livre != tomado) AvancarContadorDoEmitente(dm, emitente, livre + 1);
        const QString dado = livre != tomado ? QString::number(livre) : *numero;
        GravarNumeroNoPedido(dm, codPedidos, dado);
        Confirmar(escopo);
        numeracao.NumeroEmitente = dado;
        numeracao.NumNFAtual = dado;
        return;
    }
}

void NumerarHomologacao(TDM1 &dm, int codPedidos, IniFile &ini, NumeracaoNF &numeracao) {
    numeracao.NumeroEmitente = NumeroEmitente(dm, EmitenteDoPedido(dm, codPedidos));
    bool inteiro = false;
    const qint64 lido = numeracao.NumNFHomologacao.toLongLong(&inteiro);
    if (!inteiro) {
        throw ConversionError(QStringLiteral("O próximo número de homologação (Prox_NF_Hom) \"%1\" não é um número "
                                             "inteiro.")
                                  .arg(numeracao.NumNFHomologacao));
    }
    const QList<Faixa> faixas = FaixasInutilizadas(dm, codPedidos, 2);
    const qint64 numero = PrimeiroNaoInutilizado(qMax(lido, MaiorNumeroDoBanco(dm, codPedidos, 2) + 1), faixas);
    ini.writeString(kNFeProxNFHom.section, kNFeProxNFHom.key, QString::number(numero + 1));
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
    numeracao.NumNFHomologacao = readSetting(ini, kNFeProxNFHom);
    if (tpAmb == 1) {
        NumerarProducao(dm, codPedidos, numeracao);
    } else {
        NumerarHomologacao(dm, codPedidos, ini, numeracao);
    }
    return numeracao;
}
