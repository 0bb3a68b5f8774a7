#include "ui/order_list_model.h"

#include "engine/events/event_steps.h"

#include <QApplication>
#include <QColor>
#include <QPainter>
#include <QPalette>

namespace {

struct ColumnInfo {
    ColunaPedido field;
    const char *title;  // nullptr: the column's name
    int width;
};

// clang-format off
const ColumnInfo kColumns[OrderListModel::ColumnCount] = {
    {&Pedido::COD_PEDIDOS, "", 0},
    {&Pedido::NUM_NF, "Número NF", 80},
    {&Pedido::SERIE_NF, "Série", 50},
    {&Pedido::TP_NF, "Tipo Documento", 85},
    {&Pedido::STATUS, "Situação", 120},
    {&Pedido::DATAHORA_EMISSAO, "Data/Hora Emissão ", 110},
    {&Pedido::NOME_EMITENTE, nullptr, 250},
    {&Pedido::NOME_DESTINATARIO, "Destinatário", 250},
    {&Pedido::CNPJ_DESTINATARIO, "CNPJ Destinatário", 100},
    {&Pedido::UF_DESTINATARIO, "UF Dest.", 50},
    {&Pedido::DATAHORA_AUTORIZACAO, "Data/Hora Autorização", 130},
    {&Pedido::NUM_REC, "Nº Recibo", 100},
    {&Pedido::NUM_PROT, "Nº Protocolo", 110},
    {&Pedido::DHRECBTO_ENVNFE, "Data/Hora Recibo", 130},
    {&Pedido::COD_EMITENTE, "", 0},
};
// clang-format on

// The list's columns and then those of the order's situation that it does not show, each once: the
// grid's column `c` is the name at `c`.
const QStringList &ListColumns() {
    static const QStringList columns = [] {
        QStringList names;
        for (const ColumnInfo &c : kColumns) names << PedidoColumns().name(c.field);
        for (const ColunaPedido &m : ColunasSituacao()) names << PedidoColumns().name(m);
        names.removeDuplicates();
        return names;
    }();
    return columns;
}

const QString &ColumnName(int column) { return ListColumns().at(column); }

const QString &ColumnList() {
    static const QString list = ListColumns().join(QStringLiteral(", "));
    return list;
}

// The situation's columns of a row of the list.
const records::ColumnTable<Pedido> &SituationColumns() {
    static const records::ColumnTable<Pedido> table = PedidoColumns().only(ColunasSituacao());
    return table;
}

const QString kOrder = QStringLiteral(" order by DATAHORA_EMISSAO desc nulls last, COD_PEDIDOS desc");
// A date filter, which few rows pass, reads them in their stored order and then sorts them, which is
// cheaper than walking the list's index row by row.
const QString kFilteredOrder = QStringLiteral(" order by DATAHORA_EMISSAO + 0 desc nulls last, COD_PEDIDOS + 0 desc");
// The longest text the search takes: that of the longer column, NOME_DESTINATARIO.
constexpr int kLongestSearchText = 65;

QString Qualified(const QString &alias) {
    QStringList columns = ListColumns();
    for (QString &c : columns) c.prepend(alias + QLatin1Char('.'));
    return columns.join(QStringLiteral(", "));
}

bool IsDateTimeColumn(int column) {
    return column == OrderListModel::ColEmissao || column == OrderListModel::ColAutorizacao ||
           column == OrderListModel::ColRecibo;
}

}  // namespace

OrderListModel::OrderListModel(QObject *parent) : QAbstractTableModel(parent) {}

int OrderListModel::columnWidth(int column) { return column >= 0 && column < ColumnCount ? kColumns[column].width : 0; }

bool OrderListModel::open(TDM1 &dm, const Filter &filter, QString *error) {
    dm_ = &dm;
    filter_ = filter;
    return reopen(error);
}

bool OrderListModel::reopen(QString *error) {
    beginResetModel();
    rows_.clear();
    atEnd_ = false;
    cancelamentosPendentes_.clear();
    if (dm_) {
        try {
            cancelamentosPendentes_ = PedidosComCancelamentoPendente(*dm_);
        } catch (const DatabaseError &e) {
            qWarning().noquote() << "Pending cancellations not read:" << e.message();
        }
    }
    const bool ok = dm_ && readPage(error);
    if (!ok) atEnd_ = true;
    endResetModel();
    return ok;
}

