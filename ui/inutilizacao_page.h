// Two functions of the settings tab: the page "Inutilização de NFe" (sTabSheet8), which voids a
// range of invoice numbers at the authority and lists the ranges voided so far, with its issuer
// search on "CNPJ Emitente"; and the group "Status de Serviços " of the page "Nota Fiscal", which
// asks whether the authority's service of a state is in operation. "Inutilizar Nota" of the order
// list's pop-up menu opens the page filled from the current order.
#pragma once

#include "engine/events/inutilizacao.h"
#include "ui/list_model.h"

#include <QObject>

class PageFrame;

class InutilizacaoPage : public QObject {
    Q_OBJECT

public:
    explicit InutilizacaoPage(PageFrame &form);

    // The stored inutilizações (sDBGrid4) and the issuer search of "CNPJ Emitente" (DBGrid9).
    ListModel QryInutilizacao;
    ListModel qryEmitente_Inut;

    // The clock and time zone the inutilização runs with.
    void setAmbiente(const AmbienteInutilizacao &ambiente) { ambiente_ = ambiente; }

    // What the last "Inutilizar" and "Testar Status" ended with.
    const ResultadoInutilizacao &ultimaInutilizacao() const { return ultimaInutilizacao_; }
    const ResultadoStatus &ultimoStatus() const { return ultimoStatus_; }

public slots:
    void I1Click();
    void sBitBtn8Click();
    bool TodosCamposPreenchidosInut();
    bool InutilizacaoNFE();
    void PesquisaEmitenteInut();
    void DBGrid9DblClick();
    void sButton2Click();
    void ConsStatusServicoNFe();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void MostrarRetorno(const PainelRetorno &painel);

    PageFrame &form_;
    AmbienteInutilizacao ambiente_;
    ResultadoInutilizacao ultimaInutilizacao_;
    ResultadoStatus ultimoStatus_;
};
