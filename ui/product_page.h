// The product register, page "Produto" of the main window (table PRODUTOS): the new, required,
// save and edit routines and the pick from the grid that the description and the reference
// fields both search.
#pragma once

#include "engine/database/produto_records.h"
#include "ui/list_model.h"

#include <QWidget>

#include <memory>

class FieldBehaviours;
class PageFrame;

namespace Ui {
class ProductPage;
}

class ProductPage : public QWidget {
    Q_OBJECT

public:
    explicit ProductPage(QWidget *parent = nullptr);
    ~ProductPage() override;

    Ui::ProductPage *form() const { return ui_.get(); }
    // Binds the page to the window around it; once, when the window is set up.
    void attach(PageFrame &frame);

    // The result query of the searches, read to its end.
    ListModel qryProdutos;
    // The row picked last, the base of an edit-save (key included).
    Produto produtoCarregado;

public slots:
    void NovoProduto();
    bool TodosCamposPreenchidosPro();
    void SalvarProduto();
    void EditarProduto();
    void DBGrid5DblClick();
    void PesquisaProduto();
    void PesquisaProdutoReferencia();
    void sbtnProdutoClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addFieldBehaviours(FieldBehaviours &behaviours);
    void addSearches();
    void setSearchesAttached(bool attached);
    void salvarProduto(bool novo);
    Produto produtoDaTela() const;
    // The classifications of IBS and CBS an NF-e may carry, `cClassTrib` chosen (shown by its code
    // where the table no longer has it); a table that cannot be used is told.
    void mostrarClassificacaoIBSCBS(const QString &cClassTrib);

    std::unique_ptr<Ui::ProductPage> ui_;
    PageFrame *frame_ = nullptr;
};
