#include "ui/main_window.h"

#include "ui_main_window.h"

#include "common/app_folder.h"
#include "common/ini_file.h"
#include "common/user_questions.h"
#include "engine/configuration.h"
#include "engine/database/list_queries.h"
#include "engine/text_helpers.h"
#include "engine/update/atualizacao_ftp.h"
#include "ui/billing_page.h"
#include "ui/currency_edit.h"
#include "ui/customer_page.h"
#include "ui/exception_log.h"
#include "ui/field_behaviours.h"
#include "ui/form_salvando.h"
#include "ui/form_splash.h"
#include "ui/import_declarations.h"
#include "ui/inutilizacao_page.h"
#include "ui/invoice_page.h"
#include "ui/issuer_page.h"
#include "ui/lookup_combo_box.h"
#include "ui/notices.h"
#include "ui/optional_date_edit.h"
#include "ui/order_commands.h"
#include "ui/order_page.h"
#include "ui/product_page.h"
#include "ui/radio_group.h"
#include "ui/references_page.h"
#include "ui/register_common.h"
#include "ui/scrolling_page.h"
#include "ui/search_family.h"
#include "ui/settings_page.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidget>
#include <QUrl>

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

TForm2 *gForm2 = nullptr;

// The kinds of control the tab routines act on.
bool IsEditable(const QWidget *w) {
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractButton *>(w);
}

void ClearText(QWidget *w) {
    if (auto *amount = qobject_cast<CurrencyEdit *>(w)) {
        amount->setValue(Decimal());
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        edit->clear();
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
        memo->clear();
    } else if (auto *list = qobject_cast<QTreeWidget *>(w)) {
        list->clear();
    }
}

QPixmap StartPicture() {
    QPixmap picture(520, 220);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0, 90, 160));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(0, 30, 160, 150), 20, 20);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(54);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 30, 160, 150), Qt::AlignCenter, QStringLiteral("NFe"));
    font.setPixelSize(34);
    painter.setFont(font);
    painter.setPen(QColor(208, 0, 0));
    painter.drawText(QRectF(180, 60, 340, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Velto Software"));
    font.setBold(false);
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(QColor(60, 60, 60));
    painter.drawText(QRectF(180, 110, 340, 40), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Emissão de Nota Fiscal Eletrônica"));
    return picture;
}

// The menu panel's ScaleBy: its width, its margins and spacing, and its buttons' heights by
// `percentagem` / 100 (the captions keep their font, which stays readable on a small screen).
void EscalarMenu(QWidget *menu, int percentagem) {
    // Rounded as the platform's MulDiv rounds.
    const auto escalar = [percentagem](int medida) { return (medida * percentagem + 50) / 100; };
    menu->setMinimumWidth(escalar(menu->minimumWidth()));
    menu->setMaximumWidth(escalar(menu->maximumWidth()));
    if (QLayout *layout = menu->layout()) {
        const QMargins m = layout->contentsMargins();
        layout->setContentsMargins(escalar(m.left()), escalar(m.top()), escalar(m.right()), escalar(m.bottom()));
        layout->setSpacing(escalar(layout->spacing()));
    }
    for (QAbstractButton *button : menu->findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        button->setMinimumHeight(escalar(button->minimumHeight()));
    }
}

}  // namespace

TForm2 *Form2() { return gForm2; }

TForm2::TForm2(TDM1 &dm, QWidget *parent, RandomSource random)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TForm2>()), dm_(dm), random_(std::move(random)) {
    if (!random_) random_ = [](int limit) { return NumeroAleatorio(limit); };
    ui_->setupUi(this);
    gForm2 = this;
    setWindowPicture([this] { return grab(); });
    FormCreate();
}

TForm2::~TForm2() {
    deletePages();
    if (gForm2 == this) {
        gForm2 = nullptr;
        setWindowPicture({});
    }
}

