#include "ui/main_window.h"

#include "ui_main_window.h"

#include "common/app_folder.h"
#include "common/ini_file.h"
#include "common/user_questions.h"
#include "engine/configuration.h"
#include "engine/text_helpers.h"
#include "engine/update/atualizacao_ftp.h"
#include "ui/billing_page.h"
#include "ui/currency_edit.h"
#include "ui/exception_log.h"
#include "ui/field_behaviours.h"
#include "ui/form_salvando.h"
#include "ui/form_splash.h"
#include "ui/import_declarations.h"
#include "ui/inutilizacao_page.h"
#include "ui/lookup_combo_box.h"
#include "ui/optional_date_edit.h"
#include "ui/order_page.h"
#include "ui/radio_group.h"
#include "ui/references_page.h"
#include "ui/register_pages.h"
#include "ui/search_family.h"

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

const QString kBrowse = QStringLiteral("Browse");
const QString kNovo = QStringLiteral("Novo");
const QString kEditar = QStringLiteral("Editar");
const QString kConfig = QStringLiteral("Config");

constexpr int kMemoLimit = 960;

// The invoice controls that HabilitaNovoNFE enables (sEdit35 is handled apart).
const char *const kInvoiceControls[] = {
    "sEdit66",
    "sDateEdit1",
    "sDateEdit2",
    "sTimePicker1",
    "sTimePicker2",
    "sComboBox11",
    "sComboBox12",
    "sComboBox13",
    "sComboBox14",
    "sComboBox17",
    "sDBLookupComboBox1",
    "sComboBox16",
    "sComboBox18",
    "sComboBox7",
    "sDBLookupComboBox12",
    "sComboBox2",
    "sCheckBox3",
    "sCheckBox4",
    "sEdit49",
    "sEdit122",
    "sEdit123",
    "sComboBox25",
    "sComboBox26",
    "sEdit89",
    "sEdit97",
    "sComboBox3",
    "sEdit102",
    "sEdit93",
    "sEdit98",
    "sComboBox4",
    "sEdit101",
    "sEdit94",
    "sEdit96",
    "sEdit95",
    "sEdit99",
    "sCurrencyEdit9",
    "sCurrencyEdit10",
    "sEdit100",
    "sEdit103",
    "sCurrencyEdit13",
    "sCurrencyEdit14",
    "sCurrencyEdit15",
    "sCurrencyEdit16",
    "sDateEdit3",
    "sBitBtn10",
    "sListView2",
    "sMemo1",
    "sMemo2",
    "Valor_Outros",
    "sEdit22",
    "sEdit31",
    "sEdit70",
    "Subtotal",
    "sButton1",
    "sButton10",
    "sComboBox19",
    "Base_ICMS",
    "Aliquota_ICMS",
    "Valor_ICMS",
    "sComboBox5",
    "sDBLookupComboBox14",
    "Base_IPI",
    "Aliquota_IPI",
    "Valor_IPI",
    "sEdit6",
    "sEdit120",
    "sDBLookupComboBox15",
    "Valor_PIS",
    "Aliquota_PIS",
    "Base_PIS",
    "sDBLookupComboBox16",
    "Base_COFINS",
    "Aliquota_COFINS",
    "Valor_COFINS",
    "sDBLookupComboBox17",
    "sCurrencyEdit32",
    "sCurrencyEdit33",
    "sCurrencyEdit34",
    "sCurrencyEdit35",
    "sButton9",
    "sListView1",
    "sButton4",
    "sCurrencyEdit5",
    "sCurrencyEdit6",
    "sCurrencyEdit7",
    "sCurrencyEdit8",
    "sCurrencyEdit17",
    "sCurrencyEdit18",
    "sCurrencyEdit19",
    "sCurrencyEdit20",
    "sCurrencyEdit21",
    "sCurrencyEdit22",
    "sCurrencyEdit23",
    "sCurrencyEdit24",
    "sCurrencyEdit25",
    "sCurrencyEdit26",
    "sCurrencyEdit28",
    "sCurrencyEdit29",
    "sCurrencyEdit31",
};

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

