#include "ui/inutilizacao_page.h"

#include "common/user_questions.h"
#include "engine/database/emitente_records.h"
#include "engine/database/pedido_records.h"
#include "engine/database/sql_statement.h"
#include "engine/events/authority_texts.h"
#include "engine/orders/order_rules.h"
#include "ui/field_behaviours.h"
#include "ui/lookup_combo_box.h"
#include "ui/main_window.h"
#include "ui/order_page.h"
#include "ui/panel_colours.h"
#include "ui/search_family.h"
#include "ui_main_window.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QHeaderView>
#include <QIdentityProxyModel>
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
const QString kEdit83 = QStringLiteral("sEdit83");

// A grid's columns: the listed ones in the listed order with their titles, the rest of the row
// hidden; times as the window shows them.
class Colunas : public QIdentityProxyModel {
public:
    Colunas(ListModel *source, QList<std::pair<QString, QString>> columns, QTableView *grid)
        : QIdentityProxyModel(grid), list_(source), columns_(std::move(columns)), grid_(grid) {
        setSourceModel(source);
        grid->setModel(this);
        connect(this, &QAbstractItemModel::modelReset, this, &Colunas::arrange);
        arrange();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // The source list belongs to the page, which goes before the grid when the window closes.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && sourceModel()) {
            const QString name = sourceModel()->headerData(section, orientation, role).toString();
            for (const auto &[column, title] : columns_) {
                if (column.compare(name, Qt::CaseInsensitive) == 0) return title;
            }
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex &index, int role) const override {
        if (role == Qt::DisplayRole) {
            const QVariant stored = QIdentityProxyModel::data(index, Qt::EditRole);
            if (stored.typeId() == QMetaType::QDateTime)
                return stored.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    void arrange() {
        for (int c = 0; c < columnCount(); ++c) grid_->setColumnHidden(c, true);
        int position = 0;
        for (const auto &entry : columns_) {
            const int c = list_->column(entry.first);
            if (c < 0) continue;
            grid_->setColumnHidden(c, false);
            grid_->horizontalHeader()->moveSection(grid_->horizontalHeader()->visualIndex(c), position++);
            grid_->resizeColumnToContents(c);
        }
    }

    ListModel *list_;
    QList<std::pair<QString, QString>> columns_;
    QTableView *grid_;
};

}  // namespace

InutilizacaoPage::InutilizacaoPage(TForm2 &form) : QObject(&form), form_(form) {
    Ui::TForm2 *ui = form_.form();
    ui->sDBLookupComboBox5->setLookup(&form_.qryUF, 0, 1);
    ui->sEdit105->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,2}")), ui->sEdit105));
    new Colunas(&qryEmitente_Inut,
                {{QStringLiteral("NOME_CONTRIBUINTE"), QStringLiteral("Nome")},
                 {QStringLiteral("CGC"), QStringLiteral("CNPJ")},
                 {QStringLiteral("UF"), QStringLiteral("UF")}},
                ui->DBGrid9);
    new Colunas(&QryInutilizacao,
                {{QStringLiteral("CNPJ"), QStringLiteral("CNPJ")},
                 {QStringLiteral("NUM_PROT_NF"), QStringLiteral("Protocolo")},
                 {QStringLiteral("DATAHORA_INUT"), QStringLiteral("Data")},
                 {QStringLiteral("ANO"), QStringLiteral("Ano")},
                 {QStringLiteral("NUM_INI"), QStringLiteral("Nº Inicial")},
                 {QStringLiteral("NUM_FIN"), QStringLiteral("Nº Final")}},
                ui->sDBGrid4);
    ui->sDBGrid4->horizontalHeader()->setStretchLastSection(true);
    form_.registerList(QryInutilizacao, QStringLiteral("select * from INUTILIZACAO_NF order by COD_INUTILIZACAO"));

    const int lado = ui->sButton2->style()->pixelMetric(QStyle::PM_SmallIconSize) + 8;
    ui->sImage3->setPixmap(ui->sImage3->style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(lado, lado));
    ui->sImage4->setPixmap(ui->sImage4->style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(lado, lado));