void TForm2::deletePages() {
    // The pages watch the window's widgets through event filters and connections and reach the
    // window's members from there. The widgets go last (in QWidget's destructor), after the
    // members, and the events and signals of their going would find a page or a window half
    // destroyed. So the searches and the fields' feel, which watch every page, go first, then each
    // page while the others still stand (the invoice page takes its logic before its widgets), and
    // nothing of the window's own, nor a page's own, hears its widgets go.
    const std::initializer_list<QObject *> pages = {ui_->sTabSheet7, ui_->sTabEmitente, ui_->sTabCliente,
                                                    ui_->sTabProduto, ui_->sTabNFe};
    for (QObject *child : findChildren<QObject *>()) {
        QObject::disconnect(child, nullptr, this, nullptr);
        for (QObject *page : pages) QObject::disconnect(child, nullptr, page, nullptr);
    }
    // Hidden, no page shows (and hears its widgets shown) when the page before it goes.
    ui_->sPageControl2->hide();
    delete searches_;
    delete fieldBehaviours_;
    for (QObject *page : pages) delete page;
}

void TForm2::FormCreate() {
    setMode(Mode::None);
    ui_->sPanel1->raise();
    ui_->sPanel2->hide();
    if (const QScreen *tela = screen()) EscalarMenu(ui_->sPanel47, EscalaDoMenu(tela->geometry().height()));
    // On a small screen (1366 x 768) the registers, the settings and each of the invoice's pages
    // scroll, while the order list and the button bar stay in view.
    for (QWidget *pagina :
         std::initializer_list<QWidget *>{ui_->sTabEmitente, ui_->sTabCliente, ui_->sTabProduto, ui_->sTabSheet7}) {
        RolarQuandoNaoCouber(pagina);
    }
    ui_->sImage1->setPixmap(StartPicture());
    // Pages are chosen by the menu only. Hidden before the first show, so that the page control
    // lays its pages out without room for the headers.
    ui_->sPageControl2->tabBar()->hide();

    TSalva_Nota.setObjectName(QStringLiteral("TSalva_Nota"));
    TSalva_Nota.setSingleShot(true);
    connect(&TSalva_Nota, &QTimer::timeout, this, &TForm2::TSalva_NotaTimer);

    connect(ui_->sbtnEmitente, &QAbstractButton::clicked, this, &TForm2::sbtnEmitenteClick);
    connect(ui_->sbtnConfig, &QAbstractButton::clicked, this, &TForm2::sbtnConfigClick);
    connect(ui_->sbtnFechar, &QAbstractButton::clicked, this, &TForm2::sbtnFecharClick);
    connect(ui_->btnNovo, &QAbstractButton::clicked, this, &TForm2::btnNovoClick);
    connect(ui_->btnSalvar, &QAbstractButton::clicked, this, &TForm2::btnSalvarClick);
    connect(ui_->btnEditar, &QAbstractButton::clicked, this, &TForm2::btnEditarClick);
    connect(ui_->btnCancelar, &QAbstractButton::clicked, this, &TForm2::btnCancelarClick);
    connect(ui_->sPageControl2, &QTabWidget::currentChanged, this, &TForm2::sPageControl2Change);

    fieldBehaviours_ = new FieldBehaviours(this);

    registerList(referenceLists_.qryUF, ListaEstados());
    registerList(referenceLists_.QryUFNfe, ListaEstados());
    registerList(referenceLists_.qryMunicipio, ListaMunicipios());
    registerList(referenceLists_.qryPais, ListaPaises());
    searches_ = new SearchFamily(*this);
    ui_->sTabEmitente->attach(*this);
    ui_->sTabCliente->attach(*this);
    ui_->sTabProduto->attach(*this);
    ui_->sTabNFe->attach(*this);
    attachOrders();
    ui_->sTabSheet7->attach(*this);
    connect(ui_->sTabSheet7, &SettingsPage::updateRequested, this, &TForm2::sBitBtn13Click);
    connect(ui_->sTabSheet7, &SettingsPage::updateScriptsRequested, this, &TForm2::sBitBtn14Click);
    inutilizacao().setOrders(orders());
    settings().setPastaArquivos([this] { return orders().PastaArquivos; });
    connect(ui_->sTabNFe, &InvoicePage::inutilizarNota, &inutilizacao(), &InutilizacaoPage::I1Click);
}

