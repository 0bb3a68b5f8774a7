// The register pages of the main window: issuer (page 0). Each page's controls, its new/save/edit
// routines, the picks from its result grid, and the search-as-you-type family, one table row per
// search field.
#pragma once

#include "engine/database/emitente_records.h"
#include "ui/list_model.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QTableView;
class QWidget;
class TForm2;

class RegisterPages : public QObject {
    Q_OBJECT

public:
    explicit RegisterPages(TForm2 &form);

    // Result queries of the register searches, read to their end.
    ListModel qryEmitente;

    // One member of the search family.
    struct SearchMember {
        QString field;                  // the search field
        std::function<void()> routine;  // PesquisaEmitente ...
        ListModel *query = nullptr;     // the result query
        QString panel;                  // result panel
        QString grid;                   // result grid
        int page = 0;                   // main page that must be active for the panel
        bool guarded = false;           // does nothing but placement before first activation
        bool disablesEditar = false;    // an emptied field disables "Editar"
        std::function<void()> place;    // panel placement and column widths
        std::function<void()> pick;     // the grid's pick
        bool attached = false;          // the member's search switch
    };
    SearchMember *member(const QString &field);
    void setSearchAttached(const QString &field, bool attached);

    // The loaded issuer (the last pick), the base of an edit-save.
    Emitente emitenteCarregado;

public slots:
    void NovoEmitente();
    bool TodosCamposPreenchidosEmi();
    void SalvarEmitente();
    void EditarEmitente();
    void DBGrid1DblClick();
    void ComboUFEmiClick();
    void PesquisaEmitente();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildEmitentePage();
    void searchChanged(SearchMember &m);
    void showPanel(SearchMember &m);
    void fillMunicipios(const QVariant &codUf);
    void salvarEmitente(bool novo);
    Emitente emitenteDaTela() const;
    template <class T = QWidget>
    T *w(const QString &name) const;

    TForm2 &form_;
    std::vector<SearchMember> members_;
};
