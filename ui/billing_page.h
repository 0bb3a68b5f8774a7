// The duplicatas of the invoice's "Cobrança" page: the number, due date and value typed into the
// "Duplicata" group and added to the list `sListView2` (ten at most), taken back by a double click,
// removed through its pop-up menu; stored with the order by the order save, shown with the order.
#pragma once

#include "engine/database/cobranca_records.h"

#include <QList>
#include <QObject>
#include <QString>

class QMenu;
class QTreeWidgetItem;
class TForm2;

class BillingPage : public QObject {
    Q_OBJECT

public:
    // The most rows the list takes.
    static constexpr int kLimite = 10;

    explicit BillingPage(TForm2 &form);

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

    TForm2 &form_;
    QMenu *popup_ = nullptr;
};
