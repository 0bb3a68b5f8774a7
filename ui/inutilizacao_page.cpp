#include "ui/inutilizacao_page.h"

#include "common/user_questions.h"
#include "engine/database/emitente_records.h"
#include "engine/database/list_queries.h"
#include "engine/database/pedido_records.h"
#include "engine/database/sql_statement.h"
#include "engine/events/authority_texts.h"
#include "engine/orders/order_rules.h"
#include "ui/field_behaviours.h"
#include "ui/lookup_combo_box.h"
#include "ui/notices.h"
#include "ui/order_list.h"
#include "ui/page_frame.h"
#include "ui/panel_colours.h"
#include "ui/search_family.h"
#include "ui/titled_columns.h"
#include "ui_inutilizacao_page.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace {

const QString kAtencao = QStringLiteral("Atenção!");
const QString kJustificativa =
    QStringLiteral("O campo Justificativa deve conter no mínimo 15 dígitos e no máximo 255 dígitos.");
const QString kAno = QStringLiteral("O campo Ano deve conter 2 dígitos.(Ex.: 2016 = 16).");
const QString kFaltaVermelho = QStringLiteral(
    "Campo(s) obrigatório(s) não prenchido(s), verifique o preenchimento dos campos em vermelho e tente "
    "novamente...");

}  // namespace

InutilizacaoPage::InutilizacaoPage(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::InutilizacaoPage>()) {
    ui_->setupUi(this);
}

InutilizacaoPage::~InutilizacaoPage() = default;

QTabWidget *InutilizacaoPage::settingsTabs() const {
    for (QWidget *holder = parentWidget(); holder; holder = holder->parentWidget()) {
        if (auto *tabs = qobject_cast<QTabWidget *>(holder)) return tabs;
    }
    return nullptr;
}

void InutilizacaoPage::mostrarConfiguracoes(const Configuracoes &c) {
    ui_->sEdit69->setText(c.xServico);
    ui_->sEdit104->setText(c.VersaoXMLInut);
}

void InutilizacaoPage::lerConfiguracoes(Configuracoes &c) const {
    c.xServico = ui_->sEdit69->text();
    c.VersaoXMLInut = ui_->sEdit104->text();
}

void InutilizacaoPage::attach(PageFrame &frame) {
    frame_ = &frame;
    ui_->sDBLookupComboBox5->setLookup(&frame_->referenceLists().qryUF, 0, 1);
    ui_->sEdit105->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,2}")), ui_->sEdit105));
    new TitledColumns(&qryEmitente_Inut,
                      {{QStringLiteral("NOME_CONTRIBUINTE"), QStringLiteral("Nome")},
                       {QStringLiteral("CGC"), QStringLiteral("CNPJ")},
                       {QStringLiteral("UF"), QStringLiteral("UF")}},
                      ui_->DBGrid9);
    new TitledColumns(&QryInutilizacao,
                      {{QStringLiteral("CNPJ"), QStringLiteral("CNPJ")},
                       {QStringLiteral("NUM_PROT_NF"), QStringLiteral("Protocolo")},
                       {QStringLiteral("DATAHORA_INUT"), QStringLiteral("Data")},
                       {QStringLiteral("ANO"), QStringLiteral("Ano")},
                       {QStringLiteral("NUM_INI"), QStringLiteral("Nº Inicial")},
                       {QStringLiteral("NUM_FIN"), QStringLiteral("Nº Final")}},
                      ui_->sDBGrid4);
    ui_->sDBGrid4->horizontalHeader()->setStretchLastSection(true);
    frame_->registerList(QryInutilizacao, ListaInutilizacoes());

    SearchFamily::Member emitente;
    emitente.field = ui_->sEdit83;
    emitente.routine = [this] { PesquisaEmitenteInut(); };
    emitente.query = &qryEmitente_Inut;
    emitente.panel = ui_->sPanel25;
    emitente.grid = ui_->DBGrid9;
    emitente.onPage = [this] { return frame_->shownPage() == 4 && settingsTabs()->currentWidget() == this; };
    emitente.guard = [this] { return frame_->firstActivationDone(); };
    emitente.disablesEditar = true;
    emitente.place = [this] {
        QWidget *panel = ui_->sPanel25;
        const QPoint at = ui_->sEdit83->mapTo(panel->parentWidget(), QPoint(0, ui_->sEdit83->height() + 2));
        const int room = panel->parentWidget()->width() - at.x() - 4;
        panel->setGeometry(at.x(), at.y(), std::min(700, room), 220);
        const int widths[] = {430, 150, 200};
        int i = 0;
        for (int c = 0; c < ui_->DBGrid9->model()->columnCount() && i < 3; ++c) {
            if (!ui_->DBGrid9->isColumnHidden(c)) ui_->DBGrid9->setColumnWidth(c, widths[i++]);
        }
    };
    emitente.pick = [this] { DBGrid9DblClick(); };
    emitente.attached = true;
    frame_->searches().addMember(emitente);
    // After the family's own filter, so that this one sees the keys first.
    ui_->sEdit83->installEventFilter(this);

    connect(ui_->sBitBtn8, &QAbstractButton::clicked, this, &InutilizacaoPage::sBitBtn8Click);
}

