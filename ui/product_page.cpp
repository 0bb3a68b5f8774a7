#include "ui/product_page.h"

#include "common/user_questions.h"
#include "engine/invoice/cest.h"
#include "engine/invoice/item_field_rules.h"
#include "engine/invoice/tabela_ibscbs.h"
#include "engine/invoice/rastro_medicamento.h"
#include "engine/registers/register_saves.h"
#include "ui/field_behaviours.h"
#include "ui/notices.h"
#include "ui/page_frame.h"
#include "ui/register_common.h"
#include "ui/search_family.h"
#include "ui_product_page.h"

#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QEvent>

using namespace registers;

namespace {


}  // namespace

ProductPage::ProductPage(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::ProductPage>()) {
    ui_->setupUi(this);
    SizeCombosByLayout(*this);
}

ProductPage::~ProductPage() = default;

void ProductPage::attach(PageFrame &frame) {
    frame_ = &frame;
    addFieldBehaviours(frame.fieldBehaviours());
    // Rates keep the four decimals of their columns.
    for (CurrencyEdit *rate : {ui_->sCurrencyEdit1, ui_->sCurrencyEdit2, ui_->sCurrencyEdit3, ui_->edtPIS})
        rate->setDecimals(4);
    // The item's benefit code by default, as the layout's pattern has it.
    ui_->cBenefPadrao->setValidator(
        new QRegularExpressionValidator(QRegularExpression(PadraoCBenef()), ui_->cBenefPadrao));
    ui_->edtCEST->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}")), ui_->edtCEST));
    setGridColumns(ui_->DBGrid5, &qryProdutos,
                   {{QStringLiteral("REFERENCIA"), QStringLiteral("Referência")},
                    {QStringLiteral("NOME"), QStringLiteral("Produto")}});
    ui_->sPanel12->hide();
    // Only the product field being typed in searches (sEdit26Enter, sEdit28Enter).
    ui_->sEdit26->installEventFilter(this);
    ui_->sEdit28->installEventFilter(this);
    addSearches();
    PageHooks hooks;
    hooks.novo = [this] { NovoProduto(); };
    hooks.salvarNovo = [this] { SalvarProduto(); };
    hooks.salvarEdicao = [this] { EditarProduto(); };
    hooks.pesquisas = [this](bool attach) { setSearchesAttached(attach); };
    frame.setPageHooks(2, hooks);
    frame.onClicked(FrameButton::Produto, this, [this] { sbtnProdutoClick(); });
}

void ProductPage::addFieldBehaviours(FieldBehaviours &behaviours) {
    using Behaviour = FieldBehaviours::Behaviour;
    behaviours.add({ui_->sCurrencyEdit1, ui_->sCurrencyEdit2, ui_->sCurrencyEdit3, ui_->edtPIS, ui_->sCurrencyEdit4},
                   Behaviour::coloured());
    behaviours.add({ui_->sEdit32, ui_->sEdit29, ui_->sEdit27}, Behaviour::coloured().withKeys());
    // The search fields colour only, as their keys open the result grid.
    behaviours.add({ui_->sEdit26, ui_->sEdit28}, Behaviour::coloured());
}

void ProductPage::addSearches() {
    // "Descrição" first: Escape in the product grid returns to it.
    SearchFamily::Member produto;
    produto.field = ui_->sEdit28;
    produto.routine = [this] { PesquisaProduto(); };
    produto.query = &qryProdutos;
    produto.panel = ui_->sPanel12;
    produto.grid = ui_->DBGrid5;
    produto.onPage = [this] { return frame_->shownPageWidget() == this; };
    produto.disablesEditar = true;
    produto.place = panelPlacer(ui_->sPanel12, ui_->sEdit26, ui_->sEdit26, 900, ui_->DBGrid5, {150});
    produto.pick = [this] { DBGrid5DblClick(); };
    produto.partner = ui_->sEdit26;
    produto.keysFollowSwitch = true;
    frame_->searches().addMember(produto);
    SearchFamily::Member referencia = produto;
    referencia.field = ui_->sEdit26;
    referencia.routine = [this] { PesquisaProdutoReferencia(); };
    referencia.partner = ui_->sEdit28;
    frame_->searches().addMember(referencia);
    setSearchesAttached(true);
}

void ProductPage::setSearchesAttached(bool attached) {
    frame_->searches().setAttached(ui_->sEdit28, attached);
    frame_->searches().setAttached(ui_->sEdit26, attached);
}