// A note of at most kMemoLimit characters: what is typed or pasted beyond is cut.
void LimitMemo(QPlainTextEdit *memo) {
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo] {
        const QString text = memo->toPlainText();
        if (text.size() <= kMemoLimit) return;
        QTextCursor cursor = memo->textCursor();
        const int position = std::min<int>(cursor.position(), kMemoLimit);
        memo->setPlainText(text.left(kMemoLimit));
        cursor = memo->textCursor();
        cursor.setPosition(position);
        memo->setTextCursor(cursor);
    });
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

// A page whose content may not fit the window scrolls: the content, its layout and the panels that
// float over it, moves into a scroll area that fills the page. Everything stays within the window
// while it moves, so names, Tags and the focus order are kept.
void RolarQuandoNaoCouber(QWidget *pagina) {
    QLayout *layout = pagina->layout();
    if (!layout) return;
    auto *conteudo = new QWidget(pagina);
    conteudo->setObjectName(pagina->objectName() + QStringLiteral("_conteudo"));
    const QList<QWidget *> flutuantes = pagina->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    conteudo->setLayout(layout);  // takes it from the page, with the widgets it holds
    for (QWidget *painel : flutuantes) {
        if (painel == conteudo || painel->parentWidget() != pagina) continue;
        const bool oculto = painel->isHidden();
        painel->setParent(conteudo);
        painel->setHidden(oculto);
    }
    auto *rolagem = new QScrollArea(pagina);
    rolagem->setObjectName(pagina->objectName() + QStringLiteral("_rolagem"));
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setWidget(conteudo);
    auto *preenche = new QVBoxLayout(pagina);
    preenche->setContentsMargins(0, 0, 0, 0);
    preenche->addWidget(rolagem);
    // The sizes that the layouts above took before, of a hidden page too, no longer stand.
    for (QWidget *acima = pagina; acima; acima = acima->parentWidget()) acima->updateGeometry();
}

}  // namespace

TForm2 *Form2() { return gForm2; }

TForm2::TForm2(TDM1 &dm, QWidget *parent, RandomSource random)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TForm2>()), dm_(dm), random_(std::move(random)) {
    if (!random_) random_ = [](int limit) { return NumeroAleatorio(limit); };
    ui_->setupUi(this);
    gForm2 = this;
    FormCreate();
}

TForm2::~TForm2() {
    deletePages();
    if (gForm2 == this) gForm2 = nullptr;
}

void TForm2::deletePages() {
    // The pages watch the window's widgets through event filters and connections and reach the
    // window's members from there. The widgets go last (in QWidget's destructor), after the
    // members, and the events and signals of their going would find a page or a window half
    // destroyed. So the pages go first, while all they reach still stands, taking their filters
    // and connections with them, and nothing of the window's own hears its widgets go.
    const std::initializer_list<QObject *> pages = {inutilizacao_, importDeclarations_, references_, billing_,
                                                    orders_,       registers_,          searches_,   fieldBehaviours_};
    for (QObject *page : pages) delete page;
    for (QObject *child : findChildren<QObject *>()) QObject::disconnect(child, nullptr, this, nullptr);
}

