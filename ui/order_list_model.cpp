#include "ui/order_list_model.h"

#include "engine/events/event_steps.h"
#include "engine/orders/order_rules.h"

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

// The members of the list's columns, those of the order's situation after them.
const QList<ColunaPedido> &ListMembers() {
    static const QList<ColunaPedido> members = [] {
        QList<ColunaPedido> list;
        for (const ColumnInfo &c : kColumns) list << c.field;
        list << ColunasSituacao();
        return list;
    }();
    return members;
}

// The list's columns and then those of the order's situation that it does not show, each once, as
// the page's statements select them: the grid's column `c` is the name at `c`.
const QStringList &ListColumns() {
    static const QStringList columns = [] {
        QStringList names;
        for (const ColunaPedido &m : ListMembers()) names << PedidoColumns().name(m);
        names.removeDuplicates();
        return names;
    }();
    return columns;
}

const QString &ColumnName(int column) { return ListColumns().at(column); }

// The situation's columns of a row of the list.
const records::ColumnTable<Pedido> &SituationColumns() {
    static const records::ColumnTable<Pedido> table = PedidoColumns().only(ColunasSituacao());
    return table;
}

// The longest text the search takes: that of the longer column, NOME_DESTINATARIO.
constexpr int kLongestSearchText = 65;

bool IsDateTimeColumn(int column) {
    return column == OrderListModel::ColEmissao || column == OrderListModel::ColAutorizacao ||
           column == OrderListModel::ColRecibo;
}

}  // namespace

OrderListModel::OrderListModel(QObject *parent) : QAbstractTableModel(parent) {}

int OrderListModel::columnWidth(int column) { return column >= 0 && column < ColumnCount ? kColumns[column].width : 0; }

bool OrderListModel::open(TDM1 &dm, const Filter &filter, QString *error) { return read(dm, filter, true, error); }

bool OrderListModel::setFilter(TDM1 &dm, const Filter &filter, QString *error) {
    return read(dm, filter, false, error);
}

bool OrderListModel::reopen(QString *error) { return !dm_ || read(*dm_, filter_, true, error); }

bool OrderListModel::read(TDM1 &dm, const Filter &filter, bool marks, QString *error) {
    QSet<int> cancelamentos = cancelamentosPendentes_;
    QSet<int> cartas = cartasPendentes_;
    Page page;
    const bool ok = ranThrough<DatabaseError>(
        [&] {
            if (marks || !marksRead_ || dm_ != &dm) {
                cancelamentos = PedidosComCancelamentoPendente(dm);
                cartas = PedidosComCartaPendente(dm);
            }
            page = readPage(dm, filter, std::nullopt);
        },
        error);
    if (!ok) return false;
    beginResetModel();
    dm_ = &dm;
    filter_ = filter;
    cancelamentosPendentes_ = std::move(cancelamentos);
    cartasPendentes_ = std::move(cartas);
    marksRead_ = true;
    rows_ = std::move(page.rows);
    situacoes_ = std::move(page.situacoes);
    if (page.positions) positions_ = page.positions;
    atEnd_ = page.atEnd;
    endResetModel();
    return true;
}

std::optional<UltimoDaLista> OrderListModel::lastRead() const {
    if (rows_.isEmpty()) return std::nullopt;
    RowReader last(rows_.last(), positions_);
    return UltimoDaLista{last.dateTime(PedidoColumns().name(&Pedido::DATAHORA_EMISSAO)),
                         last.integer(PedidoColumns().keyColumn())};
}

OrderListModel::Page OrderListModel::readPage(TDM1 &dm, const Filter &filter,
                                              const std::optional<UltimoDaLista> &after) {
    Page read;
    const bool searched =
        (filter.kind == Filter::Numero || filter.kind == Filter::Destinatario) && !filter.text.isEmpty();
    // A text longer than the column is in no order; cut, it would find others.
    if (searched && filter.text.toUcs4().size() > kLongestSearchText) return read;
    const CampoBuscaPedido campo =
        filter.kind == Filter::Numero ? CampoBuscaPedido::Numero : CampoBuscaPedido::Destinatario;
    const ListQuery query = searched ? BuscaDePedidos(ListMembers(), kPageSize, campo, filter.text, after)
                                     : PaginaDePedidos(ListMembers(), kPageSize, after,
                                                       filter.kind == Filter::Data ? filter.date : QDate());
    ListRows page = readList(dm, query);
    read.positions = page.positions;
    read.rows = std::move(page.rows);
    for (const QSqlRecord &row : read.rows) {
        // A row whose situation cannot be read fails the page, before any command is offered on it.
        Pedido p;
        SituationColumns().load(row, p);
        read.situacoes.append(situacaoDoPedido(p));
    }
    read.atEnd = read.rows.size() < kPageSize;
    return read;
}

int OrderListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int OrderListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

bool OrderListModel::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && !atEnd_ && dm_; }

void OrderListModel::fetchMore(const QModelIndex &parent) {
    if (!canFetchMore(parent)) return;
    Page page;
    const std::optional<QString> failure =
        failureOf<DatabaseError>([&] { page = readPage(*dm_, filter_, lastRead()); });
    if (failure) {
        // Not asked again until the list is read anew: the view asks on every scroll to its end.
        atEnd_ = true;
        emit pageNotRead(*failure);
        return;
    }
    atEnd_ = page.atEnd;
    if (page.rows.isEmpty()) return;
    if (!positions_) positions_ = page.positions;
    beginInsertRows(QModelIndex(), int(rows_.size()), int(rows_.size() + page.rows.size() - 1));
    rows_.append(page.rows);
    situacoes_.append(page.situacoes);
    endInsertRows();
}

QVariant OrderListModel::value(int row, const QString &column) const {
    if (row < 0 || row >= rows_.size()) return {};
    return rows_[row].value(column);
}

int OrderListModel::codPedidos(int row) const { return value(row, PedidoColumns().keyColumn()).toInt(); }

SituacaoPedido OrderListModel::situacao(int row) const {
    SituacaoPedido s = row >= 0 && row < situacoes_.size() ? situacoes_[row] : situacaoDoPedido(Pedido());
    s.cancelamentoPendente = cancelamentoPendente(codPedidos(row));
    s.cartaPendente = cartaPendente(codPedidos(row));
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
    static const QString kCStat = PedidoColumns().name(&Pedido::CSTAT);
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
                if (situacao == -1 && usoDenegado(row.value(kCStat).toString().trimmed()))
                    return QStringLiteral(" - Uso Denegado - ");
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