void TForm2::attachOrders() {
    InvoicePage &page = invoice();
    orders_ = new OrderPage(*this, *page.form(), issuer(), &page);
    page.setOrders(*orders_, orders_);
    BillingPage &billing = page.billing();
    orders_->MostrarCobrancas = [&billing](QString *error) { return billing.MostrarCobrancas(error); };
    ReferencesPage &references = page.references();
    orders_->MostrarReferenciadas = [&references](QString *error) { return references.MostrarReferenciadas(error); };
    PageHooks hooks;
    hooks.novo = [this] { orders_->NovoNfe(); };
    hooks.salvarNovo = [this] { orders_->SalvarNFe(); };
    hooks.salvarEdicao = [this] { orders_->EditarNFe(); };
    hooks.cancelar = [this] { orders_->pedidoImportado.reset(); };
    hooks.editar = [this] { invoice().editar(); };
    setPageHooks(3, hooks);
}

void TForm2::setSplash(TFSplash *splash) { splash_ = splash; }

void TForm2::registerList(ListModel &model, ListQuery query) { lists_.append({&model, std::move(query)}); }

IssuerPage &TForm2::issuer() const { return *ui_->sTabEmitente; }
CustomerPage &TForm2::customers() const { return *ui_->sTabCliente; }
ProductPage &TForm2::products() const { return *ui_->sTabProduto; }
SettingsPage &TForm2::settings() const { return *ui_->sTabSheet7; }
InvoicePage &TForm2::invoice() const { return *ui_->sTabNFe; }
BillingPage &TForm2::billing() const { return invoice().billing(); }
ReferencesPage &TForm2::references() const { return invoice().references(); }
InutilizacaoPage &TForm2::inutilizacao() const { return settings().inutilizacao(); }

void TForm2::hideAnswer() { invoice().hideAnswer(); }

void TForm2::clearAnswer() { invoice().clearAnswer(); }

void TForm2::whenActivated(std::function<void()> run) { connect(this, &TForm2::activated, this, std::move(run)); }

void TForm2::setPageHooks(int page, PageHooks hooks) {
    if (page >= 0 && page < int(pageHooks_.size())) pageHooks_[std::size_t(page)] = std::move(hooks);
}

void TForm2::openLists() {
    for (const auto &[model, query] : lists_) {
        QString error;
        if (!model->open(dm_, query, &error))
            informNotRead(QStringLiteral("Uma lista de referência não pôde ser lida"), error);
    }
}

void TForm2::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    FormShow();
    if (!activationPosted_) {
        activationPosted_ = true;
        QMetaObject::invokeMethod(this, &TForm2::FormActivate, Qt::QueuedConnection);
    }
}

void TForm2::FormShow() {
    if (splash_) splash_->close();
}

void TForm2::FormActivate() {
    if (activated_) return;
    activated_ = true;
    if (!isMaximized()) showMaximized();
    const bool connected = dm_.IBDatabase1.connected();
    if (connected) openLists();
    invoice().FormActivate();
    ui_->sPageControl2->tabBar()->hide();
    VersaoAplicativo = VersaoExe();
    settings().mostrarVersao(VersaoAplicativo);
    orders().commands().setVersaoAplicativo(VersaoAplicativo);
    for (QWidget *button : {static_cast<QWidget *>(ui_->btnAbrir), static_cast<QWidget *>(ui_->sBitBtn5),
                            static_cast<QWidget *>(ui_->sBitBtn6), static_cast<QWidget *>(ui_->sBitBtn3),
                            static_cast<QWidget *>(ui_->sBitBtn4)}) {
        button->hide();
    }
    if (!formSalvando_) formSalvando_ = std::make_unique<TFormSalvando>(this);
    setMode(Mode::Browse);
    CarregarConfiguracao();
    if (!connected) sbtnConfigClick();
    VerificarAtualizacao();
    emit activated();
}

void TForm2::setUpdatePublicKey(const QByteArray &key) {
    updatePublicKey_ = key;
    idFTP1_.reset();
}

AtualizacaoFTP &TForm2::IdFTP1() {
    if (!idFTP1_) idFTP1_ = std::make_unique<AtualizacaoFTP>(updatePublicKey_);
    return *idFTP1_;
}

