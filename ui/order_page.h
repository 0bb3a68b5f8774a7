// The invoice page (page 3 of the main window): the order list with its filters and pop-up menu,
// the order header on the invoice data pages, new/save/edit/delete of an order, the display of the
// current order with the commands it allows, and the invoice's searches for issuer, customer and
// carrier.
#pragma once

#include "engine/database/pedido_records.h"
#include "engine/database/sql_statement.h"
#include "engine/invoice/invoice_totals.h"
#include "engine/orders/order_rules.h"
#include "ui/list_model.h"
#include "ui/order_list.h"
#include "ui/order_list_model.h"
#include "ui/page_frame.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class BillingPage;
class ReferencesPage;
class EventsPage;
class IssuerPage;
class ItemsPage;
class OrderCommands;
class OrderTransmission;
class PrintCommands;
class QFrame;
class QLineEdit;
class QMenu;
class QTableView;
class QWidget;
class PageFrame;
class TFormPesquisa;

namespace Ui {
class AdditionalInfoPage;
class CarrierPage;
class InvoiceCustomerPage;
class InvoiceDataPage;
class InvoiceIssuerPage;
class InvoicePage;
}  // namespace Ui

class OrderPage : public QObject, public OrderList {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // The logic of the invoice page, whose form is `pageForm`; picking the invoice's issuer shows its
    // folders on the issuer register `issuerRegister`.
    OrderPage(PageFrame &form, Ui::InvoicePage &pageForm, IssuerPage &issuerRegister, QObject *parent,
              Clock clock = {});
    ~OrderPage() override;

    // The order list and the order it shows.
    OrderListModel QryPedidos;
    Pedido SqlPesqPedidos;
    // The mode in which the order being saved was edited ("Novo" or "Editar").
    Mode ModoGravacao = Mode::None;

    // Lists of the invoice pages.
    ListModel qryMun_Nota;      // municipalities of the invoice's state
    ListModel qryMunicipioNFe;  // every municipality, for the pickup and delivery places
    ListModel qryEmitente;      // the invoice's issuer search
    ListModel qryCliente;       // the invoice's customer search
    ListModel qryTransportadoraNFE;

    Ui::InvoicePage *invoiceForm() const { return &invoiceForm_; }
    // The forms of the inner pages "Dados NFe", "Dados Emitente", "Dados Cliente", "Transportadora"
    // and "Informações Adicionais".
    Ui::InvoiceDataPage *invoiceDataForm() const;
    Ui::InvoiceIssuerPage *issuerForm() const;
    Ui::InvoiceCustomerPage *customerForm() const;
    Ui::CarrierPage *carrierForm() const;
    Ui::AdditionalInfoPage *additionalInfoForm() const;
    TFormPesquisa *FormPesquisa() const { return formPesquisa_; }
    QMenu *PopupMenuPedidos() const { return popup_; }
    // "Transmitir" and "Exportar XML".
    OrderTransmission &transmission() const { return *transmission_; }
    // "Duplicar Nota", "Enviar por E-mail" and "Importar XML".
    OrderCommands &commands() const { return *commands_; }
    // "Imprimir" and the events' print buttons.
    PrintCommands &printing() const { return *printing_; }
    // "Carta de Correção" and "Cancelamento" with their pages.
    EventsPage &events() const { return *events_; }
    // The item list, the item editor and the totals page.
    ItemsPage &items() const { return *items_; }

    // Sets the order's computed totals from the item rows the save stores, before its header is
    // written; unset, the header keeps the totals page's values.
    std::function<bool(Pedido &, QString *error)> orderTotals;
    // Fill the item, billing and referenced-document lists of the shown order; false, with the
    // reason, when a list could not be read.
    std::function<bool(QString *error)> MostrarItensPedidos;
    std::function<bool(QString *error)> MostrarCobrancas;
    std::function<bool(QString *error)> MostrarReferenciadas;
    // Set by the XML import: the document's header as read, held until the new invoice is saved or
    // dropped ("Cancelar", another order shown, a new invoice). The issuer is the register's row
    // with the document's CNPJ until another is picked; the recipient keeps the document's data
    // until a customer is picked.
    std::optional<Pedido> pedidoImportado;
    // The recipient without a register row (key 0) that the invoice keeps: the imported
    // document's, or the stored one of the order being edited; none once a customer is picked.
    const Pedido *destinatarioSemCadastro() const;

    // Where new invoices take their date and time from.
    void setClock(Clock clock) { clock_ = std::move(clock); }

