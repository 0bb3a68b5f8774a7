// What a page of the main window sees of the window around it, the frame: the database, the mode,
// the order and the register rows picked last, the reference lists the pages share, the frame's
// buttons and pages (asked for by name, never handed out), the deferred save, the routines that
// enable, clear and reset a register's controls by Tag, and the required-field questions. The main
// window `TForm2` implements it.
//
// Pages include this header and never the window's: the window includes its pages, no page
// includes the window.
#pragma once

#include "engine/database/dm1.h"
#include "engine/database/sql_statement.h"
#include "ui/deferred_save.h"
#include "ui/list_model.h"
#include "ui/reference_lists.h"

#include <QList>
#include <QSqlRecord>
#include <QString>

#include <functional>
#include <utility>

class FieldBehaviours;
class QAction;
class QLabel;
class QObject;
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

// The frame's buttons that the pages' rules act on: the bar's and the menu's.
enum class FrameButton {
    Novo,
    Salvar,
    Editar,
    Cancelar,
    ImportarXml,
    Transmitir,
    Imprimir,
    CartaCorrecao,
    Cancelamento,
    Cliente,
    Transportadora,
    Produto,
    NFe,
};

// The window's mode: browsing, a new record being entered, a record being edited, or the settings
// shown; none before the first activation.
enum class Mode { None, Browse, Novo, Editar, Config };

// "Browse", "Novo", "Editar" and "Config"; empty for none.
QString modeName(Mode mode);

class PageFrame {
public:
    virtual ~PageFrame() = default;

    Mode mode() const { return mode_; }
    void setMode(Mode mode) { mode_ = mode; }
    // "Novo" or "Editar".
    bool editing() const { return mode_ == Mode::Novo || mode_ == Mode::Editar; }

    // The rows the pages work on: the order saved or transmitted last, and the issuer, customer and
    // product picked last.
    int CodPedidoAtual = 0;
    int CodEmitenteAtual = 0;
    int CodClienteAtual = 0;
    int CodProdutoAtual = 0;

    virtual TDM1 &dm() const = 0;
    // The window, parent of what a page makes that is not a widget of its own.
    virtual QWidget &frameWidget() = 0;
    // The states, municipalities and countries the pages look up.
    virtual ReferenceLists &referenceLists() = 0;
    // The frame's buttons: `run` (in `receiver`'s life) when one is clicked; enabled or not; a
    // click as the user's.
    virtual void onClicked(FrameButton button, QObject *receiver, std::function<void()> run) = 0;
    virtual void enableButton(FrameButton button, bool enabled) = 0;
    virtual void clickButton(FrameButton button) = 0;
    // The page control's page shown: 0 issuer, 1 customer and carrier, 2 product, 3 invoice,
    // 4 settings.
    virtual int shownPage() const = 0;
    virtual QWidget *shownPageWidget() const = 0;
    virtual void showPage(int page) = 0;
    // The menu's opening of a page: the page shown with the button bar, "Novo" at hand, "Editar"
    // not; the invoice's commands shown only on the invoice page, disabled.
    virtual void openPage(int page) = 0;

    // A page adds its own list; the first activation opens every registered list.
    virtual void registerList(ListModel &model, ListQuery query) = 0;
    virtual void setPageHooks(int page, PageHooks hooks) = 0;
    // Runs `run` once the first activation has opened the lists.
    virtual void whenActivated(std::function<void()> run) = 0;
    virtual bool firstActivationDone() const = 0;
    virtual FieldBehaviours &fieldBehaviours() const = 0;
    // The search-as-you-type family of every page; the pages add their members.
    virtual SearchFamily &searches() const = 0;

    // The deferred save: shows "Salvando..." until the save timer has run `save`, an engine
    // operation that owns its transaction; whether it ran through. `wholeDraw` waits the whole
    // random draw (the issuer's edit-save) instead of its half.
    virtual bool SalvarAdiado(DeferredSave save, bool wholeDraw = false) = 0;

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
    // Empties the answer of the last transmission (the invoice page's memo sMemo4 and caption
    // Label182).
    virtual void clearAnswer() = 0;

    // Mark and unmark the caption (buddy label) of a required field.
    static void CamposNaoPreenchidos(QWidget *caption);
    static void CamposPreenchidos(QWidget *caption);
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

private:
    Mode mode_ = Mode::None;
};
