#include "ui/issuer_page.h"

#include "common/app_folder.h"
#include "common/user_questions.h"
#include "engine/configuration.h"
#include "engine/orders/partes_do_pedido.h"
#include "engine/text_helpers.h"
#include "engine/registers/register_saves.h"
#include "ui/field_behaviours.h"
#include "ui/notices.h"
#include "ui/page_frame.h"
#include "ui/register_common.h"
#include "ui/search_family.h"
#include "ui_issuer_page.h"

#include <QPushButton>
#include <QTabWidget>
#include <QDir>
#include <QFileInfo>

using namespace registers;

IssuerPage::IssuerPage(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::IssuerPage>()) {
    ui_->setupUi(this);
    SizeCombosByLayout(*this);
}

IssuerPage::~IssuerPage() = default;

void IssuerPage::attach(PageFrame &frame) {
    frame_ = &frame;
    addFieldBehaviours(frame.fieldBehaviours());
    // Key filters as validators, so pasted text is filtered too.
    ui_->sEdit25->setValidator(documentChars(ui_->sEdit25));
    for (QLineEdit *edit : {ui_->sEdit3, ui_->sEdit12, ui_->sEdit13, ui_->sEdit9, ui_->sEdit78,
                            ui_->sEdit79, ui_->sEdit80}) {
        edit->setValidator(digits(edit));
    }
    ui_->sEdit4->setValidator(digits(ui_->sEdit4, QStringLiteral("[0-9A-Za-z]*")));
    // Lookups over the window's lists, columns as the list statements select them.
    ui_->CombPaisEmi->setLookup(&frame.referenceLists().qryPais, 0, 1);
    ui_->ComboUFEmi->setLookup(&frame.referenceLists().qryUF, 0, 1);
    ui_->ComboMunEmi->setLookup(&frame.referenceLists().qryMunicipio, 1, 2);
    connect(ui_->ComboUFEmi, qOverload<int>(&QComboBox::activated), this, &IssuerPage::ComboUFEmiClick);
    connect(ui_->sCheckBox2, &QAbstractButton::clicked, this, &IssuerPage::sCheckBox2Click);
    connect(ui_->sBitBtn7, &QAbstractButton::clicked, this, &IssuerPage::ChoosePath);
    connect(ui_->sBitBtn12, &QAbstractButton::clicked, this, &IssuerPage::ChoosePath);
    setGridColumns(ui_->DBGrid1, &qryEmitente,
                   {{QStringLiteral("NOME_CONTRIBUINTE"), QStringLiteral("Nome")},
                    {QStringLiteral("UF"), QStringLiteral("UF")},
                    {QStringLiteral("CGC"), QStringLiteral("CNPJ")}});
    ui_->sPanel4->hide();
    addSearch();
    PageHooks hooks;
    hooks.novo = [this] { NovoEmitente(); };
    hooks.salvarNovo = [this] { SalvarEmitente(); };
    hooks.salvarEdicao = [this] { EditarEmitente(); };
    hooks.editar = [this] { editar(); };
    hooks.cancelar = [this] { cancelar(); };
    hooks.pesquisas = [this](bool attach) { frame_->searches().setAttached(ui_->sEdit1, attach); };
    frame.setPageHooks(0, hooks);
}

void IssuerPage::addFieldBehaviours(FieldBehaviours &behaviours) {
    using Behaviour = FieldBehaviours::Behaviour;
    behaviours.add({ui_->sEdit2,      ui_->sEdit25,    ui_->sEdit4,     ui_->sEdit5,  ui_->sEdit3,   ui_->sEdit12,
                    ui_->sEdit71,     ui_->sEdit7,     ui_->sEdit9,     ui_->sEdit8,  ui_->sEdit11,  ui_->sEdit13,
                    ui_->sEdit77,     ui_->sEdit78,    ui_->sEdit79,    ui_->sEdit80, ui_->sEdit118, ui_->sComboBox1,
                    ui_->CombPaisEmi, ui_->ComboUFEmi, ui_->ComboMunEmi},
                   Behaviour::coloured().withKeys());
    // The search field colour only, as its keys open the result grid.
    behaviours.add(ui_->sEdit1, Behaviour::coloured());
}

