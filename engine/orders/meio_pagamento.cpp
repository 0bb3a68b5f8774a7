#include "engine/orders/meio_pagamento.h"

#include "common/app_folder.h"
#include "engine/replaceable_table.h"

#include <QRegularExpression>
#include <QSet>

namespace {

const QString kNomeTabela = QStringLiteral("meios_pagamento.csv");

using Arquivo = ReplaceableTable<QList<MeioPagamento>, ErroTabelaMeiosPagamento>;

// A table changed by hand and unusable gives way to the program's own, said in the log: the window
// and the generation go on with the authority's codes.
Arquivo &Tabela() {
    static Arquivo tabela(kNomeTabela, QStringLiteral(":/qvnfe/orders/"), QStringLiteral("Payment means table"),
                          QStringLiteral("A tabela de meios de pagamento"), LerMeiosPagamento,
                          Arquivo::WhenBroken::UseInstalled);
    return tabela;
}

}  // namespace

QString meiosPagamentoFile() { return AppFolder::filePath(kNomeTabela); }

bool installMeiosPagamento() { return Tabela().files().install(); }

QList<MeioPagamento> LerMeiosPagamento(const QByteArray &texto, const QString &nome) {
    const QStringList linhas = QString::fromUtf8(texto).split(QLatin1Char('\n'));
    const auto recusar = [&nome](int linha, const QString &coluna, const QString &motivo) {
        throw ErroTabelaMeiosPagamento(QStringLiteral("Tabela de meios de pagamento %1, linha %2, coluna %3: %4")
                                           .arg(nome)
                                           .arg(linha)
                                           .arg(coluna, motivo));
    };
    const QStringList cabecalho = linhas.value(0).trimmed().split(QLatin1Char(';'));
    QList<qsizetype> posicoes;
    for (const QString &coluna : {QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO"), QStringLiteral("SEM_VALOR_PAGO")}) {
        const qsizetype posicao = cabecalho.indexOf(coluna);
        if (posicao < 0) recusar(1, coluna, QStringLiteral("a coluna falta no cabeçalho."));
        posicoes << posicao;
    }
    QList<MeioPagamento> meios;
    QSet<QString> codigos;
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const QString linha = linhas[i].trimmed();
        if (linha.isEmpty()) continue;
        const int numero = int(i) + 1;
        const QStringList campos = linha.split(QLatin1Char(';'));
        const QString codigo = campos.value(posicoes[0]).trimmed();
        const QString descricao = campos.value(posicoes[1]).trimmed();
        const QString semValor = campos.value(posicoes[2]).trimmed();
        static const QRegularExpression kDoisDigitos(QStringLiteral("^\\d{2}$"));
        if (!kDoisDigitos.match(codigo).hasMatch())
            recusar(numero, QStringLiteral("CODIGO"), QStringLiteral("\"%1\" não é um código de dois dígitos.").arg(codigo));
        if (codigos.contains(codigo))
            recusar(numero, QStringLiteral("CODIGO"), QStringLiteral("o código %1 aparece mais de uma vez.").arg(codigo));
        if (descricao.isEmpty()) recusar(numero, QStringLiteral("DESCRICAO"), QStringLiteral("a descrição está vazia."));
        if (semValor != QLatin1String("0") && semValor != QLatin1String("1"))
            recusar(numero, QStringLiteral("SEM_VALOR_PAGO"), QStringLiteral("\"%1\" não é 0 nem 1.").arg(semValor));
        codigos.insert(codigo);
        meios.append({codigo, descricao, semValor == QLatin1String("1")});
    }
    // "99 - Outros" is the means a clerk names in words: without it some payments could not be told.
    if (!codigos.contains(kMeioPagamentoOutros))
        recusar(int(linhas.size()), QStringLiteral("CODIGO"), QStringLiteral("a tabela não traz o código 99 (Outros)."));
    return meios;
}

void SubstituirMeiosPagamento(const QString &arquivoEscolhido) { Tabela().replaceFrom(0, arquivoEscolhido); }

const QList<MeioPagamento> &MeiosPagamento() { return Tabela().current(); }

std::optional<MeioPagamento> MeioPagamentoDoCodigo(const QString &codigo) {
    for (const MeioPagamento &meio : MeiosPagamento()) {
        if (meio.codigo == codigo) return meio;
    }
    return std::nullopt;
}

QString TextoMeioPagamento(const QString &tPag, const QString &xPag) {
    const std::optional<MeioPagamento> meio = MeioPagamentoDoCodigo(tPag);
    const QString texto = meio ? meio->texto() : tPag;
    return xPag.trimmed().isEmpty() ? texto : texto + QStringLiteral(": ") + xPag.trimmed();
}

bool MeioPagamentoExigido(std::optional<Leiaute> leiaute, std::optional<int> finNFe) {
    return (!leiaute || RegistroDoLeiaute(*leiaute).detPag) && finNFe != 3 && finNFe != 4;
}

bool DescricaoMeioPagamentoExigida(const QString &codigo) { return codigo == kMeioPagamentoOutros; }

bool MeioSemValorPago(const QString &codigo) {
    const std::optional<MeioPagamento> meio = MeioPagamentoDoCodigo(codigo);
    return meio && meio->semValorPago;
}

QString RecusaDescricaoMeioPagamento(const QString &codigo, const QString &descricao) {
    const qsizetype tamanho = descricao.trimmed().size();
    if (!DescricaoMeioPagamentoExigida(codigo) || tamanho == 0 || (tamanho >= 2 && tamanho <= 60)) return QString();
    return QStringLiteral("informe de 2 a 60 caracteres (\"%1\" tem %2).")
        .arg(descricao.trimmed())
        .arg(tamanho);
}
