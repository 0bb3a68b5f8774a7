#include "ui/settings_page.h"

#include "common/app_folder.h"
#include "common/user_questions.h"
#include "engine/configuration.h"
#include "engine/issuing/contingencia.h"
#include "engine/generation/responsavel_tecnico.h"
#include "engine/orders/meio_pagamento.h"
#include "engine/orders/partes_do_pedido.h"
#include "ui/exception_log.h"
#include "ui/field_behaviours.h"
#include "ui/inutilizacao_page.h"
#include "ui/notices.h"
#include "ui/page_frame.h"
#include "ui_settings_page.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QUrl>

#include <algorithm>

namespace {

constexpr int kMemoLimit = 960;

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

}  // namespace

SettingsPage::SettingsPage(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::SettingsPage>()) {
    ui_->setupUi(this);
    SizeCombosByLayout(*this);
    // Room for the contingency's lines (its justification wraps), whatever the situation shows, so
    // that entering it moves nothing.
    ui_->lblSituacaoContingencia->setMinimumHeight(ui_->lblSituacaoContingencia->fontMetrics().lineSpacing() * 3);
}

SettingsPage::~SettingsPage() = default;

InutilizacaoPage &SettingsPage::inutilizacao() const { return *ui_->sTabSheet8; }

void SettingsPage::attach(PageFrame &frame) {
    frame_ = &frame;
    // The two long texts of the invoice defaults.
    frame.fieldBehaviours().add({ui_->sMemo8, ui_->sMemo9}, FieldBehaviours::Behaviour::coloured().withKeys());
    connect(ui_->sBitBtn1, &QAbstractButton::clicked, this, &SettingsPage::ChoosePath);
    connect(ui_->sBitBtn2, &QAbstractButton::clicked, this, &SettingsPage::ChoosePath);
    connect(ui_->LinkLabel1, &QLabel::linkActivated, this, &SettingsPage::LinkLabel1LinkClick);
    connect(ui_->sBitBtn13, &QAbstractButton::clicked, this, &SettingsPage::updateRequested);
    connect(ui_->sBitBtn14, &QAbstractButton::clicked, this, &SettingsPage::updateScriptsRequested);
    connect(ui_->sBitBtn15, &QAbstractButton::clicked, this, &SettingsPage::sBitBtn15Click);
    connect(ui_->sRadioGroup1, &RadioGroup::itemIndexChanged, this, &SettingsPage::sRadioGroup1Change);
    connect(ui_->sEdit75, &QComboBox::currentTextChanged, this, &SettingsPage::avisarVersaoXML);
    ui_->sEdit119->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), ui_->sEdit119));
    LimitMemo(ui_->sMemo8);
    LimitMemo(ui_->sMemo9);
    // The maker's web address is not known here: the link stays empty.
    ui_->LinkLabel1->clear();

    ui_->sTabSheet8->attach(frame);
    const int lado = ui_->sButton2->style()->pixelMetric(QStyle::PM_SmallIconSize) + 8;
    ui_->sImage3->setPixmap(ui_->sImage3->style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(lado, lado));
    ui_->sImage4->setPixmap(ui_->sImage4->style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(lado, lado));
    connect(ui_->sButton2, &QAbstractButton::clicked, this, &SettingsPage::sButton2Click);
    connect(ui_->btnEntrarContingencia, &QAbstractButton::clicked, this, &SettingsPage::btnEntrarContingenciaClick);
    connect(ui_->btnSairContingencia, &QAbstractButton::clicked, this, &SettingsPage::btnSairContingenciaClick);
    connect(ui_->btnSubstituirMeiosPagamento, &QAbstractButton::clicked, this,
            &SettingsPage::btnSubstituirMeiosPagamentoClick);
    mostrarMeiosPagamento();
    connect(ui_->sComboBox9, &QComboBox::currentTextChanged, this, &SettingsPage::mostrarContingencia);
}

void SettingsPage::mostrarVersao(const QString &versao) { ui_->sLabel37->setText(versao); }

bool SettingsPage::atualizacaoAutomatica() const { return ui_->sCheckBox5->isChecked(); }

void SettingsPage::showFirstPages() {
    ui_->sPageControl4->setCurrentIndex(0);
    ui_->sPageControl6->setCurrentIndex(0);
}

