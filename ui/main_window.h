// The main window Form2, the frame of the pages: the menu, the start panel, the page control with
// its pages (each a form and class of its own) and the common button bar. The frame holds the
// window mode with its button rules, the routines that enable, clear and reset a register's
// controls by Tag, the first activation, the deferred save with its "Salvando..." window and the
// self-update; it wires the pages, which see it through PageFrame and fill their parts through its
// hooks.
#pragma once

#include "engine/database/dm1.h"
#include "engine/database/sql_statement.h"
#include "ui/deferred_save.h"
#include "ui/list_model.h"
#include "ui/page_frame.h"

#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <QSqlRecord>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class CustomerPage;
class FieldBehaviours;
class IssuerPage;
class ProductPage;
class SettingsPage;
class InutilizacaoPage;
class InvoicePage;
class QLabel;
class QPushButton;
class QTabWidget;
class OrderPage;
class SearchFamily;
class TFSplash;
class TFormSalvando;
class AtualizacaoFTP;
class BillingPage;
class ReferencesPage;

namespace Ui {
class TForm2;
}

class TForm2 : public QMainWindow, public PageFrame {
    Q_OBJECT

public:
    // A random integer from 0 to limit - 1 (`NumeroAleatorio`); tests hand in one that gives 0.
    using RandomSource = std::function<int(int limit)>;

    explicit TForm2(TDM1 &dm, QWidget *parent = nullptr, RandomSource random = {});
    ~TForm2() override;

    Ui::TForm2 *form() const { return ui_.get(); }
    TDM1 &dm() const override { return dm_; }
    QWidget &frameWidget() override { return *this; }
    ReferenceLists &referenceLists() override { return referenceLists_; }
    void onClicked(FrameButton button, QObject *receiver, std::function<void()> run) override;
    void enableButton(FrameButton button, bool enabled) override;
    void clickButton(FrameButton button) override;
    int shownPage() const override;
    QWidget *shownPageWidget() const override;
    void showPage(int page) override;
    void openPage(int page) override;

    void registerList(ListModel &model, ListQuery query) override;
    // What each page of sPageControl2 does in the frame's dispatchers (0 issuer, 1 customer and
    // carrier, 2 product, 3 invoice).
    void setPageHooks(int page, PageHooks hooks) override;
    void whenActivated(std::function<void()> run) override;
    // Hides the answer of the last transmission.
    void hideAnswer();
    void clearAnswer() override;
    FieldBehaviours &fieldBehaviours() const override { return *fieldBehaviours_; }
    // The search-as-you-type family of every page; the pages add their members.
    SearchFamily &searches() const override { return *searches_; }
    // The issuer, customer and product pages.
    IssuerPage &issuer() const;
    CustomerPage &customers() const;
    ProductPage &products() const;
    // The invoice page and its logic.
    InvoicePage &invoice() const;
    OrderPage &orders() const { return *orders_; }
    BillingPage &billing() const;
    ReferencesPage &references() const;
    // The settings page and its inner page "Inutilização de NFe".
    SettingsPage &settings() const;
    InutilizacaoPage &inutilizacao() const;

    // The splash window that FormShow closes while it still exists.
    void setSplash(TFSplash *splash);
    TFormSalvando *FormSalvando() const { return formSalvando_.get(); }
    // The Ed25519 public key of the self-update (start-up hands in the built-in one); the update
    // client that "Atualizar" and the start-up check use.
    void setUpdatePublicKey(const QByteArray &key);
    AtualizacaoFTP &IdFTP1();
    // The running program's version, from the first activation on.
    QString VersaoAplicativo;
    QTimer TSalva_Nota;

    // Closes the window as the close button does once "Sim" has answered its question about unsaved
    // work (a pending deferred save still runs first): the end of a session, a `kill`.
    void closeWithoutQuestion();

    // Start-up's database failure answered Yes: the settings page ready to be corrected.
    void prepareSettingsPage();
    bool firstActivationDone() const override { return activated_; }