    SearchFamily::Member emitente;
    emitente.field = kEdit83;
    emitente.routine = [this] { PesquisaEmitenteInut(); };
    emitente.query = &qryEmitente_Inut;
    emitente.panel = QStringLiteral("sPanel25");
    emitente.grid = QStringLiteral("DBGrid9");
    emitente.onPage = [ui] {
        return ui->sPageControl2->currentIndex() == 4 && ui->sPageControl4->currentWidget() == ui->sTabSheet8;
    };
    emitente.guard = [this] { return form_.firstActivationDone(); };
    emitente.disablesEditar = true;
    emitente.place = [ui] {
        QWidget *panel = ui->sPanel25;
        const QPoint at = ui->sEdit83->mapTo(panel->parentWidget(), QPoint(0, ui->sEdit83->height() + 2));
        const int room = panel->parentWidget()->width() - at.x() - 4;
        panel->setGeometry(at.x(), at.y(), std::min(700, room), 220);
        const int widths[] = {430, 150, 200};
        int i = 0;
        for (int c = 0; c < ui->DBGrid9->model()->columnCount() && i < 3; ++c) {
            if (!ui->DBGrid9->isColumnHidden(c)) ui->DBGrid9->setColumnWidth(c, widths[i++]);
        }
    };
    emitente.pick = [this] { DBGrid9DblClick(); };
    emitente.attached = true;
    form_.searches().addMember(emitente);
    // After the family's own filter, so that this one sees the keys first.
    ui->sEdit83->installEventFilter(this);

    connect(ui->I1, &QAction::triggered, this, &InutilizacaoPage::I1Click);
    connect(ui->sBitBtn8, &QAbstractButton::clicked, this, &InutilizacaoPage::sBitBtn8Click);
    connect(ui->sButton2, &QAbstractButton::clicked, this, &InutilizacaoPage::sButton2Click);
}

// Enter and Escape move between the fields, as in the page's other fields; Enter opens the issuer
// list instead while it holds issuers.
bool InutilizacaoPage::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress || watched != form_.form()->sEdit83) return false;
    auto *field = form_.form()->sEdit83;
    const int key = static_cast<QKeyEvent *>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (key != Qt::Key_Escape && !(enter && (field->text().isEmpty() || qryEmitente_Inut.rowCount() == 0)))
        return false;
    if (QWidget *next = FieldBehaviours::nextControl(field, enter)) next->setFocus();
    return true;
}

void InutilizacaoPage::I1Click() {
    OrderPage &orders = form_.orders();
    const int row = orders.currentRow();
    if (row < 0) return;
    const int cod = orders.QryPedidos.codPedidos(row);
    // The order as it stands now, not as the list last read it.
    Pedido p;
    QString error;
    if (!LerPedido(form_.dm(), cod, p, &error)) {
        UserQuestions::current().inform(error, UserQuestions::Icon::Information, kAtencao);
        return;
    }
    const QString recusa = MotivoRecusa(situacaoDoPedido(p), AcaoPedido::Inutilizar);
    if (!recusa.isEmpty()) {
        UserQuestions::current().inform(recusa, UserQuestions::Icon::Information, kAtencao);
        orders.refreshList(cod);
        return;
    }

    Ui::TForm2 *ui = form_.form();
    form_.sbtnConfigClick();
    ui->sPageControl2->setCurrentIndex(4);
    ui->sPageControl4->setCurrentWidget(ui->sTabSheet8);
    SearchFamily &family = form_.searches();
    family.setAttached(kEdit83, false);
    ui->sEdit83->setText(p.CNPJ_EMITENTE);
    ui->sEdit74->setText(p.SERIE_NF);
    ui->sEdit81->setText(p.MODELO_NF);
    ui->sEdit64->setText(p.NUM_NF.trimmed());
    ui->sEdit65->setText(p.NUM_NF.trimmed());
    ui->sDBLookupComboBox5->setKeyValue(p.COD_UF_EMITENTE ? QVariant(*p.COD_UF_EMITENTE) : QVariant());
    form_.CarregarConfiguracao();
    family.setAttached(kEdit83, true);
}

