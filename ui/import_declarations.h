// The "Importação" page of the invoice's product pages (page 2 of sPageControl7): the import
// declarations of a saved item of the order shown and the additions of each declaration, entered,
// listed and deleted here. A declaration or an addition is stored at once, not with the order's
// save, and only while the order may still be changed (PedidoAlteravel); a list row appears only
// once its row is stored, carrying the stored record with its key.
//
// The page is refused while a new order is entered: its items have no keys yet.
#pragma once

#include "engine/database/importacao_records.h"
#include "ui/list_model.h"

#include <QMetaType>
#include <QObject>
#include <QString>

class ItemsPage;
class OptionalDateEdit;
class OrderList;
class QMenu;
class QTableView;
class QTreeWidgetItem;
class PageFrame;

Q_DECLARE_METATYPE(ImportacaoNFe)
Q_DECLARE_METATYPE(AdicaoImportacao)

class ImportDeclarations : public QObject {
    Q_OBJECT

public:
    // The declarations of the items page `items` of the orders listed in `orderGrid`.
    ImportDeclarations(PageFrame &form, OrderList &orders, ItemsPage &items, QTableView &orderGrid);

    // The saved items of the order shown (the item selector sDBLookupComboBox19's list).
    ListModel qryProdutos_Import;

    // The order, item and product of the item chosen when "Incluir" began a declaration; they stay
    // even if the selector changes before "Salvar".
    int CodPedidoImportacao = 0;
    int CodItemImportacao = 0;
    int CodProdutoImportacao = 0;
    // The declaration whose additions the "Adição" page shows.
    int CodImportacaoAtual = 0;
    QString NumeroImportacaoAtual;

    // The record a row of sListView4 (sListView3) shows.
    static ImportacaoNFe declarationOf(const QTreeWidgetItem *row);
    static AdicaoImportacao additionOf(const QTreeWidgetItem *row);

public slots:
    void sPageControl7Change();
    // Reads the selector's list again for the order shown and lists the chosen item's declarations.
    void loadItemSelector();
    // An item chosen in the selector: its declarations.
    void sDBLookupComboBox19Click();
    void MostrarImportacoes();
    void sButton4Click();
    void sButton5Click();
    void sButton6Click();
    void A1Click();
    void E5Click();
    void MostrarAdicoes();
    void sButton3Click();
    void sButton8Click();
    void E4Click();

private:
    void leaveForNewOrder();
    int shownOrder() const;
    bool enteringNewOrder() const;
    bool refusedWhileNew();
    void clearDeclarationFields();
    void clearAdditionFields();
    bool checkDate(OptionalDateEdit *date, const QString &caption);
    void showDeclarationTable();

    PageFrame &form_;
    OrderList &orders_;
    ItemsPage &items_;
    QMenu *popupImportacao_ = nullptr;
    QMenu *popupAdicao_ = nullptr;
    int selectorOrder_ = 0;  // the order qryProdutos_Import was read for
    bool loadingSelector_ = false;
    bool onImportPage_ = false;         // page 2 was the current page
    bool addButtonWasEnabled_ = false;  // "Adicionar" was enabled when page 2 was entered
};