// Enter and Escape move between the fields, as in the page's other fields; Enter opens the issuer
// list instead while it holds issuers.
bool InutilizacaoPage::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress || watched != ui_->sEdit83) return false;
    auto *field = ui_->sEdit83;
    const int key = static_cast<QKeyEvent *>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (key != Qt::Key_Escape && !(enter && (field->text().isEmpty() || qryEmitente_Inut.rowCount() == 0)))
        return false;
    if (QWidget *next = FieldBehaviours::nextControl(field, enter)) next->setFocus();
    return true;
}

void InutilizacaoPage::I1Click() {
    OrderList &orders = *orders_;
    const int row = orders.currentRow();
    if (row < 0) return;
    const int cod = orders.pedidos().codPedidos(row);
    // The order as it stands now, not as the list last read it.
    Pedido p;
    try {
        LerPedido(frame_->dm(), cod, p);
    } catch (const DatabaseError &e) {
        UserQuestions::current().inform(e.message(), UserQuestions::Icon::Information, kAtencao);
        return;
    }
    const QString recusa = MotivoRecusa(situacaoDoPedido(p), AcaoPedido::Inutilizar);
    if (!recusa.isEmpty()) {
        UserQuestions::current().inform(recusa, UserQuestions::Icon::Information, kAtencao);
        orders.refreshList(cod);
        return;
    }

    frame_->sbtnConfigClick();
    frame_->showPage(4);
    settingsTabs()->setCurrentWidget(this);
    SearchFamily &family = frame_->searches();
    family.setAttached(ui_->sEdit83, false);
    ui_->sEdit83->setText(p.CNPJ_EMITENTE);
    ui_->sEdit74->setText(p.SERIE_NF);
    ui_->sEdit81->setText(p.MODELO_NF);
    ui_->sEdit64->setText(p.NUM_NF.trimmed());
    ui_->sEdit65->setText(p.NUM_NF.trimmed());
    ui_->sDBLookupComboBox5->setKeyValue(p.COD_UF_EMITENTE ? QVariant(*p.COD_UF_EMITENTE) : QVariant());
    frame_->CarregarConfiguracao();
    family.setAttached(ui_->sEdit83, true);
}

void InutilizacaoPage::sBitBtn8Click() {
    // Counted as the request will carry it: cleaned, line breaks as blanks, no blank at either end.
    const qsizetype justificativa = TextoLimpo(ui_->sMemo6->toPlainText()).size();
    if (justificativa < 15 || justificativa > 255) {
        UserQuestions::current().inform(kJustificativa, UserQuestions::Icon::None);
        return;
    }
    static const QRegularExpression ano(QStringLiteral("^[0-9]{2}$"));
    if (!ano.match(ui_->sEdit105->text()).hasMatch()) {
        UserQuestions::current().inform(kAno, UserQuestions::Icon::None);
        return;
    }
    if (!TodosCamposPreenchidosInut() || !InutilizacaoNFE()) return;
    // The list shows the voided orders (the marking itself went with the stored row).
    OrderList &orders = *orders_;
    if (orders.pedidos().isOpen()) {
        const int row = orders.currentRow();
        orders.refreshList(row >= 0 ? orders.pedidos().codPedidos(row) : 0);
    }
    frame_->LimparComponentesDeUmTab(settingsTabs()->currentWidget());
}

