#include "ui/ibscbs_settings_page.h"

#include "common/app_folder.h"
#include "common/user_questions.h"
#include "engine/invoice/aliquotas_ibscbs.h"
#include "engine/invoice/tabela_ibscbs.h"
#include "ui_ibscbs_settings_page.h"

#include <QHeaderView>

#include <algorithm>

namespace {

const QString kAtencao = QStringLiteral("Atenção!");

void Avisar(const QString &texto) { UserQuestions::current().inform(texto, UserQuestions::Icon::Information, kAtencao); }

// A rate as the table shows it: with the decimal comma, as few decimals as it needs.
QString TaxaNaTela(const Decimal &taxa) { return taxa.toString(4).replace(QLatin1Char('.'), QLatin1Char(',')); }

}  // namespace

IbsCbsSettingsPage::IbsCbsSettingsPage(QWidget *parent)
    : QWidget(parent), ui_(std::make_unique<Ui::IbsCbsSettingsPage>()) {
    ui_->setupUi(this);
    ui_->tblAliquotasIBSCBS->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui_->tblAliquotasIBSCBS->verticalHeader()->setVisible(false);
    connect(ui_->btnIncluirAnoIBSCBS, &QAbstractButton::clicked, this, &IbsCbsSettingsPage::btnIncluirAnoIBSCBSClick);
    connect(ui_->btnExcluirAnoIBSCBS, &QAbstractButton::clicked, this, &IbsCbsSettingsPage::btnExcluirAnoIBSCBSClick);
    connect(ui_->btnGravarAliquotasIBSCBS, &QAbstractButton::clicked, this,
            &IbsCbsSettingsPage::btnGravarAliquotasIBSCBSClick);
    connect(ui_->btnSubstituirSituacoesIBSCBS, &QAbstractButton::clicked, this,
            &IbsCbsSettingsPage::btnSubstituirSituacoesIBSCBSClick);
    connect(ui_->btnSubstituirClassificacoesIBSCBS, &QAbstractButton::clicked, this,
            &IbsCbsSettingsPage::btnSubstituirClassificacoesIBSCBSClick);
}

IbsCbsSettingsPage::~IbsCbsSettingsPage() = default;

void IbsCbsSettingsPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (mostrada_) return;
    mostrada_ = true;
    mostrarTabelas();
}

void IbsCbsSettingsPage::mostrarTabelas() {
    mostrarAliquotas();
    mostrarClassificacoes();
}

void IbsCbsSettingsPage::mostrarAliquotas() {
    QTableWidget &tabela = *ui_->tblAliquotasIBSCBS;
    tabela.setRowCount(0);
    QList<AliquotasIBSCBS> aliquotas;
    try {
        aliquotas = TabelaAliquotasIBSCBS();
    } catch (const ErroTabelaIBSCBS &e) {
        Avisar(e.message());
        return;
    }
    for (const AliquotasIBSCBS &a : aliquotas) {
        const int linha = tabela.rowCount();
        tabela.insertRow(linha);
        const QString textos[4] = {QString::number(a.ano), TaxaNaTela(a.pCBS), TaxaNaTela(a.pIBSUF),
                                   TaxaNaTela(a.pIBSMun)};
        for (int c = 0; c < 4; ++c) tabela.setItem(linha, c, new QTableWidgetItem(textos[c]));
    }
}

void IbsCbsSettingsPage::mostrarClassificacoes() {
    try {
        const TabelaIBSCBS &tabela = TabelaClassificacaoIBSCBS();
        ui_->lblTabelaIBSCBS->setText(QStringLiteral("%1 situações e %2 classificações, %3 para NF-e.")
                                          .arg(tabela.situacoes.size())
                                          .arg(tabela.classificacoes.size())
                                          .arg(tabela.classificacoesNFe().size()));
    } catch (const ErroTabelaIBSCBS &e) {
        ui_->lblTabelaIBSCBS->setText(e.message());
    }
}

void IbsCbsSettingsPage::btnIncluirAnoIBSCBSClick() {
    QTableWidget &tabela = *ui_->tblAliquotasIBSCBS;
    int ultimo = 0;
    for (int linha = 0; linha < tabela.rowCount(); ++linha) {
        if (const QTableWidgetItem *ano = tabela.item(linha, 0)) ultimo = std::max(ultimo, ano->text().toInt());
    }
    const int linha = tabela.rowCount();
    tabela.insertRow(linha);
    tabela.setItem(linha, 0, new QTableWidgetItem(ultimo > 0 ? QString::number(ultimo + 1) : QString()));
    for (int c = 1; c < 4; ++c) tabela.setItem(linha, c, new QTableWidgetItem());
    tabela.setCurrentCell(linha, 1);
    tabela.editItem(tabela.item(linha, 1));
}

void IbsCbsSettingsPage::btnExcluirAnoIBSCBSClick() {
    const int linha = ui_->tblAliquotasIBSCBS->currentRow();
    if (linha >= 0) ui_->tblAliquotasIBSCBS->removeRow(linha);
}

void IbsCbsSettingsPage::btnGravarAliquotasIBSCBSClick() {
    const QTableWidget &tabela = *ui_->tblAliquotasIBSCBS;
    QList<QStringList> linhas;
    for (int linha = 0; linha < tabela.rowCount(); ++linha) {
        QStringList campos;
        for (int c = 0; c < 4; ++c) campos << (tabela.item(linha, c) ? tabela.item(linha, c)->text() : QString());
        linhas << campos;
    }
    try {
        SalvarAliquotasIBSCBS(AliquotasDigitadas(linhas));
    } catch (const QvNFeError &e) {
        Avisar(e.message());
        return;
    }
    mostrarAliquotas();
}

void IbsCbsSettingsPage::substituirTabela(const QString &caption, void (*substituir)(const QString &)) {
    const std::optional<QString> arquivo = UserQuestions::current().chooseFile(
        UserQuestions::FileChoice::OpenFile, caption, AppFolder::path(), QStringLiteral("CSV (*.csv)"));
    if (!arquivo) return;
    try {
        substituir(*arquivo);
    } catch (const QvNFeError &e) {
        Avisar(e.message());
        return;
    }
    mostrarClassificacoes();
}

void IbsCbsSettingsPage::btnSubstituirSituacoesIBSCBSClick() {
    substituirTabela(QStringLiteral("Situações (CST) do IBS e da CBS"), &SubstituirSituacoesIBSCBS);
}

void IbsCbsSettingsPage::btnSubstituirClassificacoesIBSCBSClick() {
    substituirTabela(QStringLiteral("Classificações (cClassTrib) do IBS e da CBS"), &SubstituirClassificacoesIBSCBS);
}
