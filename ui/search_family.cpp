#include "ui/search_family.h"

#include "ui/list_model.h"
#include "ui/page_frame.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

SearchFamily::SearchFamily(PageFrame &form) : QObject(&form.frameWidget()), form_(form) {}

QLineEdit *SearchFamily::fieldOf(const Member &m) const { return form_.frameWidget().findChild<QLineEdit *>(m.field); }
QTableView *SearchFamily::gridOf(const Member &m) const { return form_.frameWidget().findChild<QTableView *>(m.grid); }
QWidget *SearchFamily::panelOf(const Member &m) const { return form_.frameWidget().findChild<QWidget *>(m.panel); }

void SearchFamily::addMember(Member member) {
    QLineEdit *field = form_.frameWidget().findChild<QLineEdit *>(member.field);
    QTableView *grid = form_.frameWidget().findChild<QTableView *>(member.grid);
    Q_ASSERT_X(field && grid && form_.frameWidget().findChild<QWidget *>(member.panel), "SearchFamily::addMember",
               qPrintable(member.field));
    if (!field || !grid) return;
    const bool gridBound = memberOfGrid(grid) != nullptr;
    const QString name = member.field;
    members_.push_back(std::move(member));
    field->installEventFilter(this);
    connect(field, &QLineEdit::textChanged, this, [this, name] { changed(name); });
    if (gridBound) return;
    grid->installEventFilter(this);
    connect(grid, &QTableView::doubleClicked, this, [this, name] {
        if (Member *m = this->member(name); m && m->pick) m->pick();
    });
}

SearchFamily::Member *SearchFamily::member(const QString &field) {
    for (Member &m : members_) {
        if (m.field == field) return &m;
    }
    return nullptr;
}

SearchFamily::Member *SearchFamily::memberOfGrid(const QObject *grid) {
    for (Member &m : members_) {
        if (gridOf(m) == grid) return &m;
    }
    return nullptr;
}

void SearchFamily::setAttached(const QString &field, bool attached) {
    if (Member *m = member(field)) m->attached = attached;
}

bool SearchFamily::isAttached(const QString &field) const {
    for (const Member &m : members_) {
        if (m.field == field) return m.attached;
    }
    return false;
}

void SearchFamily::showFound(const QString &field) {
    Member *m = member(field);
    if (!m || !m->query || m->query->rowCount() == 0) return;
    if (m->onPage && !m->onPage()) return;
    showPanel(field);
}

void SearchFamily::showPanel(const QString &field) {
    Member *m = member(field);
    if (!m) return;
    QWidget *panel = panelOf(*m);
    panel->show();
    panel->raise();
    if (m->place) m->place();
}

void SearchFamily::changed(const QString &name) {
    Member *m = member(name);
    if (!m || !m->attached) return;
    QLineEdit *field = fieldOf(*m);
    if (!m->guard || m->guard()) {
        if (!field->text().isEmpty()) {
            m->routine();
        } else {
            panelOf(*m)->hide();
            if (m->query) gridOf(*m)->setCurrentIndex(m->query->index(0, 0));
            if (field->isEnabled() && field->isVisible()) field->setFocus();
        }
    }
    if (field->text().isEmpty() && m->disablesEditar) form_.enableButton(FrameButton::Editar, false);
    if (m->place) m->place();
    // The pair's other field is emptied through its own change handling (searching only if attached).
    if (!m->partner.isEmpty()) {
        if (auto *other = form_.frameWidget().findChild<QLineEdit *>(m->partner)) other->clear();
    }
}

bool SearchFamily::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (Member *m = memberOfGrid(watched)) {
        if (enter) {
            if (m->pick) m->pick();
            return true;
        }
        if (key == Qt::Key_Escape) {
            QLineEdit *field = fieldOf(*m);
            field->setFocus();
            panelOf(*m)->hide();
            field->clear();
            return true;
        }
        return false;
    }
    for (Member &m : members_) {
        if (watched != fieldOf(m)) continue;
        if (key != Qt::Key_Down && key != Qt::Key_Up && !enter) return false;
        if (m.keysFollowSwitch && !m.attached) return false;
        showPanel(m.field);
        QTableView *grid = gridOf(m);
        if (grid->isEnabled() && grid->isVisible()) {
            grid->setFocus();
            if (!grid->currentIndex().isValid() && m.query && m.query->rowCount() > 0) grid->selectRow(0);
        }
        return true;
    }
    return false;
}