bool ProductPage::eventFilter(QObject *watched, QEvent *event) {
    const bool searching = frame_->searches().isAttached(ui_->sEdit26) || frame_->searches().isAttached(ui_->sEdit28);
    if (event->type() != QEvent::FocusIn || !searching) return false;
    // Entering one product field makes it the one that searches; emptying the other then does not
    // search again. (Detached in "Novo" and "Editar", where neither searches.)
    const bool referencia = watched == ui_->sEdit26;
    frame_->searches().setAttached(ui_->sEdit26, referencia);
    frame_->searches().setAttached(ui_->sEdit28, !referencia);
    return false;
}

void ProductPage::PesquisaProduto() {
    search(*frame_, qryProdutos, PesquisaProdutos(ui_->sEdit28->text(), CampoProduto::Nome, false), ui_->sEdit28);
}

void ProductPage::PesquisaProdutoReferencia() {
    search(*frame_, qryProdutos, PesquisaProdutos(ui_->sEdit26->text(), CampoProduto::Referencia, false), ui_->sEdit26);
}

void ProductPage::sbtnProdutoClick() { openRegisterPage(*frame_, 2); }

void ProductPage::NovoProduto() {
    setSearchesAttached(false);
    ui_->sEdit28->clear();
    ui_->sEdit26->clear();
    ui_->sPanel12->hide();
    produtoCarregado = Produto();
    mostrarClassificacaoIBSCBS(QString());
    QLineEdit *referencia = ui_->sEdit26;
    if (referencia->isEnabled() && referencia->isVisible()) referencia->setFocus();
}

bool ProductPage::TodosCamposPreenchidosPro() {
    QList<std::pair<QWidget *, bool>> fields;
    for (QLineEdit *e : {ui_->sEdit26, ui_->sEdit28, ui_->sEdit29, ui_->sEdit27})
        fields.append({e, e->text().isEmpty()});
    fields.append({ui_->sCurrencyEdit4, ui_->sCurrencyEdit4->value().isZero()});
    // No invoice could carry a negative price or rate.
    QList<std::pair<QWidget *, QString>> refused;
    if (ui_->sCurrencyEdit4->value() < Decimal()) {
        refused.append({ui_->sCurrencyEdit4, QStringLiteral("o valor deve ser maior que zero.")});
    }
    for (CurrencyEdit *rate : {ui_->sCurrencyEdit1, ui_->sCurrencyEdit2, ui_->sCurrencyEdit3, ui_->edtPIS}) {
        const QString recusa = RecusaValorFiscal(rate->value(), true);
        if (!recusa.isEmpty()) refused.append({rate, recusa});
    }
    const QString beneficio = RecusaCBenef(ui_->cBenefPadrao->text());
    if (!beneficio.isEmpty()) refused.append({ui_->cBenefPadrao, beneficio});
    const QString cest = RecusaFormaCEST(ui_->edtCEST->text());
    if (!cest.isEmpty()) refused.append({ui_->edtCEST, cest});
    const Produto lido = produtoDaTela();
    const std::pair<QString, QWidget *> camposMedicamento[] = {
        {QStringLiteral("Código ANVISA"), ui_->edtCodANVISA},
        {QStringLiteral("Motivo da Isenção ANVISA"), ui_->edtMotivoIsencaoANVISA},
        {QStringLiteral("Preço Máximo ao Consumidor"), ui_->edtPrecoMaximoConsumidor}};
    for (const RecusaDeCampo &recusado :
         RecusasDoMedicamento(lido.COD_ANVISA, lido.MOTIVO_ISENCAO_ANVISA, lido.PRECO_MAXIMO_CONSUMIDOR)) {
        for (const auto &[legenda, campo] : camposMedicamento) {
            if (legenda == recusado.legenda) refused.append({campo, recusado.motivo});
        }
    }
    return requiredFilled(*frame_, fields, kFaltaNegrito, refused);
}