void TForm2::FormCreate() {
    ModoTela.clear();
    ui_->sPanel1->raise();
    ui_->sPanel2->hide();
    if (const QScreen *tela = screen()) EscalarMenu(ui_->sPanel47, EscalaDoMenu(tela->geometry().height()));
    // On a small screen (1366 x 768) the registers, the settings and each of the invoice's pages
    // scroll, while the order list and the button bar stay in view.
    for (QWidget *pagina : {ui_->sTabEmitente, ui_->sTabCliente, ui_->sTabProduto, ui_->sTabSheet7}) {
        RolarQuandoNaoCouber(pagina);
    }
    for (int i = 0; i < ui_->sPageControl3->count(); ++i) RolarQuandoNaoCouber(ui_->sPageControl3->widget(i));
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
    connect(ui_->sBitBtn1, &QAbstractButton::clicked, this, &TForm2::ChoosePath);
    connect(ui_->sBitBtn2, &QAbstractButton::clicked, this, &TForm2::ChoosePath);
    connect(ui_->LinkLabel1, &QLabel::linkActivated, this, &TForm2::LinkLabel1LinkClick);
    connect(ui_->sBitBtn13, &QAbstractButton::clicked, this, &TForm2::sBitBtn13Click);
    connect(ui_->sBitBtn14, &QAbstractButton::clicked, this, &TForm2::sBitBtn14Click);
    connect(ui_->sBitBtn15, &QAbstractButton::clicked, this, &TForm2::sBitBtn15Click);
    connect(ui_->sRadioGroup1, &RadioGroup::itemIndexChanged, this, &TForm2::sRadioGroup1Change);

    ui_->sEdit119->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), ui_->sEdit119));
    LimitMemo(ui_->sMemo8);
    LimitMemo(ui_->sMemo9);
    // The maker's web address is not known here: the link stays empty.
    ui_->LinkLabel1->clear();

    fieldBehaviours_ = new FieldBehaviours(this);
    fieldBehaviours_->install();

    registerList(qryUF, QStringLiteral("select COD_UF_IBGE, DESC_UF from UF order by DESC_UF"));
    registerList(QryUFNfe, QStringLiteral("select COD_UF_IBGE, DESC_UF from UF order by DESC_UF"));
    registerList(qryMunicipio,
                 QStringLiteral("select COD_MUN, COD_MUN_IBGE, DESC_MUN from MUNICIPIO order by DESC_MUN"));
    registerList(qryPais, QStringLiteral("select COD_PAIS_BACEN, DESC_PAIS from PAISES order by DESC_PAIS"));
    registerList(qryCFOP,
                 QStringLiteral("select COD_CFOP_CODIGO, DESC_OPERACAO from CFOP_CODIGO order by COD_CFOP_CODIGO"));
    const QString taxCodes = QStringLiteral(
        "select COD_SITUACAO_TRIBUTARIA, COD_ST, DESCRICAO from SITUACAO_TRIBUTARIA where %1 = 1 and ENABLED = 1 "
        "order by COD_ST");
    registerList(qrySit_Trib_ICMS, taxCodes.arg(QStringLiteral("ICMS")));
    registerList(qrySit_Trib_IPI, taxCodes.arg(QStringLiteral("IPI")));
    registerList(qrySIT_Trib_COFINS, taxCodes.arg(QStringLiteral("COFINS")));
    registerList(qrySit_Trib_PIS, taxCodes.arg(QStringLiteral("PIS")));
    searches_ = new SearchFamily(*this);
    registers_ = new RegisterPages(*this);
    orders_ = new OrderPage(*this);
    billing_ = new BillingPage(*this);
    references_ = new ReferencesPage(*this);
    importDeclarations_ = new ImportDeclarations(*this);
    inutilizacao_ = new InutilizacaoPage(*this);
}

void TForm2::setSplash(TFSplash *splash) { splash_ = splash; }

void TForm2::registerList(ListModel &model, const QString &sql) { lists_.append({&model, sql}); }

void TForm2::setPageHooks(int page, PageHooks hooks) {
    if (page >= 0 && page < int(pageHooks_.size())) pageHooks_[std::size_t(page)] = std::move(hooks);
}

