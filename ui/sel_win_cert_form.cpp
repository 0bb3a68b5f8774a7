#include "ui/sel_win_cert_form.h"

#include "common/user_questions.h"
#include "ui_sel_win_cert_form.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

std::function<void(TfrmSelWinCert &)> &ShowHook() {
    static std::function<void(TfrmSelWinCert &)> hook;
    return hook;
}

// Widths of the columns "Certificado ID" .. "Chave Privada".
constexpr int kColumnWidths[] = {92, 166, 162, 80, 80, 82};

// Days under which a certificate's end of validity is pointed out.
constexpr qint64 kWarningDays = 15;

}  // namespace

TfrmSelWinCert::TfrmSelWinCert(QWidget *parent, Clock clock)
    : QDialog(parent), ui_(std::make_unique<Ui::TfrmSelWinCert>()), clock_(std::move(clock)) {
    ui_->setupUi(this);
    ui_->PageControl1->setCurrentIndex(0);
    ui_->lvCerificates->header()->setStretchLastSection(false);
    for (int column = 0; column < 6; ++column)
        ui_->lvCerificates->header()->resizeSection(column, kColumnWidths[column]);
    connect(ui_->lvCerificates, &QTreeWidget::itemSelectionChanged, this, &TfrmSelWinCert::lvCerificatesChange);
    connect(ui_->lvCerificates, &QTreeWidget::itemDoubleClicked, this, &TfrmSelWinCert::lvCerificatesDblClick);
    connect(ui_->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmSelWinCert::~TfrmSelWinCert() = default;

QString TfrmSelWinCert::dateTimeText(const QDateTime &moment) {
    if (!moment.isValid()) return {};
    // Brazilian form whatever the system's language: the program leaves the default locale alone,
    // so that numbers in files keep their decimal point.
    const QDateTime local = moment.toLocalTime();
    const QString date = local.date().toString(QStringLiteral("dd/MM/yyyy"));
    if (local.time() == QTime(0, 0)) return date;
    return date + QLatin1Char(' ') + local.time().toString(QStringLiteral("HH:mm:ss"));
}

void TfrmSelWinCert::UpdateCertificates(const std::vector<CertificateInfo> &certificates) {
    certificates_ = certificates;
    ui_->lvCerificates->clear();
    selectedRow_ = -1;
    for (std::size_t row = 0; row < certificates_.size(); ++row) {
        const CertificateInfo &info = certificates_[row];
        auto *item = new QTreeWidgetItem(ui_->lvCerificates);
        item->setData(0, Qt::UserRole, static_cast<int>(row));
        if (!info.available) {
            item->setText(1, info.fileName);
            item->setFlags(Qt::NoItemFlags);
            for (int column = 0; column < 6; ++column) item->setToolTip(column, info.problem);
            continue;
        }
        item->setText(0, info.serialNumber);
        item->setText(1, info.subjectName);
        item->setText(2, info.issuerName);
        item->setText(3, dateTimeText(info.validFrom));
        item->setText(4, dateTimeText(info.validTo));
        item->setText(5, info.hasPrivateKey ? QStringLiteral("Sim") : QStringLiteral("Não"));
        for (int column = 0; column < 6; ++column) item->setToolTip(column, info.fileName);
    }
}

const CertificateInfo *TfrmSelWinCert::Certificate() const {
    if (selectedRow_ < 0 || selectedRow_ >= static_cast<int>(certificates_.size())) return nullptr;
    return &certificates_[static_cast<std::size_t>(selectedRow_)];
}

bool TfrmSelWinCert::RememberChoice() const { return ui_->CheckBox1->isChecked(); }

void TfrmSelWinCert::lvCerificatesChange() {
    const QList<QTreeWidgetItem *> selected = ui_->lvCerificates->selectedItems();
    selectedRow_ = selected.isEmpty() ? -1 : selected.first()->data(0, Qt::UserRole).toInt();
}

void TfrmSelWinCert::lvCerificatesDblClick() {
    if (selectedRow_ >= 0) accept();
}

void TfrmSelWinCert::CheckExpiry() {
    const CertificateInfo *certificate = Certificate();
    if (!certificate || !certificate->validTo.isValid()) {
        UserQuestions::current().inform(QStringLiteral("Erro ao testar data de validade do certificado selecionado."));
        return;
    }
    const QDateTime now = clock_();
    const qint64 days = qAbs(now.secsTo(certificate->validTo)) / (24 * 60 * 60);
    if (now > certificate->validTo) {
        UserQuestions::current().inform(
            QStringLiteral("ATENÇÃO: O certificado selecionado expirou. Verifique a data de validade."));
    } else if (days < kWarningDays) {
        UserQuestions::current().inform(
            QStringLiteral("ATENÇÃO: O certificado selecionado expira em %1. Verifique a data de validade.").arg(days));
    }
}

void TfrmSelWinCert::done(int result) {
    if (result == QDialog::Accepted) CheckExpiry();
    QDialog::done(result);
}

void TfrmSelWinCert::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (ShowHook()) {
        const auto hook = ShowHook();
        QTimer::singleShot(0, this, [this, hook] { hook(*this); });
    }
}

void TfrmSelWinCert::setShowHook(std::function<void(TfrmSelWinCert &)> hook) { ShowHook() = std::move(hook); }

SelWinCertChooser::SelWinCertChooser(QWidget *parent, Clock clock) : parent_(parent), clock_(std::move(clock)) {}

CertificateChooser::Answer SelWinCertChooser::selectCertificate(const std::vector<CertificateInfo> &certificates) {
    TfrmSelWinCert window(parent_, clock_);
    window.UpdateCertificates(certificates);
    Answer answer;
    answer.accepted = window.exec() == QDialog::Accepted;
    answer.row = window.SelectedRow();
    answer.remember = window.RememberChoice();
    return answer;
}
