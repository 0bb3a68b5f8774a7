// The settings page, page "Configurações" of the main window: the configuration's values on its
// inner pages ("Nota Fiscal", "Eventos NFe", "Base de Dados", "Sobre") and back, the pickers of the
// database file and the document folder, the service-status query of the group "Status de
// Serviços ", and the inner page "Inutilização de NFe" (InutilizacaoPage). The self-update's
// buttons ask the frame, which runs the update.
#pragma once

#include "engine/events/inutilizacao.h"

#include <QWidget>

#include <functional>
#include <memory>

struct Configuracoes;
class InutilizacaoPage;
class PageFrame;

namespace Ui {
class SettingsPage;
}

class SettingsPage : public QWidget {
    Q_OBJECT

public:
    explicit SettingsPage(QWidget *parent = nullptr);
    ~SettingsPage() override;

    Ui::SettingsPage *form() const { return ui_.get(); }
    // Binds the page and its inner pages to the window around it; once, when the window is set up.
    void attach(PageFrame &frame);

    InutilizacaoPage &inutilizacao() const;
    // Where the status check finds the files folder of the order shown.
    void setPastaArquivos(std::function<QString()> pasta) { pastaArquivos_ = std::move(pasta); }

    // The page's controls as values, and back.
    Configuracoes configuracoesDaTela() const;
    void mostrarConfiguracoes(const Configuracoes &c);
    // "Atualizar Automaticamente" as the page shows it.
    bool atualizacaoAutomatica() const;
    // The running program's version on "Sobre".
    void mostrarVersao(const QString &versao);
    // The first inner pages shown, as the menu's "Configurações" opens the page.
    void showFirstPages();
    // "CPF/CNPJ Autorização Download" empty, or a CPF or CNPJ with right check digits. Otherwise the
    // user is told, with the field's name, the field is shown and the answer is false.
    bool autorizacaoDownloadAceita();
    // The page just opened: a stored reader with wrong check digits is told (no document carries it).
    void avisarAutorizacaoDownloadInvalida();
    // "Responsável Técnico" empty, or whole as the layout takes it. Otherwise the user is told each
    // field refused, by its caption, the first is shown and the answer is false.
    bool responsavelTecnicoAceito();

    // What the last "Testar Status" ended with.
    const ResultadoStatus &ultimoStatus() const { return ultimoStatus_; }

signals:
    // "Atualizar" and "Teste Atuali.": the self-update and the scripts of the last update installed.
    void updateRequested();
    void updateScriptsRequested();

public slots:
    void sRadioGroup1Change(int index);
    // The database file (sBitBtn1) and the document folder (sBitBtn2) pickers, by the button's Tag.
    void ChoosePath();
    void LinkLabel1LinkClick(const QString &link);
    // "Teste Excep.": a conversion error that the application's handler reports.
    void sBitBtn15Click();
    void sButton2Click();
    void ConsStatusServicoNFe();

    // The group "Contingência SVC": the contingency the configuration is in, or the service the
    // state falls back on; entering it with the typed justification, and leaving it.
    void mostrarContingencia();
    void btnEntrarContingenciaClick();
    void btnSairContingenciaClick();
    // The payment means table of the application folder replaced from a file the user picks.
    void btnSubstituirMeiosPagamentoClick();
    void mostrarMeiosPagamento();

private slots:
    // The note beside "Versão XML" for the version the list shows.
    void avisarVersaoXML();

private:
    void mostrarVersaoXML(const QString &versao);

    std::unique_ptr<Ui::SettingsPage> ui_;
    PageFrame *frame_ = nullptr;
    std::function<QString()> pastaArquivos_;
    // The stored password is read only once "Remoto" is chosen (or shown).
    bool passwordShown_ = false;
    ResultadoStatus ultimoStatus_;
};
