// What a page of the main window sees of the window around it, the frame: the database, the
// window's state that the pages share (the mode, the order and the register rows picked last),
// the reference lists, the frame's own controls (the button bar, the menu, the page control), the
// deferred save, the routines that enable, clear and reset a register's controls by Tag, and the
// required-field marks. The main window `TForm2` implements it.
//
// Pages include this header and never the window's: the window includes its pages, no page
// includes the window.
#pragma once

#include "engine/database/dm1.h"
#include "engine/database/sql_statement.h"
#include "ui/deferred_save.h"
#include "ui/list_model.h"

#include <QList>
#include <QSqlRecord>
#include <QString>

#include <functional>
#include <utility>

class FieldBehaviours;
class OrderPage;
class QAction;
class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;
class SearchFamily;

// What a page of the main page control does in the frame's button dispatchers. Empty functions
// do nothing.
struct PageHooks {
    std::function<void()> novo;          // btnNovoClick, before the page's controls are enabled
    std::function<void()> salvarNovo;    // btnSalvarClick in "Novo"
    std::function<void()> salvarEdicao;  // btnSalvarClick in "Editar"
    std::function<void()> cancelar{};    // btnCancelarClick, before the page is cleared
    std::function<void()> editar{};      // btnEditarClick, after the page's controls are enabled
    // Habilita: the page's name searches attached ("Browse") or detached ("Novo", "Editar").
    std::function<void(bool attach)> pesquisas{};
};

// The frame's controls whose state the pages' rules set.
struct FrameControls {
    QTabWidget *sPageControl2 =
        nullptr;                // the pages: 0 issuer, 1 customer and carrier, 2 product, 3 invoice, 4 settings
    QFrame *sPanel1 = nullptr;  // the start panel
    QFrame *sPanel2 = nullptr;  // the button bar
    QPushButton *btnNovo = nullptr;
    QPushButton *btnSalvar = nullptr;
    QPushButton *btnEditar = nullptr;
    QPushButton *btnCancelar = nullptr;
    QPushButton *btnAbrir = nullptr;  // "Importar XML"
    QPushButton *sBitBtn3 = nullptr;  // "Transmitir"
    QPushButton *sBitBtn4 = nullptr;  // "Imprimir"
    QPushButton *sBitBtn5 = nullptr;  // "Carta de Correção"
    QPushButton *sBitBtn6 = nullptr;  // "Cancelamento"
    QPushButton *sbtnCliente = nullptr;
    QPushButton *sSpeedButton1 = nullptr;  // "Transportadora"
    QPushButton *sbtnProduto = nullptr;
    QPushButton *sbtnNFe = nullptr;
};

class PageFrame {
public:
    virtual ~PageFrame() = default;

    // Window state.
    QString ModoTela;  // "Browse", "Novo", "Editar", "Config"
    int TagRegistro = 0;
    QString ModoEvento;
    bool ItemEmEdicao = false;
    bool ExclusaoImportacaoPendente = false;
    bool ExportacaoNfeProcEmAndamento = false;
    QString VersaoAplicativo;
    QString PastaArquivos;
    int CodPedidoAtual = 0;
    int CodEmitenteAtual = 0;
    int CodClienteAtual = 0;
    int CodProdutoAtual = 0;

    // The registers' scratch statements, run by the deferred save.
    StatementHolder qryEmiIns;
    StatementHolder qryCliIns;
    StatementHolder qryProdIns;
    StatementHolder qryPedidosIns;

    // Reference lists, read to their end when the window first activates.
    ListModel qryUF, QryUFNfe;
    ListModel qryMunicipio, qryPais, qryCFOP;
    ListModel qrySit_Trib_ICMS, qrySit_Trib_IPI, qrySIT_Trib_COFINS, qrySit_Trib_PIS;

    // Filled by the invoice page: attaches (true) or detaches the five lookup handlers of the
    // invoice pages.
    std::function<void(bool attach)> invoiceSearchHandlers;

    virtual TDM1 &dm() const = 0;
    // The window, parent of what a page makes that is not a widget of its own.
    virtual QWidget &frameWidget() = 0;
    virtual const FrameControls &controls() const = 0;

    // A page adds its own list; the first activation opens every registered list.
    virtual void registerList(ListModel &model, const QString &sql) = 0;
    virtual void setPageHooks(int page, PageHooks hooks) = 0;
    // Runs `run` once the first activation has opened the lists.
    virtual void whenActivated(std::function<void()> run) = 0;
    virtual bool firstActivationDone() const = 0;
    virtual FieldBehaviours &fieldBehaviours() const = 0;
    // The search-as-you-type family of every page; the pages add their members.
    virtual SearchFamily &searches() const = 0;
    // The invoice page, for the pages that act on its current order.
    virtual OrderPage &orders() const = 0;

    // The deferred save: shows "Salvando..." until the save timer has run `save` in one
    // transaction; whether it was committed. `returned` gets the first statement's RETURNING row;
    // `wholeDraw` waits the whole random draw (the issuer's edit-save) instead of its half.
    virtual bool SalvarAdiado(DeferredSave save, bool wholeDraw = false, QSqlRecord *returned = nullptr) = 0;

    // The mode's buttons; the invoice controls enabled for editing.
    virtual void Habilita() = 0;
    virtual void HabilitaNovoNFE() = 0;
    // The tab routines: the controls of the window that carry `MeuTab`'s Tag.
    virtual void ControlarComponentesDeUmTab(QWidget *MeuTab, bool MeuEnabled) = 0;
    virtual void LimparComponentesDeUmTab(QWidget *MeuTab) = 0;
    virtual void RetornaIndex(QWidget *MeuTab) = 0;
    // The bar's and the menu's commands.
    virtual void btnNovoClick() = 0;
    virtual void btnCancelarClick() = 0;
    virtual void sbtnConfigClick() = 0;
    // The configuration shown again on the settings page.
    virtual void CarregarConfiguracao() = 0;
    // Hides, or empties, the answer of the last transmission (sPanel30 of the invoice page, with
    // its memo sMemo4 and caption Label182).
    virtual void hideAnswer() = 0;
    virtual void clearAnswer() = 0;

    // Mark and unmark the caption (buddy label) of a required field.
    static void CamposNaoPreenchidos(QWidget *caption);
    static void CamposPreenchidos(QWidget *caption);
    // The caption label whose buddy is `field`, or none.
    virtual QLabel *captionOf(const QWidget *field) const = 0;
    // A required-field check's ending: unmarks the captions of `checked`, marks those of `missing`
    // and of `refused` (a field whose value is refused, with the reason) and, when any is missing,
    // shows `message` (caption "Atenção!", information icon) with, on a line of its own, the missing
    // fields' captions, each after the title of the tab page that holds it; then each refused field
    // on a line of its own, its caption and the reason ("Quantidade: ..."). True when none is missing
    // or refused.
    virtual bool CamposObrigatorios(const QList<QWidget *> &checked, const QList<QWidget *> &missing,
                                    const QString &message,
                                    const QList<std::pair<QWidget *, QString>> &refused = {}) = 0;

    // Tag convention: every page and input control carries its register's Tag (0 when none).
    static int tagOf(const QObject *object);

protected:
    PageFrame() = default;
    PageFrame(const PageFrame &) = delete;
    PageFrame &operator=(const PageFrame &) = delete;
};
