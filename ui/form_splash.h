// The splash window shown while the program starts: borderless, 700 x 300, centred on the screen.
// Its timer (7000 ms, running from creation) only closes the splash: the main window is shown by
// start-up, never from here. A long step of the start tells on it what it does and how far it is.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace Ui {
class TFSplash;
}

class TFSplash : public QWidget {
    Q_OBJECT

public:
    explicit TFSplash(QWidget *parent = nullptr);
    ~TFSplash() override;

    QTimer Timer1;

    // Shows `text` below the program's name at once, and keeps the splash until start-up closes it.
    void showProgress(const QString &text);
    QString progress() const;

public slots:
    void Timer1Timer();

private:
    std::unique_ptr<Ui::TFSplash> ui_;
};