namespace {

bool AutorizacaoDownloadValida(const QString &documento) {
    return DocumentoValido(documento, DocumentoAceito::CpfCnpjOuNenhum);
}

QString AutorizacaoDownloadInvalida(const QString &documento) {
    return QStringLiteral("CPF/CNPJ Autorização Download: \"") + documento +
           QStringLiteral("\" não é um CPF ou CNPJ válido.");
}

const QString kInformeAutorizacao = QStringLiteral("Informe um CPF ou CNPJ válido, ou deixe o campo vazio.");

}  // namespace

bool SettingsPage::autorizacaoDownloadAceita() {
    const QString documento = ui_->sEdit72->text().trimmed();
    if (AutorizacaoDownloadValida(documento)) return true;
    ui_->sPageControl4->setCurrentIndex(0);
    UserQuestions::current().inform(AutorizacaoDownloadInvalida(documento) + QLatin1Char('\r') + kInformeAutorizacao,
                                    UserQuestions::Icon::Warning);
    ui_->sEdit72->setFocus();
    return false;
}

void SettingsPage::avisarAutorizacaoDownloadInvalida() {
    const QString documento = ui_->sEdit72->text().trimmed();
    if (AutorizacaoDownloadValida(documento)) return;
    UserQuestions::current().inform(AutorizacaoDownloadInvalida(documento) +
                                        QStringLiteral(" As notas são emitidas sem ele.\r") + kInformeAutorizacao +
                                        QStringLiteral(" Depois, salve as configurações."),
                                    UserQuestions::Icon::Warning);
}

bool SettingsPage::responsavelTecnicoAceito() {
    const Configuracoes c = configuracoesDaTela();
    const QList<CampoRespTecRecusado> recusados =
        RecusasDoResponsavelTecnico({c.RespTecCNPJ, c.RespTecContato, c.RespTecEmail, c.RespTecFone});
    if (recusados.isEmpty()) return true;
    QStringList linhas;
    for (const CampoRespTecRecusado &r : recusados) linhas << r.legenda + QStringLiteral(": ") + r.motivo;
    ui_->sPageControl4->setCurrentIndex(0);
    UserQuestions::current().inform(linhas.join(QLatin1Char('\r')), UserQuestions::Icon::Warning);
    const QList<std::pair<QString, QLineEdit *>> campos = {{ui_->lblRespTecCNPJ->text(), ui_->edtRespTecCNPJ},
                                                           {ui_->lblRespTecContato->text(), ui_->edtRespTecContato},
                                                           {ui_->lblRespTecEmail->text(), ui_->edtRespTecEmail},
                                                           {ui_->lblRespTecFone->text(), ui_->edtRespTecFone}};
    for (const auto &[legenda, campo] : campos) {
        if (legenda == recusados.first().legenda) campo->setFocus();
    }
    return false;
}

void SettingsPage::mostrarConfiguracoes(const Configuracoes &c) {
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
    mostrarVersaoXML(c.VersaoXML);
    ui_->sCheckBox1->setChecked(c.RetornoDetalhado);
    ui_->sEdit72->setText(c.CPFCNPJ_Autorizacao);
    ui_->sEdit68->setText(c.PastaNFe);
    ui_->sMemo8->setPlainText(c.Complementares);
    ui_->sMemo9->setPlainText(c.Fisco);
    ui_->sEdit76->setText(c.VersaoXMLEvento);
    ui_->sTabSheet8->mostrarConfiguracoes(c);
    ui_->sEdit85->setText(c.CodigoEventoCanc);
    ui_->sEdit86->setText(c.DescricaoEventoCanc);
    ui_->sEdit87->setText(c.CodigoEventoCCe);
    ui_->sEdit88->setText(c.DescricaoEventoCCe);
    QLineEdit *const lines[] = {ui_->sEdit82, ui_->sEdit84, ui_->sEdit90, ui_->sEdit91, ui_->sEdit92};
    for (std::size_t i = 0; i < c.CondUsoCCe.size(); ++i) lines[i]->setText(c.CondUsoCCe[i]);
    ui_->sCheckBox5->setChecked(c.AtualizacaoAuto);
    ui_->chkPISCOFINSSemICMS->setChecked(c.PISCOFINSSemICMS);
    mostrarContingencia();
    ui_->edtRespTecCNPJ->setText(c.RespTecCNPJ);
    ui_->edtRespTecContato->setText(c.RespTecContato);
    ui_->edtRespTecEmail->setText(c.RespTecEmail);
    ui_->edtRespTecFone->setText(c.RespTecFone);
    // Long values are read from their beginning.
    for (QLineEdit *edit : findChildren<QLineEdit *>()) edit->setCursorPosition(0);
}

