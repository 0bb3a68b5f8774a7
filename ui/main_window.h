// The main window Form2: the menu, the start panel, the register pages with their common button
// bar, and the settings page. This is the frame the registers share: the window mode with its
// button rules, the routines that enable, clear and reset a register's controls by Tag, the first
// activation, the deferred save with its "Salvando..." window, and the settings page.
//
// The register and invoice pages fill their parts through the hooks below; controls they have
// not added yet are skipped by the frame's routines.
#pragma once

#include "engine/database/dm1.h"
#include "engine/database/sql_statement.h"
#include "ui/deferred_save.h"
#include "ui/list_model.h"

#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <QSqlRecord>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

struct Configuracoes;
class FieldBehaviours;
class ImportDeclarations;
class InutilizacaoPage;
class QLabel;
class QTabWidget;
class OrderPage;
class RegisterPages;
class SearchFamily;
class TFSplash;
class TFormSalvando;
class AtualizacaoFTP;
class BillingPage;
class ReferencesPage;

namespace Ui {
class TForm2;
}

class TForm2 : public QMainWindow {
    Q_OBJECT

public:
    // A random integer from 0 to limit - 1 (`NumeroAleatorio`); tests hand in one that gives 0.
    using RandomSource = std::function<int(int limit)>;

    explicit TForm2(TDM1 &dm, QWidget *parent = nullptr, RandomSource random = {});
    ~TForm2() override;

    Ui::TForm2 *form() const { return ui_.get(); }
    TDM1 &dm() const { return dm_; }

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
    // A page adds its own list here; the first activation opens every registered list.
    void registerList(ListModel &model, const QString &sql);

    // What each page of sPageControl2 does in the frame's dispatchers (0 issuer, 1 customer and
    // carrier, 2 product, 3 invoice). Empty functions do nothing.
    struct PageHooks {
        std::function<void()> novo;          // btnNovoClick, before the page's controls are enabled
        std::function<void()> salvarNovo;    // btnSalvarClick in "Novo"
        std::function<void()> salvarEdicao;  // btnSalvarClick in "Editar"
        std::function<void()> cancelar{};    // btnCancelarClick, before the page is cleared
    };
    void setPageHooks(int page, PageHooks hooks);
    // Attaches (true) or detaches the registers' name-search handlers (Habilita).
    std::function<void(bool attach)> registerSearchHandlers;
    // Attaches or detaches the five lookup handlers of the invoice pages.
    std::function<void(bool attach)> invoiceSearchHandlers;
    // Shows the current order again (`MostrarNotas`).
    std::function<void()> MostrarNotas;
    FieldBehaviours &fieldBehaviours() const { return *fieldBehaviours_; }
    // The search-as-you-type family of every page; the pages add their members.
    SearchFamily &searches() const { return *searches_; }
    // The issuer, customer and product pages.
    RegisterPages &registers() const { return *registers_; }
    // The invoice page.
    OrderPage &orders() const { return *orders_; }
    BillingPage &billing() const { return *billing_; }
    ReferencesPage &references() const { return *references_; }
    // The inutilização page and the service-status group of the settings tab.
    InutilizacaoPage &inutilizacao() const { return *inutilizacao_; }

    // The splash window that FormShow closes while it still exists.
    void setSplash(TFSplash *splash);
    TFormSalvando *FormSalvando() const { return formSalvando_.get(); }
    // The Ed25519 public key of the self-update (start-up hands in the built-in one); the update
    // client that "Atualizar" and the start-up check use.
    void setUpdatePublicKey(const QByteArray &key);
    AtualizacaoFTP &IdFTP1();
    QTimer TSalva_Nota;

    // Start-up's database failure answered Yes: the settings page ready to be corrected.
    void prepareSettingsPage();
    bool firstActivationDone() const { return activated_; }

    // The deferred save: arms TSalva_Nota with NumeroAleatorio(9999) / 2 ms (the whole draw with
    // `wholeDraw`, the issuer's edit-save), shows FormSalvando modally until the timer has run
    // `save`, and tells whether it was committed; `returned` gets the first statement's RETURNING
    // row. On a failure the user has seen the database's message and nothing was written.
    bool SalvarAdiado(DeferredSave save, bool wholeDraw = false, QSqlRecord *returned = nullptr);
    bool savePending() const { return pendingSave_.has_value(); }

