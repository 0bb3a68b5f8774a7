// The register pages of the main window: issuer (page 0), customer and carrier (page 1) and product
// (page 2), laid out in main_window.ui. Each page's new/required/save/edit routines, the picks from
// its result grid, its lookups, and its members of the window's search family.
#pragma once

#include "engine/database/cadastro_records.h"
#include "engine/database/emitente_records.h"
#include "engine/database/produto_records.h"
#include "ui/list_model.h"

#include <QObject>

#include <utility>

class QWidget;
class TForm2;

class RegisterPages : public QObject {
    Q_OBJECT

public:
    explicit RegisterPages(TForm2 &form);

    // Result queries of the register searches, read to their end.
    ListModel qryEmitente;
    ListModel qryCliente;
    ListModel qryProdutos;

    // The rows picked last, the base of an edit-save (key included): the save changes that row
    // whatever was searched since.
    Emitente emitenteCarregado;
    Cliente clienteCarregado;
    Produto produtoCarregado;

public slots:
    void NovoEmitente();
    bool TodosCamposPreenchidosEmi();
    void SalvarEmitente();
    void EditarEmitente();
    void DBGrid1DblClick();
    void ComboUFEmiClick();
    void PesquisaEmitente();
    void sCheckBox2Click(bool checked);

    void NovoCliente();
    bool TodosCamposPreenchidosCli();
    void SalvarCliente();
    void EditarCliente();
    void DBGrid2DblClick();
    void sDBLookupComboBox4Click();
    void PesquisaCliente();
    void sbtnClienteClick();
    void sSpeedButton1Click();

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
    void setUpPages();
    void addSearches();
    void search(ListModel &query, const QString &sql, const QString &field, const SqlParams &extra = {});
    void fillMunicipios(const QVariant &codUf);
    bool requiredFilled(const QList<std::pair<QWidget *, bool>> &fields, const QString &message);
    void openRegisterPage(int page);
    void salvarEmitente(bool novo);
    void salvarCliente(bool novo);
    void salvarProduto(bool novo);
    // Runs the composed save behind "Salvando..."; `returned` gets an insert's RETURNING row.
    bool saveComposed(bool composed, const QString &error, StatementHolder &holder, bool wholeDraw, ListModel &results,
                      bool novo, QSqlRecord *returned = nullptr);
    Emitente emitenteDaTela() const;
    Cliente clienteDaTela() const;
    Produto produtoDaTela() const;
    template <class T = QWidget>
    T *w(const QString &name) const;
    template <class T = QWidget>
    T *w(const char *name) const {
        return w<T>(QLatin1String(name));
    }

    TForm2 &form_;
};