Configuracoes SettingsPage::configuracoesDaTela() const {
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
    c.VersaoXML = ui_->sEdit75->currentText();
    c.RetornoDetalhado = ui_->sCheckBox1->isChecked();
    c.CPFCNPJ_Autorizacao = ui_->sEdit72->text();
    c.PastaNFe = ui_->sEdit68->text();
    c.Complementares = ui_->sMemo8->toPlainText();
    c.Fisco = ui_->sMemo9->toPlainText();
    c.VersaoXMLEvento = ui_->sEdit76->text();
    ui_->sTabSheet8->lerConfiguracoes(c);
    c.CodigoEventoCanc = ui_->sEdit85->text();
    c.DescricaoEventoCanc = ui_->sEdit86->text();
    c.CodigoEventoCCe = ui_->sEdit87->text();
    c.DescricaoEventoCCe = ui_->sEdit88->text();
    const QLineEdit *const lines[] = {ui_->sEdit82, ui_->sEdit84, ui_->sEdit90, ui_->sEdit91, ui_->sEdit92};
    for (std::size_t i = 0; i < c.CondUsoCCe.size(); ++i) c.CondUsoCCe[i] = lines[i]->text();
    c.AtualizacaoAuto = ui_->sCheckBox5->isChecked();
    c.PISCOFINSSemICMS = ui_->chkPISCOFINSSemICMS->isChecked();
    c.RespTecCNPJ = ui_->edtRespTecCNPJ->text().trimmed();
    c.RespTecContato = ui_->edtRespTecContato->text().trimmed();
    c.RespTecEmail = ui_->edtRespTecEmail->text().trimmed();
    c.RespTecFone = ui_->edtRespTecFone->text().trimmed();
    return c;
}

void SettingsPage::mostrarVersaoXML(const QString &versao) {
    // The list offers the two layouts; a stored value that is neither stays in it as it is, shown
    // with the reason it is refused, so that saving other settings does not change it unasked.
    QComboBox *combo = ui_->sEdit75;
    const int layouts = 2;
    while (combo->count() > layouts) combo->removeItem(layouts);
    const std::optional<Leiaute> leiaute = LeiauteDaVersao(versao);
    if (!leiaute) combo->addItem(versao);
    combo->setCurrentIndex(leiaute ? combo->findText(VersaoDoLeiaute(*leiaute)) : layouts);
    avisarVersaoXML();
}

void SettingsPage::avisarVersaoXML() {
    const QString aviso = AvisoVersaoXML(ui_->sEdit75->currentText());
    ui_->lblAvisoVersaoXML->setText(aviso);
    ui_->lblAvisoVersaoXML->setVisible(!aviso.isEmpty());
}

void SettingsPage::sRadioGroup1Change(int index) {
    // A local connection needs no password, so the page reads the keyring only once "Remoto" is
    // chosen.
    if (index == 1 && !passwordShown_) {
        passwordShown_ = true;
        if (ui_->sEdit58->text().isEmpty()) ui_->sEdit58->setText(StoredDatabasePassword());
    }
}

void SettingsPage::ChoosePath() {
    const QString pastaNFe = CarregarConfiguracao(&Configuracoes::PastaNFe);
    switch (PageFrame::tagOf(sender())) {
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
        default:
            break;
    }
}

void SettingsPage::LinkLabel1LinkClick(const QString &link) {
    const QUrl url(link);
    if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))) {
        QDesktopServices::openUrl(url);
    }
}