void TForm2::VerificarAtualizacao() {
    if (!settings().atualizacaoAutomatica()) {
        if (idFTP1_) idFTP1_->desconectar();
        return;
    }
    const VerificacaoAtualizacao verificacao = ExisteAtualizacao(IdFTP1(), VersaoAplicativo);
    informAll(verificacao.avisos);
    if (verificacao.existe &&
        UserQuestions::current().askYesNo(QStringLiteral("Existem atualizações disponíveis. Deseja atualizar agora? Se "
                                                         "sim, aguarde até o aplicativo fechar sozinho."))) {
        sBitBtn13Click();
    }
}

void TForm2::sBitBtn13Click() {
    if (!formSalvando_) formSalvando_ = std::make_unique<TFormSalvando>(this);
    AtualizacaoFTP &ftp = IdFTP1();
    TFormSalvando *progresso = formSalvando_.get();
    ftp.progresso.IdFTP1WorkBegin = [progresso](qint64 tamanho) {
        progresso->TamanhoDownload = tamanho;
        progresso->sLabel1()->setText(QStringLiteral("0%"));
        progresso->show();
        progresso->IdFTP1WorkBegin();
    };
    ftp.progresso.IdFTP1Work = [progresso](qint64 feitos) { progresso->IdFTP1Work(feitos); };
    const QList<QWidget *> menu = {ui_->sbtnEmitente, ui_->sbtnCliente, ui_->sSpeedButton1, ui_->sbtnProduto,
                                   ui_->sbtnNFe,      ui_->sbtnConfig,  ui_->sbtnFechar};
    for (QWidget *button : menu) button->setEnabled(false);
    const RetornoAtualizacao retorno = AtualizarSistema(dm_, ftp, VersaoAplicativo);
    progresso->TamanhoDownload = 0;
    progresso->sLabel1()->setText(QStringLiteral("Salvando..."));
    progresso->hide();
    informAll(retorno.avisos);
    // A failed update leaves the program as it was, menu included.
    for (QWidget *button : menu) button->setEnabled(true);
    if (retorno.resultado == ResultadoAtualizacao::Atualizado) close();
}

void TForm2::sBitBtn14Click() {
    try {
        IdFTP1().ExecutarScripts(dm_);
    } catch (const QvNFeError &e) {
        if (e.notice()) informAll({*e.notice()});
    }
}

QWidget *TForm2::activePage(const QTabWidget *pages) const { return pages->currentWidget(); }

QPushButton *TForm2::button(FrameButton button) const {
    switch (button) {
        case FrameButton::Novo:
            return ui_->btnNovo;
        case FrameButton::Salvar:
            return ui_->btnSalvar;
        case FrameButton::Editar:
            return ui_->btnEditar;
        case FrameButton::Cancelar:
            return ui_->btnCancelar;
        case FrameButton::ImportarXml:
            return ui_->btnAbrir;
        case FrameButton::Transmitir:
            return ui_->sBitBtn3;
        case FrameButton::Imprimir:
            return ui_->sBitBtn4;
        case FrameButton::CartaCorrecao:
            return ui_->sBitBtn5;
        case FrameButton::Cancelamento:
            return ui_->sBitBtn6;
        case FrameButton::Cliente:
            return ui_->sbtnCliente;
        case FrameButton::Transportadora:
            return ui_->sSpeedButton1;
        case FrameButton::Produto:
            return ui_->sbtnProduto;
        case FrameButton::NFe:
            return ui_->sbtnNFe;
    }
    return nullptr;
}

void TForm2::onClicked(FrameButton which, QObject *receiver, std::function<void()> run) {
    connect(button(which), &QAbstractButton::clicked, receiver, [run = std::move(run)] { run(); });
}

void TForm2::enableButton(FrameButton which, bool enabled) { button(which)->setEnabled(enabled); }

void TForm2::clickButton(FrameButton which) { button(which)->click(); }

int TForm2::shownPage() const { return ui_->sPageControl2->currentIndex(); }

QWidget *TForm2::shownPageWidget() const { return ui_->sPageControl2->currentWidget(); }

