// The value forms of a generated NF-e: the typed row of the order, item, import declaration or
// instalment read through its column table, its texts cleaned for the document, its amounts as exact
// decimal texts, and the date and time texts with their real UTC offset.
#pragma once

#include "engine/database/decimal.h"
#include "engine/database/pedido_records.h"
#include "engine/database/record_columns.h"
#include "engine/text_helpers.h"

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

// "YYYY-MM-DDTHH:MM:SS" and the offset from UTC that this wall-clock time has in `fuso`, such as
// "-03:00" (or "-02:00" under the Brazilian summer time of earlier years). A time that the zone
// skips (the hour that a clock change jumps over) is written as the zone's own clock shows it.
QString TextoDataHora(const QDateTime &momento, const QTimeZone &fuso);
// "YYYY-MM-DD".
QString TextoData(const QDate &data);

// Stops the generation with an ErroGeracao "<onde>: <mensagem>".
[[noreturn]] void FalharGeracao(const QString &onde, const QString &mensagem);

// The columns of `colunas` of the order as stored (LerPedido), its failure as the generation's:
// "Pedido <key> não encontrado." or "Erro ao ler o pedido <key>: <the database's reason>".
Pedido PedidoDaGeracao(TDM1 &dm, int codPedidos, const records::ColumnTable<Pedido> &colunas);

// One stored row as the document reads it, by the members of its record. A value that the document
// cannot take stops the generation with an ErroGeracao that names `onde` ("Nota", "Item 2 (código
// 1001)" ...), the column as its table names it and, for amounts and dates, the document element.
// Only the members that the row's column table loaded hold their stored values.
//
// Amounts are written exactly, rounded half away from zero to the places the element takes, never
// cut; a negative amount or quantity stops the generation instead of losing its sign. A NULL reads
// as the empty text, nothing or an invalid date, as record_columns.h says.
template <class R>
class LinhaGeracao {
public:
    using Colunas = records::ColumnTable<R>;
    using Membro = typename Colunas::Member;
    using MembroValor = std::optional<Decimal> R::*;

    LinhaGeracao(const R &registro, const Colunas &colunas, QString onde)
        : registro_(registro), colunas_(colunas), onde_(std::move(onde)) {}
    // The place composed only when a message names it.
    LinhaGeracao(const R &registro, const Colunas &colunas, std::function<QString()> onde)
        : registro_(registro), colunas_(colunas), ondeAdiado_(std::move(onde)) {}

    const R &Registro() const { return registro_; }
    QString Onde() const { return ondeAdiado_ ? ondeAdiado_() : onde_; }
    // The column's name as the table spells it, for messages.
    QString Coluna(const Membro &membro) const { return colunas_.name(membro); }

    // The text; NULL gives the empty text. A code gives its digits.
    QString Texto(QString R::*membro) const { return registro_.*membro; }
    QString Texto(std::optional<int> R::*membro) const {
        const std::optional<int> &codigo = registro_.*membro;
        return codigo ? QString::number(*codigo) : QString();
    }
    // A text or code column named by either kind of member.
    QString Texto(const Membro &membro) const {
        return std::visit(
            [this](auto ponteiro) -> QString {
                using M = std::remove_cvref_t<decltype(registro_.*ponteiro)>;
                if constexpr (std::is_same_v<M, QString> || std::is_same_v<M, std::optional<int>>) {
                    return Texto(ponteiro);
                } else {
                    qFatal("%s: not a text or code column", qPrintable(colunas_.table()));
                }
            },
            membro);
    }
    // The text passed through LimparCampo with `tipo` and `tamanho`.
    template <class M>
    QString Limpo(M membro, QChar tipo, int tamanho) const {
        return LimparCampo(Texto(membro), tipo, tamanho);
    }

    // An invalid date stops the generation: the element needs one.
    QDateTime DataHora(QDateTime R::*membro, const char *elemento) const {
        const QDateTime &momento = registro_.*membro;
        if (!momento.isValid()) Vazio(membro, elemento);
        return momento;
    }
    QDate Data(QDate R::*membro, const char *elemento) const {
        const QDate &data = registro_.*membro;
        if (!data.isValid()) Vazio(membro, elemento);
        return data;
    }
    // "YYYY-MM-DD", or the empty text for NULL.
    QString TextoDataAnulavel(QDate R::*membro) const {
        const QDate &data = registro_.*membro;
        return data.isValid() ? TextoData(data) : QString();
    }

    bool Nulo(MembroValor membro) const { return !(registro_.*membro); }
    // The amount; nothing for NULL. A negative value stops the generation.
    std::optional<Decimal> Valor(MembroValor membro, const char *elemento) const {
        const std::optional<Decimal> &valor = registro_.*membro;
        if (valor && *valor < Decimal()) {
            Falhar(QStringLiteral("o campo %1 (%2) tem valor negativo (%3); a NF-e não aceita valores negativos.")
                       .arg(Coluna(membro), QLatin1String(elemento), valor->toString()));
        }
        return valor;
    }
    // The amount with `casas` decimals; NULL stops the generation (the element needs a value).
    QString Numero(MembroValor membro, const char *elemento, int casas = 2) const {
        const std::optional<Decimal> valor = Valor(membro, elemento);
        if (!valor) Vazio(membro, elemento);
        return valor->toString(casas);
    }
    // A unit price with the decimals it was kept with (never fewer than two, at most ten), so that
    // qCom × vUnCom gives the vProd written beside it; a row without its kept price writes the
    // rounded one (`arredondado`) with two, as before.
    QString Preco(std::optional<PrecoUnitario> R::*exato, MembroValor arredondado, const char *elemento) const {
        const std::optional<PrecoUnitario> &preco = registro_.*exato;
        if (!preco) return Numero(arredondado, elemento);
        if (*preco < PrecoUnitario()) {
            Falhar(QStringLiteral("o campo %1 (%2) tem valor negativo (%3); a NF-e não aceita valores negativos.")
                       .arg(Coluna(exato), QLatin1String(elemento), preco->toString()));
        }
        return preco->toString(2);
    }
    // The same; NULL gives the empty text.
    QString NumeroAnulavel(MembroValor membro, const char *elemento, int casas = 2) const {
        const std::optional<Decimal> valor = Valor(membro, elemento);
        return valor ? valor->toString(casas) : QString();
    }
    // The same; NULL gives "0.00" (the totals).
    QString NumeroOuZero(MembroValor membro, const char *elemento) const {
        return Valor(membro, elemento).value_or(Decimal()).toString(2);
    }
    // An optional amount: nothing when NULL or when its written value is zero.
    std::optional<QString> NumeroOpcional(MembroValor membro, const char *elemento, int casas = 2) const {
        const std::optional<Decimal> valor = Valor(membro, elemento);
        if (!valor || valor->scaled(casas) == 0) return std::nullopt;
        return valor->toString(casas);
    }

    // Stops the generation with `mensagem` about this row.
    [[noreturn]] void Falhar(const QString &mensagem) const { FalharGeracao(Onde(), mensagem); }

private:
    [[noreturn]] void Vazio(const Membro &membro, const char *elemento) const {
        Falhar(QStringLiteral("o campo %1 (%2) está vazio.").arg(Coluna(membro), QLatin1String(elemento)));
    }
    const R &registro_;
    const Colunas &colunas_;
    QString onde_;
    std::function<QString()> ondeAdiado_;
};
