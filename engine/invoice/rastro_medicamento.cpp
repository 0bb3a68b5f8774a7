#include "engine/invoice/rastro_medicamento.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

constexpr int kTamanhoLote = 20;

QString Legenda(qsizetype linha, const char *campo) {
    return QStringLiteral("Lote %1 - %2").arg(linha + 1).arg(QString::fromUtf8(campo));
}

// The quantity as qLote takes it: above zero, at most 8 whole digits and 3 decimals.
QString RecusaQuantidade(const std::optional<Decimal> &quantidade) {
    if (!quantidade || *quantidade <= Decimal()) return QStringLiteral("informe uma quantidade maior que zero.");
    if (quantidade->scaled(3) * 10 != quantidade->units() || *quantidade >= Decimal::fromInteger(100'000'000))
        return QStringLiteral("a quantidade tem até 8 dígitos inteiros e 3 decimais (%1).").arg(quantidade->toString());
    return QString();
}

void ConferirLote(const LoteItem &lote, qsizetype linha, QList<RecusaDeCampo> &recusados) {
    const qsizetype tamanho = lote.LOTE.trimmed().size();
    if (tamanho == 0) {
        recusados.append({Legenda(linha, "Número"), QStringLiteral("informe o número do lote.")});
    } else if (tamanho > kTamanhoLote) {
        recusados.append({Legenda(linha, "Número"), QStringLiteral("o número tem até 20 caracteres.")});
    }
    const QString quantidade = RecusaQuantidade(lote.QUANTIDADE);
    if (!quantidade.isEmpty()) recusados.append({Legenda(linha, "Quantidade"), quantidade});
    if (!lote.DATA_FABRICACAO.isValid())
        recusados.append({Legenda(linha, "Fabricação"), QStringLiteral("informe a data de fabricação.")});
    if (!lote.DATA_VALIDADE.isValid()) {
        recusados.append({Legenda(linha, "Validade"), QStringLiteral("informe a data de validade.")});
    } else if (lote.DATA_FABRICACAO.isValid() && lote.DATA_VALIDADE < lote.DATA_FABRICACAO) {
        recusados.append({Legenda(linha, "Validade"),
                          QStringLiteral("a validade (%1) é anterior à fabricação (%2).")
                              .arg(lote.DATA_VALIDADE.toString(QStringLiteral("dd/MM/yyyy")),
                                   lote.DATA_FABRICACAO.toString(QStringLiteral("dd/MM/yyyy")))});
    }
    if (lote.COD_AGREGACAO.trimmed().size() > kTamanhoLote)
        recusados.append({Legenda(linha, "Agregação"), QStringLiteral("o código tem até 20 caracteres.")});
}

}  // namespace

QList<RecusaDeCampo> RecusasDosLotes(const QList<LoteItem> &lotes) {
    QList<RecusaDeCampo> recusados;
    if (lotes.size() > kMaximoLotes) {
        recusados.append({QStringLiteral("Lotes"), QStringLiteral("o item tem %1 lotes; o documento aceita no máximo %2.")
                                                       .arg(lotes.size())
                                                       .arg(kMaximoLotes)});
    }
    for (qsizetype i = 0; i < lotes.size(); ++i) ConferirLote(lotes[i], i, recusados);
    return recusados;
}

QString IsentoAnvisa() { return QStringLiteral("ISENTO"); }

QList<RecusaDeCampo> RecusasDoMedicamento(const QString &codAnvisa, const QString &motivoIsencao,
                                          const std::optional<Decimal> &precoMaximo) {
    QList<RecusaDeCampo> recusados;
    const QString codigo = codAnvisa.trimmed();
    const QString motivo = motivoIsencao.trimmed();
    if (codigo.isEmpty() && motivo.isEmpty() && (!precoMaximo || precoMaximo->isZero())) return recusados;
    static const QRegularExpression kCodigo(QStringLiteral("^([0-9]{11}|[0-9]{13}|ISENTO)$"));
    const QString legendaCodigo = QStringLiteral("Código ANVISA");
    if (codigo.isEmpty()) {
        recusados.append({legendaCodigo, QStringLiteral("informe o registro na ANVISA ou ISENTO.")});
    } else if (!kCodigo.match(codigo).hasMatch()) {
        recusados.append({legendaCodigo, QStringLiteral("o registro tem 13 dígitos (ou 11), ou é ISENTO (\"%1\").")
                                             .arg(codigo)});
    }
    const QString legendaMotivo = QStringLiteral("Motivo da Isenção ANVISA");
    if (codigo == IsentoAnvisa() && motivo.isEmpty()) {
        recusados.append({legendaMotivo, QStringLiteral("informe a decisão que isenta o medicamento do registro.")});
    } else if (codigo != IsentoAnvisa() && !motivo.isEmpty()) {
        recusados.append({legendaMotivo, QStringLiteral("só um medicamento ISENTO tem motivo de isenção.")});
    } else if (motivo.size() > 255) {
        recusados.append({legendaMotivo, QStringLiteral("o motivo tem até 255 caracteres.")});
    }
    const QString legendaPreco = QStringLiteral("Preço Máximo ao Consumidor");
    if (!precoMaximo) {
        recusados.append({legendaPreco, QStringLiteral("informe o preço máximo ao consumidor do medicamento.")});
    } else if (*precoMaximo < Decimal()) {
        recusados.append({legendaPreco, QStringLiteral("o preço não pode ser negativo.")});
    }
    return recusados;
}

QString LotesNaDescricao(const QList<LoteDoDocumento> &lotes) {
    const auto data = [](const QString &texto) {
        const QDate d = QDate::fromString(texto, Qt::ISODate);
        return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : texto;
    };
    QStringList partes;
    for (const LoteDoDocumento &l : lotes) {
        QString quantidade = l.qLote;
        quantidade.replace(QLatin1Char('.'), QLatin1Char(','));
        partes << QStringLiteral("Lote: %1 Qtd: %2 Fab: %3 Val: %4").arg(l.nLote, quantidade, data(l.dFab), data(l.dVal));
    }
    return partes.join(QLatin1Char(' '));
}
