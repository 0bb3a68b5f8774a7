#include "engine/orders/meio_pagamento.h"

#include "common/app_folder.h"
#include "common/atomic_file.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <deque>

namespace {

const QString kNomeTabela = QStringLiteral("meios_pagamento.csv");
const QString kTabelaInstalada = QStringLiteral(":/qvnfe/orders/meios_pagamento.csv");

QByteArray Conteudo(const QString &arquivo) {
    QFile file(arquivo);
    if (!file.open(QIODevice::ReadOnly)) {
        throw ErroTabelaMeiosPagamento(
            QStringLiteral("A tabela de meios de pagamento %1 não pôde ser lida: %2").arg(arquivo, file.errorString()));
    }
    return file.readAll();
}

// The table built into the program: one that does not read is a build without its resources.
const QList<MeioPagamento> &TabelaInstalada() {
    static const QList<MeioPagamento> meios = [] {
        try {
            return LerMeiosPagamento(Conteudo(kTabelaInstalada), kTabelaInstalada);
        } catch (const ErroTabelaMeiosPagamento &e) {
            qFatal("%s", qPrintable(e.message()));
        }
    }();
    return meios;
}

// The file the table was read from, as it was then: read again when it changed.
struct Origem {
    QDateTime modificacao;
    qint64 tamanho = -1;
    QString arquivo;

    static Origem atual() {
        const QFileInfo info(meiosPagamentoFile());
        return {info.lastModified(), info.exists() ? info.size() : -1, info.filePath()};
    }
    bool operator==(const Origem &) const = default;
};

}  // namespace

QString meiosPagamentoFile() { return AppFolder::filePath(kNomeTabela); }

bool installMeiosPagamento() {
    const QString target = meiosPagamentoFile();
    if (QFile::exists(target)) return true;
    try {
        writeFileAtomically(target, Conteudo(kTabelaInstalada));
        return true;
    } catch (const QvNFeError &e) {
        qWarning().noquote() << "Payment means table not copied to" << target << ":" << e.message();
        return false;
    }
}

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

void SubstituirMeiosPagamento(const QString &arquivoEscolhido) {
    const QByteArray escolhido = Conteudo(arquivoEscolhido);
    LerMeiosPagamento(escolhido, arquivoEscolhido);
    writeFileAtomically(meiosPagamentoFile(), escolhido);
}

const QList<MeioPagamento> &MeiosPagamento() {
    // Every table read stays: a caller may still be going through an earlier one. The generation
    // asks from its worker while the window asks too.
    static QMutex guarda;
    const QMutexLocker trava(&guarda);
    static std::deque<QList<MeioPagamento>> lidas;
    static Origem lida;
    installMeiosPagamento();
    const Origem origem = Origem::atual();
    if (origem == lida && !lidas.empty()) return lidas.back();
    try {
        lidas.push_back(LerMeiosPagamento(Conteudo(origem.arquivo), origem.arquivo));
    } catch (const ErroTabelaMeiosPagamento &e) {
        // A file changed by hand and unusable: the program's own table, said in the log.
        qWarning().noquote() << e.message();
        lidas.push_back(TabelaInstalada());
    }
    lida = origem;
    return lidas.back();
}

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
