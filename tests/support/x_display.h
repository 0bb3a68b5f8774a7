// A real display for the tests that must see what reaches the screen: Xvfb (1600 x 1000) with the
// openbox window manager on it, started by the test program itself before its QApplication, which
// then runs on Qt's xcb platform. Both processes end with this object, or with the test process
// however it ends. ScreenReader reads the screen from any thread, over a connection of its own, as
// an outside observer sees it: what the program's thread has painted, not what it means to paint.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

struct xcb_connection_t;

namespace testsupport {

class XDisplay {
public:
    XDisplay() = default;
    ~XDisplay();
    XDisplay(const XDisplay &) = delete;
    XDisplay &operator=(const XDisplay &) = delete;

    // Starts the server and the window manager and points DISPLAY and QT_QPA_PLATFORM at them;
    // false with the reason otherwise. Bounded: gives up after 30 seconds.
    bool start(QString *error);
    // ":<n>"
    QString name() const { return name_; }

private:
    QTemporaryDir dir_;
    pid_t server_ = -1;
    pid_t windowManager_ = -1;
    QString name_;
};

// A connection of its own to the display that DISPLAY names.
class ScreenReader {
public:
    ScreenReader();
    ~ScreenReader();
    ScreenReader(const ScreenReader &) = delete;
    ScreenReader &operator=(const ScreenReader &) = delete;

    bool connected() const { return connection_ != nullptr; }
    // What the screen shows in `area` (screen coordinates); a null image when it cannot be read.
    QImage grab(const QRect &area);
    // Covers `area` with a window of `colour` above every other (no window manager's frame), and
    // takes it away: what was under it is then exposed, to be painted again by its owner.
    void cover(const QRect &area, QRgb colour);
    void uncover();

private:
    void sync();

    xcb_connection_t *connection_ = nullptr;
    unsigned root_ = 0;
    unsigned cover_ = 0;
};

// The share of the pixels of `a` that differ from those of `b` (images of one size), from 0 to 1;
// 1 when the sizes differ.
double DifferingShare(const QImage &a, const QImage &b);

}  // namespace testsupport
