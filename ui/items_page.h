// The invoice's inner page "Dados Produtos" (tabDadosProdutos): the item list sListView1 (one row
// per ItemPedido, which the row carries and only shows), the item editor on "Dados do Produto" with
// its product and CFOP searches, the field behaviours that keep the editor's derived values, and
// the totals page "Cálculo do Imposto" computed from the rows. The rows are stored with the order,
// in its save's transaction, and shown again when an order is shown. Its page "Importação" is the
// import declarations' (ImportDeclarations).
#pragma once

#include "engine/database/pedido_itens_records.h"
#include "engine/invoice/ibscbs_item.h"
#include "engine/invoice/invoice_totals.h"
#include "engine/invoice/propostas_pedido.h"
#include "engine/invoice/tax_groups.h"
#include "ui/list_model.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <optional>

class CurrencyEdit;
class FieldBehaviours;
class OrderList;
class QMenu;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class PageFrame;

namespace Ui {
class InvoiceIssuerPage;
class ItemsPage;
}  // namespace Ui

Q_DECLARE_METATYPE(ItemPedido)

class ItemsPage : public QWidget {
    Q_OBJECT

public:
    // The list's columns: the caption (0) and its 44 sub-items.
    static constexpr int ColumnCount = 45;
    static constexpr int ColCodProduto = 25;

    explicit ItemsPage(QWidget *parent = nullptr);
    ~ItemsPage() override;

    Ui::ItemsPage *form() const { return ui_.get(); }
    // Binds the page to the order list whose order it shows, beside the invoice's issuer page
    // `issuerForm` among the invoice's inner pages `innerPages`; once, when the order page is set up.
    void attach(PageFrame &frame, OrderList &orders, Ui::InvoiceIssuerPage &issuerForm, QTabWidget &innerPages);

    // The products found by the editor's searches.
    ListModel qryProdutos;
    // The editor's lists: the CFOP and the tax situations, opened on the first activation.
    ListModel qryCFOP;
    ListModel qrySit_Trib_ICMS, qrySit_Trib_IPI, qrySIT_Trib_COFINS, qrySit_Trib_PIS;
    // A row of the list was taken back into the editor and not yet added again.
    bool ItemEmEdicao = false;

    // The rows of the list from the top, as they are stored (NUM_ITEM 1 first).
    QList<ItemPedido> itens() const;
    // The texts a row shows, column by column: amounts with the decimal comma, NULL as an empty cell.
    static QStringList textos(const ItemPedido &item);
    // What the list's column `column` is called, and how wide it is (0: hidden).
    static QString titulo(int column);
    static int largura(int column);

    // An item read from an imported document, added below the rows already listed so that the
    // document's order is kept.
    void AdicionaItem_abrir(const ItemPedido &item);
    // The header values that enter the invoice total beside the items.
    CabecalhoTotais cabecalhoTotais() const;
    // The freight typed on the totals page.
    Decimal frete() const;
    // The totals page's values into the order's header columns, and the stored ones shown there.
    void lerTotais(Pedido &pedido) const;
    void mostrarTotaisDoPedido(const Pedido &pedido);

    // Whether a product waits in the editor's searches, not yet added.
    bool itemPendente() const;
    // The search switch of the product fields ("Referência" and "Descrição").
    void setProductSearchesAttached(bool attached);
    // A new invoice: the product searches, the editor's ICMS-ST modality and IPI situation, the item
    // list and the import declarations emptied.
    void startNewInvoice();
    // "Adicionar" and "Cancelar" of the editor.
    void setItemCommandsEnabled(bool enabled);
    // An order entered or edited: the editor's fields, commands and list, and the totals page.
    void enableEditing();
    // The order saved: the product searches and the list closed, the searches emptied.
    void closeEditing();
    // The import declarations and their additions emptied.
    void clearImportLists();
    // The order's computed totals from its items.
    bool orderTotals(Pedido &pedido, QString *error) const;

public slots:
    bool TodosCamposPreenchidosProdutos();
    void AdicionaItem(const QString &CodProduto);
    // Lists the shown order's items; false, with the reason, when they could not be read.
    bool MostrarItensPedidos(QString *error = nullptr);
    void sButton1Click();
    void sButton10Click();
    void sButton9Click();
    void btnIncluirLoteClick();
    void btnExcluirLoteClick();
    void sListView1DblClick();
    void sListView1KeyDown(int key);
    void E1Click();
    void DBGrid6DblClick();
    void DBGrid8DblClick();
    void PesquisaProdutoNFE();
    void PesquisaProdutoReferenciaNFE();
    void PesquisaProdutoCFOP();
    void sDBLookupComboBox14Click();
    void sDBLookupComboBox14DropDown();
    void sDBLookupComboBox15Exit();
    // `SenderAlterado`: the field left changed since it took the focus.
    void Calcula_TotalItem(QWidget *Sender, bool SenderAlterado = true);
    void CalculodeImposto();
    void Resumo();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The editor's value of each field, as shown: texts, amounts, list indexes and keys.
    using Snapshot = QHash<const QObject *, QVariant>;

