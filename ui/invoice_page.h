// The invoice page, page "NFe" of the main window: the order list with its filters and pop-up menu,
// the answer of the last transmission, and the invoice's inner pages (header, issuer, recipient,
// items, carrier, billing, additional information, referenced documents, correction letter and
// cancellation). Its logic is the order list (the window's OrderPage, with the items, events and
// commands it holds), the billing, the referenced documents and the import declarations; the page
// also takes the frame's routines that act on the invoice's controls.
#pragma once

#include <QWidget>

#include <memory>

class BillingPage;
class FieldBehaviours;
class ImportDeclarations;
class OrderList;
class PageFrame;
class ReferencesPage;

namespace Ui {
class InvoicePage;
}

class InvoicePage : public QWidget {
    Q_OBJECT

public:
    explicit InvoicePage(QWidget *parent = nullptr);
    // The logic goes before the widgets it watches.
    ~InvoicePage() override;

    Ui::InvoicePage *form() const { return ui_.get(); }
    // Binds the page to the window around it; once, when the window is set up.
    void attach(PageFrame &frame);
    // Binds the inner pages to the order list `orders`; `logic`, the order list's own, goes with
    // the page, after the inner pages' logic.
    void setOrders(OrderList &orders, QObject *logic);

    BillingPage &billing() const { return *billing_; }
    ReferencesPage &references() const { return *references_; }

    // The first activation's part: the answer and the event and import pages hidden, each page
    // control on its first page, the lookup handlers detached.
    void FormActivate();
    // The invoice controls enabled for editing (`sEdit35`, the issuer, only for a new invoice).
    void HabilitaNovoNFE();
    // "Editar" on this page, after the frame enabled its controls.
    void editar();
    // "Cancelar", whatever page shows: the invoice's data pages disabled and emptied, the event
    // being prepared dropped, the item edit cancelled, the current order shown again when this
    // page shows.
    void cancelar();
    // The inner page shown.
    QWidget *currentInnerPage() const;
    // The answer of the last transmission.
    void hideAnswer();
    void clearAnswer();

signals:
    // "Inutilizar Nota" of the order list's pop-up menu.
    void inutilizarNota();

private:
    void addFieldBehaviours(FieldBehaviours &behaviours);

    std::unique_ptr<Ui::InvoicePage> ui_;
    PageFrame *frame_ = nullptr;
    OrderList *orders_ = nullptr;
    QObject *ordersLogic_ = nullptr;
    BillingPage *billing_ = nullptr;
    ReferencesPage *references_ = nullptr;
    ImportDeclarations *importDeclarations_ = nullptr;
};