    OrderListModel &pedidos() override { return QryPedidos; }
    int currentRow() const override;
    void refreshList(int codPedidos) override;
    const Pedido &pedidoMostrado() const override { return SqlPesqPedidos; }
    Pedido indicadoresDoDestino() const override;
    int anoDaEmissao() const override;
    // What the order allows, on the window's buttons and the list's pop-up entries.
    void applyActions(const AcoesPedido &actions);
    // Attaches (true) or detaches the lookup handlers of the invoice pages.
    void setSearchesAttached(bool attached) override;
    void leaveEventMode() override;
    // The files folder of the shown order's issuer.
    QString PastaArquivos;
    // Keeps the imported document's header as `pedidoImportado`.
    void MostrarPedidoImportado(const Pedido &p, const QList<Duplicata> &duplicatas,
                                const QList<NotaReferenciada> &referenciadas) override;
    std::optional<Decimal> seguroDaNota() const override;
    void manterTotaisDoDocumento(const Pedido &p) override;
    void proporNaturezaOperacao(const QString &natureza) override;

public slots:
    void NovoNfe();
    bool TodosCamposPreenchidosNFE();
    void SalvarNFe();
    void EditarNFe();
    void D2Click();
    void sCheckBox3Click();
    void sCheckBox4Click();
    void MostrarNotas() override;
    void sbtnNFeClick();
    void sDBGrid1ScrollData();
    void sDBGrid1MouseDown();
    void sDBGrid1TitleClick(int column);
    void sBitBtn9Click();
    void sBitBtn11Click();
    void sDBLookupComboBox1Click();
    void PesquisaEmitenteNFE();
    void PesquisaClienteNFE();
    void PesquisaTransportadoraNFE();
    void DBGrid3DblClick();
    void DBGrid4DblClick();
    void DBGrid7DblClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The pick of a search grid: its current row of `query` read by `load`, then `fill` with the
    // field's search switched off (filling the field must not search again); the result panel closes.
    template <class Record, class Fill>
    void pickRow(QTableView *grid, ListModel &query, void (*load)(const QSqlRecord &, Record &),
                 const QLineEdit *field, QWidget *panel, Fill fill);
    void setUpList();
    void setUpSearches();
    // Places a result panel under its field and sets the grid's shown columns and widths.
    void placePanel(QLineEdit *field, QFrame *panel, QTableView *grid, const QList<int> &widths, int panelWidth);
    // The list read anew under `filter` (pending cancellations included), or only filtered as a
    // keystroke does, its first order made current; a list that cannot be read is told and kept.
    void openList(const OrderListModel::Filter &filter);
    void filterList(const OrderListModel::Filter &filter);
    void showFirstOrder();
    void fillMunNota(const QVariant &codUf);
    void mostrarPedido(const Pedido &p);
    bool pedidoDaTela(bool novo, Pedido &p, QString *error);
    void salvar(bool novo);
    // Whether the carrier's "Número" is empty or a whole number; otherwise the conversion error
    // is reported.
    bool numeroTransportadoraInteiro();
    // No order on the page (an empty list, or an order that could not be read): empty fields and
    // lists, and no command that acts on an order.
    void mostrarSemPedido();
    // Tells that the order shown could not be read whole, with the reasons.
    void avisarNaoLida(const QStringList &motivos);
    bool browsing() const;
    void afterSave();
    void setPickupEnabled(bool enabled);
    void setDeliveryEnabled(bool enabled);
    QWidget *invoiceDataPage() const;
    // The fields that take digits only (the carrier's numbers).
    QList<QWidget *> digitFields() const;
    // The CPF and CNPJ fields: digits, letters and the punctuation of the documents.
    QList<QLineEdit *> documentFields() const;
    // The name searches of the issuer, the customer and the carrier.
    QList<QLineEdit *> searchFields() const;

    PageFrame &form_;
    Ui::InvoicePage &invoiceForm_;
    IssuerPage &issuerRegister_;
    Clock clock_;
    // The emission date and time as the page last filled them: a save that finds them changed keeps
    // them as typed by the clerk; untouched, the invoice is issued when its document is generated.
    QDateTime emissaoMostrada_;
    // The document's totals the shown or imported order keeps (TOTAIS_DO_DOCUMENTO), with the values
    // they belong to; none when the save computes them.
    std::optional<TotaisMantidos> totaisMantidos_;
    // Keeps the totals of `p` against the calculation of its items as they stand.
    void manterTotais(const Pedido &p);
    TFormPesquisa *formPesquisa_ = nullptr;
    QMenu *popup_ = nullptr;
    OrderTransmission *transmission_ = nullptr;
    OrderCommands *commands_ = nullptr;
    PrintCommands *printing_ = nullptr;
    EventsPage *events_ = nullptr;
    ItemsPage *items_ = nullptr;
    BillingPage *billing_ = nullptr;
    ReferencesPage *references_ = nullptr;
    QString emitenteEscolhido_;  // the issuer name as picked (or shown)
    QString clienteEscolhido_;   // the customer name as picked (or shown)
    bool showing_ = false;
    bool naoLida_ = false;  // a part of the order shown could not be read: it may not be edited
};