QString OrderListModel::listedAfter(SqlParams *params) const {
    QString keys = QStringLiteral(" where COD_PEDIDOS <> 0");
    if (filter_.kind == Filter::Data) {
        // The whole day, whatever the time of the authorisation.
        keys += QStringLiteral(" and DATAHORA_AUTORIZACAO >= :DE and DATAHORA_AUTORIZACAO < :ATE");
        params->append({QStringLiteral("DE"), QDateTime(filter_.date, QTime(0, 0))});
        params->append({QStringLiteral("ATE"), QDateTime(filter_.date.addDays(1), QTime(0, 0))});
    }
    if (rows_.isEmpty()) return keys;
    const QDateTime emissao = lastEmission();
    if (emissao.isValid()) {
        keys += QStringLiteral(
            " and (DATAHORA_EMISSAO < :ULTIMA or (DATAHORA_EMISSAO = :ULTIMA_IGUAL and COD_PEDIDOS < :ULTIMO) "
            "or DATAHORA_EMISSAO is null)");
        params->append({QStringLiteral("ULTIMA"), emissao});
        params->append({QStringLiteral("ULTIMA_IGUAL"), emissao});
    } else {
        keys += QStringLiteral(" and DATAHORA_EMISSAO is null and COD_PEDIDOS < :ULTIMO");
    }
    params->append({QStringLiteral("ULTIMO"), lastCodPedidos()});
    return keys;
}

QDateTime OrderListModel::lastEmission() const {
    return RowReader(rows_.last(), positions_).dateTime(QStringLiteral("DATAHORA_EMISSAO"));
}

int OrderListModel::lastCodPedidos() const {
    return RowReader(rows_.last(), positions_).integer(QStringLiteral("COD_PEDIDOS"));
}

QString OrderListModel::searchPage() {
    // PEDIDOS_BUSCA_ACHAR yields the matching orders in the list's order from the last row read on;
    // only the page's rows are then read from the wide PEDIDOS.
    static const QString sql =
        QStringLiteral("select first %1 %2 from (select first %1 COD_PEDIDOS, DATAHORA_EMISSAO from "
                       "PEDIDOS_BUSCA_ACHAR(:CAMPO, :TEXTO, :ULTIMA, :ULTIMO) where COD_PEDIDOS <> 0) B "
                       "join PEDIDOS P on P.COD_PEDIDOS = B.COD_PEDIDOS "
                       "order by B.DATAHORA_EMISSAO desc nulls last, B.COD_PEDIDOS desc")
            .arg(kPageSize)
            .arg(Qualified(QStringLiteral("P")));
    return sql;
}

SqlParams OrderListModel::searchParams() const {
    const bool afterRow = !rows_.isEmpty();
    return {{QStringLiteral("CAMPO"), filter_.kind == Filter::Numero ? 1 : 2},
            {QStringLiteral("TEXTO"), filter_.text},
            {QStringLiteral("ULTIMA"), afterRow ? QVariant(lastEmission()) : QVariant(QMetaType::fromType<QDateTime>())},
            {QStringLiteral("ULTIMO"), afterRow ? QVariant(lastCodPedidos()) : QVariant(QMetaType::fromType<int>())}};
}

bool OrderListModel::readPage(QString *error) {
    const bool searched =
        (filter_.kind == Filter::Numero || filter_.kind == Filter::Destinatario) && !filter_.text.isEmpty();
    BufferedQuery page;
    if (searched) {
        // A text longer than the column is in no order; cut, it would find others.
        if (filter_.text.toUcs4().size() > kLongestSearchText) {
            atEnd_ = true;
            return true;
        }
        if (!ranThrough<DatabaseError>([&] { page.open(*dm_, searchPage(), searchParams()); }, error)) return false;
    } else {
        SqlParams params;
        const QString sql = QStringLiteral("select first %1 %2 from PEDIDOS").arg(kPageSize).arg(ColumnList()) +
                            listedAfter(&params) + (filter_.kind == Filter::Data ? kFilteredOrder : kOrder);
        if (!ranThrough<DatabaseError>([&] { page.open(*dm_, sql, params); }, error)) return false;
    }
    if (!positions_) positions_ = page.positions();
    QList<QSqlRecord> read;
    for (page.first(); !page.eof(); page.next()) read.append(page.record());
    atEnd_ = read.size() < kPageSize;
    if (!read.isEmpty()) {
        const bool reset = rows_.isEmpty();
        if (!reset) beginInsertRows(QModelIndex(), int(rows_.size()), int(rows_.size() + read.size() - 1));
        rows_.append(read);
        if (!reset) endInsertRows();
    }
    return true;
}

int OrderListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int OrderListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

bool OrderListModel::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && !atEnd_ && dm_; }

void OrderListModel::fetchMore(const QModelIndex &parent) {
    if (!canFetchMore(parent)) return;
    QString error;
    if (!readPage(&error)) {
        atEnd_ = true;
        qWarning().noquote() << "Order list page not read:" << error;
    }
}

QVariant OrderListModel::value(int row, const QString &column) const {
    if (row < 0 || row >= rows_.size()) return {};
    return rows_[row].value(column);
}

int OrderListModel::codPedidos(int row) const { return value(row, PedidoColumns().keyColumn()).toInt(); }

SituacaoPedido OrderListModel::situacao(int row) const {
    Pedido p;
    if (row >= 0 && row < rows_.size()) {
        try {
            SituationColumns().load(rows_[row], p);
        } catch (const DatabaseError &e) {
            qWarning().noquote() << "Order situation not read:" << e.message();
        }
    }
    SituacaoPedido s = situacaoDoPedido(p);
    s.cancelamentoPendente = cancelamentoPendente(codPedidos(row));
    return s;
}

int OrderListModel::rowOf(int codPedidos) {
    for (;;) {
        for (int row = 0; row < rows_.size(); ++row) {
            if (this->codPedidos(row) == codPedidos) return row;
        }
        if (!canFetchMore(QModelIndex())) return -1;
        const qsizetype before = rows_.size();
        fetchMore(QModelIndex());
        if (rows_.size() == before) return -1;
    }
}

QVariant OrderListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const QSqlRecord &row = rows_[index.row()];
    static const QString kSituacaoNf = PedidoColumns().name(&Pedido::SITUACAO_NF);
    const QVariant status = row.value(ColumnName(ColStatus));
    const int situacao = status.isNull() ? 0 : status.toInt();
    const QString sitNf = row.value(kSituacaoNf).toString().trimmed();
    switch (role) {
        case Qt::DisplayRole: {
            const int column = index.column();
            if (column == ColStatus) {
                if (situacao == 1 && sitNf == QLatin1String("N") && cancelamentoPendente(codPedidos(index.row())))
                    return QStringLiteral(" - ") + LegendaCancelamentoPendente() + QStringLiteral(" - ");
                if (situacao == 1 && sitNf == QLatin1String("N")) return QStringLiteral(" - Nota Autorizada - ");
                if (situacao == 1 && sitNf == QLatin1String("S")) return QStringLiteral(" - Cancelada - ");
                if (situacao == 0) return QStringLiteral(" - Nota a Transmitir - ");
                if (situacao == -1) return QStringLiteral(" - Nota Rejeitada -  ");
                if (situacao == 2) return QStringLiteral(" - Nota Inutilizada -  ");
                return status.toString();
            }
            if (column == ColTpNf) {
                const QVariant tp = row.value(ColumnName(ColTpNf));
                return !tp.isNull() && tp.toInt() == 0 ? QStringLiteral(" Entrada    ") : QStringLiteral(" Saída     ");
            }
            const QVariant v = row.value(ColumnName(column));
            if (v.isNull()) return QString();
            if (IsDateTimeColumn(column)) return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
            return v.toString();
        }
        case RowBackgroundRole:
            if (situacao == 1 && sitNf == QLatin1String("N")) return QColor(192, 220, 192);
            if (situacao == 1 && sitNf == QLatin1String("S")) return QColor(Qt::red);
            if (situacao == 2) return QColor(192, 192, 192);
            return {};
        case StatusTextColourRole:
            if (index.column() != ColStatus) return {};
            if (situacao == 0) return QApplication::palette().color(QPalette::WindowText);
            if (situacao == -1) return QColor(Qt::red);
            return {};
        default:
            return {};
    }
}

QVariant OrderListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const ColumnInfo &c = kColumns[section];
    return c.title ? QString::fromUtf8(c.title) : ColumnName(section);
}

void OrderListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QVariant background = index.data(OrderListModel::RowBackgroundRole);
    const QVariant textColour = index.data(OrderListModel::StatusTextColourRole);
    if (background.isValid()) {
        painter->fillRect(opt.rect, background.value<QColor>());
        opt.backgroundBrush = QBrush(background.value<QColor>());
    }
    if (textColour.isValid()) {
        opt.palette.setColor(QPalette::Text, textColour.value<QColor>());
        opt.palette.setColor(QPalette::HighlightedText, textColour.value<QColor>());
    }
    QStyledItemDelegate::paint(painter, opt, index);
}