bool InutilizacaoPage::TodosCamposPreenchidosInut() {
    const auto vazio = [](const QWidget *w) {
        if (auto *edit = qobject_cast<const QLineEdit *>(w)) return edit->text().trimmed().isEmpty();
        if (auto *memo = qobject_cast<const QPlainTextEdit *>(w)) return memo->toPlainText().trimmed().isEmpty();
        if (auto *lookup = qobject_cast<const LookupComboBox *>(w)) return !lookup->keyValue().isValid();
        return false;
    };
    const QList<QWidget *> campos = {ui_->sEdit83, ui_->sEdit74, ui_->sEdit81, ui_->sEdit105,
                                     ui_->sEdit64, ui_->sEdit65, ui_->sEdit69, ui_->sDBLookupComboBox5,
                                     ui_->sMemo6};
    QList<QWidget *> faltando;
    for (QWidget *campo : campos) {
        if (vazio(campo)) faltando << campo;
    }
    return frame_->CamposObrigatorios(campos, faltando, kFaltaVermelho);
}

bool InutilizacaoPage::InutilizacaoNFE() {
    frame_->clearAnswer();
    DadosInutilizacao dados;
    dados.CNPJ = ui_->sEdit83->text();
    dados.SERIE = ui_->sEdit74->text();
    dados.MODELO = ui_->sEdit81->text();
    dados.ANO = ui_->sEdit105->text();
    dados.NUM_INI = ui_->sEdit64->text();
    dados.NUM_FIN = ui_->sEdit65->text();
    dados.SERVICO = ui_->sEdit69->text();
    dados.VERSAO = ui_->sEdit104->text();
    dados.COD_UF = ui_->sDBLookupComboBox5->keyValue().toInt();
    dados.JUSTIFICATIVA = ui_->sMemo6->toPlainText();
    // The files go to the folder of the issuer whose range is voided, found by its CNPJ.
    ultimaInutilizacao_ = ::InutilizacaoNFE(frame_->dm(), dados, ambiente_);
    informAll(ultimaInutilizacao_.avisos);
    MostrarRetorno(ultimaInutilizacao_.painel);
    if (!ultimaInutilizacao_.ok) return false;
    QString error;
    if (!QryInutilizacao.refresh(frame_->dm(), &error))
        informNotRead(QStringLiteral("A lista de inutilizações não pôde ser lida"), error);
    ui_->sDBLookupComboBox5->setKeyValue(QVariant());
    return true;
}

void InutilizacaoPage::MostrarRetorno(const PainelRetorno &painel) {
    if (!painel.visivel) return;
    QFont memo = ui_->sMemo7->font();
    memo.setPointSize(11);
    ui_->sMemo7->setFont(memo);
    Colorir(ui_->sMemo7, QPalette::Text, CorDoPainel(painel.cor, QPalette::Text));
    // Each attempt's lines below those of the earlier ones.
    for (const QString &linha : painel.linhas) ui_->sMemo7->appendPlainText(linha);
    ui_->sPanel35->show();
    ui_->Label48->show();
    ui_->Label48->setText(painel.legenda);
    Colorir(ui_->Label48, QPalette::WindowText, CorDoPainel(painel.cor, QPalette::WindowText));
}

void InutilizacaoPage::PesquisaEmitenteInut() {
    QString error;
    if (!qryEmitente_Inut.open(frame_->dm(), PesquisaEmitentesPorCnpj(ui_->sEdit83->text()), &error))
        informNotRead(QStringLiteral("A pesquisa não pôde ser feita"), error);
    frame_->searches().showFound(ui_->sEdit83);
}

void InutilizacaoPage::DBGrid9DblClick() {
    if (qryEmitente_Inut.rowCount() == 0) return;
    const int row = std::max(0, ui_->DBGrid9->currentIndex().row());
    const QSqlRecord registro = qryEmitente_Inut.record(row);
    EmitenteInutilizacao e;
    try {
        CarregarEmitenteInutilizacao(registro, e);
    } catch (const DatabaseError &failure) {
        informNotRead(QStringLiteral("O emitente escolhido não pôde ser lido"), failure.message());
        return;
    }
    ui_->sPanel25->hide();
    SearchFamily &family = frame_->searches();
    family.setAttached(ui_->sEdit83, false);
    ui_->sEdit83->setText(e.CGC);
    ui_->sEdit74->setText(e.SERIE_NF);
    ui_->sEdit81->setText(e.MODELO_NF);
    const QVariant uf = registro.value(QStringLiteral("COD_UF"));
    ui_->sDBLookupComboBox5->setKeyValue(uf.isNull() ? QVariant() : uf);
    family.setAttached(ui_->sEdit83, true);
    ui_->sEdit83->setFocus();
}
