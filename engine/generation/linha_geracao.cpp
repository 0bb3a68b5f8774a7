#include "engine/generation/linha_geracao.h"

#include "engine/database/sql_statement.h"
#include "engine/generation/erro_geracao.h"
#include "engine/text_helpers.h"

namespace {

QString Coluna(const char *coluna) { return QString::fromLatin1(coluna); }

}  // namespace

QString TextoDataHora(const QDateTime &momento, const QTimeZone &fuso) {
    const QDateTime local(momento.date(), momento.time(), fuso);
    const int segundos = local.offsetFromUtc();
    const int minutos = (segundos < 0 ? -segundos : segundos) / 60;
    return local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + QLatin1Char(segundos < 0 ? '-' : '+') +
           QStringLiteral("%1:%2")
               .arg(minutos / 60, 2, 10, QLatin1Char('0'))
               .arg(minutos % 60, 2, 10, QLatin1Char('0'));
}

QString TextoData(const QDate &data) { return data.toString(QStringLiteral("yyyy-MM-dd")); }

void LinhaGeracao::Falhar(const QString &mensagem) const { throw ErroGeracao(Onde() + QStringLiteral(": ") + mensagem); }

RowReader::Column LinhaGeracao::Encontrar(const char *coluna) const {
    const RowReader::Column encontrada = leitor_.column(coluna);
    if (encontrada.index < 0) Falhar(QStringLiteral("o campo %1 não existe na tabela.").arg(Coluna(coluna)));
    return encontrada;
}

void LinhaGeracao::Conferir() const {
    if (!leitor_.ok()) Falhar(leitor_.takeError());
}

bool LinhaGeracao::Nulo(const char *coluna) const {
    const bool nulo = leitor_.isNull(Encontrar(coluna));
    if (!leitor_.ok()) {
        leitor_.takeError();
        Falhar(QStringLiteral("o campo %1 não existe na tabela.").arg(Coluna(coluna)));
    }
    return nulo;
}

QString LinhaGeracao::Texto(const char *coluna) const {
    const QString texto = leitor_.text(Encontrar(coluna));
    Conferir();
    return texto;
}

QString LinhaGeracao::Limpo(const char *coluna, QChar tipo, int tamanho) const {
    return LimparCampo(Texto(coluna), tipo, tamanho);
}

QDateTime LinhaGeracao::DataHora(const char *coluna, const char *elemento) const {
    const RowReader::Column encontrada = Encontrar(coluna);
    if (leitor_.isNull(encontrada)) {
        Falhar(QStringLiteral("o campo %1 (%2) está vazio.").arg(Coluna(coluna), QLatin1String(elemento)));
    }
    const QDateTime momento = leitor_.dateTime(encontrada);
    if (!leitor_.ok() || !momento.isValid()) {
        leitor_.takeError();
        Falhar(QStringLiteral("o campo %1 (%2) não tem uma data válida.").arg(Coluna(coluna), QLatin1String(elemento)));
    }
    return momento;
}

QDate LinhaGeracao::Data(const char *coluna, const char *elemento) const { return DataHora(coluna, elemento).date(); }

QString LinhaGeracao::TextoDataAnulavel(const char *coluna) const {
    const RowReader::Column encontrada = Encontrar(coluna);
    if (leitor_.isNull(encontrada)) return {};
    const QDate data = leitor_.date(encontrada);
    if (!leitor_.ok() || !data.isValid()) {
        leitor_.takeError();
        Falhar(QStringLiteral("o campo %1 não tem uma data válida.").arg(Coluna(coluna)));
    }
    return TextoData(data);
}

std::optional<Decimal> LinhaGeracao::Valor(const char *coluna, const char *elemento) const {
    const RowReader::Column encontrada = Encontrar(coluna);
    if (leitor_.isNull(encontrada)) return std::nullopt;
    const Decimal valor = leitor_.amount(encontrada);
    Conferir();
    if (valor < Decimal()) {
        Falhar(QStringLiteral("o campo %1 (%2) tem valor negativo (%3); a NF-e não aceita valores negativos.")
                   .arg(Coluna(coluna), QLatin1String(elemento), valor.toString()));
    }
    return valor;
}

QString LinhaGeracao::Numero(const char *coluna, const char *elemento, int casas) const {
    const std::optional<Decimal> valor = Valor(coluna, elemento);
    if (!valor) Falhar(QStringLiteral("o campo %1 (%2) está vazio.").arg(Coluna(coluna), QLatin1String(elemento)));
    return valor->toString(casas);
}

QString LinhaGeracao::NumeroAnulavel(const char *coluna, const char *elemento, int casas) const {
    const std::optional<Decimal> valor = Valor(coluna, elemento);
    return valor ? valor->toString(casas) : QString();
}

QString LinhaGeracao::NumeroOuZero(const char *coluna, const char *elemento) const {
    const std::optional<Decimal> valor = Valor(coluna, elemento);
    return (valor ? *valor : Decimal()).toString(2);
}

std::optional<QString> LinhaGeracao::NumeroOpcional(const char *coluna, const char *elemento, int casas) const {
    const std::optional<Decimal> valor = Valor(coluna, elemento);
    if (!valor || valor->scaled(casas) == 0) return std::nullopt;
    return valor->toString(casas);
}