void TForm2::showPage(int page) { ui_->sPageControl2->setCurrentIndex(page); }

void TForm2::openPage(int page) {
    QWidget *const commands[] = {ui_->sBitBtn3, ui_->sBitBtn4, ui_->sBitBtn5, ui_->sBitBtn6};
    const bool invoicePage = page == 3;
    if (invoicePage) {
        ui_->btnAbrir->show();
        for (QWidget *command : commands) command->show();
        for (QWidget *command : commands) command->setEnabled(false);
        ui_->btnSalvar->setEnabled(false);
        hideAnswer();
    }
    ui_->sPageControl2->setCurrentIndex(page);
    ui_->sPanel1->hide();
    if (!invoicePage) hideAnswer();
    ui_->sPanel2->show();
    ui_->btnEditar->setEnabled(false);
    ui_->btnNovo->setEnabled(true);
    if (!invoicePage) {
        for (QWidget *command : commands) {
            command->setEnabled(false);
            command->hide();
        }
        ui_->btnAbrir->hide();
    }
}

void TForm2::sbtnEmitenteClick() {
    registers::openRegisterPage(*this, 0);
    ui_->sTabEmitente->limparNome();
}

void TForm2::sbtnConfigClick() {
    hideAnswer();
    ui_->sPanel1->raise();
    ui_->sPageControl2->setCurrentIndex(4);
    ui_->sPanel1->hide();
    ui_->sPanel2->show();
    ui_->btnNovo->setEnabled(false);
    ui_->btnEditar->setEnabled(false);
    ui_->btnSalvar->setEnabled(true);
    ui_->btnCancelar->setEnabled(true);
    setMode(Mode::Config);
    CarregarConfiguracao();
    settings().showFirstPages();
    for (QWidget *button : {static_cast<QWidget *>(ui_->sBitBtn3), static_cast<QWidget *>(ui_->sBitBtn4),
                            static_cast<QWidget *>(ui_->sBitBtn5), static_cast<QWidget *>(ui_->sBitBtn6),
                            static_cast<QWidget *>(ui_->btnNovo), static_cast<QWidget *>(ui_->btnEditar),
                            static_cast<QWidget *>(ui_->btnCancelar)}) {
        button->setEnabled(false);
    }
    for (QWidget *button : {static_cast<QWidget *>(ui_->btnAbrir), static_cast<QWidget *>(ui_->sBitBtn5),
                            static_cast<QWidget *>(ui_->sBitBtn6), static_cast<QWidget *>(ui_->sBitBtn3),
                            static_cast<QWidget *>(ui_->sBitBtn4)}) {
        button->hide();
    }
    settings().avisarAutorizacaoDownloadInvalida();
}

void TForm2::prepareSettingsPage() {
    ui_->sPanel1->hide();
    ui_->sPanel2->show();
    for (QWidget *button : {static_cast<QWidget *>(ui_->sBitBtn3), static_cast<QWidget *>(ui_->sBitBtn4),
                            static_cast<QWidget *>(ui_->sBitBtn5), static_cast<QWidget *>(ui_->sBitBtn6),
                            static_cast<QWidget *>(ui_->btnNovo), static_cast<QWidget *>(ui_->btnEditar),
                            static_cast<QWidget *>(ui_->btnCancelar)}) {
        button->setEnabled(false);
    }
    ui_->btnSalvar->setEnabled(true);
    ui_->sPageControl2->setCurrentIndex(4);
}

void TForm2::sbtnFecharClick() {
    hideAnswer();
    if (ui_->sPanel1->isVisible()) {
        close();
    } else {
        ui_->sPanel1->show();
        ui_->sPanel1->raise();
        btnCancelarClick();
    }
    if (ui_->sPanel2->isVisible()) ui_->sPanel2->hide();
}

void TForm2::btnNovoClick() {
    setMode(Mode::Novo);
    ui_->btnAbrir->setEnabled(false);
    const int page = ui_->sPageControl2->currentIndex();
    if (page >= 0 && page < 4 && pageHooks_[std::size_t(page)].novo) pageHooks_[std::size_t(page)].novo();
    Habilita();
    hideAnswer();
    QWidget *tab = activePage(ui_->sPageControl2);
    ControlarComponentesDeUmTab(tab, true);
    LimparComponentesDeUmTab(tab);
    RetornaIndex(tab);
}

