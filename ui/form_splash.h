// The splash window shown while the program starts: borderless, 700 x 300, centred on the screen.
// Its timer (7000 ms, running from creation) only closes the splash: the main window is shown by
// start-up, never from here.
#pragma once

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

public slots:
    void Timer1Timer();

private:
    std::unique_ptr<Ui::TFSplash> ui_;
};
