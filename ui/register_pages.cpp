#include "ui/register_pages.h"

#include "common/user_questions.h"
#include "engine/orders/partes_do_pedido.h"
#include "engine/text_helpers.h"
#include "ui/currency_edit.h"
#include "ui/deferred_save.h"
#include "ui/field_behaviours.h"
#include "ui/lookup_combo_box.h"
#include "ui/main_window.h"
#include "ui/search_family.h"
#include "ui_main_window.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTableView>

#include <numeric>

#include <QDebug>

namespace {

const QString kAtencao = QStringLiteral("Atenção!");
const QString kFaltaVermelho = QStringLiteral(
    "Campo(s) obrigatório(s) não prenchido(s), verifique o preenchimento dos campos em vermelho e tente "
    "novamente...");
const QString kFaltaNegrito = QStringLiteral(
    "Campo(s) obrigatório(s) não prenchido(s), verifique o preenchimento dos campos em negrito e tente "
    "novamente...");

// The grid's shown columns with their titles; the rest of the result row stays hidden.
class GridColumns : public QIdentityProxyModel {
public:
    GridColumns(QAbstractItemModel *source, QList<std::pair<QString, QString>> columns, QObject *parent)
        : QIdentityProxyModel(parent), columns_(std::move(columns)) {
        setSourceModel(source);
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
    const QList<std::pair<QString, QString>> &columns() const { return columns_; }

private:
    QList<std::pair<QString, QString>> columns_;
};

// Shows only the listed columns, in the model's order, with the given widths, narrowed alike when
// they would not fit the panel.
void ShowColumns(QTableView *grid, QList<int> widths) {
    const int room = grid->parentWidget()->width() - 8;
    const int total = std::accumulate(widths.begin(), widths.end(), 0);
    if (widths.size() > 1 && total > room && room > 0) {
        for (int &width : widths) width = width * room / total;
    }
    auto *model = static_cast<GridColumns *>(grid->model());
    auto *list = static_cast<ListModel *>(model->sourceModel());
    for (int c = 0; c < model->columnCount(); ++c) grid->setColumnHidden(c, true);
    int i = 0;
    for (const auto &entry : model->columns()) {
        const int c = list->column(entry.first);
        if (c < 0) continue;
        grid->setColumnHidden(c, false);
        grid->horizontalHeader()->moveSection(grid->horizontalHeader()->visualIndex(c), i);
        if (i < widths.size()) grid->setColumnWidth(c, widths[i]);
        ++i;
    }
}

QValidator *Digits(QObject *parent, const QString &pattern = QStringLiteral("[0-9]*")) {
    return new QRegularExpressionValidator(QRegularExpression(pattern), parent);
}

}  // namespace

template <class T>
T *RegisterPages::w(const QString &name) const {
    return form_.findChild<T *>(name);
}

RegisterPages::RegisterPages(TForm2 &form) : QObject(&form), form_(form) {
    setUpPages();
    form_.fieldBehaviours().install();
    addSearches();
    form_.setPageHooks(0, {[this] { NovoEmitente(); }, [this] { SalvarEmitente(); }, [this] { EditarEmitente(); }});
    form_.setPageHooks(1, {[this] { NovoCliente(); }, [this] { SalvarCliente(); }, [this] { EditarCliente(); }});
    form_.setPageHooks(2, {[this] { NovoProduto(); }, [this] { SalvarProduto(); }, [this] { EditarProduto(); }});
    Ui::TForm2 *ui = form_.form();
    connect(ui->sbtnCliente, &QAbstractButton::clicked, this, &RegisterPages::sbtnClienteClick);
    connect(ui->sSpeedButton1, &QAbstractButton::clicked, this, &RegisterPages::sSpeedButton1Click);
    connect(ui->sbtnProduto, &QAbstractButton::clicked, this, &RegisterPages::sbtnProdutoClick);
}

void RegisterPages::setUpPages() {
    Ui::TForm2 *ui = form_.form();
    // Key filters as validators, so pasted text is filtered too.
    for (QLineEdit *edit : {ui->sEdit25, ui->sEdit3, ui->sEdit12, ui->sEdit13, ui->sEdit9, ui->sEdit78, ui->sEdit79,
                            ui->sEdit80, ui->sEdit10, ui->sEdit16, ui->sEdit24, ui->sEdit21}) {
        edit->setValidator(Digits(edit));
    }
    ui->sEdit4->setValidator(Digits(ui->sEdit4, QStringLiteral("[0-9A-Za-z]*")));
    // Rates keep the four decimals of their columns.
    for (CurrencyEdit *rate : {ui->sCurrencyEdit1, ui->sCurrencyEdit2, ui->sCurrencyEdit3}) rate->setDecimals(4);

    // Lookups over the window's lists, columns as the list statements select them.
    ui->CombPaisEmi->setLookup(&form_.qryPais, 0, 1);
    ui->ComboUFEmi->setLookup(&form_.qryUF, 0, 1);
    ui->ComboMunEmi->setLookup(&form_.qryMunicipio, 1, 2);
    ui->sDBLookupComboBox3->setLookup(&form_.qryPais, 0, 1);
    ui->sDBLookupComboBox4->setLookup(&form_.qryUF, 0, 1);
    ui->sDBLookupComboBox2->setLookup(&form_.qryMunicipio, 1, 2);
    connect(ui->ComboUFEmi, qOverload<int>(&QComboBox::activated), this, &RegisterPages::ComboUFEmiClick);
    connect(ui->sDBLookupComboBox4, qOverload<int>(&QComboBox::activated), this,
            &RegisterPages::sDBLookupComboBox4Click);
    connect(ui->sCheckBox2, &QAbstractButton::clicked, this, &RegisterPages::sCheckBox2Click);
    connect(ui->sBitBtn7, &QAbstractButton::clicked, &form_, &TForm2::ChoosePath);
    connect(ui->sBitBtn12, &QAbstractButton::clicked, &form_, &TForm2::ChoosePath);
    ui->sComboBox8->hide();

    auto grid = [](QTableView *view, ListModel *list, QList<std::pair<QString, QString>> columns) {
        view->setModel(new GridColumns(list, std::move(columns), view));
    };
    grid(ui->DBGrid1, &qryEmitente,
         {{QStringLiteral("NOME_CONTRIBUINTE"), QStringLiteral("Nome")},
          {QStringLiteral("UF"), QStringLiteral("UF")},
          {QStringLiteral("CGC"), QStringLiteral("CNPJ")}});
    grid(ui->DBGrid2, &qryCliente,
         {{QStringLiteral("NOME"), QStringLiteral("Nome")},
          {QStringLiteral("UF"), QStringLiteral("UF")},
          {QStringLiteral("CGCCPF"), QStringLiteral("CPF/CNPJ")}});
    grid(ui->DBGrid5, &qryProdutos,
         {{QStringLiteral("REFERENCIA"), QStringLiteral("Referência")},
          {QStringLiteral("NOME"), QStringLiteral("Produto")}});
    for (QWidget *panel : {static_cast<QWidget *>(ui->sPanel4), static_cast<QWidget *>(ui->sPanel6),
                           static_cast<QWidget *>(ui->sPanel12)}) {
        panel->hide();
    }
    for (QTableView *view : {ui->DBGrid1, ui->DBGrid2, ui->DBGrid5}) {
        view->horizontalHeader()->setStretchLastSection(true);
    }
    // Only the product field being typed in searches (sEdit26Enter, sEdit28Enter).
    ui->sEdit26->installEventFilter(this);
    ui->sEdit28->installEventFilter(this);
}

void RegisterPages::addSearches() {
    Ui::TForm2 *ui = form_.form();
    // Panel under the field, `height` high, `width` wide (0: the field's width), left at `leftOf`.
    auto placer = [](QWidget *panel, QWidget *field, QWidget *leftOf, int width, QTableView *grid, QList<int> widths) {
        return [=] {
            const QPoint at = leftOf->mapTo(panel->parentWidget(), QPoint(0, 0));
            const int top = field->mapTo(panel->parentWidget(), QPoint(0, 0)).y() + 45;
            const int room = panel->parentWidget()->width() - at.x() - 4;
            panel->setGeometry(at.x(), top, std::min(width > 0 ? width : field->width(), room), 220);
            ShowColumns(grid, widths);
        };
    };
    SearchFamily &family = form_.searches();
    auto onPage = [this](int page) {
        return [this, page] { return form_.form()->sPageControl2->currentIndex() == page; };
    };

    SearchFamily::Member emitente;
    emitente.field = QStringLiteral("sEdit1");
    emitente.routine = [this] { PesquisaEmitente(); };
    emitente.query = &qryEmitente;
    emitente.panel = QStringLiteral("sPanel4");
    emitente.grid = QStringLiteral("DBGrid1");
    emitente.onPage = onPage(0);
    emitente.guard = [this] { return form_.firstActivationDone(); };
    emitente.disablesEditar = true;
    emitente.place = placer(ui->sPanel4, ui->sEdit1, ui->sEdit1, 0, ui->DBGrid1, {430, 50, 200});
    emitente.pick = [this] { DBGrid1DblClick(); };
    family.addMember(emitente);

    SearchFamily::Member cliente = emitente;
    cliente.field = QStringLiteral("sEdit14");
    cliente.routine = [this] { PesquisaCliente(); };
    cliente.query = &qryCliente;
    cliente.panel = QStringLiteral("sPanel6");
    cliente.grid = QStringLiteral("DBGrid2");
    cliente.onPage = onPage(1);
    cliente.place = placer(ui->sPanel6, ui->sEdit14, ui->sEdit14, 0, ui->DBGrid2, {250, 50, 150});
    cliente.pick = [this] { DBGrid2DblClick(); };
    family.addMember(cliente);

    // "Descrição" first: Escape in the product grid returns to it.
    SearchFamily::Member produto;
    produto.field = QStringLiteral("sEdit28");
    produto.routine = [this] { PesquisaProduto(); };
    produto.query = &qryProdutos;
    produto.panel = QStringLiteral("sPanel12");
    produto.grid = QStringLiteral("DBGrid5");
    produto.onPage = onPage(2);
    produto.disablesEditar = true;
    produto.place = placer(ui->sPanel12, ui->sEdit26, ui->sEdit26, 900, ui->DBGrid5, {150});
    produto.pick = [this] { DBGrid5DblClick(); };
    produto.partner = QStringLiteral("sEdit26");
    produto.keysFollowSwitch = true;
    family.addMember(produto);
    SearchFamily::Member referencia = produto;
    referencia.field = QStringLiteral("sEdit26");
    referencia.routine = [this] { PesquisaProdutoReferencia(); };
    referencia.partner = QStringLiteral("sEdit28");
    family.addMember(referencia);

    form_.registerSearchHandlers = [this](bool attach) {
        for (const char *field : {"sEdit1", "sEdit14", "sEdit28", "sEdit26"}) {
            form_.searches().setAttached(QLatin1String(field), attach);
        }
    };
    for (const char *field : {"sEdit1", "sEdit14", "sEdit28", "sEdit26"}) {
        family.setAttached(QLatin1String(field), true);
    }
}

bool RegisterPages::eventFilter(QObject *watched, QEvent *event) {
    const bool productSearching = form_.searches().isAttached(QStringLiteral("sEdit26")) ||
                                  form_.searches().isAttached(QStringLiteral("sEdit28"));
    if (event->type() != QEvent::FocusIn || !productSearching) {
        return false;
    }
    // Entering one product field makes it the one that searches; emptying the other then does not
    // search again. (Detached in "Novo" and "Editar", where neither searches.)
    const bool referencia = watched == form_.form()->sEdit26;
    form_.searches().setAttached(QStringLiteral("sEdit26"), referencia);
    form_.searches().setAttached(QStringLiteral("sEdit28"), !referencia);
    return false;
}

void RegisterPages::search(ListModel &query, const QString &sql, const QString &field, const SqlParams &extra) {
    SqlParams params = extra;
    params.append(
        {QStringLiteral("TEXTO"), QLatin1Char('%') + escapeLikeText(w<QLineEdit>(field)->text()) + QLatin1Char('%')});
    QString error;
    if (!query.open(form_.dm(), sql, params, &error)) qWarning().noquote() << "Search failed:" << error;
    form_.searches().showFound(field);
}

void RegisterPages::PesquisaEmitente() {
    search(
        qryEmitente,
        QStringLiteral("Select PATH_ARQUIVOS, EMAIL, COD_SINTEGRA_INFO, NOME_CONTRIBUINTE, CGC, INSC_EST, LOGRADOURO, "
                       "NRO, NOME_FANTASIA, CNAE, INSC_MUNICIPAL, COMPLEMENTO, BAIRRO, CEP, TELEFONE,\n"
                       "PAIS, UF, MUNICIPIO, COD_PAIS, COD_UF, COD_MUNICIPIO, CRT, NUM_PROX_NF, MODELO_NF, "
                       "SERIE_NF, LOGO_PATH, COD_ENVLOTE, COD_ENVLOTE_EVENTO from SINTEGRA_INFO where "
                       "COD_SINTEGRA_INFO <> 0 and UPPER(NOME_CONTRIBUINTE) LIKE UPPER(:TEXTO) ESCAPE '\\'\n"
                       " order by NOME_CONTRIBUINTE"),
        QStringLiteral("sEdit1"));
}

void RegisterPages::PesquisaCliente() {
    const QString tipo = form_.form()->sComboBox8->currentIndex() <= 0 ? QStringLiteral("C") : QStringLiteral("T");
    search(qryCliente,
           QStringLiteral("Select NOME, ENDERECO, REFERENCIA, BAIRRO, CIDADE, CGCCPF, INSCEST, FONE, CEP, UF, EMAIL,\n"
                          "NRO, CODCLI, PAIS, COD_PAIS, COD_UF, COD_CIDADE, INDIE_CLIENTE, TIPO from CADASTRO where "
                          "CODCLI <> 0 and UPPER(NOME) LIKE UPPER(:TEXTO) ESCAPE '\\' and TIPO = :TIPO\n"
                          "order by NOME"),
           QStringLiteral("sEdit14"), {{QStringLiteral("TIPO"), tipo}});
}

namespace {
QString ProductSearch(const char *column) {
    return QStringLiteral(
               "Select COD_PRODUTOS, REFERENCIA, NOME, EAN, NCM, APR_UND, PRC_VENDA, ALIQUOTA_IPI, "
               "ALIQUOTA_ICMS, ALIQUOTA_COFINS from PRODUTOS where COD_PRODUTOS <> 0 and UPPER(%1) LIKE "
               "UPPER(:TEXTO) ESCAPE '\\'\n order by COD_PRODUTOS")
        .arg(QLatin1String(column));
}
}  // namespace

void RegisterPages::PesquisaProduto() { search(qryProdutos, ProductSearch("NOME"), QStringLiteral("sEdit28")); }

void RegisterPages::PesquisaProdutoReferencia() {
    search(qryProdutos, ProductSearch("REFERENCIA"), QStringLiteral("sEdit26"));
}

void RegisterPages::fillMunicipios(const QVariant &codUf) {
    // A municipality's IBGE code is the state's two digits followed by five.
    const int uf = codUf.toInt();
    QString error;
    if (!form_.qryMunicipio.open(
            form_.dm(),
            QStringLiteral("Select COD_MUN, COD_MUN_IBGE, DESC_MUN from MUNICIPIO where COD_MUN <> 0 "
                           "and COD_MUN_IBGE between :DE and :ATE order by DESC_MUN"),
            {{QStringLiteral("DE"), uf * 100000}, {QStringLiteral("ATE"), uf * 100000 + 99999}}, &error)) {
        qWarning().noquote() << "Municipalities not read:" << error;
    }
}

void RegisterPages::ComboUFEmiClick() { fillMunicipios(form_.form()->ComboUFEmi->keyValue()); }

void RegisterPages::sDBLookupComboBox4Click() {
    Ui::TForm2 *ui = form_.form();
    ui->sDBLookupComboBox2->setEnabled(true);
    if (ui->sDBLookupComboBox4->currentText() == QLatin1String("EX")) {
        ui->sDBLookupComboBox2->setEnabled(false);
        ui->sDBLookupComboBox2->setKeyValue(QVariant());
        return;
    }
    fillMunicipios(ui->sDBLookupComboBox4->keyValue());
}

void RegisterPages::sCheckBox2Click(bool checked) {
    QLineEdit *ie = form_.form()->sEdit4;
    ie->clear();
    if (checked) {
        ie->setValidator(nullptr);
        ie->setText(QStringLiteral("ISENTO"));
        ie->setEnabled(false);
    } else {
        ie->setValidator(Digits(ie, QStringLiteral("[0-9A-Za-z]*")));
        ie->setEnabled(true);
    }
}

bool RegisterPages::requiredFilled(const QList<std::pair<QWidget *, bool>> &fields, const QString &message) {
    QList<QWidget *> checked;
    QList<QWidget *> missing;
    for (const auto &[field, isMissing] : fields) {
        checked << field;
        if (isMissing) missing << field;
    }
    return form_.CamposObrigatorios(checked, missing, message);
}

bool RegisterPages::saveComposed(bool composed, const QString &error, StatementHolder &holder, bool wholeDraw,
                                 ListModel &results, bool novo, QSqlRecord *returned) {
    if (!composed) {
        UserQuestions::current().inform(error, UserQuestions::Icon::Information, kAtencao);
        return false;
    }
    form_.ModoTela = QStringLiteral("Browse");
    if (!form_.SalvarAdiado(DeferredSave::Statement(holder), wholeDraw, returned)) {
        form_.ModoTela = novo ? QStringLiteral("Novo") : QStringLiteral("Editar");
        return false;
    }
    if (results.isOpen()) results.refresh(form_.dm());
    form_.Habilita();
    form_.ControlarComponentesDeUmTab(form_.form()->sPageControl2->currentWidget(), false);
    return true;
}

// ---- Issuer ----

void RegisterPages::NovoEmitente() {
    form_.searches().setAttached(QStringLiteral("sEdit1"), false);
    w<QLineEdit>("sEdit1")->clear();
    w("sPanel4")->hide();
    w("sBitBtn12")->setEnabled(true);
    form_.form()->sCheckBox2->setChecked(false);
    sCheckBox2Click(false);
    emitenteCarregado = Emitente();
}

bool RegisterPages::TodosCamposPreenchidosEmi() {
    QList<std::pair<QWidget *, bool>> fields;
    auto text = [&](const char *name) {
        auto *e = w<QLineEdit>(name);
        fields.append({e, e->text().isEmpty()});
    };
    for (const char *name : {"sEdit1", "sEdit25", "sEdit4", "sEdit7", "sEdit9", "sEdit11", "sEdit13"}) text(name);
    auto *crt = w<QComboBox>("sComboBox1");
    fields.append({crt, crt->currentIndex() <= 0});
    for (const char *name : {"CombPaisEmi", "ComboUFEmi", "ComboMunEmi"}) {
        auto *l = w<LookupComboBox>(name);
        fields.append({l, !l->keyValue().isValid()});
    }
    for (const char *name : {"sEdit78", "sEdit79", "sEdit80", "sEdit71", "sEdit118"}) text(name);
    return requiredFilled(fields, kFaltaVermelho);
}

Emitente RegisterPages::emitenteDaTela() const {
    Emitente e = emitenteCarregado;
    auto text = [this](const char *name) { return w<QLineEdit>(QLatin1String(name))->text(); };
    e.NOME_CONTRIBUINTE = text("sEdit1");
    e.NOME_FANTASIA = text("sEdit2");
    e.CGC = text("sEdit25");
    e.INSC_EST = text("sEdit4");
    e.CNAE = text("sEdit3");
    e.INSC_MUNICIPAL = text("sEdit5");
    e.LOGRADOURO = text("sEdit7");
    e.COMPLEMENTO = text("sEdit8");
    e.NRO = text("sEdit9");
    e.BAIRRO = text("sEdit11");
    e.CEP = text("sEdit13");
    e.TELEFONE = text("sEdit12");
    auto *pais = w<LookupComboBox>(QStringLiteral("CombPaisEmi"));
    auto *uf = w<LookupComboBox>(QStringLiteral("ComboUFEmi"));
    auto *mun = w<LookupComboBox>(QStringLiteral("ComboMunEmi"));
    e.PAIS = pais->currentText();
    e.UF = uf->currentText();
    e.MUNICIPIO = mun->currentText();
    e.COD_PAIS = pais->keyValue().isValid() ? std::optional<int>(pais->keyValue().toInt()) : std::nullopt;
    e.COD_UF = uf->keyValue().isValid() ? std::optional<int>(uf->keyValue().toInt()) : std::nullopt;
    e.COD_MUNICIPIO = mun->keyValue().isValid() ? std::optional<int>(mun->keyValue().toInt()) : std::nullopt;
    e.NUM_PROX_NF = text("sEdit80");
    e.SERIE_NF = text("sEdit79");
    e.MODELO_NF = text("sEdit78");
    e.LOGO_PATH = text("sEdit77");
    e.EMAIL = text("sEdit71");
    e.CRT = w<QComboBox>(QStringLiteral("sComboBox1"))->currentIndex();
    e.PATH_ARQUIVOS = text("sEdit118");
    return e;
}

void RegisterPages::SalvarEmitente() { salvarEmitente(true); }
void RegisterPages::EditarEmitente() { salvarEmitente(false); }

void RegisterPages::salvarEmitente(bool novo) {
    if (!TodosCamposPreenchidosEmi()) return;
    const QString cnpj = w<QLineEdit>(QStringLiteral("sEdit25"))->text();
    if (!DocumentoValido(cnpj, DocumentoAceito::Cnpj)) {
        UserQuestions::current().inform(
            QStringLiteral("Aviso: Número de CNPJ ") + cnpj + QStringLiteral(" inválido!\r"),
            UserQuestions::Icon::Information, kAtencao);
        return;
    }
    const QString pasta = w<QLineEdit>(QStringLiteral("sEdit118"))->text();
    if (!QDir().mkpath(pasta) || !QFileInfo(pasta).isDir()) {
        UserQuestions::current().inform(QStringLiteral("Não foi possível criar a pasta ") + pasta + QStringLiteral("."),
                                        UserQuestions::Icon::Information, kAtencao);
        return;
    }
    const Emitente e = emitenteDaTela();
    QString error;
    const bool composed =
        novo ? InserirEmitente(form_.qryEmiIns, e, &error) : AlterarEmitente(form_.qryEmiIns, e, &error);
    if (saveComposed(composed, error, form_.qryEmiIns, !novo, qryEmitente, novo)) w("sBitBtn12")->setEnabled(false);
}

void RegisterPages::DBGrid1DblClick() {
    form_.form()->btnEditar->setEnabled(true);
    auto *grid = w<QTableView>(QStringLiteral("DBGrid1"));
    if (qryEmitente.rowCount() == 0) return;
    const int row = std::max(0, grid->currentIndex().row());
    Emitente e;
    QString error;
    if (!CarregarEmitente(qryEmitente.record(row), e, &error)) {
        qWarning().noquote() << "Issuer not loaded:" << error;
        return;
    }
    w<QWidget>(QStringLiteral("sPanel4"))->hide();
    form_.searches().setAttached(QStringLiteral("sEdit1"), false);
    emitenteCarregado = e;
    form_.CodEmitenteAtual = e.COD_SINTEGRA_INFO;
    auto set = [this](const char *name, const QString &value) { w<QLineEdit>(QLatin1String(name))->setText(value); };
    set("sEdit1", e.NOME_CONTRIBUINTE);
    set("sEdit25", e.CGC);
    set("sEdit4", e.INSC_EST);
    set("sEdit118", e.PATH_ARQUIVOS);
    set("sEdit71", e.EMAIL);
    set("sEdit77", e.LOGO_PATH);
    set("sEdit78", e.MODELO_NF);
    set("sEdit79", e.SERIE_NF);
    set("sEdit12", e.TELEFONE);
    set("sEdit13", e.CEP);
    set("sEdit8", e.COMPLEMENTO);
    set("sEdit5", e.INSC_MUNICIPAL);
    set("sEdit3", e.CNAE);
    set("sEdit2", e.NOME_FANTASIA);
    set("sEdit9", e.NRO);
    set("sEdit7", e.LOGRADOURO);
    set("sEdit11", e.BAIRRO);
    set("sEdit80", e.NUM_PROX_NF);
    w<QComboBox>(QStringLiteral("sComboBox1"))->setCurrentIndex(e.CRT.value_or(0));
    w<LookupComboBox>(QStringLiteral("CombPaisEmi"))->setKeyValue(e.COD_PAIS ? QVariant(*e.COD_PAIS) : QVariant());
    w<LookupComboBox>(QStringLiteral("ComboUFEmi"))->setKeyValue(e.COD_UF ? QVariant(*e.COD_UF) : QVariant());
    // The picked row's state first, so that its municipality is in the list.
    if (e.COD_UF) fillMunicipios(*e.COD_UF);
    w<LookupComboBox>(QStringLiteral("ComboMunEmi"))
        ->setKeyValue(e.COD_MUNICIPIO ? QVariant(*e.COD_MUNICIPIO) : QVariant());
    form_.searches().setAttached(QStringLiteral("sEdit1"), true);
    w<QLineEdit>(QStringLiteral("sEdit1"))->setFocus();
    const bool isento = e.INSC_EST == QLatin1String("ISENTO");
    form_.form()->sCheckBox2->setChecked(isento);
    form_.form()->sEdit4->setValidator(isento ? nullptr : Digits(form_.form()->sEdit4, QStringLiteral("[0-9A-Za-z]*")));
}

// ---- Customer and carrier ----

void RegisterPages::openRegisterPage(int page) {
    Ui::TForm2 *ui = form_.form();
    ui->sPageControl2->setCurrentIndex(page);
    ui->sPanel1->hide();
    ui->sPanel30->hide();
    ui->sPanel2->show();
    ui->btnEditar->setEnabled(false);
    ui->btnNovo->setEnabled(true);
    for (QWidget *button : {static_cast<QWidget *>(ui->sBitBtn3), static_cast<QWidget *>(ui->sBitBtn4),
                            static_cast<QWidget *>(ui->sBitBtn5), static_cast<QWidget *>(ui->sBitBtn6)}) {
        button->setEnabled(false);
        button->hide();
    }
    ui->btnAbrir->hide();
    QWidget *tab = ui->sPageControl2->currentWidget();
    form_.LimparComponentesDeUmTab(tab);
    form_.RetornaIndex(tab);
}

void RegisterPages::sbtnClienteClick() {
    openRegisterPage(1);
    form_.form()->sComboBox8->setCurrentIndex(0);
    form_.form()->sGroupBoxCliente->setTitle(QStringLiteral("Cadastro de Clientes"));
    form_.form()->sEdit14->clear();
}

void RegisterPages::sSpeedButton1Click() {
    openRegisterPage(1);
    form_.form()->sComboBox8->setCurrentIndex(1);
    form_.form()->sGroupBoxCliente->setTitle(QStringLiteral("Cadastro de Transportadora"));
    form_.form()->sEdit14->clear();
}

void RegisterPages::NovoCliente() {
    form_.searches().setAttached(QStringLiteral("sEdit14"), false);
    w<QLineEdit>("sEdit14")->clear();
    w("sPanel6")->hide();
    clienteCarregado = Cliente();
}

bool RegisterPages::TodosCamposPreenchidosCli() {
    Ui::TForm2 *ui = form_.form();
    const bool exterior = ui->sDBLookupComboBox4->currentText() == QLatin1String("EX");
    QList<std::pair<QWidget *, bool>> fields;
    auto text = [&](QLineEdit *e) { fields.append({e, e->text().isEmpty()}); };
    auto lookup = [&](QComboBox *l) { fields.append({l, l->currentText().isEmpty()}); };
    if (!exterior) text(ui->sEdit10);
    for (QLineEdit *e : {ui->sEdit14, ui->sEdit17, ui->sEdit18, ui->sEdit20}) text(e);
    lookup(ui->sDBLookupComboBox4);
    lookup(ui->sDBLookupComboBox3);
    if (!exterior) lookup(ui->sDBLookupComboBox2);
    text(ui->sEdit15);
    text(ui->sEdit24);
    if (!exterior) fields.append({ui->sComboBox20, ui->sComboBox20->currentIndex() <= 0});
    if (ui->sComboBox20->currentIndex() == 1) text(ui->sEdit16);
    return requiredFilled(fields, kFaltaNegrito);
}

Cliente RegisterPages::clienteDaTela() const {
    Ui::TForm2 *ui = form_.form();
    Cliente c = clienteCarregado;
    c.CGCCPF = ui->sEdit10->text();
    c.INSCEST = ui->sEdit16->text();
    c.FONE = ui->sEdit24->text();
    c.NOME = ui->sEdit14->text();
    c.ENDERECO = ui->sEdit17->text();
    c.REFERENCIA = ui->sEdit19->text();
    c.BAIRRO = ui->sEdit20->text();
    c.CEP = ui->sEdit21->text();
    c.EMAIL = ui->sEdit15->text();
    c.NRO = ui->sEdit18->text();
    c.PAIS = ui->sDBLookupComboBox3->currentText();
    c.UF = ui->sDBLookupComboBox4->currentText();
    c.CIDADE = ui->sDBLookupComboBox2->currentText();
    if (c.CODCLI == 0) c.TIPO = ui->sComboBox8->currentIndex() <= 0 ? QStringLiteral("C") : QStringLiteral("T");
    auto key = [](const LookupComboBox *l) {
        return l->keyValue().isValid() ? std::optional<int>(l->keyValue().toInt()) : std::nullopt;
    };
    c.COD_PAIS = key(ui->sDBLookupComboBox3);
    c.COD_UF = key(ui->sDBLookupComboBox4);
    c.COD_CIDADE = key(ui->sDBLookupComboBox2).value_or(0);
    const int item = ui->sComboBox20->currentIndex();
    c.INDIE_CLIENTE = item > 0 ? std::optional<int>(CodigoIndicadorIE(item)) : std::nullopt;
    return c;
}

void RegisterPages::SalvarCliente() { salvarCliente(true); }
void RegisterPages::EditarCliente() { salvarCliente(false); }

void RegisterPages::salvarCliente(bool novo) {
    Ui::TForm2 *ui = form_.form();
    if (novo && ui->sComboBox20->currentIndex() == 1 && ui->sEdit16->text().isEmpty()) {
        UserQuestions::current().inform(QStringLiteral("Campo Inscrição Estadual obrigatório."));
        return;
    }
    if (!TodosCamposPreenchidosCli()) return;
    const QString documento = ui->sEdit10->text();
    const bool exterior = ui->sDBLookupComboBox4->currentText() == QLatin1String("EX");
    if (!DocumentoValido(documento, exterior ? DocumentoAceito::CpfCnpjOuNenhum : DocumentoAceito::CpfOuCnpj)) {
        UserQuestions::current().inform(
            QStringLiteral("Aviso: Número de CPF ou CNPJ ") + documento + QStringLiteral(" inválido!\r"),
            UserQuestions::Icon::Information, kAtencao);
        return;
    }
    const Cliente c = clienteDaTela();
    QString error;
    const bool composed =
        novo ? InserirCliente(form_.qryCliIns, c, &error) : AlterarCliente(form_.qryCliIns, c, &error);
    QSqlRecord returned;
    if (!saveComposed(composed, error, form_.qryCliIns, false, qryCliente, novo, &returned)) return;
    // The page goes on showing the row as stored, its lookups included, and holds it as a pick does:
    // "Editar" edits that row.
    clienteCarregado = c;
    if (novo) clienteCarregado.CODCLI = returned.value(QStringLiteral("CODCLI")).toInt();
    ui->btnEditar->setEnabled(clienteCarregado.CODCLI > 0);
}

void RegisterPages::DBGrid2DblClick() {
    Ui::TForm2 *ui = form_.form();
    ui->btnEditar->setEnabled(true);
    if (qryCliente.rowCount() == 0) return;
    const int row = std::max(0, ui->DBGrid2->currentIndex().row());
    Cliente c;
    QString error;
    if (!CarregarCliente(qryCliente.record(row), c, &error)) {
        qWarning().noquote() << "Customer not loaded:" << error;
        return;
    }
    ui->sPanel6->hide();
    form_.searches().setAttached(QStringLiteral("sEdit14"), false);
    clienteCarregado = c;
    ui->sEdit14->setText(c.NOME);
    ui->sEdit17->setText(c.ENDERECO);
    ui->sEdit19->setText(c.REFERENCIA);
    ui->sEdit20->setText(c.BAIRRO);
    ui->sEdit10->setText(c.CGCCPF);
    ui->sEdit16->setText(c.INSCEST);
    ui->sEdit24->setText(c.FONE);
    ui->sEdit21->setText(c.CEP);
    ui->sEdit15->setText(c.EMAIL);
    ui->sEdit18->setText(c.NRO);
    ui->sComboBox20->setCurrentIndex(c.INDIE_CLIENTE ? ItemIndicadorIE(*c.INDIE_CLIENTE) : 0);
    ui->sDBLookupComboBox3->setKeyValue(c.COD_PAIS ? QVariant(*c.COD_PAIS) : QVariant());
    ui->sDBLookupComboBox4->setKeyValue(c.COD_UF ? QVariant(*c.COD_UF) : QVariant());
    // The picked row's state first, so that its municipality is in the list.
    if (c.COD_UF) fillMunicipios(*c.COD_UF);
    const bool municipio = c.COD_CIDADE && *c.COD_CIDADE != 0;
    ui->sDBLookupComboBox2->setKeyValue(municipio ? QVariant(*c.COD_CIDADE) : QVariant());
    form_.searches().setAttached(QStringLiteral("sEdit14"), true);
    ui->sEdit14->setFocus();
}

// ---- Product ----

void RegisterPages::sbtnProdutoClick() { openRegisterPage(2); }

void RegisterPages::NovoProduto() {
    form_.searches().setAttached(QStringLiteral("sEdit28"), false);
    form_.searches().setAttached(QStringLiteral("sEdit26"), false);
    form_.form()->sEdit28->clear();
    form_.form()->sEdit26->clear();
    w("sPanel12")->hide();
    produtoCarregado = Produto();
    QLineEdit *referencia = form_.form()->sEdit26;
    if (referencia->isEnabled() && referencia->isVisible()) referencia->setFocus();
}

bool RegisterPages::TodosCamposPreenchidosPro() {
    Ui::TForm2 *ui = form_.form();
    QList<std::pair<QWidget *, bool>> fields;
    for (QLineEdit *e : {ui->sEdit26, ui->sEdit28, ui->sEdit29, ui->sEdit27}) fields.append({e, e->text().isEmpty()});
    // No invoice could carry a zero or negative price, nor a negative rate.
    fields.append({ui->sCurrencyEdit4, ui->sCurrencyEdit4->value() <= Decimal()});
    for (CurrencyEdit *rate : {ui->sCurrencyEdit1, ui->sCurrencyEdit2, ui->sCurrencyEdit3}) {
        fields.append({rate, rate->value() < Decimal()});
    }
    return requiredFilled(fields, kFaltaNegrito);
}

Produto RegisterPages::produtoDaTela() const {
    Ui::TForm2 *ui = form_.form();
    Produto p = produtoCarregado;
    p.NOME = ui->sEdit28->text();
    p.REFERENCIA = ui->sEdit26->text();
    p.EAN = ui->sEdit32->text();
    p.NCM = ui->sEdit29->text();
    p.APR_UND = ui->sEdit27->text();
    p.PRC_VENDA = ui->sCurrencyEdit4->value();
    p.ALIQUOTA_IPI = ui->sCurrencyEdit2->value();
    p.ALIQUOTA_ICMS = ui->sCurrencyEdit1->value();
    p.ALIQUOTA_COFINS = ui->sCurrencyEdit3->value();
    return p;
}

void RegisterPages::SalvarProduto() { salvarProduto(true); }
void RegisterPages::EditarProduto() { salvarProduto(false); }

void RegisterPages::salvarProduto(bool novo) {
    if (!TodosCamposPreenchidosPro()) return;
    const Produto p = produtoDaTela();
    QString error;
    const bool composed =
        novo ? InserirProduto(form_.qryProdIns, p, &error) : AlterarProduto(form_.qryProdIns, p, &error);
    saveComposed(composed, error, form_.qryProdIns, false, qryProdutos, novo);
}

void RegisterPages::DBGrid5DblClick() {
    Ui::TForm2 *ui = form_.form();
    ui->btnEditar->setEnabled(true);
    if (qryProdutos.rowCount() == 0) return;
    const int row = std::max(0, ui->DBGrid5->currentIndex().row());
    Produto p;
    QString error;
    if (!CarregarProduto(qryProdutos.record(row), p, &error)) {
        qWarning().noquote() << "Product not loaded:" << error;
        return;
    }
    ui->sPanel12->hide();
    form_.searches().setAttached(QStringLiteral("sEdit28"), false);
    form_.searches().setAttached(QStringLiteral("sEdit26"), false);
    produtoCarregado = p;
    form_.CodProdutoAtual = p.COD_PRODUTOS;
    ui->sEdit28->setText(p.NOME);
    ui->sEdit26->setText(p.REFERENCIA);
    ui->sEdit32->setText(p.EAN);
    ui->sEdit29->setText(p.NCM);
    ui->sEdit27->setText(p.APR_UND);
    ui->sCurrencyEdit4->setValue(p.PRC_VENDA.value_or(Decimal()));
    ui->sCurrencyEdit1->setValue(p.ALIQUOTA_ICMS.value_or(Decimal()));
    ui->sCurrencyEdit2->setValue(p.ALIQUOTA_IPI.value_or(Decimal()));
    ui->sCurrencyEdit3->setValue(p.ALIQUOTA_COFINS.value_or(Decimal()));
    form_.searches().setAttached(QStringLiteral("sEdit28"), true);
    form_.searches().setAttached(QStringLiteral("sEdit26"), true);
    ui->sEdit28->setFocus();
}
