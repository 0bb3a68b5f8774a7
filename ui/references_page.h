// The invoice page "NF-e/CT-e/Nota Fiscal Referenciada": the documents an invoice refers to (an
// NF-e or CT-e by its access key, a paper invoice by state, month, CNPJ, model, series and number),
// collected in the list `sListView10`, stored with the order by the order save and shown with it.
#pragma once

#include "engine/database/referenciada_records.h"

#include <QList>
#include <QObject>
#include <QString>

class QMenu;
class QTreeWidgetItem;
class QWidget;
class PageFrame;

class ReferencesPage : public QObject {
    Q_OBJECT

public:
    // The page's controls are enabled and disabled with `leadingField`, one of the invoice's
    // editing controls.
    ReferencesPage(PageFrame &form, QWidget &leadingField);

    // The list's rows from the top.
    QList<NotaReferenciada> notas() const;
    void setNotas(const QList<NotaReferenciada> &notas);
    QMenu *PopupReferenciada() const { return popup_; }

    // Replaces the stored documents of the order `codPedidos` by the list, every row under that
    // order, in the caller's transaction (the order save's).
    bool SalvarReferenciada(TDM1 &dm, int codPedidos, QString *error);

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

    PageFrame &form_;
    QWidget &leadingField_;
    QMenu *popup_ = nullptr;
};
