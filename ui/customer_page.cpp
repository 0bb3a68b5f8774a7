#include "ui/customer_page.h"

#include "common/user_questions.h"
#include "engine/orders/partes_do_pedido.h"
#include "engine/text_helpers.h"
#include "engine/registers/register_saves.h"
#include "ui/field_behaviours.h"
#include "ui/notices.h"
#include "ui/page_frame.h"
#include "ui/register_common.h"
#include "ui/search_family.h"
#include "ui_customer_page.h"

#include <QPushButton>
#include <QTabWidget>

using namespace registers;

CustomerPage::CustomerPage(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::CustomerPage>()) {
    ui_->setupUi(this);
    SizeCombosByLayout(*this);
}

CustomerPage::~CustomerPage() = default;

void CustomerPage::attach(PageFrame &frame) {
    frame_ = &frame;
    addFieldBehaviours(frame.fieldBehaviours());
    for (QLineEdit *edit : {ui_->sEdit16, ui_->sEdit24, ui_->sEdit21}) edit->setValidator(digits(edit));
    ui_->sEdit10->setValidator(documentChars(ui_->sEdit10));
    ui_->sDBLookupComboBox3->setLookup(&frame.referenceLists().qryPais, 0, 1);
    ui_->sDBLookupComboBox4->setLookup(&frame.referenceLists().qryUF, 0, 1);
    ui_->sDBLookupComboBox2->setLookup(&frame.referenceLists().qryMunicipio, 1, 2);
    connect(ui_->sDBLookupComboBox4, qOverload<int>(&QComboBox::activated), this,
            &CustomerPage::sDBLookupComboBox4Click);
    ui_->sComboBox8->hide();
    setGridColumns(ui_->DBGrid2, &qryCliente,
                   {{QStringLiteral("NOME"), QStringLiteral("Nome")},
                    {QStringLiteral("UF"), QStringLiteral("UF")},
                    {QStringLiteral("CGCCPF"), QStringLiteral("CPF/CNPJ")}});
    ui_->sPanel6->hide();
    addSearch();
    PageHooks hooks;
    hooks.novo = [this] { NovoCliente(); };
    hooks.salvarNovo = [this] { SalvarCliente(); };
    hooks.salvarEdicao = [this] { EditarCliente(); };
    hooks.pesquisas = [this](bool attach) { frame_->searches().setAttached(ui_->sEdit14, attach); };
    frame.setPageHooks(1, hooks);
    frame.onClicked(FrameButton::Cliente, this, [this] { sbtnClienteClick(); });
    frame.onClicked(FrameButton::Transportadora, this, [this] { sSpeedButton1Click(); });
}

void CustomerPage::addFieldBehaviours(FieldBehaviours &behaviours) {
    using Behaviour = FieldBehaviours::Behaviour;
    behaviours.add(
        {ui_->sEdit10, ui_->sEdit16, ui_->sEdit24, ui_->sEdit15, ui_->sEdit17, ui_->sEdit18, ui_->sEdit19, ui_->sEdit20,
         ui_->sEdit21, ui_->sDBLookupComboBox2, ui_->sDBLookupComboBox3, ui_->sDBLookupComboBox4},
        Behaviour::coloured().withKeys());
    // The search field colour only, as its keys open the result grid.
    behaviours.add(ui_->sEdit14, Behaviour::coloured());
    behaviours.add(ui_->sComboBox20, Behaviour::dropDown(750));
}

void CustomerPage::addSearch() {
    SearchFamily::Member cliente;
    cliente.field = ui_->sEdit14;
    cliente.routine = [this] { PesquisaCliente(); };
    cliente.query = &qryCliente;
    cliente.panel = ui_->sPanel6;
    cliente.grid = ui_->DBGrid2;
    cliente.onPage = [this] { return frame_->shownPageWidget() == this; };
    cliente.guard = [this] { return frame_->firstActivationDone(); };
    cliente.disablesEditar = true;
    cliente.place = panelPlacer(ui_->sPanel6, ui_->sEdit14, ui_->sEdit14, 0, ui_->DBGrid2, {250, 50, 150});
    cliente.pick = [this] { DBGrid2DblClick(); };
    frame_->searches().addMember(cliente);
    frame_->searches().setAttached(ui_->sEdit14, true);
}

