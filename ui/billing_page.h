// The invoice's inner page "Cobrança" (tabCobranca): the bill (number and values) and its
// duplicatas, typed into the "Duplicata" group and added to the list `sListView2` (ten at most),
// taken back by a double click, removed through its pop-up menu; stored with the order by the order
// save, shown with the order.
#pragma once

#include "engine/database/cobranca_records.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class OrderList;
class QMenu;
class QTreeWidgetItem;
class PageFrame;

namespace Ui {
class BillingPage;
}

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

    // The list's rows from the top.
    QList<Duplicata> duplicatas() const;
    void setDuplicatas(const QList<Duplicata> &duplicatas);
    QMenu *PopupCobranca() const { return popup_; }

    // Replaces the stored duplicatas of the order `codPedidos` by the list, in the caller's
    // transaction (the order save's).
    bool SalvarCobranca(TDM1 &dm, int codPedidos, QString *error);

public slots:
    void sBitBtn10Click();
    void sListView2DblClick();
    void E2Click();
    // Lists the shown order's duplicatas; false, with the reason, when they could not be read.
    bool MostrarCobrancas(QString *error = nullptr);

private:
    bool editing() const;
    QTreeWidgetItem *selectedRow() const;
    void insertRow(int position, const Duplicata &d);

    std::unique_ptr<Ui::BillingPage> ui_;
    PageFrame *frame_ = nullptr;
    OrderList *orders_ = nullptr;
    QMenu *popup_ = nullptr;
};
