// The order list `QryPedidos`: every PEDIDOS row, newest emission first, read in pages by key
// (Firebird's FIRST with the last row's emission and key), so no cursor stays open in the shared
// transaction and only the rows scrolled to are held. Each row's status colour and text come as
// roles, drawn by OrderListDelegate.
#pragma once

#include "engine/database/dm1.h"
#include "engine/database/list_queries.h"
#include "engine/database/sql_statement.h"
#include "engine/orders/order_rules.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QSet>
#include <QSqlRecord>
#include <QStyledItemDelegate>

#include <algorithm>
#include <memory>
#include <optional>

class OrderListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The columns of the list, in the grid's order (the grid's field index is the position).
    enum Column {
        ColCodPedidos,
        ColNumNf,
        ColSerieNf,
        ColTpNf,
        ColStatus,
        ColEmissao,
        ColNomeEmitente,
        ColDestinatario,
        ColCnpjDestinatario,
        ColUfDestinatario,
        ColAutorizacao,
        ColNumRec,
        ColNumProt,
        ColRecibo,
        ColCodEmitente,
        ColumnCount
    };
    enum Role {
        // The row's background (a QColor), none when the row keeps the grid's own.
        RowBackgroundRole = Qt::UserRole + 1,
        // The colour of the status text (a QColor), none when the cell keeps the grid's own.
        StatusTextColourRole,
    };

    struct Filter {
        enum Kind { None, Numero, Destinatario, Data };
        Kind kind = None;
        QString text;  // Numero, Destinatario: a part of the number or of the recipient's name
        QDate date;    // Data: the day of the authorisation
    };

    explicit OrderListModel(QObject *parent = nullptr);

    static constexpr int kPageSize = 100;
    // The columns' widths in the grid (0: hidden).
    static int columnWidth(int column);

    // Each read below, when it fails, says why in `error` and leaves the list as it was: its rows,
    // its filter, its marks.
    // Reads the orders whose cancellation is pending and the first page under `filter`.
    bool open(TDM1 &dm, const Filter &filter, QString *error = nullptr);
    // Reads the first page under `filter`, the pending cancellations as last read (a keystroke in
    // the filter reads one page only); read only when the list never read them.
    bool setFilter(TDM1 &dm, const Filter &filter, QString *error = nullptr);
    // Reads the pending cancellations and the first page again under the filter in force.
    bool reopen(QString *error = nullptr);
    const Filter &filter() const { return filter_; }
    bool isOpen() const { return dm_ != nullptr; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // The row's stored value of `column` (a PEDIDOS column name).
    QVariant value(int row, const QString &column) const;
    int codPedidos(int row) const;
    // Where the row's order stands, as the list read it.
    SituacaoPedido situacao(int row) const;
    // The order's cancellation may be at the authority without its answer kept (as of the last
    // open or reopen).
    bool cancelamentoPendente(int codPedidos) const { return cancelamentosPendentes_.contains(codPedidos); }
    // Likewise its next correction letter.
    bool cartaPendente(int codPedidos) const { return cartasPendentes_.contains(codPedidos); }
    // The row of the order `codPedidos`, reading further pages until it is found; -1 when absent.
    int rowOf(int codPedidos);

signals:
    // A further page could not be read, for `reason`: the list ends where it was.
    void pageNotRead(const QString &reason);

private:
    struct Page {
        QList<QSqlRecord> rows;
        QList<SituacaoPedido> situacoes;  // each row's, without its pending cancellation
        std::shared_ptr<const ColumnPositions> positions;
        bool atEnd = true;
    };
    // The first page under `filter`, with the pending cancellations read again when `marks` or never
    // read, in place of what the list held; false, with `error`, when a read fails.
    bool read(TDM1 &dm, const Filter &filter, bool marks, QString *error);
    // The page of `filter` after `after` (none: the first). Throws DatabaseError.
    static Page readPage(TDM1 &dm, const Filter &filter, const std::optional<UltimoDaLista> &after);
    // The last row read, after which the next page starts; none before the first page.
    std::optional<UltimoDaLista> lastRead() const;

    TDM1 *dm_ = nullptr;
    Filter filter_;
    QList<QSqlRecord> rows_;
    QList<SituacaoPedido> situacoes_;
    std::shared_ptr<const ColumnPositions> positions_;
    bool atEnd_ = true;
    bool marksRead_ = false;
    QSet<int> cancelamentosPendentes_;
    QSet<int> cartasPendentes_;
};

// Draws the list's cells with the row colours and status texts of the model's roles.
class OrderListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
