// The customer and carrier register, page "Cliente" of the main window (table CADASTRO, TIPO "C" or
// "T"): one page for both, opened by the menu's "Cliente" or "Transportadora"; the new, required,
// save and edit routines, the pick from the name search's grid and the state lookup.
#pragma once

#include "engine/database/cadastro_records.h"
#include "ui/list_model.h"

#include <QWidget>

#include <memory>

class FieldBehaviours;
class PageFrame;

namespace Ui {
class CustomerPage;
}

class CustomerPage : public QWidget {
    Q_OBJECT

public:
    explicit CustomerPage(QWidget *parent = nullptr);
    ~CustomerPage() override;

    Ui::CustomerPage *form() const { return ui_.get(); }
    // Binds the page to the window around it; once, when the window is set up.
    void attach(PageFrame &frame);

    // The result query of the name search, read to its end.
    ListModel qryCliente;
    // The row picked (or saved) last, the base of an edit-save (key included).
    Cliente clienteCarregado;

public slots:
    void NovoCliente();
    bool TodosCamposPreenchidosCli();
    void SalvarCliente();
    void EditarCliente();
    void DBGrid2DblClick();
    void sDBLookupComboBox4Click();
    void PesquisaCliente();
    void sbtnClienteClick();
    void sSpeedButton1Click();

private:
    void addFieldBehaviours(FieldBehaviours &behaviours);
    void addSearch();
    void salvarCliente(bool novo);
    Cliente clienteDaTela() const;

    std::unique_ptr<Ui::CustomerPage> ui_;
    PageFrame *frame_ = nullptr;
};
