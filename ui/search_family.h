// Search-as-you-type of the main window's pages: a name (or reference, or code) field doubles as
// the search field; each change of its text reruns its query once, a result panel with a grid opens
// under the field when rows were found, Down, Up and Enter move into the grid, Enter or a double
// click in the grid picks the row into the page, Escape in the grid returns to the emptied field.
//
// One table of members, one row per search field; every page adds its own rows with addMember.
// A member's switch (attached or not) says whether a change of its field searches; the pages turn
// it where they write into the field themselves.
#pragma once

#include <QObject>

#include <functional>
#include <deque>

class ListModel;
class QLineEdit;
class QTableView;
class QWidget;
class PageFrame;

class SearchFamily : public QObject {
    Q_OBJECT

public:
    struct Member {
        QLineEdit *field = nullptr;     // the search field, which names the member
        std::function<void()> routine;  // the search (PesquisaEmitente ...); calls showFound at its end
        ListModel *query = nullptr;     // the result query
        QWidget *panel = nullptr;       // result panel and grid; two members may share them
        QTableView *grid = nullptr;
        std::function<bool()> onPage;   // is the member's page the active one (empty: always)
        std::function<bool()> guard;    // may a change search at all (empty: always)
        bool disablesEditar = false;    // an emptied field disables "Editar"
        std::function<void()> place;    // panel placement and grid column widths
        std::function<void()> pick;     // the grid's pick (double click, Enter)
        QLineEdit *partner = nullptr;   // a field this one empties on each change (product pairs)
        bool keysFollowSwitch = false;  // Down/Up/Enter work only while attached
        bool attached = false;          // the search switch
    };

    explicit SearchFamily(PageFrame &form);

    // Adds a member and binds its field and grid. The first member added for a grid is the one whose
    // field Escape returns to.
    void addMember(Member member);
    Member *member(const QLineEdit *field);

    // The member's search switch.
    void setAttached(const QLineEdit *field, bool attached);
    bool isAttached(const QLineEdit *field) const;

    // End of a search routine: shows the panel when the query found rows and the page is active.
    void showFound(const QLineEdit *field);
    // Shows the member's panel over the page and places it.
    void showPanel(const QLineEdit *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void changed(const QLineEdit *field);
    Member *memberOfGrid(const QObject *grid);

    PageFrame &form_;
    std::deque<Member> members_;  // stable addresses for member()
};