void TForm2::btnSalvarClick() {
    const int page = ui_->sPageControl2->currentIndex();
    if (mode() == Mode::Config) {
        if (page == 4) {
            if (!settings().autorizacaoDownloadAceita()) return;
            if (!settings().responsavelTecnicoAceito()) return;
            const SaveOutcome outcome = SalvarConfiguracao(settings().configuracoesDaTela(), PasswordScope::RemoteOnly);
            if (outcome == SaveOutcome::Failed) informAll({FalhaAoSalvarConfiguracao()});
            if (outcome == SaveOutcome::Saved) {
                ui_->sPanel1->show();
                ui_->sPanel1->raise();
            }
            ui_->btnSalvar->setEnabled(false);
            ui_->btnEditar->setEnabled(false);
            ui_->btnCancelar->setEnabled(false);
            ui_->btnNovo->setEnabled(true);
        }
    } else if (page >= 0 && page < 4) {
        const PageHooks &hooks = pageHooks_[std::size_t(page)];
        if (mode() == Mode::Novo && hooks.salvarNovo) hooks.salvarNovo();
        if (mode() == Mode::Editar && hooks.salvarEdicao) hooks.salvarEdicao();
    }
    ui_->btnAbrir->setEnabled(true);
}

void TForm2::btnEditarClick() {
    setMode(Mode::Editar);
    Habilita();
    hideAnswer();
    ui_->btnAbrir->setEnabled(false);
    ControlarComponentesDeUmTab(activePage(ui_->sPageControl2), true);
    const int page = ui_->sPageControl2->currentIndex();
    if (page >= 0 && page < 4 && pageHooks_[std::size_t(page)].editar) pageHooks_[std::size_t(page)].editar();
}

void TForm2::btnCancelarClick() {
    // An imported document not yet saved exists nowhere else in the program: dropping it asks first.
    if (mode() == Mode::Novo && orders_ && orders_->pedidoImportado &&
        !UserQuestions::current().askYesNo(
            QStringLiteral("A nota importada ainda não foi salva. Deseja descartá-la?"), false, QStringLiteral("Atenção!")))
        return;
    if (mode() == Mode::Config) {
        ui_->sPanel1->show();
        ui_->sPanel1->raise();
    }
    const int page = ui_->sPageControl2->currentIndex();
    if (page >= 0 && page < 4 && pageHooks_[std::size_t(page)].cancelar) pageHooks_[std::size_t(page)].cancelar();
    setMode(Mode::Browse);
    Habilita();
    QWidget *registerPage = activePage(ui_->sPageControl2);
    ControlarComponentesDeUmTab(registerPage, false);
    LimparComponentesDeUmTab(registerPage);
    RetornaIndex(registerPage);
    invoice().cancelar();
    // Every required mark sits on the caption of a field (its buddy label).
    for (QLabel *caption : findChildren<QLabel *>()) {
        if (caption->buddy()) CamposPreenchidos(caption);
    }
}

void TForm2::Habilita() {
    const bool editingMode = editing();
    if (!editingMode && mode() != Mode::Browse) return;
    QWidget *const menu[] = {ui_->sbtnEmitente, ui_->sbtnCliente, ui_->sSpeedButton1,
                             ui_->sbtnProduto,  ui_->sbtnNFe,     ui_->sbtnConfig};
    if (editingMode) {
        ui_->btnNovo->setEnabled(false);
        ui_->btnEditar->setEnabled(false);
        ui_->btnSalvar->setEnabled(true);
        ui_->btnCancelar->setEnabled(true);
        for (QWidget *button : menu) button->setEnabled(false);
        for (QWidget *button : {ui_->sBitBtn3, ui_->sBitBtn4, ui_->sBitBtn5, ui_->sBitBtn6}) button->setEnabled(false);
    } else {
        ui_->btnNovo->setEnabled(true);
        ui_->btnSalvar->setEnabled(false);
        ui_->btnCancelar->setEnabled(false);
        for (QWidget *button : menu) button->setEnabled(true);
    }
    for (const PageHooks &hooks : pageHooks_) {
        if (hooks.pesquisas) hooks.pesquisas(!editingMode);
    }
}

