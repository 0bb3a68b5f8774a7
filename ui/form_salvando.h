// The "Salvando..." window: shown modally while a register is saved (the main window's save timer
// closes it) and without blocking while the self-update downloads, when its two slots turn the
// transfer's byte counts into a percentage and a bar. As the waiting window ("Transmitindo...") it
// also shows its "Cancelar" (setCancelVisible).
#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace Ui {
class TFormSalvando;
}

class TFormSalvando : public QDialog {
    Q_OBJECT

public:
    explicit TFormSalvando(QWidget *parent = nullptr);
    ~TFormSalvando() override;

    QLabel *sLabel1() const;
    QProgressBar *sProgressBar1() const;
    QPushButton *btnCancelar() const;
    // Shows "Cancelar" under the bar, the window growing to hold it; hidden, the window is as the
    // save shows it.
    void setCancelVisible(bool visible);

    // The size in bytes of the file being downloaded: 0 before the download, -1 when the server
    // gave no size. The self-update sets it.
    qint64 TamanhoDownload = 0;

public slots:
    // Start of a transfer: the bar's maximum in whole kilobytes of TamanhoDownload.
    void IdFTP1WorkBegin();
    // Progress of a transfer, `count` bytes so far: the percentage and the bar's position; at the
    // last kilobyte the bar returns to its moving block and the window hides. Nothing changes while
    // TamanhoDownload is 0, or while it holds less than one whole kilobyte (or -1).
    void IdFTP1Work(qint64 count);

protected:
    // The save timer closes the window; the user cannot.
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TFormSalvando> ui_;
};