void SettingsPage::sBitBtn15Click() {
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

void SettingsPage::mostrarContingencia() {
    const Contingencia contingencia = ContingenciaConfigurada();
    const bool ativa = contingencia.ativa();
    ui_->lblSituacaoContingencia->setText(
        ativa ? QStringLiteral("Em contingência %1 desde %2: as notas vão para a %1.\nJustificativa: %3")
                    .arg(NomeDoModo(contingencia.modo),
                         contingencia.inicio.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                         contingencia.justificativa)
              : QStringLiteral("Emissão normal: as notas vão para a SEFAZ do estado. Se ela não responder, entre "
                               "em contingência com a justificativa."));
    ui_->cmbServicoContingencia->setEnabled(!ativa);
    ui_->edtJustificativaContingencia->setEnabled(!ativa);
    ui_->btnEntrarContingencia->setEnabled(!ativa);
    ui_->btnSairContingencia->setEnabled(ativa);
    // The service the state falls back on; where the table is not sure of it, the clerk is told so
    // and may choose the other.
    const QString uf = ui_->sComboBox9->currentText();
    const std::optional<SvcDoEstado> svc = SvcDaUF(uf);
    const int modo = ativa ? contingencia.modo : svc ? svc->modo : kModoSvcRs;
    ui_->cmbServicoContingencia->setCurrentIndex(modo == kModoSvcAn ? 0 : 1);
    const bool incerto = !ativa && svc && svc->incerto;
    ui_->lblAvisoServicoContingencia->setText(
        incerto ? QStringLiteral("A tabela de autorizadores não confirma o SVC de %1 (%2): confira com a SEFAZ e "
                                 "troque se preciso.")
                      .arg(uf, svc->nota)
                : QString());
    ui_->lblAvisoServicoContingencia->setVisible(incerto);
}

void SettingsPage::btnEntrarContingenciaClick() {
    const int modo = ui_->cmbServicoContingencia->currentIndex() == 0 ? kModoSvcAn : kModoSvcRs;
    try {
        EntrarEmContingencia(modo, ui_->edtJustificativaContingencia->text(), QDateTime::currentDateTime());
    } catch (const ErroConfiguracao &e) {
        UserQuestions::current().inform(e.message(), UserQuestions::Icon::Warning);
        ui_->edtJustificativaContingencia->setFocus();
        return;
    }
    // "Salvar" keeps the mode the contingency set.
    ui_->sComboBox10->setCurrentIndex(modo);
    ui_->edtJustificativaContingencia->clear();
    mostrarContingencia();
}

void SettingsPage::btnSairContingenciaClick() {
    try {
        SairDaContingencia();
    } catch (const ErroConfiguracao &e) {
        UserQuestions::current().inform(e.message(), UserQuestions::Icon::Warning);
        return;
    }
    ui_->sComboBox10->setCurrentIndex(kModoNormal);
    mostrarContingencia();
}

void SettingsPage::mostrarMeiosPagamento() {
    ui_->lblMeiosPagamento->setText(
        QStringLiteral("%1 meios em %2").arg(MeiosPagamento().size()).arg(QFileInfo(meiosPagamentoFile()).fileName()));
}

void SettingsPage::btnSubstituirMeiosPagamentoClick() {
    const std::optional<QString> arquivo =
        UserQuestions::current().chooseFile(UserQuestions::FileChoice::OpenFile, QStringLiteral("Meios de Pagamento"),
                                            AppFolder::path(), QStringLiteral("CSV (*.csv)"));
    if (!arquivo || arquivo->isEmpty()) return;
    try {
        SubstituirMeiosPagamento(*arquivo);
    } catch (const QvNFeError &e) {
        UserQuestions::current().inform(e.message(), UserQuestions::Icon::Warning);
        return;
    }
    mostrarMeiosPagamento();
}

void SettingsPage::sButton2Click() {
    ui_->sImage3->hide();
    ui_->sImage4->hide();
    ui_->sLabel14->hide();
    ConsStatusServicoNFe();
}

void SettingsPage::ConsStatusServicoNFe() {
    // The transmission values as they stand on the page: a change is tried before it is saved.
    ConsultaStatus consulta;
    consulta.UF = ui_->sComboBox9->currentText();
    consulta.PastaArquivos = pastaArquivos_ ? pastaArquivos_() : QString();
    consulta.VersaoXML = ui_->sEdit75->currentText();
    consulta.AmbieteDestino = ui_->sComboBox15->currentIndex();
    consulta.ModoTransmissao = ui_->sComboBox10->currentIndex();
    consulta.RetornoDetalhado = ui_->sCheckBox1->isChecked();
    ultimoStatus_ = ::ConsStatusServicoNFe(frame_->dm(), consulta);
    informAll(ultimoStatus_.avisos);
    if (!ultimoStatus_.consultado) return;
    ui_->sLabel14->setText(ultimoStatus_.sLabel14);
    (ultimoStatus_.emOperacao ? ui_->sImage3 : ui_->sImage4)->show();
    ui_->sLabel14->show();
}