void TForm2::HabilitaNovoNFE() { invoice().HabilitaNovoNFE(); }

void TForm2::ControlarComponentesDeUmTab(QWidget *MeuTab, bool MeuEnabled) {
    if (!MeuTab) return;
    const int tag = tagOf(MeuTab);
    for (QWidget *w : findChildren<QWidget *>()) {
        if (IsEditable(w) && w->property("Tag").isValid() && tagOf(w) == tag) w->setEnabled(MeuEnabled);
    }
}

void TForm2::LimparComponentesDeUmTab(QWidget *MeuTab) {
    if (!MeuTab) return;
    const int tag = tagOf(MeuTab);
    for (QWidget *w : findChildren<QWidget *>()) {
        if (w->property("Tag").isValid() && tagOf(w) == tag) ClearText(w);
    }
}

void TForm2::RetornaIndex(QWidget *MeuTab) {
    if (!MeuTab) return;
    const int tag = tagOf(MeuTab);
    for (QWidget *w : findChildren<QWidget *>()) {
        if (!w->property("Tag").isValid() || tagOf(w) != tag) continue;
        if (auto *lookup = qobject_cast<LookupComboBox *>(w)) {
            lookup->setKeyValue(QVariant());
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            combo->setCurrentIndex(-1);
        }
    }
}

void TForm2::LimparComponentes() {
    for (QWidget *w : findChildren<QWidget *>()) {
        if (auto *amount = qobject_cast<CurrencyEdit *>(w)) {
            amount->setValue(Decimal());
        } else if (auto *date = qobject_cast<OptionalDateEdit *>(w)) {
            date->setDate(QDate());
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            if (!qobject_cast<QComboBox *>(w->parentWidget())) edit->clear();
        } else if (auto *lookup = qobject_cast<LookupComboBox *>(w)) {
            lookup->setKeyValue(QVariant());
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            combo->setCurrentIndex(-1);
        } else if (auto *list = qobject_cast<QTreeWidget *>(w)) {
            list->clear();
        }
    }
}

void TForm2::sPageControl2Change() {
    // The settings are left by any other page: the settings' Save no longer stands.
    if (mode() == Mode::Config && ui_->sPageControl2->currentWidget() != ui_->sTabSheet7) {
        setMode(Mode::Browse);
        Habilita();
    }
    LimparComponentes();
    ControlarComponentesDeUmTab(activePage(ui_->sPageControl2), false);
    ControlarComponentesDeUmTab(invoice().currentInnerPage(), false);
    // Back on the invoices, the page shows again the order its list has selected, which "Editar"
    // edits: left emptied, it would be edited (and saved) without its issuer, customer or items.
    if (orders_ && mode() == Mode::Browse && ui_->sPageControl2->currentWidget() == ui_->sTabNFe)
        orders_->sDBGrid1ScrollData();
}

QLabel *TForm2::captionOf(const QWidget *field) const {
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label->buddy() == field) return label;
    }
    return nullptr;
}

bool TForm2::CamposObrigatorios(const QList<QWidget *> &checked, const QList<QWidget *> &missing,
                                const QString &message, const QList<std::pair<QWidget *, QString>> &refused) {
    for (QWidget *field : checked) CamposPreenchidos(captionOf(field));
    for (QWidget *field : missing) CamposNaoPreenchidos(captionOf(field));
    for (const auto &[field, reason] : refused) CamposNaoPreenchidos(captionOf(field));
    if (missing.isEmpty() && refused.isEmpty()) return true;
    QStringList lines;
    if (!missing.isEmpty()) lines << message << camposFaltando(missing);
    for (const auto &[field, reason] : refused) lines << captionText(field) + QStringLiteral(": ") + reason;
    UserQuestions::current().inform(lines.join(QLatin1Char('\n')), UserQuestions::Icon::Information,
                                    QStringLiteral("Atenção!"));
    return false;
}