void CustomerPage::PesquisaCliente() {
    const QString tipo = ui_->sComboBox8->currentIndex() <= 0 ? QStringLiteral("C") : QStringLiteral("T");
    search(*frame_, qryCliente, PesquisaCadastros(ui_->sEdit14->text(), tipo), ui_->sEdit14);
}

void CustomerPage::sDBLookupComboBox4Click() {
    ui_->sDBLookupComboBox2->setEnabled(true);
    if (ui_->sDBLookupComboBox4->currentText() == QLatin1String("EX")) {
        ui_->sDBLookupComboBox2->setEnabled(false);
        ui_->sDBLookupComboBox2->setKeyValue(QVariant());
        return;
    }
    fillMunicipios(*frame_, ui_->sDBLookupComboBox4->keyValue());
}

void CustomerPage::sbtnClienteClick() {
    openRegisterPage(*frame_, 1);
    ui_->sComboBox8->setCurrentIndex(0);
    ui_->sGroupBoxCliente->setTitle(QStringLiteral("Cadastro de Clientes"));
    ui_->sEdit14->clear();
}

void CustomerPage::sSpeedButton1Click() {
    openRegisterPage(*frame_, 1);
    ui_->sComboBox8->setCurrentIndex(1);
    ui_->sGroupBoxCliente->setTitle(QStringLiteral("Cadastro de Transportadora"));
    ui_->sEdit14->clear();
}

void CustomerPage::NovoCliente() {
    frame_->searches().setAttached(ui_->sEdit14, false);
    ui_->sEdit14->clear();
    ui_->sPanel6->hide();
    clienteCarregado = Cliente();
}

bool CustomerPage::TodosCamposPreenchidosCli() {
    const bool exterior = ui_->sDBLookupComboBox4->currentText() == QLatin1String("EX");
    QList<std::pair<QWidget *, bool>> fields;
    auto text = [&](QLineEdit *e) { fields.append({e, e->text().isEmpty()}); };
    auto lookup = [&](QComboBox *l) { fields.append({l, l->currentText().isEmpty()}); };
    if (!exterior) text(ui_->sEdit10);
    for (QLineEdit *e : {ui_->sEdit14, ui_->sEdit17, ui_->sEdit18, ui_->sEdit20}) text(e);
    lookup(ui_->sDBLookupComboBox4);
    lookup(ui_->sDBLookupComboBox3);
    if (!exterior) lookup(ui_->sDBLookupComboBox2);
    text(ui_->sEdit15);
    text(ui_->sEdit24);
    if (!exterior) fields.append({ui_->sComboBox20, ui_->sComboBox20->currentIndex() <= 0});
    if (ui_->sComboBox20->currentIndex() == 1) text(ui_->sEdit16);
    return requiredFilled(*frame_, fields, kFaltaNegrito);
}

Cliente CustomerPage::clienteDaTela() const {
    Cliente c = clienteCarregado;
    c.CGCCPF = ui_->sEdit10->text();
    c.INSCEST = ui_->sEdit16->text();
    c.FONE = ui_->sEdit24->text();
    c.NOME = ui_->sEdit14->text();
    c.ENDERECO = ui_->sEdit17->text();
    c.REFERENCIA = ui_->sEdit19->text();
    c.BAIRRO = ui_->sEdit20->text();
    c.CEP = ui_->sEdit21->text();
    c.EMAIL = ui_->sEdit15->text();
    c.NRO = ui_->sEdit18->text();
    c.PAIS = ui_->sDBLookupComboBox3->currentText();
    c.UF = ui_->sDBLookupComboBox4->currentText();
    c.CIDADE = ui_->sDBLookupComboBox2->currentText();
    if (c.CODCLI == 0) c.TIPO = ui_->sComboBox8->currentIndex() <= 0 ? QStringLiteral("C") : QStringLiteral("T");
    auto key = [](const LookupComboBox *l) {
        return l->keyValue().isValid() ? std::optional<int>(l->keyValue().toInt()) : std::nullopt;
    };
    c.COD_PAIS = key(ui_->sDBLookupComboBox3);
    c.COD_UF = key(ui_->sDBLookupComboBox4);
    c.COD_CIDADE = key(ui_->sDBLookupComboBox2).value_or(0);
    const int item = ui_->sComboBox20->currentIndex();
    c.INDIE_CLIENTE = item > 0 ? std::optional<int>(CodigoIndicadorIE(item)) : std::nullopt;
    return c;
}