void TForm2::openLists() {
    for (const auto &[model, sql] : lists_) {
        QString error;
        if (!model->open(dm_, sql, {}, &error)) qWarning().noquote() << "List not opened:" << error;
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
    ui_->sPanel30->hide();
    ui_->Label182->hide();
    ui_->Label166->hide();
    ui_->sPageControl2->tabBar()->hide();
    ui_->sPageControl3->setTabVisible(ui_->sPageControl3->indexOf(ui_->sTabSheet18), false);
    ui_->sPageControl3->setTabVisible(ui_->sPageControl3->indexOf(ui_->sTabSheet19), false);
    ui_->sPageControl8->setTabVisible(ui_->sPageControl8->indexOf(ui_->sTabSheet23), false);
    ui_->sPageControl8->setTabVisible(ui_->sPageControl8->indexOf(ui_->sTabSheet24), false);
    ui_->sPageControl7->setTabVisible(ui_->sPageControl7->indexOf(ui_->sTabSheet20), false);
    ui_->sPageControl7->setTabVisible(ui_->sPageControl7->indexOf(ui_->sTabSheet21), false);
    VersaoAplicativo = VersaoExe();
    ui_->sLabel37->setText(VersaoAplicativo);
    for (QWidget *button : {static_cast<QWidget *>(ui_->btnAbrir), static_cast<QWidget *>(ui_->sBitBtn5),
                            static_cast<QWidget *>(ui_->sBitBtn6), static_cast<QWidget *>(ui_->sBitBtn3),
                            static_cast<QWidget *>(ui_->sBitBtn4)}) {
        button->hide();
    }
    for (QTabWidget *pages : {ui_->sPageControl3, ui_->sPageControl5, ui_->sPageControl8, ui_->sPageControl7}) {
        pages->setCurrentIndex(0);
    }
    if (invoiceSearchHandlers) invoiceSearchHandlers(false);
    ModoEvento.clear();
    ItemEmEdicao = false;
    ExclusaoImportacaoPendente = false;
    ExportacaoNfeProcEmAndamento = false;
    if (!formSalvando_) formSalvando_ = std::make_unique<TFormSalvando>(this);
    ModoTela = kBrowse;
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
    if (!ui_->sCheckBox5->isChecked()) {
        if (idFTP1_) idFTP1_->desconectar();
        return;
    }
    if (ExisteAtualizacao(IdFTP1(), VersaoAplicativo) &&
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
    const ResultadoAtualizacao resultado = AtualizarSistema(dm_, ftp, VersaoAplicativo);
    progresso->TamanhoDownload = 0;
    progresso->sLabel1()->setText(QStringLiteral("Salvando..."));
    progresso->hide();
    // A failed update leaves the program as it was, menu included.
    for (QWidget *button : menu) button->setEnabled(true);
    if (resultado == ResultadoAtualizacao::Atualizado) close();
}

void TForm2::sBitBtn14Click() { IdFTP1().ExecutarScripts(dm_); }

QWidget *TForm2::activePage(const QTabWidget *pages) const { return pages->currentWidget(); }

int TForm2::tagOf(const QObject *object) {
    const QVariant tag = object ? object->property("Tag") : QVariant();
    return tag.isValid() ? tag.toInt() : 0;
}

void TForm2::sbtnEmitenteClick() {
    ui_->sPageControl2->setCurrentIndex(0);
    ui_->sPanel1->hide();
    ui_->sPanel2->show();
    ui_->btnEditar->setEnabled(false);
    ui_->btnNovo->setEnabled(true);
    ui_->sPanel30->hide();
    for (QWidget *button : {static_cast<QWidget *>(ui_->sBitBtn3), static_cast<QWidget *>(ui_->sBitBtn4),
                            static_cast<QWidget *>(ui_->sBitBtn5), static_cast<QWidget *>(ui_->sBitBtn6)}) {
        button->setEnabled(false);
        button->hide();
    }
    ui_->btnAbrir->hide();
    LimparComponentesDeUmTab(ui_->sTabEmitente);
    RetornaIndex(ui_->sTabEmitente);
    if (auto *name = findChild<QLineEdit *>(QStringLiteral("sEdit1"))) name->clear();
}

void TForm2::sbtnConfigClick() {
    ui_->sPanel30->hide();
    ui_->sPanel1->raise();
    ui_->sPageControl2->setCurrentIndex(4);
    ui_->sPanel1->hide();
    ui_->sPanel2->show();
    ui_->btnNovo->setEnabled(false);
    ui_->btnEditar->setEnabled(false);
    ui_->btnSalvar->setEnabled(true);
    ui_->btnCancelar->setEnabled(true);
    ModoTela = kConfig;
    CarregarConfiguracao();
    ui_->sPageControl4->setCurrentIndex(0);
    ui_->sPageControl6->setCurrentIndex(0);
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
    ui_->sPanel30->hide();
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
    ModoTela = ui_->btnNovo->text();
    ui_->btnAbrir->setEnabled(false);
    const int page = ui_->sPageControl2->currentIndex();
    if (page >= 0 && page < 4 && pageHooks_[std::size_t(page)].novo) pageHooks_[std::size_t(page)].novo();
    Habilita();
    ui_->sPanel30->hide();
    QWidget *tab = activePage(ui_->sPageControl2);
    ControlarComponentesDeUmTab(tab, true);
    LimparComponentesDeUmTab(tab);
    RetornaIndex(tab);
}

void TForm2::btnSalvarClick() {
    const int page = ui_->sPageControl2->currentIndex();
    if (ModoTela == kConfig) {
        if (page == 4) {
            const SaveOutcome outcome = SalvarConfiguracao(configuracoesDaTela(), PasswordScope::RemoteOnly);
            // Cancel goes back to the page as it was, its values still to be saved.
            if (outcome == SaveOutcome::Cancelled) return;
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
        if (ModoTela == kNovo && hooks.salvarNovo) hooks.salvarNovo();
        if (ModoTela == kEditar && hooks.salvarEdicao) hooks.salvarEdicao();
    }
    ui_->btnAbrir->setEnabled(true);
}

void TForm2::btnEditarClick() {
    ModoTela = ui_->btnEditar->text();
    Habilita();
    ui_->sPanel30->hide();
    ui_->btnAbrir->setEnabled(false);
    ControlarComponentesDeUmTab(activePage(ui_->sPageControl2), true);
    const int page = ui_->sPageControl2->currentIndex();
    if (page == 0) {
        if (auto *picker = findChild<QWidget *>(QStringLiteral("sBitBtn12"))) picker->setEnabled(true);
        // The tab routine enabled every field; an exempt issuer's "ISENTO" stays as the box says.
        if (ui_->sCheckBox2->isChecked()) ui_->sEdit4->setEnabled(false);
    }
    if (page == 3) {
        HabilitaNovoNFE();
        if (invoiceSearchHandlers) invoiceSearchHandlers(true);
        ui_->sDBGrid1->setEnabled(false);
    }
}

void TForm2::btnCancelarClick() {
    if (ModoTela == kConfig) {
        ui_->sPanel1->show();
        ui_->sPanel1->raise();
    }
    const int page = ui_->sPageControl2->currentIndex();
    if (page == 0) {
        if (auto *picker = findChild<QWidget *>(QStringLiteral("sBitBtn12"))) picker->setEnabled(false);
    }
    if (page >= 0 && page < 4 && pageHooks_[std::size_t(page)].cancelar) pageHooks_[std::size_t(page)].cancelar();
    ModoTela = kBrowse;
    // An event being prepared is dropped with its text.
    ModoEvento.clear();
    for (QPlainTextEdit *memo : {ui_->sMemo3, ui_->sMemo5}) {
        memo->clear();
        memo->setEnabled(false);
    }
    Habilita();
    QWidget *registerPage = activePage(ui_->sPageControl2);
    // The invoice data pages (Tag 4), whichever inner page shows: the events' pages carry Tag 0,
    // the issuer register's, whose fields are not the invoice's.
    QWidget *invoicePage = ui_->tabDadosNFe;
    ControlarComponentesDeUmTab(registerPage, false);
    ControlarComponentesDeUmTab(invoicePage, false);
    LimparComponentesDeUmTab(registerPage);
    LimparComponentesDeUmTab(invoicePage);
    RetornaIndex(invoicePage);
    RetornaIndex(registerPage);
    const char *const lookups[] = {"sEdit35", "sEdit49", "sEdit31", "sEdit22", "sEdit89"};
    if (invoicePage) {
        for (const char *name : lookups) {
            if (auto *w = findChild<QWidget *>(QLatin1String(name))) w->setEnabled(false);
        }
        ui_->btnAbrir->setEnabled(true);
        for (const char *name : {"sListView1", "sListView2", "sButton1", "sButton10"}) {
            if (auto *w = findChild<QWidget *>(QLatin1String(name))) w->setEnabled(false);
        }
        ui_->sDBGrid1->setEnabled(true);
        for (const char *name : lookups) {
            if (auto *edit = findChild<QLineEdit *>(QLatin1String(name))) edit->clear();
        }
    }
    if (ui_->sPageControl3->currentIndex() > 0) ui_->sPageControl3->setCurrentIndex(0);
    if (page == 3 && ui_->sDBGrid1->isVisible() && ui_->sDBGrid1->isEnabled()) {
        ui_->sDBGrid1->setFocus();
        if (MostrarNotas) MostrarNotas();
    }
    if (ui_->sPageControl7->currentIndex() == 1) {
        if (auto *cancel = findChild<QAbstractButton *>(QStringLiteral("sButton10"))) cancel->click();
    }
    if (invoiceSearchHandlers) invoiceSearchHandlers(false);
    ui_->sPageControl3->setTabVisible(ui_->sPageControl3->indexOf(ui_->sTabSheet19), false);
    ui_->sPageControl3->setTabVisible(ui_->sPageControl3->indexOf(ui_->sTabSheet18), false);
    // Every required mark sits on the caption of a field (its buddy label).
    for (QLabel *caption : findChildren<QLabel *>()) {
        if (caption->buddy()) CamposPreenchidos(caption);
    }
}

void TForm2::Habilita() {
    const bool editing = ModoTela == kNovo || ModoTela == kEditar;
    if (!editing && ModoTela != kBrowse) return;
    QWidget *const menu[] = {ui_->sbtnEmitente, ui_->sbtnCliente, ui_->sSpeedButton1,
                             ui_->sbtnProduto,  ui_->sbtnNFe,     ui_->sbtnConfig};
    if (editing) {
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
    if (registerSearchHandlers) registerSearchHandlers(!editing);
}

void TForm2::HabilitaNovoNFE() {
    for (const char *name : kInvoiceControls) {
        if (auto *w = findChild<QWidget *>(QLatin1String(name))) w->setEnabled(true);
    }
    if (ModoTela != kEditar) {
        if (auto *issuer = findChild<QWidget *>(QStringLiteral("sEdit35"))) issuer->setEnabled(true);
    }
}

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
    if (ModoTela == kConfig && ui_->sPageControl2->currentWidget() != ui_->sTabSheet7) {
        ModoTela = kBrowse;
        Habilita();
    }
    LimparComponentes();
    ControlarComponentesDeUmTab(activePage(ui_->sPageControl2), false);
    ControlarComponentesDeUmTab(activePage(ui_->sPageControl3), false);
}

void TForm2::CamposNaoPreenchidos(QWidget *caption) {
    if (!caption) return;
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    caption->setPalette(palette);
    QFont font = caption->font();
    font.setBold(true);
    caption->setFont(font);
}

void TForm2::CamposPreenchidos(QWidget *caption) {
    if (!caption) return;
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
    caption->setPalette(palette);
    QFont font = caption->font();
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    caption->setFont(font);
}

QLabel *TForm2::captionOf(const QWidget *field) const {
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label->buddy() == field) return label;
    }
    return nullptr;
}

bool TForm2::CamposObrigatorios(const QList<QWidget *> &checked, const QList<QWidget *> &missing,
                                const QString &message) {
    for (QWidget *field : checked) CamposPreenchidos(captionOf(field));
    for (QWidget *field : missing) CamposNaoPreenchidos(captionOf(field));
    if (missing.isEmpty()) return true;
    UserQuestions::current().inform(message + QLatin1Char('\n') + camposFaltando(missing),
                                    UserQuestions::Icon::Information, QStringLiteral("Atenção!"));
    return false;
}

QString TForm2::camposFaltando(const QList<QWidget *> &fields) const {
    // The caption as read: without the closing colon; a field whose caption is a mark alone names
    // itself (accessibleName).
    const auto caption = [this](const QWidget *field) {
        const QLabel *label = captionOf(field);
        QString text = label ? label->text().trimmed() : QString();
        while (text.endsWith(QLatin1Char(':')) || text.endsWith(QLatin1Char('*'))) text.chop(1);
        text = text.trimmed();
        return text.isEmpty() || !field->accessibleName().isEmpty() ? field->accessibleName() : text;
    };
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

bool TForm2::SalvarAdiado(DeferredSave save, bool wholeDraw, QSqlRecord *returned) {
    if (!formSalvando_) formSalvando_ = std::make_unique<TFormSalvando>(this);
    pendingSave_ = std::move(save);
    lastSave_ = {};
    const int draw = random_(9999);
    TSalva_Nota.setInterval(wholeDraw ? draw : draw / 2);
    TSalva_Nota.start();
    formSalvando_->exec();
    // However the window ended, the prepared save runs exactly once.
    if (pendingSave_) TSalva_NotaTimer();
    if (returned) *returned = lastSave_.returned;
    return lastSave_.committed;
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
    {
        TransactionScope scope(dm_);
        QSqlRecord row;
        if (!scope.began()) error = scope.error();
        lastSave_.committed = scope.began() && save.run(dm_, &row, &error) && scope.commit(&error);
        lastSave_.returned = lastSave_.committed ? row : QSqlRecord();
    }
    if (formSalvando_ && formSalvando_->isVisible()) formSalvando_->done(lastSave_.committed ? 1 : 0);
    if (!lastSave_.committed) {
        qWarning().noquote() << "Deferred save failed:" << error;
        UserQuestions::current().inform(
            QStringLiteral("Erro ao salvar os dados.\r") + error + QStringLiteral("\rVerifique e tente novamente..."),
            UserQuestions::Icon::Error);
    }
}

void TForm2::closeEvent(QCloseEvent *event) {
    // What the user saved is written before the window goes.
    if (pendingSave_) TSalva_NotaTimer();
    QMainWindow::closeEvent(event);
}

void TForm2::CarregarConfiguracao() { mostrarConfiguracoes(::CarregarConfiguracao(PasswordScope::RemoteOnly)); }

void TForm2::mostrarConfiguracoes(const Configuracoes &c) {
    ui_->sEdit39->setText(c.UserName);
    ui_->sEdit58->setText(c.Password);
    passwordShown_ = c.ConexaoRemota == 1;
    ui_->sRadioGroup1->setItemIndex(c.ConexaoRemota);
    ui_->sEdit59->setText(c.QvFcIbServerName);
    ui_->sEdit63->setText(c.QvFcIbDBPath);
    ui_->sEdit119->setText(c.Prox_NF_Hom);
    ui_->sComboBox9->setCurrentIndex(ui_->sComboBox9->findText(c.UFDestino));
    ui_->sComboBox10->setCurrentIndex(c.ModoTransmissao);
    ui_->sComboBox15->setCurrentIndex(c.AmbieteDestino);
    ui_->sEdit75->setText(c.VersaoXML);
    ui_->sCheckBox1->setChecked(c.RetornoDetalhado);
    ui_->sEdit72->setText(c.CPFCNPJ_Autorizacao);
    ui_->sEdit68->setText(c.PastaNFe);
    ui_->sMemo8->setPlainText(c.Complementares);
    ui_->sMemo9->setPlainText(c.Fisco);
    ui_->sEdit76->setText(c.VersaoXMLEvento);
    ui_->sEdit69->setText(c.xServico);
    ui_->sEdit104->setText(c.VersaoXMLInut);
    ui_->sEdit85->setText(c.CodigoEventoCanc);
    ui_->sEdit86->setText(c.DescricaoEventoCanc);
    ui_->sEdit87->setText(c.CodigoEventoCCe);
    ui_->sEdit88->setText(c.DescricaoEventoCCe);
    QLineEdit *const lines[] = {ui_->sEdit82, ui_->sEdit84, ui_->sEdit90, ui_->sEdit91, ui_->sEdit92};
    for (std::size_t i = 0; i < c.CondUsoCCe.size(); ++i) lines[i]->setText(c.CondUsoCCe[i]);
    ui_->sCheckBox5->setChecked(c.AtualizacaoAuto);
    // Long values are read from their beginning.
    for (QLineEdit *edit : ui_->sTabSheet7->findChildren<QLineEdit *>()) edit->setCursorPosition(0);
}

Configuracoes TForm2::configuracoesDaTela() const {
    Configuracoes c;
    c.UserName = ui_->sEdit39->text();
    c.Password = ui_->sEdit58->text();
    c.ConexaoRemota = ui_->sRadioGroup1->itemIndex();
    c.QvFcIbServerName = ui_->sEdit59->text();
    c.QvFcIbDBPath = ui_->sEdit63->text();
    c.Prox_NF_Hom = ui_->sEdit119->text();
    c.UFDestino = ui_->sComboBox9->currentText();
    c.ModoTransmissao = ui_->sComboBox10->currentIndex();
    c.AmbieteDestino = ui_->sComboBox15->currentIndex();
    c.VersaoXML = ui_->sEdit75->text();
    c.RetornoDetalhado = ui_->sCheckBox1->isChecked();
    c.CPFCNPJ_Autorizacao = ui_->sEdit72->text();
    c.PastaNFe = ui_->sEdit68->text();
    c.Complementares = ui_->sMemo8->toPlainText();
    c.Fisco = ui_->sMemo9->toPlainText();
    c.VersaoXMLEvento = ui_->sEdit76->text();
    c.xServico = ui_->sEdit69->text();
    c.VersaoXMLInut = ui_->sEdit104->text();
    c.CodigoEventoCanc = ui_->sEdit85->text();
    c.DescricaoEventoCanc = ui_->sEdit86->text();
    c.CodigoEventoCCe = ui_->sEdit87->text();
    c.DescricaoEventoCCe = ui_->sEdit88->text();
    const QLineEdit *const lines[] = {ui_->sEdit82, ui_->sEdit84, ui_->sEdit90, ui_->sEdit91, ui_->sEdit92};
    for (std::size_t i = 0; i < c.CondUsoCCe.size(); ++i) c.CondUsoCCe[i] = lines[i]->text();
    c.AtualizacaoAuto = ui_->sCheckBox5->isChecked();
    return c;
}

void TForm2::sRadioGroup1Change(int index) {
    // A local connection needs no password, so the page reads the keyring only once "Remoto" is
    // chosen.
    if (index == 1 && !passwordShown_) {
        passwordShown_ = true;
        if (ui_->sEdit58->text().isEmpty()) ui_->sEdit58->setText(StoredDatabasePassword());
    }
}

void TForm2::ChoosePath() {
    const QObject *button = sender();
    const QString pastaNFe =
        IniFile(CreateIniFile()).readString(QStringLiteral("NFe"), QStringLiteral("PastaNFe"), PastaNFePadrao());
    switch (tagOf(button)) {
        case 10: {
            const std::optional<QString> file = UserQuestions::current().chooseFile(
                UserQuestions::FileChoice::OpenFile, QStringLiteral("Base de Dados"), AppFolder::path(),
                QStringLiteral("Banco de Dados (*)"));
            if (file) ui_->sEdit63->setText(*file);
            break;
        }
        case 11: {
            const std::optional<QString> folder = UserQuestions::current().chooseFile(
                UserQuestions::FileChoice::Folder, QStringLiteral("Pasta NFe"), AppFolder::fromStoredPath(pastaNFe));
            if (folder) ui_->sEdit68->setText(*folder + QLatin1Char('/'));
            break;
        }
        case 0: {
            const std::optional<QString> file = UserQuestions::current().chooseFile(
                UserQuestions::FileChoice::OpenFile, QStringLiteral("Selecionar logo DANFE..."), AppFolder::path(),
                QStringLiteral("Imagens (*.png *.jpg *.jpeg *.bmp)"));
            if (file) {
                if (auto *logo = findChild<QLineEdit *>(QStringLiteral("sEdit77"))) logo->setText(*file);
            }
            break;
        }
        case 12: {
            const std::optional<QString> folder = UserQuestions::current().chooseFile(
                UserQuestions::FileChoice::Folder, QStringLiteral("Pasta NFe"), AppFolder::fromStoredPath(pastaNFe));
            auto *target = findChild<QLineEdit *>(QStringLiteral("sEdit118"));
            auto *name = findChild<QLineEdit *>(QStringLiteral("sEdit2"));  // "Nome Fantasia"
            if (folder && target) {
                // The trade name becomes one folder level: a "/" in it makes no sub-folder.
                QString sub = name ? name->text() : QString();
                sub.replace(QLatin1Char('/'), QLatin1Char('-'));
                target->setText(sub.isEmpty() ? *folder : *folder + QLatin1Char('/') + sub);
            }
            break;
        }
        default:
            break;
    }
}

void TForm2::LinkLabel1LinkClick(const QString &link) {
    const QUrl url(link);
    if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))) {
        QDesktopServices::openUrl(url);
    }
}

void TForm2::sBitBtn15Click() {
    bool ok = false;
    QStringLiteral("A").toInt(&ok);
    // The conversion error goes to the application-wide handler from here: an exception thrown out
    // of a slot would unwind Qt's own frames between the click and the handler, which are built
    // without clean-up and would lose what they hold.
    if (!ok) {
        ApplicationEvents1Exception(ui_->sBitBtn15, QStringLiteral("ConversionError"),
                                    QStringLiteral("'A' is not a valid integer value"));
    }
}