void IssuerPage::addSearch() {
    SearchFamily::Member emitente;
    emitente.field = ui_->sEdit1;
    emitente.routine = [this] { PesquisaEmitente(); };
    emitente.query = &qryEmitente;
    emitente.panel = ui_->sPanel4;
    emitente.grid = ui_->DBGrid1;
    emitente.onPage = [this] { return frame_->shownPageWidget() == this; };
    emitente.guard = [this] { return frame_->firstActivationDone(); };
    emitente.disablesEditar = true;
    emitente.place = panelPlacer(ui_->sPanel4, ui_->sEdit1, ui_->sEdit1, 0, ui_->DBGrid1, {430, 50, 200});
    emitente.pick = [this] { DBGrid1DblClick(); };
    frame_->searches().addMember(emitente);
    frame_->searches().setAttached(ui_->sEdit1, true);
}

void IssuerPage::mostrarPastas(const Emitente &e) {
    ui_->sEdit118->setText(e.PATH_ARQUIVOS);
    ui_->sEdit77->setText(e.LOGO_PATH);
}

void IssuerPage::limparNome() { ui_->sEdit1->clear(); }

void IssuerPage::PesquisaEmitente() {
    search(*frame_, qryEmitente, PesquisaEmitentesPorNome(ui_->sEdit1->text()), ui_->sEdit1);
}

void IssuerPage::ComboUFEmiClick() { fillMunicipios(*frame_, ui_->ComboUFEmi->keyValue()); }

void IssuerPage::sCheckBox2Click(bool checked) {
    QLineEdit *ie = ui_->sEdit4;
    ie->clear();
    if (checked) {
        ie->setValidator(nullptr);
        ie->setText(QStringLiteral("ISENTO"));
        ie->setEnabled(false);
    } else {
        ie->setValidator(digits(ie, QStringLiteral("[0-9A-Za-z]*")));
        ie->setEnabled(true);
    }
}

void IssuerPage::ChoosePath() {
    const QString pastaNFe = CarregarConfiguracao(&Configuracoes::PastaNFe);
    switch (PageFrame::tagOf(sender())) {
        case 0: {
            const std::optional<QString> file = UserQuestions::current().chooseFile(
                UserQuestions::FileChoice::OpenFile, QStringLiteral("Selecionar logo DANFE..."), AppFolder::path(),
                QStringLiteral("Bitmaps (*.bmp)"));
            if (file) ui_->sEdit77->setText(*file);
            break;
        }
        case 12: {
            const std::optional<QString> folder = UserQuestions::current().chooseFile(
                UserQuestions::FileChoice::Folder, QStringLiteral("Pasta NFe"), AppFolder::fromStoredPath(pastaNFe));
            if (folder) {
                // The trade name ("Nome Fantasia") becomes one folder level: a "/" in it makes no
                // sub-folder.
                QString sub = ui_->sEdit2->text();
                sub.replace(QLatin1Char('/'), QLatin1Char('-'));
                ui_->sEdit118->setText(sub.isEmpty() ? *folder : *folder + QLatin1Char('/') + sub);
            }
            break;
        }
        default:
            break;
    }
}

void IssuerPage::NovoEmitente() {
    frame_->searches().setAttached(ui_->sEdit1, false);
    ui_->sEdit1->clear();
    ui_->sPanel4->hide();
    ui_->sBitBtn12->setEnabled(true);
    ui_->sCheckBox2->setChecked(false);
    sCheckBox2Click(false);
    emitenteCarregado = Emitente();
}

void IssuerPage::editar() {
    ui_->sBitBtn12->setEnabled(true);
    // The tab routine enabled every field; an exempt issuer's "ISENTO" stays as the box says.
    if (ui_->sCheckBox2->isChecked()) ui_->sEdit4->setEnabled(false);
}