void InutilizacaoPage::sBitBtn8Click() {
    Ui::TForm2 *ui = form_.form();
    // Counted as the request will carry it: cleaned, line breaks as blanks, no blank at either end.
    const qsizetype justificativa = TextoLimpo(ui->sMemo6->toPlainText()).size();
    if (justificativa < 15 || justificativa > 255) {
        Mensagem(kJustificativa);
        return;
    }
    static const QRegularExpression ano(QStringLiteral("^[0-9]{2}$"));
    if (!ano.match(ui->sEdit105->text()).hasMatch()) {
        Mensagem(kAno);
        return;
    }
    if (!TodosCamposPreenchidosInut() || !InutilizacaoNFE()) return;
    // The list shows the voided orders (the marking itself went with the stored row).
    OrderPage &orders = form_.orders();
    if (orders.QryPedidos.isOpen()) {
        const int row = orders.currentRow();
        orders.refreshList(row >= 0 ? orders.QryPedidos.codPedidos(row) : 0);
    }
    form_.LimparComponentesDeUmTab(ui->sPageControl4->currentWidget());
}

bool InutilizacaoPage::TodosCamposPreenchidosInut() {
    Ui::TForm2 *ui = form_.form();
    const auto vazio = [](const QWidget *w) {
        if (auto *edit = qobject_cast<const QLineEdit *>(w)) return edit->text().trimmed().isEmpty();
        if (auto *memo = qobject_cast<const QPlainTextEdit *>(w)) return memo->toPlainText().trimmed().isEmpty();
        if (auto *lookup = qobject_cast<const LookupComboBox *>(w)) return !lookup->keyValue().isValid();
        return false;
    };
    const QList<QWidget *> campos = {ui->sEdit83, ui->sEdit74, ui->sEdit81, ui->sEdit105,
                                     ui->sEdit64, ui->sEdit65, ui->sEdit69, ui->sDBLookupComboBox5,
                                     ui->sMemo6};
    QList<QWidget *> faltando;
    for (QWidget *campo : campos) {
        if (vazio(campo)) faltando << campo;
    }
    return form_.CamposObrigatorios(campos, faltando, kFaltaVermelho);
}

bool InutilizacaoPage::InutilizacaoNFE() {
    Ui::TForm2 *ui = form_.form();
    ui->sMemo4->clear();
    ui->Label182->clear();
    DadosInutilizacao dados;
    dados.CNPJ = ui->sEdit83->text();
    dados.SERIE = ui->sEdit74->text();
    dados.MODELO = ui->sEdit81->text();
    dados.ANO = ui->sEdit105->text();
    dados.NUM_INI = ui->sEdit64->text();
    dados.NUM_FIN = ui->sEdit65->text();
    dados.SERVICO = ui->sEdit69->text();
    dados.VERSAO = ui->sEdit104->text();
    dados.COD_UF = ui->sDBLookupComboBox5->keyValue().toInt();
    dados.JUSTIFICATIVA = ui->sMemo6->toPlainText();
    // The files go to the folder of the issuer whose range is voided, found by its CNPJ.
    ultimaInutilizacao_ = ::InutilizacaoNFE(form_.dm(), dados, ambiente_);
    MostrarRetorno(ultimaInutilizacao_.painel);
    if (!ultimaInutilizacao_.ok) return false;
    QString error;
    if (!QryInutilizacao.refresh(form_.dm(), &error)) qWarning().noquote() << "Inutilizações not read:" << error;
    ui->sDBLookupComboBox5->setKeyValue(QVariant());
    return true;
}

