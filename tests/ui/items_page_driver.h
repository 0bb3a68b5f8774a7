// Drives the invoice page of the real main window the way a user does: a new invoice with its
// issuer, customer and carrier picked through their searches, and items entered in the item
// editor (product and CFOP picked through their searches, amounts typed and left).
#pragma once

#include "tests/support/main_window_driver.h"
#include "tests/support/window_forms.h"
#include "ui/currency_edit.h"
#include "ui/items_page.h"
#include "ui/lookup_combo_box.h"
#include "ui/main_window.h"
#include "ui/order_page.h"
#include "ui_main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace testsupport {

// What the user types for one item; empty texts are left alone.
struct ItemTyped {
    QString produto;  // typed into "Descrição" and picked from the result grid
    QString cfop;     // typed into "CFOP" and picked from the CFOP grid
    QString quantidade, preco, percDesc, valorDesc, outros, totTrib;
    QString icms;
    int origem = 0;
    int modalidade = 3;
    QString baseIcms, aliqIcms, valorIcms;
    QString percCredSN;  // the Simples Nacional credit's rate; its value is proposed
    int modalidadeST = -1;
    QString reducaoST, margemST, baseST, aliqST, valorST;
    QString ipi, cEnq, baseIpi, aliqIpi, valorIpi;
    QString pis, basePis, aliqPis, valorPis;
    QString cofins, baseCofins, aliqCofins, valorCofins;
    QString baseII, valorII, despAdu, iof;
};

class InvoiceDriver {
public:
    explicit InvoiceDriver(TForm2 &form) : form_(form) {}

    template <class T = QLineEdit>
    T *w(const QString &name) const {
        return WindowChild<T>(form_, name);
    }
    testsupport::WindowForms ui() const { return testsupport::WindowForms(form_); }
    ItemsPage &items() const { return form_.orders().items(); }

    // Types `text` into the field and leaves it, as tabbing out does.
    void leave(const QString &field, const QString &text) const {
        auto *edit = w(field);
        edit->setText(text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(edit, &out);
    }

    // Types into a search field and picks the first result with the keys; false when that failed.
    bool pick(const QString &field, const QString &text, const QString &grid) const {
        return PickFirstResult(form_, field, text, grid);
    }

    // A new invoice of the issuer found by `emitente`, to the customer found by `cliente`, carried
    // by the carrier found by `transportadora`; left on the items page.
    bool newInvoice(const QString &emitente, const QString &cliente, const QString &transportadora) const {
        if (!NewInvoiceHeader(form_, emitente, cliente, transportadora)) return false;
        ui()->sPageControl3->setCurrentIndex(3);
        return true;
    }

    // "Incluir" and the product picked; false when the product was not found.
    bool startItem(const QString &produto) const {
        ui()->sPageControl3->setCurrentIndex(3);
        ui()->sButton9->click();
        return pick(QStringLiteral("sEdit31"), produto, QStringLiteral("DBGrid6"));
    }

    // The editor filled from `item` (after the product pick); "Adicionar" not pressed.
    bool fillItem(const ItemTyped &item) const {
        if (!item.cfop.isEmpty() && !pick(QStringLiteral("sEdit70"), item.cfop, QStringLiteral("DBGrid8"))) {
            return false;
        }
        auto type = [this](const char *field, const QString &text) {
            if (!text.isEmpty()) leave(QLatin1String(field), text);
        };
        type("Quantidade", item.quantidade);
        type("Valor_Produto", item.preco);
        type("Perc_Desc", item.percDesc);
        type("Valor_Desc", item.valorDesc);
        type("Valor_Outros", item.outros);
        type("Valor_TotTrib", item.totTrib);
        auto situacao = [this](const char *lookup, const QString &code) {
            if (!code.isEmpty()) w<LookupComboBox>(QLatin1String(lookup))->setKeyValue(code);
        };
        situacao("sDBLookupComboBox14", item.icms);
        w<QComboBox>("sComboBox5")->setCurrentIndex(item.origem);
        if (w<QWidget>(QStringLiteral("sComboBox19"))->isEnabled())
            w<QComboBox>("sComboBox19")->setCurrentIndex(item.modalidade);
        type("Base_ICMS", item.baseIcms);
        type("Aliquota_ICMS", item.aliqIcms);
        type("Valor_ICMS", item.valorIcms);
        type("Perc_CredSN", item.percCredSN);
        if (item.modalidadeST >= 0) w<QComboBox>("sComboBox24")->setCurrentIndex(item.modalidadeST);
        type("sCurrencyEdit36", item.reducaoST);
        type("sCurrencyEdit37", item.margemST);
        type("Base_ICMSST", item.baseST);
        type("Aliquota_ICMSST", item.aliqST);
        type("Valor_ICMSST", item.valorST);
        situacao("sDBLookupComboBox15", item.ipi);
        type("sEdit6", item.cEnq);
        type("Base_IPI", item.baseIpi);
        type("Aliquota_IPI", item.aliqIpi);
        type("Valor_IPI", item.valorIpi);
        situacao("sDBLookupComboBox16", item.pis);
        type("Base_PIS", item.basePis);
        type("Aliquota_PIS", item.aliqPis);
        type("Valor_PIS", item.valorPis);
        situacao("sDBLookupComboBox17", item.cofins);
        type("Base_COFINS", item.baseCofins);
        type("Aliquota_COFINS", item.aliqCofins);
        type("Valor_COFINS", item.valorCofins);
        type("sCurrencyEdit35", item.baseII);
        type("sCurrencyEdit34", item.valorII);
        type("sCurrencyEdit32", item.despAdu);
        type("sCurrencyEdit33", item.iof);
        return true;
    }

    // The whole item entered and "Adicionar" pressed; false when a step failed.
    bool addItem(const ItemTyped &item) const {
        if (!startItem(item.produto) || !fillItem(item)) return false;
        ui()->sButton1->click();
        return !ui()->sPageControl7->isTabVisible(ui()->sPageControl7->indexOf(ui()->sTabSheet20));
    }

    Decimal amount(const char *field) const { return w<CurrencyEdit>(QLatin1String(field))->value(); }

private:
    TForm2 &form_;
};

}  // namespace testsupport
