#include "ui/register_common.h"

#include "common/user_questions.h"
#include "engine/text_helpers.h"
#include "ui/list_model.h"
#include "ui/page_frame.h"
#include "ui/search_family.h"

#include <QDebug>
#include <QFrame>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>
#include <numeric>

namespace registers {

const QString kAtencao = QStringLiteral("Atenção!");
const QString kFaltaVermelho = QStringLiteral(
    "Campo(s) obrigatório(s) não prenchido(s), verifique o preenchimento dos campos em vermelho e tente "
    "novamente...");
const QString kFaltaNegrito = QStringLiteral(
    "Campo(s) obrigatório(s) não prenchido(s), verifique o preenchimento dos campos em negrito e tente "
    "novamente...");

namespace {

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

}  // namespace

void setGridColumns(QTableView *grid, ListModel *list, QList<std::pair<QString, QString>> columns) {
    grid->setModel(new GridColumns(list, std::move(columns), grid));
    grid->horizontalHeader()->setStretchLastSection(true);
}

void showColumns(QTableView *grid, QList<int> widths) {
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

std::function<void()> panelPlacer(QWidget *panel, QWidget *field, QWidget *leftOf, int width, QTableView *grid,
                                  QList<int> widths) {
    return [=] {
        const QPoint at = leftOf->mapTo(panel->parentWidget(), QPoint(0, 0));
        const int top = field->mapTo(panel->parentWidget(), QPoint(0, 0)).y() + 45;
        const int room = panel->parentWidget()->width() - at.x() - 4;
        panel->setGeometry(at.x(), top, std::min(width > 0 ? width : field->width(), room), 220);
        showColumns(grid, widths);
    };
}

QValidator *digits(QObject *parent, const QString &pattern) {
    return new QRegularExpressionValidator(QRegularExpression(pattern), parent);
}

void search(PageFrame &frame, ListModel &query, const QString &sql, QLineEdit *field, const SqlParams &extra) {
    SqlParams params = extra;
    params.append({QStringLiteral("TEXTO"), QLatin1Char('%') + escapeLikeText(field->text()) + QLatin1Char('%')});
    QString error;
    if (!query.open(frame.dm(), sql, params, &error)) qWarning().noquote() << "Search failed:" << error;
    frame.searches().showFound(field);
}

void fillMunicipios(PageFrame &frame, const QVariant &codUf) {
    // A municipality's IBGE code is the state's two digits followed by five.
    const int uf = codUf.toInt();
    QString error;
    if (!frame.qryMunicipio.open(
            frame.dm(),
            QStringLiteral("Select COD_MUN, COD_MUN_IBGE, DESC_MUN from MUNICIPIO where COD_MUN <> 0 "
                           "and COD_MUN_IBGE between :DE and :ATE order by DESC_MUN"),
            {{QStringLiteral("DE"), uf * 100000}, {QStringLiteral("ATE"), uf * 100000 + 99999}}, &error)) {
        qWarning().noquote() << "Municipalities not read:" << error;
    }
}

void openRegisterPage(PageFrame &frame, int page) {
    const FrameControls &bar = frame.controls();
    bar.sPageControl2->setCurrentIndex(page);
    bar.sPanel1->hide();
    frame.hideAnswer();
    bar.sPanel2->show();
    bar.btnEditar->setEnabled(false);
    bar.btnNovo->setEnabled(true);
    for (QPushButton *button : {bar.sBitBtn3, bar.sBitBtn4, bar.sBitBtn5, bar.sBitBtn6}) {
        button->setEnabled(false);
        button->hide();
    }
    bar.btnAbrir->hide();
    QWidget *tab = bar.sPageControl2->currentWidget();
    frame.LimparComponentesDeUmTab(tab);
    frame.RetornaIndex(tab);
}

bool requiredFilled(PageFrame &frame, const QList<std::pair<QWidget *, bool>> &fields, const QString &message,
                    const QList<std::pair<QWidget *, QString>> &refused) {
    QList<QWidget *> checked;
    QList<QWidget *> missing;
    for (const auto &[field, isMissing] : fields) {
        checked << field;
        if (isMissing) missing << field;
    }
    for (const auto &[field, reason] : refused) checked << field;
    return frame.CamposObrigatorios(checked, missing, message, refused);
}

bool layoutAccepts(PageFrame &frame, const QList<CampoRecusado> &refused,
                   const QList<std::pair<CampoCadastro, QWidget *>> &fields) {
    QList<QWidget *> checked;
    QList<std::pair<QWidget *, QString>> marked;
    for (const auto &[campo, field] : fields) {
        checked << field;
        for (const CampoRecusado &r : refused) {
            if (r.campo == campo) marked.append({field, r.motivo});
        }
    }
    return frame.CamposObrigatorios(checked, {}, QString(), marked);
}

bool saveComposed(PageFrame &frame, bool composed, const QString &error, StatementHolder &holder, bool wholeDraw,
                  ListModel &results, bool novo, QSqlRecord *returned) {
    if (!composed) {
        UserQuestions::current().inform(error, UserQuestions::Icon::Information, kAtencao);
        return false;
    }
    frame.ModoTela = QStringLiteral("Browse");
    if (!frame.SalvarAdiado(DeferredSave::Statement(holder), wholeDraw, returned)) {
        frame.ModoTela = novo ? QStringLiteral("Novo") : QStringLiteral("Editar");
        return false;
    }
    if (results.isOpen()) results.refresh(frame.dm());
    frame.Habilita();
    frame.ControlarComponentesDeUmTab(frame.controls().sPageControl2->currentWidget(), false);
    return true;
}

}  // namespace registers