    // Mark and unmark the caption (buddy label) of a required field.
    static void CamposNaoPreenchidos(QWidget *caption);
    static void CamposPreenchidos(QWidget *caption);
    // The caption label whose buddy is `field`, or none.
    QLabel *captionOf(const QWidget *field) const;
    // A required-field check's ending: unmarks the captions of `checked`, marks those of `missing`
    // and, when any is missing, shows `message` (caption "Atenção!", information icon) with, on a
    // line of its own, the missing fields' captions, each after the title of the tab page that holds
    // it (the field may sit on a page the user cannot see). True when none is missing.
    bool CamposObrigatorios(const QList<QWidget *> &checked, const QList<QWidget *> &missing, const QString &message);
    // "Dados Cliente: UF, Município; Dados Emitente: CEP" for `fields`.
    QString camposFaltando(const QList<QWidget *> &fields) const;

    // "major.minor.release.build" of the running program.
    static QString VersaoExe();

    // The percentage by which FormCreate scales the menu for a screen `alturaTela` high:
    // (alturaTela - 868) / 868 x 100 + 98 to the nearest whole, halves to the even one (86 at 768,
    // 122 at 1080).
    static int EscalaDoMenu(int alturaTela);

    // Tag convention: every page and input control carries its register's Tag.
    static int tagOf(const QObject *object);

    // The settings page's controls as values, and back.
    Configuracoes configuracoesDaTela() const;
    void mostrarConfiguracoes(const Configuracoes &c);

signals:
    // The first activation has run.
    void activated();

public slots:
    void FormShow();
    void FormActivate();
    void sbtnEmitenteClick();
    void sbtnConfigClick();
    void sbtnFecharClick();
    void btnNovoClick();
    void btnSalvarClick();
    void btnEditarClick();
    void btnCancelarClick();
    void sPageControl2Change();
    void TSalva_NotaTimer();
    void Habilita();
    void HabilitaNovoNFE();
    void ControlarComponentesDeUmTab(QWidget *MeuTab, bool MeuEnabled);
    void LimparComponentesDeUmTab(QWidget *MeuTab);
    void RetornaIndex(QWidget *MeuTab);
    void LimparComponentes();
    void CarregarConfiguracao();
    void ChoosePath();
    void LinkLabel1LinkClick(const QString &link);
    // "Atualizar": the self-update; the program closes once an update is installed.
    void sBitBtn13Click();
    // "Teste Atuali.": the scripts of the last update installed in this run.
    void sBitBtn14Click();
    void sBitBtn15Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    // Before the window's members go: the pages, and every connection from a widget to the window.
    void deletePages();
    // The first activation's update check (with "Atualizar Automaticamente").
    void VerificarAtualizacao();
    void openLists();
    QWidget *activePage(const QTabWidget *pages) const;
    void sRadioGroup1Change(int index);

    std::unique_ptr<Ui::TForm2> ui_;
    TDM1 &dm_;
    RandomSource random_;
    std::unique_ptr<TFormSalvando> formSalvando_;
    QByteArray updatePublicKey_;
    std::unique_ptr<AtualizacaoFTP> idFTP1_;
    FieldBehaviours *fieldBehaviours_ = nullptr;
    SearchFamily *searches_ = nullptr;
    RegisterPages *registers_ = nullptr;
    OrderPage *orders_ = nullptr;
    BillingPage *billing_ = nullptr;
    ReferencesPage *references_ = nullptr;
    InutilizacaoPage *inutilizacao_ = nullptr;
    ImportDeclarations *importDeclarations_ = nullptr;
    QPointer<QWidget> splash_;
    std::array<PageHooks, 5> pageHooks_;
    QList<std::pair<ListModel *, QString>> lists_;
    std::optional<DeferredSave> pendingSave_;
    struct DeferredOutcome {
        bool committed = false;
        QSqlRecord returned;
    } lastSave_;
    bool activated_ = false;
    bool activationPosted_ = false;
    bool passwordShown_ = false;
};

// The main window of the run; null before it is created and after it is destroyed.
TForm2 *Form2();