void IssuerPage::cancelar() { ui_->sBitBtn12->setEnabled(false); }

bool IssuerPage::TodosCamposPreenchidosEmi() {
    QList<std::pair<QWidget *, bool>> fields;
    auto text = [&](QLineEdit *e) { fields.append({e, e->text().isEmpty()}); };
    for (QLineEdit *e :
         {ui_->sEdit1, ui_->sEdit25, ui_->sEdit4, ui_->sEdit7, ui_->sEdit9, ui_->sEdit11, ui_->sEdit13}) {
        text(e);
    }
    fields.append({ui_->sComboBox1, ui_->sComboBox1->currentIndex() <= 0});
    for (LookupComboBox *l : {ui_->CombPaisEmi, ui_->ComboUFEmi, ui_->ComboMunEmi}) {
        fields.append({l, !l->keyValue().isValid()});
    }
    for (QLineEdit *e : {ui_->sEdit78, ui_->sEdit79, ui_->sEdit80, ui_->sEdit71, ui_->sEdit118}) text(e);
    return requiredFilled(*frame_, fields, kFaltaVermelho);
}

Emitente IssuerPage::emitenteDaTela() const {
    Emitente e = emitenteCarregado;
    e.NOME_CONTRIBUINTE = ui_->sEdit1->text();
    e.NOME_FANTASIA = ui_->sEdit2->text();
    e.CGC = ui_->sEdit25->text();
    e.INSC_EST = ui_->sEdit4->text();
    e.CNAE = ui_->sEdit3->text();
    e.INSC_MUNICIPAL = ui_->sEdit5->text();
    e.LOGRADOURO = ui_->sEdit7->text();
    e.COMPLEMENTO = ui_->sEdit8->text();
    e.NRO = ui_->sEdit9->text();
    e.BAIRRO = ui_->sEdit11->text();
    e.CEP = ui_->sEdit13->text();
    e.TELEFONE = ui_->sEdit12->text();
    const LookupComboBox *pais = ui_->CombPaisEmi;
    const LookupComboBox *uf = ui_->ComboUFEmi;
    const LookupComboBox *mun = ui_->ComboMunEmi;
    e.PAIS = pais->currentText();
    e.UF = uf->currentText();
    e.MUNICIPIO = mun->currentText();
    e.COD_PAIS = pais->keyValue().isValid() ? std::optional<int>(pais->keyValue().toInt()) : std::nullopt;
    e.COD_UF = uf->keyValue().isValid() ? std::optional<int>(uf->keyValue().toInt()) : std::nullopt;
    e.COD_MUNICIPIO = mun->keyValue().isValid() ? std::optional<int>(mun->keyValue().toInt()) : std::nullopt;
    e.NUM_PROX_NF = ui_->sEdit80->text();
    e.SERIE_NF = ui_->sEdit79->text();
    e.MODELO_NF = ui_->sEdit78->text();
    e.LOGO_PATH = ui_->sEdit77->text();
    e.EMAIL = ui_->sEdit71->text();
    e.CRT = ui_->sComboBox1->currentIndex();
    e.PATH_ARQUIVOS = ui_->sEdit118->text();
    return e;
}

void IssuerPage::SalvarEmitente() { salvarEmitente(true); }
void IssuerPage::EditarEmitente() { salvarEmitente(false); }

