#include "engine/invoice/aliquotas_ibscbs.h"

#include "common/app_folder.h"
#include "engine/replaceable_table.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

const QString kNomeAliquotas = QStringLiteral("ibscbs_aliquotas.csv");
const char *const kColunas[] = {"ano", "pCBS", "pIBSUF", "pIBSMun"};
// The reform's first year: before it there is no IBS or CBS to rate.
constexpr int kPrimeiroAno = 2026;

[[noreturn]] void Recusar(const QString &nome, int linha, const QString &coluna, const QString &valor,
                          const QString &motivo) {
    throw ErroTabelaIBSCBS(QStringLiteral("A tabela do IBS e da CBS %1 não pode ser usada: linha %2, coluna %3 "
                                          "(\"%4\"): %5")
                               .arg(nome)
                               .arg(linha)
                               .arg(coluna, valor, motivo));
}

// A rate as the layout takes it (three integer digits, up to four decimals), up to 100 %.
std::optional<Decimal> Taxa(const QString &texto) {
    static const QRegularExpression forma(QStringLiteral("^\\d{1,3}([.,]\\d{1,4})?$"));
    if (!forma.match(texto).hasMatch()) return std::nullopt;
    const std::optional<Decimal> taxa = Decimal::parse(texto);
    if (!taxa || *taxa > Decimal::fromInteger(100)) return std::nullopt;
    return taxa;
}

void ConferirAno(const QString &nome, int linha, const QString &texto, QSet<int> &vistos) {
    static const QRegularExpression quatroDigitos(QStringLiteral("^\\d{4}$"));
    const QString coluna = QLatin1String(kColunas[0]);
    if (!quatroDigitos.match(texto).hasMatch() || texto.toInt() < kPrimeiroAno)
        Recusar(nome, linha, coluna, texto,
                QStringLiteral("informe um ano de quatro dígitos a partir de %1.").arg(kPrimeiroAno));
    if (vistos.contains(texto.toInt())) Recusar(nome, linha, coluna, texto, QStringLiteral("o ano já está na tabela."));
    vistos.insert(texto.toInt());
}

QByteArray Texto(QList<AliquotasIBSCBS> aliquotas) {
    std::sort(aliquotas.begin(), aliquotas.end(),
              [](const AliquotasIBSCBS &a, const AliquotasIBSCBS &b) { return a.ano < b.ano; });
    QByteArray texto = "ano;pCBS;pIBSUF;pIBSMun\n";
    for (const AliquotasIBSCBS &a : aliquotas) {
        texto += QStringLiteral("%1;%2;%3;%4\n")
                     .arg(a.ano)
                     .arg(a.pCBS.toString(4), a.pIBSUF.toString(4), a.pIBSMun.toString(4))
                     .toUtf8();
    }
    return texto;
}

// A row of year and rates, in kColunas' order, checked against the years `vistos` before it.
AliquotasIBSCBS Linha(const QString &nome, int linha, const QStringList &campos, QSet<int> &vistos) {
    const QString ano = campos.value(0).trimmed();
    ConferirAno(nome, linha, ano, vistos);
    AliquotasIBSCBS a;
    a.ano = ano.toInt();
    Decimal *taxas[3] = {&a.pCBS, &a.pIBSUF, &a.pIBSMun};
    for (int c = 1; c < 4; ++c) {
        const QString valor = campos.value(c).trimmed();
        const std::optional<Decimal> taxa = Taxa(valor);
        if (!taxa)
            Recusar(nome, linha, QLatin1String(kColunas[c]), valor,
                    QStringLiteral("informe um percentual de 0 a 100 com até quatro decimais."));
        *taxas[c - 1] = *taxa;
    }
    return a;
}

using Arquivo = ReplaceableTable<QList<AliquotasIBSCBS>, ErroTabelaIBSCBS>;

Arquivo &Tabela() {
    static Arquivo tabela(kNomeAliquotas, QStringLiteral(":/qvnfe/data/"), QStringLiteral("IBS/CBS rates"),
                          QStringLiteral("A tabela do IBS e da CBS"), LerAliquotasIBSCBS, Arquivo::WhenBroken::Refuse);
    return tabela;
}

}  // namespace

QString aliquotasIBSCBSFile() { return AppFolder::filePath(kNomeAliquotas); }

bool installAliquotasIBSCBS() { return Tabela().files().install(); }

QList<AliquotasIBSCBS> LerAliquotasIBSCBS(const QByteArray &texto, const QString &nome) {
    QString conteudo = QString::fromUtf8(texto);
    if (conteudo.startsWith(QChar(0xFEFF))) conteudo.remove(0, 1);
    const QStringList linhas = conteudo.split(QRegularExpression(QStringLiteral("\\r\\n|\\n|\\r")));
    QStringList cabecalho;
    for (const QString &coluna : linhas.value(0).split(QLatin1Char(';'))) cabecalho << coluna.trimmed().toLower();
    qsizetype indices[4] = {};
    for (int c = 0; c < 4; ++c) {
        indices[c] = cabecalho.indexOf(QString::fromLatin1(kColunas[c]).toLower());
        if (indices[c] < 0)
            throw ErroTabelaIBSCBS(QStringLiteral("A tabela do IBS e da CBS %1 não pode ser usada: linha 1, falta a "
                                                  "coluna %2.")
                                       .arg(nome, QLatin1String(kColunas[c])));
    }
    QList<AliquotasIBSCBS> aliquotas;
    QSet<int> vistos;
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        if (linhas[i].trimmed().isEmpty()) continue;
        const QStringList campos = linhas[i].split(QLatin1Char(';'));
        QStringList emOrdem;
        for (const qsizetype indice : indices) emOrdem << campos.value(indice);
        aliquotas << Linha(nome, int(i + 1), emOrdem, vistos);
    }
    return aliquotas;
}

QList<AliquotasIBSCBS> TabelaAliquotasIBSCBS() { return Tabela().current(); }

std::optional<AliquotasIBSCBS> AliquotasDoAno(int ano) {
    for (const AliquotasIBSCBS &a : TabelaAliquotasIBSCBS()) {
        if (a.ano == ano) return a;
    }
    return std::nullopt;
}

void SalvarAliquotasIBSCBS(const QList<AliquotasIBSCBS> &aliquotas) {
    // Refused as the file would be read back, so that what is written is what the reader takes.
    Tabela().replace(0, Texto(aliquotas), aliquotasIBSCBSFile());
}

QList<AliquotasIBSCBS> AliquotasDigitadas(const QList<QStringList> &linhas) {
    QList<AliquotasIBSCBS> aliquotas;
    QSet<int> vistos;
    for (qsizetype i = 0; i < linhas.size(); ++i)
        aliquotas << Linha(QStringLiteral("de alíquotas"), int(i + 1), linhas[i], vistos);
    return aliquotas;
}

QString FaltamAliquotasIBSCBS(int ano) {
    return QStringLiteral("A tabela de alíquotas do IBS e da CBS não tem o ano %1: informe as alíquotas do ano em "
                          "Configurações antes de calcular o IBS e a CBS.")
        .arg(ano);
}
