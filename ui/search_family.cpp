/*
 * Runs the search-as-you-type table. Each member's field text change goes to changed, which reruns
 * the member's search routine, or hides the panel and resets the grid when the field is emptied;
 * the routine then calls showFound to open the panel. The event filter watches fields and grids:
 * Down, Up or Enter in a field moves into the grid, Enter in a grid picks the row, and Escape
 * returns to the emptied field. Members are found by a linear scan, and several fields may share
 * one grid.
 */
#include "ui/search_family.h"

#include "ui/list_model.h"
#include "ui/page_frame.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

SearchFamily::SearchFamily(PageFrame &form) : QObject(&form.frameWidget()), form_(form) {}

void SearchFamily::addMember(Member member) {
    QLineEdit *field = member.field;
    QTableView *grid = member.grid;
    Q_ASSERT_X(field && grid && member.panel, "SearchFamily::addMember", "a member without its widgets");
    if (!field || !grid || !member.panel) return;
    // Checked before the push, so a shared grid gets its key filter and double-click connection
    // only once; memberOfGrid returns the first match, so both go to the first member added for
    // that grid.
    const bool gridBound = memberOfGrid(grid) != nullptr;
    members_.push_back(std::move(member));
    field->installEventFilter(this);
    connect(field, &QLineEdit::textChanged, this, [this, field] { changed(field); });
    if (gridBound) return;
    grid->installEventFilter(this);
    connect(grid, &QTableView::doubleClicked, this, [this, field] {
        // The member is looked up by field at each click, so a pick set on that member is the one
        // run.
        if (Member *m = this->member(field); m && m->pick) m->pick();
    });
}

SearchFamily::Member *SearchFamily::member(const QLineEdit *field) {
    for (Member &m : members_) {
        if (m.field == field) return &m;
    }
    return nullptr;
}

SearchFamily::Member *SearchFamily::memberOfGrid(const QObject *grid) {
    for (Member &m : members_) {
        if (m.grid == grid) return &m;
    }
    return nullptr;
}

void SearchFamily::setAttached(const QLineEdit *field, bool attached) {
    if (Member *m = member(field)) m->attached = attached;
}

bool SearchFamily::isAttached(const QLineEdit *field) const {
    for (const Member &m : members_) {
        if (m.field == field) return m.attached;
    }
    return false;
}

void SearchFamily::showFound(const QLineEdit *field) {
    Member *m = member(field);
    if (!m || !m->query || m->query->rowCount() == 0) return;
    // An empty onPage counts as the active page.
    if (m->onPage && !m->onPage()) return;
    showPanel(field);
}

void SearchFamily::showPanel(const QLineEdit *field) {
    Member *m = member(field);
    if (!m) return;
    m->panel->show();
    m->panel->raise();
    if (m->place) m->place();
}

void SearchFamily::changed(const QLineEdit *changedField) {
    Member *m = member(changedField);
    if (!m || !m->attached) return;
    QLineEdit *field = m->field;
    if (!m->guard || m->guard()) {
        if (!field->text().isEmpty()) {
            m->routine();
        } else {
            m->panel->hide();
            if (m->query) m->grid->setCurrentIndex(m->query->index(0, 0));
            if (field->isEnabled() && field->isVisible()) field->setFocus();
        }
    }
    // Runs even when the guard blocked the search, so an emptied field disables Editar either way.
    if (field->text().isEmpty() && m->disablesEditar) form_.enableButton(FrameButton::Editar, false);
    if (m->place) m->place();
    // The pair's other field is emptied through its own change handling (searching only if attached).
    if (m->partner) m->partner->clear();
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
            QLineEdit *field = m->field;
            field->setFocus();
            m->panel->hide();
            // Clearing goes through changed, which, if attached, hides the panel and resets the
            // grid to its first row.
            field->clear();
            return true;
        }
        return false;
    }
    for (Member &m : members_) {
        if (watched != m.field) continue;
        // Other keys pass through to the field for normal typing.
        if (key != Qt::Key_Down && key != Qt::Key_Up && !enter) return false;
        if (m.keysFollowSwitch && !m.attached) return false;
        showPanel(m.field);
        QTableView *grid = m.grid;
        if (grid->isEnabled() && grid->isVisible()) {
            grid->setFocus();
            // Row 0 is selected only when the grid has no current row, so a previous selection is
            // kept.
            if (!grid->currentIndex().isValid() && m.query && m.query->rowCount() > 0) grid->selectRow(0);
        }
        return true;
    }
    return false;
}