Produto ProductPage::produtoDaTela() const {
    Produto p = produtoCarregado;
    p.NOME = ui_->sEdit28->text();
    p.REFERENCIA = ui_->sEdit26->text();
    p.EAN = ui_->sEdit32->text();
    p.NCM = ui_->sEdit29->text();
    p.APR_UND = ui_->sEdit27->text();
    p.PRC_VENDA = ui_->sCurrencyEdit4->value();
    p.ALIQUOTA_IPI = ui_->sCurrencyEdit2->value();
    p.ALIQUOTA_ICMS = ui_->sCurrencyEdit1->value();
    p.ALIQUOTA_COFINS = ui_->sCurrencyEdit3->value();
    p.ALIQUOTA_PIS = ui_->edtPIS->value();
    p.CBENEF = ui_->cBenefPadrao->text().trimmed();
    p.CEST = ui_->edtCEST->text().trimmed();
    p.IBSCBS_CCLASSTRIB = ui_->cmbClassTribIBSCBS->currentData().toString();
    p.IBSCBS_CST = CSTDaClassificacao(p.IBSCBS_CCLASSTRIB);
    p.COD_ANVISA = ui_->edtCodANVISA->text().trimmed();
    p.MOTIVO_ISENCAO_ANVISA = ui_->edtMotivoIsencaoANVISA->text().trimmed();
    // A product that is no medicine keeps no maximum price.
    const Decimal preco = ui_->edtPrecoMaximoConsumidor->value();
    if (!p.COD_ANVISA.isEmpty() || !preco.isZero()) p.PRECO_MAXIMO_CONSUMIDOR = preco;
    return p;
}

void ProductPage::mostrarClassificacaoIBSCBS(const QString &cClassTrib) {
    QComboBox &combo = *ui_->cmbClassTribIBSCBS;
    combo.clear();
    try {
        for (const ClassificacaoIBSCBS &c : TabelaClassificacaoIBSCBS().classificacoesNFe())
            combo.addItem(QStringLiteral("%1 - %2").arg(c.cClassTrib, c.descricao), c.cClassTrib);
    } catch (const ErroTabelaIBSCBS &e) {
        UserQuestions::current().inform(e.message(), UserQuestions::Icon::Information, QStringLiteral("Atenção!"));
    }
    // A classification the table no longer offers stays shown by its code, for the save to refuse.
    if (!cClassTrib.isEmpty() && combo.findData(cClassTrib) < 0) combo.addItem(cClassTrib, cClassTrib);
    combo.setCurrentIndex(combo.findData(cClassTrib));
}

void ProductPage::SalvarProduto() { salvarProduto(true); }
void ProductPage::EditarProduto() { salvarProduto(false); }

void ProductPage::salvarProduto(bool novo) {
    if (!TodosCamposPreenchidosPro()) return;
    Produto p = produtoDaTela();
    if (novo) p.COD_PRODUTOS = 0;
    TDM1 &dm = frame_->dm();
    const auto check = [&p, novo] { ConferirProduto(p, !novo); };
    const auto save = [&dm, p] { ::SalvarProduto(dm, p); };
    saveRecord(*frame_, check, save, false, qryProdutos, novo);
}

void ProductPage::DBGrid5DblClick() {
    frame_->enableButton(FrameButton::Editar, true);
    if (qryProdutos.rowCount() == 0) return;
    const int row = std::max(0, ui_->DBGrid5->currentIndex().row());
    Produto p;
    try {
        CarregarProduto(qryProdutos.record(row), p);
    } catch (const DatabaseError &e) {
        informNotRead(QStringLiteral("O produto escolhido não pôde ser lido"), e.message());
        return;
    }
    ui_->sPanel12->hide();
    setSearchesAttached(false);
    produtoCarregado = p;
    frame_->CodProdutoAtual = p.COD_PRODUTOS;
    ui_->sEdit28->setText(p.NOME);
    ui_->sEdit26->setText(p.REFERENCIA);
    ui_->sEdit32->setText(p.EAN);
    ui_->sEdit29->setText(p.NCM);
    ui_->sEdit27->setText(p.APR_UND);
    ui_->sCurrencyEdit4->setValue(p.PRC_VENDA.value_or(Decimal()));
    ui_->sCurrencyEdit1->setValue(p.ALIQUOTA_ICMS.value_or(Decimal()));
    ui_->sCurrencyEdit2->setValue(p.ALIQUOTA_IPI.value_or(Decimal()));
    ui_->sCurrencyEdit3->setValue(p.ALIQUOTA_COFINS.value_or(Decimal()));
    ui_->edtPIS->setValue(p.ALIQUOTA_PIS.value_or(Decimal()));
    ui_->cBenefPadrao->setText(p.CBENEF);
    ui_->edtCEST->setText(p.CEST);
    mostrarClassificacaoIBSCBS(p.IBSCBS_CCLASSTRIB);
    ui_->edtCodANVISA->setText(p.COD_ANVISA);
    ui_->edtMotivoIsencaoANVISA->setText(p.MOTIVO_ISENCAO_ANVISA);
    ui_->edtPrecoMaximoConsumidor->setValue(p.PRECO_MAXIMO_CONSUMIDOR.value_or(Decimal()));
    setSearchesAttached(true);
    ui_->sEdit28->setFocus();
}