    // The deferred save: arms TSalva_Nota with NumeroAleatorio(9999) / 2 ms (the whole draw with
    // `wholeDraw`, the issuer's edit-save), shows FormSalvando modally until the timer has run
    // `save`, and tells whether it ran through. On a failure the user has seen its reason and the
    // operation has written nothing.
    bool SalvarAdiado(DeferredSave save, bool wholeDraw = false) override;
    bool savePending() const { return pendingSave_.has_value(); }

    // The caption label whose buddy is `field`, or none.
    QLabel *captionOf(const QWidget *field) const;
    // The field may sit on a page the user cannot see: its tab page's title comes before it.
    bool CamposObrigatorios(const QList<QWidget *> &checked, const QList<QWidget *> &missing,
                            const QString &message,
                            const QList<std::pair<QWidget *, QString>> &refused = {}) override;
    // "Dados Cliente: UF, Município; Dados Emitente: CEP" for `fields`.
    QString camposFaltando(const QList<QWidget *> &fields) const;
    // The field's caption as read: without the closing colon; a field whose caption is a mark alone
    // names itself (accessibleName).
    QString captionText(const QWidget *field) const;

    // "major.minor.release.build" of the running program.
    static QString VersaoExe();

    // The percentage by which FormCreate scales the menu for a screen `alturaTela` high:
    // (alturaTela - 868) / 868 x 100 + 98 to the nearest whole, halves to the even one (86 at 768,
    // 122 at 1080).
    static int EscalaDoMenu(int alturaTela);

signals:
    // The first activation has run.
    void activated();

public slots:
    void FormShow();
    void FormActivate();
    void sbtnEmitenteClick();
    void sbtnConfigClick() override;
    void sbtnFecharClick();
    void btnNovoClick() override;
    void btnSalvarClick();
    void btnEditarClick();
    void btnCancelarClick() override;
    void sPageControl2Change();
    void TSalva_NotaTimer();
    void Habilita() override;
    void HabilitaNovoNFE() override;
    void ControlarComponentesDeUmTab(QWidget *MeuTab, bool MeuEnabled) override;
    void LimparComponentesDeUmTab(QWidget *MeuTab) override;
    void RetornaIndex(QWidget *MeuTab) override;
    void LimparComponentes();
    void CarregarConfiguracao() override;
    // "Atualizar": the self-update; the program closes once an update is installed.
    void sBitBtn13Click();
    // "Teste Atuali.": the scripts of the last update installed in this run.
    void sBitBtn14Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    // The invoice page's order list with what its inner pages add to an order's save and display.
    void attachOrders();
    // Before the window's members go: the pages, and every connection from a widget to the window.
    void deletePages();
    // The first activation's update check (with "Atualizar Automaticamente").
    void VerificarAtualizacao();
    void openLists();
    QWidget *activePage(const QTabWidget *pages) const;
    QPushButton *button(FrameButton button) const;

    std::unique_ptr<Ui::TForm2> ui_;
    TDM1 &dm_;
    RandomSource random_;
    std::unique_ptr<TFormSalvando> formSalvando_;
    QByteArray updatePublicKey_;
    std::unique_ptr<AtualizacaoFTP> idFTP1_;
    FieldBehaviours *fieldBehaviours_ = nullptr;
    SearchFamily *searches_ = nullptr;
    // The invoice page's logic, which the page deletes with its own.
    OrderPage *orders_ = nullptr;
    QPointer<QWidget> splash_;
    std::array<PageHooks, 5> pageHooks_;
    ReferenceLists referenceLists_;
    QList<std::pair<ListModel *, ListQuery>> lists_;
    std::optional<DeferredSave> pendingSave_;
    bool lastSaveCommitted_ = false;
    bool activated_ = false;
    bool activationPosted_ = false;
    // The close button asks before typed work in "Novo" or "Editar" is dropped.
    bool askBeforeClosing_ = true;
};

// The main window of the run; null before it is created and after it is destroyed.
TForm2 *Form2();
