#include "tests/support/x_display.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Starts `argv` as a child that the kernel ends with this process; -1 when it cannot be started.
pid_t Spawn(const std::vector<QByteArray> &arguments, int keepOpen = -1) {
    std::vector<char *> argv;
    for (const QByteArray &argument : arguments) argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child != 0) return child;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    // Everything but the standard streams and the descriptor the child is told of closes.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepOpen) ::close(fd);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

void End(pid_t &pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    QDeadlineTimer deadline(5000);
    while (::waitpid(pid, nullptr, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            break;
        }
        QThread::msleep(20);
    }
    pid = -1;
}

bool Running(pid_t pid) { return pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0; }

}  // namespace

XDisplay::~XDisplay() {
    End(windowManager_);
    End(server_);
}

bool XDisplay::start(QString *error) {
    const auto fail = [error](const QString &reason) {
        if (error) *error = reason;
        return false;
    };
    if (!dir_.isValid()) return fail(QStringLiteral("no temporary folder"));
    // The server picks a free display and writes its number to the pipe.
    int numbers[2];
    if (::pipe(numbers) != 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
    server_ = Spawn({"Xvfb", "-displayfd", QByteArray::number(numbers[1]), "-screen", "0", "1600x1000x24",
                     "-nolisten", "tcp", "-noreset"},
                    numbers[1]);
    ::close(numbers[1]);
    QByteArray number;
    QDeadlineTimer deadline(30000);
    while (!number.endsWith('\n') && !deadline.hasExpired()) {
        pollfd readable{numbers[0], POLLIN, 0};
        if (::poll(&readable, 1, 100) <= 0) continue;
        char byte = 0;
        if (::read(numbers[0], &byte, 1) != 1) break;
        number += byte;
    }
    ::close(numbers[0]);
    if (!number.endsWith('\n')) return fail(QStringLiteral("Xvfb gave no display number (is it installed?)"));
    name_ = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    qputenv("DISPLAY", name_.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");

    // The window manager says it is up by touching a file.
    const QString ready = dir_.filePath(QStringLiteral("openbox-ready"));
    windowManager_ = Spawn({"openbox", "--startup", "touch " + ready.toLocal8Bit()});
    while (!QFileInfo::exists(ready) && !deadline.hasExpired() && Running(windowManager_)) QThread::msleep(20);
    if (!QFileInfo::exists(ready)) return fail(QStringLiteral("openbox did not start (is it installed?)"));
    return true;
}

ScreenReader::ScreenReader() {
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

ScreenReader::~ScreenReader() {
    if (!connection_) return;
    uncover();
    xcb_disconnect(connection_);
}

QImage ScreenReader::grab(const QRect &area) {
    if (!connection_ || area.isEmpty()) return {};
    const xcb_get_image_cookie_t cookie =
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(area.x()), int16_t(area.y()),
                      uint16_t(area.width()), uint16_t(area.height()), ~0u);
    const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(connection_, cookie, nullptr), &std::free);
    // Depth 24 in 32 bits a pixel, as Xvfb's screen 0 was made.
    if (!reply || reply->depth != 24 ||
        xcb_get_image_data_length(reply.get()) < area.width() * area.height() * 4)
        return {};
    const QImage image(xcb_get_image_data(reply.get()), area.width(), area.height(), area.width() * 4,
                       QImage::Format_RGB32);
    return image.copy();
}

void ScreenReader::cover(const QRect &area, QRgb colour) {
    if (!connection_) return;
    uncover();
    cover_ = xcb_generate_id(connection_);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const uint32_t values[] = {colour & 0xffffffu, 1u};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, cover_, root_, int16_t(area.x()), int16_t(area.y()),
                      uint16_t(area.width()), uint16_t(area.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection_, cover_);
    sync();
}

void ScreenReader::sync() {
    // A round trip: everything sent before it has been done by the server.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void ScreenReader::uncover() {
    if (!connection_ || cover_ == 0) return;
    xcb_destroy_window(connection_, cover_);
    cover_ = 0;
    sync();
}

double DifferingShare(const QImage &a, const QImage &b) {
    if (a.size() != b.size() || a.isNull()) return 1.0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column)
            if ((p[column] & 0xffffffu) != (q[column] & 0xffffffu)) ++differing;
    }
    return double(differing) / double(qint64(x.width()) * x.height());
}

}  // namespace testsupport