void InutilizacaoPage::MostrarRetorno(const PainelRetorno &painel) {
    if (!painel.visivel) return;
    Ui::TForm2 *ui = form_.form();
    QFont memo = ui->sMemo7->font();
    memo.setPointSize(11);
    ui->sMemo7->setFont(memo);
    Colorir(ui->sMemo7, QPalette::Text, CorDoPainel(painel.cor, QPalette::Text));
    // Each attempt's lines below those of the earlier ones.
    for (const QString &linha : painel.linhas) ui->sMemo7->appendPlainText(linha);
    ui->sPanel35->show();
    ui->Label48->show();
    ui->Label48->setText(painel.legenda);
    Colorir(ui->Label48, QPalette::WindowText, CorDoPainel(painel.cor, QPalette::WindowText));
}

void InutilizacaoPage::PesquisaEmitenteInut() {
    const QString texto = QLatin1Char('%') + escapeLikeText(form_.form()->sEdit83->text()) + QLatin1Char('%');
    QString error;
    if (!qryEmitente_Inut.open(
            form_.dm(),
            QStringLiteral("Select EMAIL, COD_SINTEGRA_INFO, NOME_CONTRIBUINTE, CGC, INSC_EST, LOGRADOURO, NRO, "
                           "NOME_FANTASIA, CNAE, INSC_MUNICIPAL, COMPLEMENTO, BAIRRO, CEP, TELEFONE,\n"
                           "PAIS, UF, MUNICIPIO, COD_PAIS, COD_UF, COD_MUNICIPIO, CRT, NUM_PROX_NF, MODELO_NF, "
                           "SERIE_NF, LOGO_PATH from SINTEGRA_INFO where COD_SINTEGRA_INFO <> 0 and UPPER(CGC) "
                           "LIKE UPPER(:TEXTO) ESCAPE '\\'\n order by NOME_CONTRIBUINTE"),
            {{QStringLiteral("TEXTO"), texto}}, &error))
        qWarning().noquote() << "Issuer search failed:" << error;
    form_.searches().showFound(kEdit83);
}

void InutilizacaoPage::DBGrid9DblClick() {
    Ui::TForm2 *ui = form_.form();
    if (qryEmitente_Inut.rowCount() == 0) return;
    const int row = std::max(0, ui->DBGrid9->currentIndex().row());
    const QSqlRecord registro = qryEmitente_Inut.record(row);
    EmitenteInutilizacao e;
    QString error;
    if (!CarregarEmitenteInutilizacao(registro, e, &error)) {
        qWarning().noquote() << "Issuer not loaded:" << error;
        return;
    }
    ui->sPanel25->hide();
    SearchFamily &family = form_.searches();
    family.setAttached(kEdit83, false);
    ui->sEdit83->setText(e.CGC);
    ui->sEdit74->setText(e.SERIE_NF);
    ui->sEdit81->setText(e.MODELO_NF);
    const QVariant uf = registro.value(QStringLiteral("COD_UF"));
    ui->sDBLookupComboBox5->setKeyValue(uf.isNull() ? QVariant() : uf);
    family.setAttached(kEdit83, true);
    ui->sEdit83->setFocus();
}

void InutilizacaoPage::sButton2Click() {
    Ui::TForm2 *ui = form_.form();
    ui->sImage3->hide();
    ui->sImage4->hide();
    ui->sLabel14->hide();
    ConsStatusServicoNFe();
}

void InutilizacaoPage::ConsStatusServicoNFe() {
    Ui::TForm2 *ui = form_.form();
    // The transmission values as they stand on the page: a change is tried before it is saved.
    ConsultaStatus consulta;
    consulta.UF = ui->sComboBox9->currentText();
    consulta.PastaArquivos = form_.PastaArquivos;
    consulta.VersaoXML = ui->sEdit75->text();
    consulta.AmbieteDestino = ui->sComboBox15->currentIndex();
    consulta.ModoTransmissao = ui->sComboBox10->currentIndex();
    consulta.RetornoDetalhado = ui->sCheckBox1->isChecked();
    ultimoStatus_ = ::ConsStatusServicoNFe(form_.dm(), consulta);
    if (!ultimoStatus_.consultado) return;
    ui->sLabel14->setText(ultimoStatus_.sLabel14);
    (ultimoStatus_.emOperacao ? ui->sImage3 : ui->sImage4)->show();
    ui->sLabel14->show();
}
