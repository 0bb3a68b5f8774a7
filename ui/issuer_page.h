// The issuer register, page "Emitente" of the main window (table SINTEGRA_INFO): the new, required,
// save and edit routines, the pick from the name search's grid, the state and municipality
// lookups, the exempt state registration and the pickers of the logo and the document folder.
#pragma once

#include "engine/database/emitente_records.h"
#include "ui/list_model.h"

#include <QWidget>

#include <memory>

class FieldBehaviours;
class PageFrame;

namespace Ui {
class IssuerPage;
}

class IssuerPage : public QWidget {
    Q_OBJECT

public:
    explicit IssuerPage(QWidget *parent = nullptr);
    ~IssuerPage() override;

    Ui::IssuerPage *form() const { return ui_.get(); }
    // Binds the page to the window around it; once, when the window is set up.
    void attach(PageFrame &frame);

    // The result query of the name search, read to its end.
    ListModel qryEmitente;
    // The row picked last, the base of an edit-save (key included): the save changes that row
    // whatever was searched since.
    Emitente emitenteCarregado;

    // The menu's "Emitente" empties the name, which the tab routines leave alone (Tag -1).
    void limparNome();
    // The document folder and the logo of the issuer picked on an invoice.
    void mostrarPastas(const Emitente &e);

public slots:
    void NovoEmitente();
    bool TodosCamposPreenchidosEmi();
    void SalvarEmitente();
    void EditarEmitente();
    void DBGrid1DblClick();
    void ComboUFEmiClick();
    void PesquisaEmitente();
    void sCheckBox2Click(bool checked);
    // The logo (sBitBtn7) and the document folder (sBitBtn12) pickers, by the button's Tag.
    void ChoosePath();

private:
    void addFieldBehaviours(FieldBehaviours &behaviours);
    void addSearch();
    void editar();
    void cancelar();
    void salvarEmitente(bool novo);
    Emitente emitenteDaTela() const;

    std::unique_ptr<Ui::IssuerPage> ui_;
    PageFrame *frame_ = nullptr;
};