QString TForm2::captionText(const QWidget *field) const {
    const QLabel *label = captionOf(field);
    QString text = label ? label->text().trimmed() : QString();
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QLatin1Char('*'))) text.chop(1);
    text = text.trimmed();
    return text.isEmpty() || !field->accessibleName().isEmpty() ? field->accessibleName() : text;
}

QString TForm2::camposFaltando(const QList<QWidget *> &fields) const {
    const auto caption = [this](const QWidget *field) { return captionText(field); };
    // The innermost tab page the user chooses (the main page control's tabs are hidden).
    const auto page = [](const QWidget *field) {
        for (const QWidget *w = field; w && w->parentWidget(); w = w->parentWidget()) {
            auto *stack = qobject_cast<const QStackedWidget *>(w->parentWidget());
            auto *tabs = stack ? qobject_cast<const QTabWidget *>(stack->parentWidget()) : nullptr;
            if (tabs && tabs->tabBar()->isVisibleTo(tabs)) {
                return tabs->tabText(tabs->indexOf(const_cast<QWidget *>(w))).remove(QLatin1Char('&'));
            }
        }
        return QString();
    };
    QStringList pages;
    QHash<QString, QStringList> captions;
    for (const QWidget *field : fields) {
        const QString title = page(field);
        if (!captions.contains(title)) pages << title;
        captions[title] << caption(field);
    }
    QStringList groups;
    for (const QString &title : pages) {
        const QString list = captions.value(title).join(QStringLiteral(", "));
        groups << (title.isEmpty() ? list : title + QStringLiteral(": ") + list);
    }
    return groups.join(QStringLiteral("; "));
}

int TForm2::EscalaDoMenu(int alturaTela) {
    return static_cast<int>(std::nearbyint((alturaTela - 868) / 868.0 * 100 + 98));
}

QString TForm2::VersaoExe() {
#ifdef QVNFE_VERSION
    return QStringLiteral(QVNFE_VERSION);
#else
    return QString();
#endif
}

bool TForm2::SalvarAdiado(DeferredSave save, bool wholeDraw) {
    if (!formSalvando_) formSalvando_ = std::make_unique<TFormSalvando>(this);
    pendingSave_ = std::move(save);
    lastSaveCommitted_ = false;
    const int draw = random_(9999);
    TSalva_Nota.setInterval(wholeDraw ? draw : draw / 2);
    TSalva_Nota.start();
    formSalvando_->exec();
    // However the window ended, the prepared save runs exactly once.
    if (pendingSave_) TSalva_NotaTimer();
    return lastSaveCommitted_;
}

void TForm2::TSalva_NotaTimer() {
    TSalva_Nota.stop();
    if (!pendingSave_) {
        if (formSalvando_) formSalvando_->hide();
        return;
    }
    const DeferredSave save = std::move(*pendingSave_);
    pendingSave_.reset();
    QString error;
    lastSaveCommitted_ = ranThrough<QvNFeError>(save, &error);
    if (formSalvando_ && formSalvando_->isVisible()) formSalvando_->done(lastSaveCommitted_ ? 1 : 0);
    if (!lastSaveCommitted_) {
        qWarning().noquote() << "Deferred save failed:" << error;
        UserQuestions::current().inform(
            QStringLiteral("Erro ao salvar os dados.\r") + error + QStringLiteral("\rVerifique e tente novamente..."),
            UserQuestions::Icon::Error);
    }
}

void TForm2::closeEvent(QCloseEvent *event) {
    if (pendingSave_) {
        // What the user saved is written before the window goes.
        TSalva_NotaTimer();
    } else if (askBeforeClosing_ && editing() &&
               !UserQuestions::current().askYesNo(
                   QStringLiteral("Existem alterações não salvas. Deseja sair assim mesmo?"), false)) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TForm2::closeWithoutQuestion() {
    askBeforeClosing_ = false;
    close();
}

void TForm2::CarregarConfiguracao() {
    settings().mostrarConfiguracoes(::CarregarConfiguracao(PasswordScope::RemoteOnly));
}
