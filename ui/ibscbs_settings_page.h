// The page "IBS/CBS" of the settings: the rates of IBS and CBS in force in each year, typed and
// written to the application folder's table, and the authority's table of situations and
// classifications, replaced by the current files the clerk picks. The rules and the files are the
// engine's (engine/invoice/aliquotas_ibscbs.h, tabela_ibscbs.h); the page shows them.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class IbsCbsSettingsPage;
}

class IbsCbsSettingsPage : public QWidget {
    Q_OBJECT

public:
    explicit IbsCbsSettingsPage(QWidget *parent = nullptr);
    ~IbsCbsSettingsPage() override;

    Ui::IbsCbsSettingsPage *form() const { return ui_.get(); }
    // The tables as they stand in the application folder; a table that cannot be used is told. The
    // page shows them when it is first shown, so that a start-up reads no table it does not need.
    void mostrarTabelas();

public slots:
    // A row for the year after the last, its rates left for the clerk to type.
    void btnIncluirAnoIBSCBSClick();
    void btnExcluirAnoIBSCBSClick();
    // The rates as typed written to the table; a row refused is told by its row and column.
    void btnGravarAliquotasIBSCBSClick();
    void btnSubstituirSituacoesIBSCBSClick();
    void btnSubstituirClassificacoesIBSCBSClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void mostrarAliquotas();
    void mostrarClassificacoes();
    // The file the clerk picks for `caption`, then `substituir` of it; told when refused.
    void substituirTabela(const QString &caption, void (*substituir)(const QString &));

    std::unique_ptr<Ui::IbsCbsSettingsPage> ui_;
    bool mostrada_ = false;
};
