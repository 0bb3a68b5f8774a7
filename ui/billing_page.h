// The invoice's inner page "Cobrança" (tabCobranca): the bill (number and values) and its
// duplicatas, typed into the "Duplicata" group and added to the list `sListView2` (ten at most),
// taken back by a double click, removed through its pop-up menu; stored with the order by the order
// save, shown with the order.
#pragma once

#include "engine/database/cobranca_records.h"
#include "engine/database/decimal.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class OrderList;
class QMenu;
class QTreeWidgetItem;
class PageFrame;

namespace Ui {
class BillingPage;
}

// The invoice's bill: its number and values.
struct Fatura {
    QString numero;
    std::optional<Decimal> valorOriginal;
    std::optional<Decimal> valorDesconto;
    std::optional<Decimal> valorLiquido;
};

class BillingPage : public QWidget {
    Q_OBJECT

public:
    // The most rows the list takes.
    static constexpr int kLimite = 10;

    explicit BillingPage(QWidget *parent = nullptr);
    ~BillingPage() override;

    Ui::BillingPage *form() const { return ui_.get(); }
    // Binds the page to the window and to the order list whose order it shows; once, when the window
    // is set up.
    void attach(PageFrame &frame, OrderList &orders);

    // The bill as typed, and an order's bill shown.
    Fatura fatura() const;
    void mostrarFatura(const Fatura &fatura);
    // An order entered or edited: the bill and the duplicatas open.
    void enableEditing();
    // The order saved: the list closed.
    void closeEditing();

    // The list's rows from the top.
    QList<Duplicata> duplicatas() const;
    void setDuplicatas(const QList<Duplicata> &duplicatas);
    QMenu *PopupCobranca() const { return popup_; }

public slots:
    void sBitBtn10Click();
    void sListView2DblClick();
    void E2Click();
    // Lists the duplicatas of the order `codPedidos`; false, with the reason, when they could not be
    // read.
    bool MostrarCobrancas(QString *error = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool editing() const;
    QTreeWidgetItem *selectedRow() const;
    void insertRow(int position, const Duplicata &d);

    std::unique_ptr<Ui::BillingPage> ui_;
    PageFrame *frame_ = nullptr;
    OrderList *orders_ = nullptr;
    // An order's bill is being shown: its stored net value stays.
    bool mostrando_ = false;
    QMenu *popup_ = nullptr;
};
