#include "ui/register_common.h"

#include "common/user_questions.h"
#include "engine/text_helpers.h"
#include "ui/list_model.h"
#include "ui/notices.h"
#include "ui/page_frame.h"
#include "ui/search_family.h"
#include "ui/titled_columns.h"

#include <QFrame>
#include <QHeaderView>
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

void setGridColumns(QTableView *grid, ListModel *list, QList<std::pair<QString, QString>> columns) {
    new TitledColumns(list, std::move(columns), grid);
    grid->horizontalHeader()->setStretchLastSection(true);
}

void showColumns(QTableView *grid, QList<int> widths) {
    const int room = grid->parentWidget()->width() - 8;
    const int total = std::accumulate(widths.begin(), widths.end(), 0);
    if (widths.size() > 1 && total > room && room > 0) {
        for (int &width : widths) width = width * room / total;
    }
    static_cast<TitledColumns *>(grid->model())->setWidths(widths);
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

namespace {

class DocumentValidator : public QValidator {
public:
    DocumentValidator(QObject *parent, bool punctuation) : QValidator(parent), punctuation_(punctuation) {}
    State validate(QString &input, int &) const override {
        input = input.toUpper();
        for (const QChar c : input) {
            const bool allowed = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
                                 (punctuation_ && (c == u'.' || c == u'/' || c == u'-'));
            if (!allowed) return Invalid;
        }
        return Acceptable;
    }

private:
    bool punctuation_;
};

}  // namespace

QValidator *documentChars(QObject *parent) { return new DocumentValidator(parent, false); }

QValidator *punctuatedDocumentChars(QObject *parent) { return new DocumentValidator(parent, true); }

void search(PageFrame &frame, ListModel &query, const ListQuery &search, QLineEdit *field) {
    QString error;
    if (!query.open(frame.dm(), search, &error)) informNotRead(QStringLiteral("A pesquisa não pôde ser feita"), error);
    frame.searches().showFound(field);
}

void fillMunicipios(PageFrame &frame, const QVariant &codUf) {
    QString error;
    if (!frame.referenceLists().qryMunicipio.open(frame.dm(), ListaMunicipiosDaUF(codUf.toInt()), &error))
        informNotRead(QStringLiteral("Os municípios não puderam ser lidos"), error);
}

void openRegisterPage(PageFrame &frame, int page) {
    frame.openPage(page);
    QWidget *tab = frame.shownPageWidget();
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

bool saveRecord(PageFrame &frame, const std::function<void()> &check, DeferredSave save, bool wholeDraw,
                ListModel &results, bool novo) {
    QString error;
    if (!ranThrough<DatabaseError>(check, &error)) {
        UserQuestions::current().inform(error, UserQuestions::Icon::Information, kAtencao);
        return false;
    }
    frame.setMode(Mode::Browse);
    if (!frame.SalvarAdiado(std::move(save), wholeDraw)) {
        frame.setMode(novo ? Mode::Novo : Mode::Editar);
        return false;
    }
    QString notRead;
    if (results.isOpen() && !results.refresh(frame.dm(), &notRead))
        informNotRead(QStringLiteral("A lista do cadastro não pôde ser lida"), notRead);
    frame.Habilita();
    frame.ControlarComponentesDeUmTab(frame.shownPageWidget(), false);
    return true;
}

}  // namespace registers
