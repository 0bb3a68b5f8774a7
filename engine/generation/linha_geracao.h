// The value forms of a generated NF-e: the row of the order, item, import declaration or instalment
// read by column name, its texts cleaned for the document, its amounts as exact decimal texts, and
// the date and time texts with their real UTC offset.
#pragma once

#include "engine/database/decimal.h"
#include "engine/database/sql_statement.h"

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QSqlRecord>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>

// "YYYY-MM-DDTHH:MM:SS" and the offset from UTC that this wall-clock time has in `fuso`, such as
// "-03:00" (or "-02:00" under the Brazilian summer time of earlier years). A time that the zone
// skips (the hour that a clock change jumps over) is written as the zone's own clock shows it.
QString TextoDataHora(const QDateTime &momento, const QTimeZone &fuso);
// "YYYY-MM-DD".
QString TextoData(const QDate &data);

// One row, read by column name (case-insensitive; the rows of one result share the positions of
// its columns, so that each name is searched for once per result). A missing column or an unreadable value stops the
// generation with an ErroGeracao that names `onde` ("Nota", "Item 2 (código 1001)" ...), the column
// and, for amounts, the document element.
//
// Amounts are written exactly, rounded half away from zero to the places the element takes, never
// cut; a negative amount or quantity stops the generation instead of losing its sign.
class LinhaGeracao {
public:
    LinhaGeracao(const QSqlRecord &registro, const QString &onde)
        : LinhaGeracao(ResultRow::fromRecord(registro), onde) {}
    LinhaGeracao(ResultRow linha, const QString &onde) : leitor_(std::move(linha)), onde_(onde) {}
    // The place composed only when a message names it.
    LinhaGeracao(ResultRow linha, std::function<QString()> onde)
        : leitor_(std::move(linha)), ondeAdiado_(std::move(onde)) {}

    QString Onde() const { return ondeAdiado_ ? ondeAdiado_() : onde_; }

    bool Nulo(const char *coluna) const;
    // The value as text; NULL gives the empty text.
    QString Texto(const char *coluna) const;
    // The text passed through LimparCampo with `tipo` and `tamanho`.
    QString Limpo(const char *coluna, QChar tipo, int tamanho) const;
    // NULL stops the generation: the element needs a date.
    QDateTime DataHora(const char *coluna, const char *elemento) const;
    QDate Data(const char *coluna, const char *elemento) const;
    // "YYYY-MM-DD", or the empty text for NULL.
    QString TextoDataAnulavel(const char *coluna) const;

    // The amount; nothing for NULL. A negative value stops the generation.
    std::optional<Decimal> Valor(const char *coluna, const char *elemento) const;
    // The amount with `casas` decimals; NULL stops the generation (the element needs a value).
    QString Numero(const char *coluna, const char *elemento, int casas = 2) const;
    // The same; NULL gives the empty text.
    QString NumeroAnulavel(const char *coluna, const char *elemento, int casas = 2) const;
    // The same; NULL gives "0.00" (the totals).
    QString NumeroOuZero(const char *coluna, const char *elemento) const;
    // An optional amount: nothing when NULL or when its written value is zero.
    std::optional<QString> NumeroOpcional(const char *coluna, const char *elemento, int casas = 2) const;

    // Stops the generation with `mensagem` about this row.
    [[noreturn]] void Falhar(const QString &mensagem) const;

private:
    // The column, searched for once per read; a missing column stops the generation.
    RowReader::Column Encontrar(const char *coluna) const;
    // Stops the generation with the reader's error, if it has one.
    void Conferir() const;

    // Every read either succeeds or stops the generation, so the reader holds no error between reads.
    mutable RowReader leitor_;
    QString onde_;
    std::function<QString()> ondeAdiado_;
};
