// The invoice's inner page "NF-e/CT-e/Nota Fiscal Referenciada" (tabReferenciada): the documents an
// invoice refers to (an NF-e or CT-e by its access key, a paper invoice by state, month, CNPJ,
// model, series and number), collected in the list `sListView10`, stored with the order by the
// order save and shown with it.
#pragma once

#include "engine/database/referenciada_records.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class OrderList;
class QMenu;
class QTreeWidgetItem;
class PageFrame;

namespace Ui {
class ReferencesPage;
}

class ReferencesPage : public QWidget {
    Q_OBJECT

public:
    explicit ReferencesPage(QWidget *parent = nullptr);
    ~ReferencesPage() override;

    Ui::ReferencesPage *form() const { return ui_.get(); }
    // Binds the page to the window and to the order list whose order it shows; once, when the window is set up. The
    // page's controls are enabled and disabled with `leadingField`, one of the invoice's editing
    // controls.
    void attach(PageFrame &frame, OrderList &orders, QWidget &leadingField);

    // The list's rows from the top.
    QList<NotaReferenciada> notas() const;
    void setNotas(const QList<NotaReferenciada> &notas);
    QMenu *PopupReferenciada() const { return popup_; }

public slots:
    void sButton7Click();
    void sListView10DblClick();
    void MenuItem1Click();
    // Lists the shown order's referenced documents; false, with the reason, when they could not be
    // read.
    bool MostrarReferenciadas(QString *error = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool editing() const;
    QTreeWidgetItem *selectedRow() const;
    void insertRow(int position, const NotaReferenciada &n);
    void setFieldsEnabled(bool enabled);

    std::unique_ptr<Ui::ReferencesPage> ui_;
    PageFrame *frame_ = nullptr;
    OrderList *orders_ = nullptr;
    QWidget *leadingField_ = nullptr;
    QMenu *popup_ = nullptr;
};