void CustomerPage::SalvarCliente() { salvarCliente(true); }
void CustomerPage::EditarCliente() { salvarCliente(false); }

void CustomerPage::salvarCliente(bool novo) {
    if (novo && ui_->sComboBox20->currentIndex() == 1 && ui_->sEdit16->text().isEmpty()) {
        UserQuestions::current().inform(QStringLiteral("Campo Inscrição Estadual obrigatório."));
        return;
    }
    if (!TodosCamposPreenchidosCli()) return;
    if (!layoutAccepts(*frame_, CamposRecusadosDoCliente(clienteDaTela()),
                       {{CampoCadastro::InscricaoEstadual, ui_->sEdit16},
                        {CampoCadastro::Telefone, ui_->sEdit24},
                        {CampoCadastro::Cep, ui_->sEdit21},
                        {CampoCadastro::Email, ui_->sEdit15}})) {
        return;
    }
    const QString documento = ui_->sEdit10->text();
    const bool exterior = ui_->sDBLookupComboBox4->currentText() == QLatin1String("EX");
    if (!DocumentoValido(documento, exterior ? DocumentoAceito::CpfCnpjOuNenhum : DocumentoAceito::CpfOuCnpj)) {
        UserQuestions::current().inform(
            QStringLiteral("Aviso: Número de CPF ou CNPJ ") + documento + QStringLiteral(" inválido!\r"),
            UserQuestions::Icon::Information, kAtencao);
        return;
    }
    Cliente c = clienteDaTela();
    // "Novo" stores a new row whatever was picked before.
    if (novo) c.CODCLI = 0;
    int chave = 0;
    TDM1 &dm = frame_->dm();
    const auto save = [&dm, &chave, c] {
        chave = c.TIPO == QLatin1String("T") ? ::SalvarTransportadora(dm, c) : ::SalvarCliente(dm, c);
    };
    const auto check = [&c, novo] { ConferirCliente(c, !novo); };
    if (!saveRecord(*frame_, check, save, false, qryCliente, novo)) return;
    // The page goes on showing the row as stored, its lookups included, and holds it as a pick does:
    // "Editar" edits that row.
    clienteCarregado = c;
    clienteCarregado.CODCLI = chave;
    frame_->enableButton(FrameButton::Editar, clienteCarregado.CODCLI > 0);
}

void CustomerPage::DBGrid2DblClick() {
    frame_->enableButton(FrameButton::Editar, true);
    if (qryCliente.rowCount() == 0) return;
    const int row = std::max(0, ui_->DBGrid2->currentIndex().row());
    Cliente c;
    try {
        CarregarCliente(qryCliente.record(row), c);
    } catch (const DatabaseError &e) {
        informNotRead(QStringLiteral("O cadastro escolhido não pôde ser lido"), e.message());
        return;
    }
    ui_->sPanel6->hide();
    frame_->searches().setAttached(ui_->sEdit14, false);
    clienteCarregado = c;
    ui_->sEdit14->setText(c.NOME);
    ui_->sEdit17->setText(c.ENDERECO);
    ui_->sEdit19->setText(c.REFERENCIA);
    ui_->sEdit20->setText(c.BAIRRO);
    ui_->sEdit10->setText(c.CGCCPF);
    ui_->sEdit16->setText(c.INSCEST);
    ui_->sEdit24->setText(c.FONE);
    ui_->sEdit21->setText(c.CEP);
    ui_->sEdit15->setText(c.EMAIL);
    ui_->sEdit18->setText(c.NRO);
    ui_->sComboBox20->setCurrentIndex(c.INDIE_CLIENTE ? ItemIndicadorIE(*c.INDIE_CLIENTE) : 0);
    ui_->sDBLookupComboBox3->setKeyValue(c.COD_PAIS ? QVariant(*c.COD_PAIS) : QVariant());
    ui_->sDBLookupComboBox4->setKeyValue(c.COD_UF ? QVariant(*c.COD_UF) : QVariant());
    // The picked row's state first, so that its municipality is in the list.
    if (c.COD_UF) fillMunicipios(*frame_, *c.COD_UF);
    const bool municipio = c.COD_CIDADE && *c.COD_CIDADE != 0;
    ui_->sDBLookupComboBox2->setKeyValue(municipio ? QVariant(*c.COD_CIDADE) : QVariant());
    frame_->searches().setAttached(ui_->sEdit14, true);
    ui_->sEdit14->setFocus();
}
