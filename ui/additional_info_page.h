// The invoice's inner page "Informações Adicionais" (tabInformacoesAdicionais): the additional
// information of interest to the tax authority and the complementary information of interest to
// the taxpayer. The order page fills it and reads it.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class AdditionalInfoPage;
}

class AdditionalInfoPage : public QWidget {
    Q_OBJECT

public:
    explicit AdditionalInfoPage(QWidget *parent = nullptr);
    ~AdditionalInfoPage() override;

    Ui::AdditionalInfoPage *form() const { return ui_.get(); }

private:
    std::unique_ptr<Ui::AdditionalInfoPage> ui_;
};