void IssuerPage::salvarEmitente(bool novo) {
    if (!TodosCamposPreenchidosEmi()) return;
    if (!layoutAccepts(*frame_, CamposRecusadosDoEmitente(emitenteDaTela()),
                       {{CampoCadastro::InscricaoEstadual, ui_->sEdit4},
                        {CampoCadastro::Telefone, ui_->sEdit12},
                        {CampoCadastro::Email, ui_->sEdit71},
                        {CampoCadastro::Cep, ui_->sEdit13}})) {
        return;
    }
    const QString cnpj = ui_->sEdit25->text();
    if (!DocumentoValido(cnpj, DocumentoAceito::Cnpj)) {
        UserQuestions::current().inform(
            QStringLiteral("Aviso: Número de CNPJ ") + cnpj + QStringLiteral(" inválido!\r"),
            UserQuestions::Icon::Information, kAtencao);
        return;
    }
    const QString pasta = ui_->sEdit118->text();
    if (!QDir().mkpath(pasta) || !QFileInfo(pasta).isDir()) {
        UserQuestions::current().inform(QStringLiteral("Não foi possível criar a pasta ") + pasta + QStringLiteral("."),
                                        UserQuestions::Icon::Information, kAtencao);
        return;
    }
    Emitente e = emitenteDaTela();
    if (novo) e.COD_SINTEGRA_INFO = 0;
    TDM1 &dm = frame_->dm();
    const auto check = [&e, novo] { ConferirEmitente(e, !novo); };
    const auto save = [&dm, e] { ::SalvarEmitente(dm, e); };
    if (saveRecord(*frame_, check, save, !novo, qryEmitente, novo)) ui_->sBitBtn12->setEnabled(false);
}

void IssuerPage::DBGrid1DblClick() {
    frame_->enableButton(FrameButton::Editar, true);
    if (qryEmitente.rowCount() == 0) return;
    const int row = std::max(0, ui_->DBGrid1->currentIndex().row());
    Emitente e;
    try {
        CarregarEmitente(qryEmitente.record(row), e);
    } catch (const DatabaseError &failure) {
        informNotRead(QStringLiteral("O emitente escolhido não pôde ser lido"), failure.message());
        return;
    }
    ui_->sPanel4->hide();
    frame_->searches().setAttached(ui_->sEdit1, false);
    emitenteCarregado = e;
    frame_->CodEmitenteAtual = e.COD_SINTEGRA_INFO;
    ui_->sEdit1->setText(e.NOME_CONTRIBUINTE);
    ui_->sEdit25->setText(e.CGC);
    ui_->sEdit4->setText(e.INSC_EST);
    ui_->sEdit118->setText(e.PATH_ARQUIVOS);
    ui_->sEdit71->setText(e.EMAIL);
    ui_->sEdit77->setText(e.LOGO_PATH);
    ui_->sEdit78->setText(e.MODELO_NF);
    ui_->sEdit79->setText(e.SERIE_NF);
    ui_->sEdit12->setText(e.TELEFONE);
    ui_->sEdit13->setText(e.CEP);
    ui_->sEdit8->setText(e.COMPLEMENTO);
    ui_->sEdit5->setText(e.INSC_MUNICIPAL);
    ui_->sEdit3->setText(e.CNAE);
    ui_->sEdit2->setText(e.NOME_FANTASIA);
    ui_->sEdit9->setText(e.NRO);
    ui_->sEdit7->setText(e.LOGRADOURO);
    ui_->sEdit11->setText(e.BAIRRO);
    ui_->sEdit80->setText(e.NUM_PROX_NF);
    ui_->sComboBox1->setCurrentIndex(e.CRT.value_or(0));
    ui_->CombPaisEmi->setKeyValue(e.COD_PAIS ? QVariant(*e.COD_PAIS) : QVariant());
    ui_->ComboUFEmi->setKeyValue(e.COD_UF ? QVariant(*e.COD_UF) : QVariant());
    // The picked row's state first, so that its municipality is in the list.
    if (e.COD_UF) fillMunicipios(*frame_, *e.COD_UF);
    ui_->ComboMunEmi->setKeyValue(e.COD_MUNICIPIO ? QVariant(*e.COD_MUNICIPIO) : QVariant());
    frame_->searches().setAttached(ui_->sEdit1, true);
    ui_->sEdit1->setFocus();
    const bool isento = e.INSC_EST == QLatin1String("ISENTO");
    ui_->sCheckBox2->setChecked(isento);
    ui_->sEdit4->setValidator(isento ? nullptr : digits(ui_->sEdit4, QStringLiteral("[0-9A-Za-z]*")));
}