    void addFieldBehaviours(FieldBehaviours &behaviours);
    void setUpList();
    void setUpEditor();
    // Makes a field for each member the table of tax groups alone carries, on the ICMS tab.
    void criarCamposDaTabela();
    void setUpSearches();
    // Runs "Adicionar"; false when the item was refused (duplicate, fields missing).
    bool adicionar();
    // The item the editor holds: the taken-back row with what was changed in the editor, or a new
    // row from every field.
    ItemPedido itemDoEditor() const;
    // The batches as the grid holds them, and the grid showing `lotes`.
    QList<LoteItem> lotesDaGrade() const;
    void mostrarLotes(const QList<LoteItem> &lotes);
    // The values of the editor's fields that the arithmetic and the item's rules read.
    ValoresItem valoresDoEditor() const;
    void mostrarNoEditor(const ItemPedido &item);
    Snapshot estadoDoEditor() const;
    void editorReset();
    void layoutLista();
    void layoutEditor();
    void setProductFieldsEnabled(bool enabled);
    void inserirLinha(int position, const ItemPedido &item);
    // The freight share each row was last proposed with; nothing for a row not proposed here.
    QList<std::optional<Decimal>> fretesDasLinhas() const;
    DestinoPropostas destinoPropostas() const;
    // The order's rows proposed again after its items or freight changed (ProporNovamente); the
    // clerk decides about the values he typed.
    void proporPedido();
    // The layout the orders are issued in and the PIS/COFINS convention, read from the settings
    // once per order shown or edited, not at every keystroke.
    void lerConfiguracao();
    void mostrarTotais(const TotaisNota &totais);
    // "Cálculo do Imposto"'s IBS and CBS totals of the listed items (TotaisIBSCBS, as the document's IBSCBSTot).
    void mostrarTotaisIBSCBS();
    // What the classification in the editor, the issuer's regime, the layout and the year of the
    // emission give the item's IBS and CBS.
    TributacaoIBSCBS tributacaoIBSCBS() const;
    // The NF-e's classifications offered, `cClassTrib` chosen (shown by its code where the table no
    // longer has it), and its situation.
    void mostrarClassificacaoIBSCBS(const QString &cClassTrib);
    // Shows (and lets the clerk type) the deferral's fields (gDif) only where the situation defers.
    void mostrarCamposDoDiferimento();
    // A classification chosen (or brought by the product): the fields it has no place for emptied,
    // the values proposed, and what is missing to work them out told.
    void classificacaoIBSCBSEscolhida();
    // The clerk typed over the field's last proposal.
    bool digitadoNoEditor(const CurrencyEdit *field) const;
    // Shows the ICMS fields the chosen situation holds in the layout issued, the "FCP" tab where it
    // holds any, the list price of the ST where its base mode takes one, and the "ICMS UF Dest." tab
    // for an interstate sale to a final consumer who pays no ICMS.
    void mostrarCamposDaSituacao();
    // Fills the bases and values ProporBases proposes for the editor's item. A field that still
    // shows the last proposal takes the new one; a field typed over it is kept unless the new
    // proposal differs from the last, and then the clerk is asked.
    // Without `aplicar` the proposals are only kept, as what the fields show would have been.
    void proporBases(bool aplicar = true);
    // What was proposed into the editor's fields, as proporBases says.
    void aplicarPropostas(const BasesPropostas &propostas, bool aplicar = true);
    // Shows the PIS and COFINS fields their situations' groups hold: by rate, by quantity, or none.
    void mostrarCamposDaContribuicao();
    bool editando() const;
    QTreeWidget *lista() const;

    std::unique_ptr<Ui::ItemsPage> ui_;
    PageFrame *form_ = nullptr;
    OrderList *page_ = nullptr;
    Ui::InvoiceIssuerPage *issuerForm_ = nullptr;
    QTabWidget *innerPages_ = nullptr;
    QMenu *popup_ = nullptr;
    // The row taken back into the editor, and the editor as it showed that row.
    std::optional<ItemPedido> original_;
    Snapshot mostrado_;
    // The last value proposed for each field of the item in the editor.
    QHash<const QWidget *, Decimal> proposto_;
    // A row is being shown in the editor, or the editor emptied: nothing is proposed meanwhile.
    bool mostrando_ = false;
    // The proposed fields the clerk typed into since the item came into the editor.
    QSet<const QWidget *> digitados_;
    QString DescOperacaoCFOP;
    Leiaute leiaute_{};  // read by lerConfiguracao() when the page is attached
    bool contribuicaoSemICMS_ = true;
    // The PIS and COFINS rates of the product picked, by their fields, for the item's situations
    // that have a rate.
    QHash<const QWidget *, std::optional<Decimal>> taxasDoProduto_;
    // The fields of the members the table of tax groups alone carries, each with its member.
    QList<std::pair<MembroGrupo, CurrencyEdit *>> camposDaTabela_;
};
