// The certificate selection window: lists the user's certificates, lets the user pick one, warns
// about a certificate that has expired or expires soon, and offers to remember the choice.
// One window per question (SelWinCertChooser makes it); the choice rule itself is
// chooseCertificate() of the signing layer.
#pragma once

#include "common/clock.h"
#include "signing/certificate_choice.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class TfrmSelWinCert;
}

class TfrmSelWinCert : public QDialog {
    Q_OBJECT

public:
    explicit TfrmSelWinCert(QWidget *parent = nullptr, Clock clock = systemClock());
    ~TfrmSelWinCert() override;

    // One row per certificate, in the given order. A certificate that is not available (its
    // password was not given) is listed by its file name and cannot be selected.
    void UpdateCertificates(const std::vector<CertificateInfo> &certificates);
    // The certificate of the selected row, or none.
    const CertificateInfo *Certificate() const;
    // The selected row, -1 when none.
    int SelectedRow() const { return selectedRow_; }
    // Whether "Usar este certificado como padrão" is ticked.
    bool RememberChoice() const;

    // A date and time as the list shows it: the locale's short date and long time (without time
    // zone), in local time; the time is left out at exactly midnight.
    static QString dateTimeText(const QDateTime &moment);

    // Tests answer the modal window through this hook: it runs, once the event loop turns, each time
    // a window is shown, with the window. An empty function removes it.
    static void setShowHook(std::function<void(TfrmSelWinCert &)> hook);

protected:
    void showEvent(QShowEvent *event) override;
    // The window's close: with OK, the expiry check runs; the close always goes on.
    void done(int result) override;

private slots:
    void lvCerificatesChange();
    void lvCerificatesDblClick();

private:
    void CheckExpiry();

    std::unique_ptr<Ui::TfrmSelWinCert> ui_;
    Clock clock_;
    std::vector<CertificateInfo> certificates_;
    int selectedRow_ = -1;
};

// The certificate question of the signing layer, answered by a new TfrmSelWinCert each time.
// Passwords are asked through UserQuestions::current().
class SelWinCertChooser : public CertificateChooser {
public:
    explicit SelWinCertChooser(QWidget *parent = nullptr, Clock clock = systemClock());
    Answer selectCertificate(const std::vector<CertificateInfo> &certificates) override;

private:
    QWidget *parent_;
    Clock clock_;
};
