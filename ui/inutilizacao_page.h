// The page "Inutilização de NFe" of the settings (sTabSheet8): voids a range of invoice numbers at
// the authority and lists the ranges voided so far, with its issuer search on "CNPJ Emitente".
// "Inutilizar Nota" of the order list's pop-up menu opens the page filled from the current order.
#pragma once

#include "engine/events/inutilizacao.h"
#include "ui/list_model.h"

#include <QWidget>

#include <memory>

struct Configuracoes;
class OrderList;
class PageFrame;
class QTabWidget;

namespace Ui {
class InutilizacaoPage;
}

class InutilizacaoPage : public QWidget {
    Q_OBJECT

public:
    explicit InutilizacaoPage(QWidget *parent = nullptr);
    ~InutilizacaoPage() override;

    Ui::InutilizacaoPage *form() const { return ui_.get(); }
    // Binds the page to the window around it; once, when the window is set up.
    void attach(PageFrame &frame);
    // The order list that "Inutilizar Nota" acts on and that shows the voided orders.
    void setOrders(OrderList &orders) { orders_ = &orders; }

    // The stored inutilizações (sDBGrid4) and the issuer search of "CNPJ Emitente" (DBGrid9).
    ListModel QryInutilizacao;
    ListModel qryEmitente_Inut;

    // The clock and time zone the inutilização runs with.
    void setAmbiente(const AmbienteInutilizacao &ambiente) { ambiente_ = ambiente; }

    // What the last "Inutilizar" ended with.
    const ResultadoInutilizacao &ultimaInutilizacao() const { return ultimaInutilizacao_; }

    // The configuration's values that the page shows ("Serviço Solicitado", "Versão XML"), and back.
    void mostrarConfiguracoes(const Configuracoes &c);
    void lerConfiguracoes(Configuracoes &c) const;

public slots:
    void I1Click();
    void sBitBtn8Click();
    bool TodosCamposPreenchidosInut();
    bool InutilizacaoNFE();
    void PesquisaEmitenteInut();
    void DBGrid9DblClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void MostrarRetorno(const PainelRetorno &painel);
    // The settings' page control, which holds this page.
    QTabWidget *settingsTabs() const;

    std::unique_ptr<Ui::InutilizacaoPage> ui_;
    PageFrame *frame_ = nullptr;
    OrderList *orders_ = nullptr;
    AmbienteInutilizacao ambiente_;
    ResultadoInutilizacao ultimaInutilizacao_;
};
