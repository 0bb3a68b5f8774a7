#include "ui/register_pages.h"

#include "common/user_questions.h"
#include "engine/text_helpers.h"
#include "ui/deferred_save.h"
#include "ui/field_behaviours.h"
#include "ui/lookup_combo_box.h"
#include "ui/main_window.h"
#include "ui/search_family.h"
#include "ui_main_window.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

#include <QDebug>

namespace {

const QString kAtencao = QStringLiteral("Atenção!");
const QString kFaltaVermelho = QStringLiteral(
    "Campo(s) obrigatório(s) não prenchido(s), verifique o preenchimento dos campos em vermelho e tente "
    "novamente...");

// The grid's shown columns with their titles; the rest of the result row stays hidden.
class GridColumns : public QIdentityProxyModel {
public:
    GridColumns(QAbstractItemModel *source, QList<std::pair<QString, QString>> columns, QObject *parent)
        : QIdentityProxyModel(parent), columns_(std::move(columns)) {
        setSourceModel(source);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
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

// Shows only the listed columns, in the model's order, with the given widths.
void ShowColumns(QTableView *grid, const QList<int> &widths) {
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
    buildEmitentePage();
    form_.fieldBehaviours().install();

    SearchFamily::Member emitente;
    emitente.field = QStringLiteral("sEdit1");
    emitente.routine = [this] { PesquisaEmitente(); };
    emitente.query = &qryEmitente;
    emitente.panel = QStringLiteral("sPanel4");
    emitente.grid = QStringLiteral("DBGrid1");
    emitente.onPage = [this] { return form_.form()->sPageControl2->currentIndex() == 0; };
    emitente.guard = [this] { return form_.firstActivationDone(); };
    emitente.disablesEditar = true;
    emitente.place = [this] {
        auto *field = w<QLineEdit>(QStringLiteral("sEdit1"));
        auto *panel = w<QFrame>(QStringLiteral("sPanel4"));
        const QPoint at = field->mapTo(panel->parentWidget(), QPoint(0, 0));
        panel->setGeometry(at.x(), at.y() + 45, field->width(), 220);
        ShowColumns(w<QTableView>(QStringLiteral("DBGrid1")), {430, 50, 200});
    };
    emitente.pick = [this] { DBGrid1DblClick(); };
    form_.searches().addMember(emitente);

    form_.registerSearchHandlers = [this](bool attach) {
        for (const char *field : {"sEdit1"}) form_.searches().setAttached(QLatin1String(field), attach);
    };
    form_.setPageHooks(0, {[this] { NovoEmitente(); }, [this] { SalvarEmitente(); }, [this] { EditarEmitente(); }});
    form_.searches().setAttached(QStringLiteral("sEdit1"), true);
}

void RegisterPages::buildEmitentePage() {
    QWidget *tab = form_.form()->sTabEmitente;
    auto *group = new QGroupBox(QStringLiteral("Cadastro de Emitente"), tab);
    group->setObjectName(QStringLiteral("sGroupBoxEmitente"));
    tab->layout()->addWidget(group);
    static_cast<QVBoxLayout *>(tab->layout())->addStretch();
    auto *grid = new QGridLayout(group);
    int row = 0;
    int col = 0;
    // Adds "caption" above the field, in a grid of `span` columns out of 6.
    auto add = [&](const QString &caption, QWidget *field, const QString &name, int span, int tag = 0,
                   int maxLength = 0) {
        field->setObjectName(name);
        field->setProperty("Tag", tag);
        if (auto *edit = qobject_cast<QLineEdit *>(field); edit && maxLength > 0) edit->setMaxLength(maxLength);
        auto *label = new QLabel(caption, group);
        label->setObjectName(QStringLiteral("lbl") + name);
        label->setBuddy(field);
        if (col + span > 6) {
            row += 2;
            col = 0;
        }
        grid->addWidget(label, row, col, 1, span);
        grid->addWidget(field, row + 1, col, 1, span);
        col += span;
        field->setEnabled(tag < 0);
        return field;
    };
    auto edit = [&](const QString &caption, const QString &name, int span, int maxLength, int tag = 0) {
        return static_cast<QLineEdit *>(add(caption, new QLineEdit(group), name, span, tag, maxLength));
    };
    edit(QStringLiteral("Nome/Razão Social"), QStringLiteral("sEdit1"), 4, 65, -1);
    edit(QStringLiteral("Nome Fantasia"), QStringLiteral("sEdit2"), 2, 65);
    edit(QStringLiteral("CNPJ"), QStringLiteral("sEdit25"), 2, 14)->setValidator(Digits(group));
    edit(QStringLiteral("Insc. Est."), QStringLiteral("sEdit4"), 1, 30)
        ->setValidator(Digits(group, QStringLiteral("[0-9A-Za-z]*")));
    edit(QStringLiteral("Insc. Municipal"), QStringLiteral("sEdit5"), 1, 16);
    edit(QStringLiteral("CNAE Fiscal"), QStringLiteral("sEdit3"), 1, 15)->setValidator(Digits(group));
    edit(QStringLiteral("Telefone"), QStringLiteral("sEdit12"), 1, 30)->setValidator(Digits(group));
    auto *crt = new QComboBox(group);
    crt->addItems({QString(), QStringLiteral("Simples Nacional"),
                   QStringLiteral("Simples Nacional - excesso de sublimite de receita bruta"),
                   QStringLiteral("Regime Normal")});
    add(QStringLiteral("Regime Tributário"), crt, QStringLiteral("sComboBox1"), 3);
    edit(QStringLiteral("E-Mail"), QStringLiteral("sEdit71"), 3, 100);
    edit(QStringLiteral("Logradouro"), QStringLiteral("sEdit7"), 3, 65);
    edit(QStringLiteral("Número"), QStringLiteral("sEdit9"), 1, 9)->setValidator(Digits(group));
    edit(QStringLiteral("Complemento"), QStringLiteral("sEdit8"), 2, 65);
    edit(QStringLiteral("Bairro"), QStringLiteral("sEdit11"), 3, 65);
    edit(QStringLiteral("CEP"), QStringLiteral("sEdit13"), 1, 8)->setValidator(Digits(group));
    auto lookup = [&](const QString &caption, const QString &name, ListModel &list, int key, int text, int span) {
        auto *combo = new LookupComboBox(group);
        add(caption, combo, name, span);
        combo->setLookup(&list, key, text);
        return combo;
    };
    // Columns as the window's list statements select them.
    lookup(QStringLiteral("País"), QStringLiteral("CombPaisEmi"), form_.qryPais, 0, 1, 2);
    auto *uf = lookup(QStringLiteral("UF"), QStringLiteral("ComboUFEmi"), form_.qryUF, 0, 1, 1);
    lookup(QStringLiteral("Município"), QStringLiteral("ComboMunEmi"), form_.qryMunicipio, 1, 2, 3);
    connect(uf, qOverload<int>(&QComboBox::activated), this, &RegisterPages::ComboUFEmiClick);
    edit(QStringLiteral("Logo para DANFE"), QStringLiteral("sEdit77"), 5, 255);
    auto *logo = new QPushButton(QStringLiteral("..."), group);
    logo->setObjectName(QStringLiteral("sBitBtn7"));
    logo->setProperty("Tag", 0);
    logo->setEnabled(false);
    grid->addWidget(logo, row + 1, col++, 1, 1);
    edit(QStringLiteral("Modelo"), QStringLiteral("sEdit78"), 1, 2)->setValidator(Digits(group));
    edit(QStringLiteral("Série"), QStringLiteral("sEdit79"), 1, 3)->setValidator(Digits(group));
    edit(QStringLiteral("Número"), QStringLiteral("sEdit80"), 1, 9)->setValidator(Digits(group));
    edit(QStringLiteral("Pasta NFe"), QStringLiteral("sEdit118"), 2, 255);
    auto *folder = new QPushButton(QStringLiteral("..."), group);
    folder->setObjectName(QStringLiteral("sBitBtn12"));
    folder->setProperty("Tag", 12);
    folder->setEnabled(false);
    grid->addWidget(folder, row + 1, col++, 1, 1);
    connect(logo, &QAbstractButton::clicked, &form_, &TForm2::ChoosePath);
    connect(folder, &QAbstractButton::clicked, &form_, &TForm2::ChoosePath);

    auto *panel = new QFrame(tab);
    panel->setObjectName(QStringLiteral("sPanel4"));
    panel->setFrameShape(QFrame::Box);
    panel->setAutoFillBackground(true);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    auto *caption = new QLabel(QStringLiteral("Emitentes"), panel);
    panelLayout->addWidget(caption);
    auto *results = new QTableView(panel);
    results->setObjectName(QStringLiteral("DBGrid1"));
    results->setSelectionBehavior(QAbstractItemView::SelectRows);
    results->setSelectionMode(QAbstractItemView::SingleSelection);
    results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    results->verticalHeader()->hide();
    results->setModel(new GridColumns(&qryEmitente,
                                      {{QStringLiteral("NOME_CONTRIBUINTE"), QStringLiteral("Nome")},
                                       {QStringLiteral("UF"), QStringLiteral("UF")},
                                       {QStringLiteral("CGC"), QStringLiteral("CNPJ")}},
                                      results));
    panelLayout->addWidget(results);
    panel->hide();
}

void RegisterPages::PesquisaEmitente() {
    const QString sql = QStringLiteral(
        "Select PATH_ARQUIVOS, EMAIL, COD_SINTEGRA_INFO, NOME_CONTRIBUINTE, CGC, INSC_EST, LOGRADOURO, NRO, "
        "NOME_FANTASIA, CNAE, INSC_MUNICIPAL, COMPLEMENTO, BAIRRO, CEP, TELEFONE,\n"
        "PAIS, UF, MUNICIPIO, COD_PAIS, COD_UF, COD_MUNICIPIO, CRT, NUM_PROX_NF, MODELO_NF, SERIE_NF, LOGO_PATH, "
        "COD_ENVLOTE, COD_ENVLOTE_EVENTO from SINTEGRA_INFO where COD_SINTEGRA_INFO <> 0 and "
        "UPPER(NOME_CONTRIBUINTE) LIKE UPPER(:TEXTO) ESCAPE '\\'\n"
        " order by NOME_CONTRIBUINTE");
    const QString typed = w<QLineEdit>(QStringLiteral("sEdit1"))->text();
    QString error;
    if (!qryEmitente.open(form_.dm(), sql,
                          {{QStringLiteral("TEXTO"), QLatin1Char('%') + escapeLikeText(typed) + QLatin1Char('%')}},
                          &error)) {
        qWarning().noquote() << "Issuer search failed:" << error;
    }
    form_.searches().showFound(QStringLiteral("sEdit1"));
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

void RegisterPages::ComboUFEmiClick() {
    auto *uf = w<LookupComboBox>(QStringLiteral("ComboUFEmi"));
    fillMunicipios(uf->keyValue());
}

void RegisterPages::NovoEmitente() {
    form_.searches().setAttached(QStringLiteral("sEdit1"), false);
    w<QLineEdit>(QStringLiteral("sEdit1"))->clear();
    w<QWidget>(QStringLiteral("sPanel4"))->hide();
    w<QWidget>(QStringLiteral("sBitBtn12"))->setEnabled(true);
    emitenteCarregado = Emitente();
}

bool RegisterPages::TodosCamposPreenchidosEmi() {
    const char *const texts[] = {"sEdit1", "sEdit25", "sEdit4", "sEdit7", "sEdit9", "sEdit11", "sEdit13"};
    const char *const rest[] = {"sEdit78", "sEdit79", "sEdit80", "sEdit71", "sEdit118"};
    const char *const lookups[] = {"CombPaisEmi", "ComboUFEmi", "ComboMunEmi"};
    QList<QWidget *> missing;
    QList<QWidget *> all;
    for (const char *name : texts) {
        auto *e = w<QLineEdit>(QLatin1String(name));
        all << e;
        if (e->text().isEmpty()) missing << e;
    }
    auto *crt = w<QComboBox>(QStringLiteral("sComboBox1"));
    all << crt;
    if (crt->currentIndex() <= 0) missing << crt;
    for (const char *name : lookups) {
        auto *l = w<LookupComboBox>(QLatin1String(name));
        all << l;
        if (!l->keyValue().isValid()) missing << l;
    }
    for (const char *name : rest) {
        auto *e = w<QLineEdit>(QLatin1String(name));
        all << e;
        if (e->text().isEmpty()) missing << e;
    }
    for (QWidget *field : all) TForm2::CamposPreenchidos(form_.captionOf(field));
    for (QWidget *field : missing) TForm2::CamposNaoPreenchidos(form_.captionOf(field));
    if (missing.isEmpty()) return true;
    UserQuestions::current().inform(kFaltaVermelho, UserQuestions::Icon::Information, kAtencao);
    return false;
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
    // A CNPJ has 14 digits; a shorter one would pass the check digits padded with zeros.
    if (SomenteNumeros(cnpj).size() != 14 || !ValidarCNPJ(cnpj)) {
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
    if (!composed) {
        UserQuestions::current().inform(error, UserQuestions::Icon::Information, kAtencao);
        return;
    }
    form_.ModoTela = QStringLiteral("Browse");
    if (!form_.SalvarAdiado(DeferredSave::Statement(form_.qryEmiIns), !novo)) {
        form_.ModoTela = novo ? QStringLiteral("Novo") : QStringLiteral("Editar");
        return;
    }
    if (qryEmitente.isOpen()) qryEmitente.refresh(form_.dm());
    form_.Habilita();
    w<QWidget>(QStringLiteral("sBitBtn12"))->setEnabled(false);
    form_.ControlarComponentesDeUmTab(form_.form()->sPageControl2->currentWidget(), false);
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
}
