// The application folder of a test: a new temporary folder that QVNFE_HOME points at while the
// fixture lives. The previous QVNFE_HOME comes back on destruction (unset when there was none).
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class TemporaryAppFolder {
public:
    // The application folder is `relative` inside the temporary folder (the temporary folder itself
    // when empty); a relative folder is left for the program to make.
    explicit TemporaryAppFolder(const QString &relative = {})
        : hadPrevious_(qEnvironmentVariableIsSet("QVNFE_HOME")), previous_(qgetenv("QVNFE_HOME")) {
        path_ = relative.isEmpty() ? dir_.path() : dir_.filePath(relative);
        qputenv("QVNFE_HOME", path_.toUtf8());
    }
    ~TemporaryAppFolder() {
        if (hadPrevious_)
            qputenv("QVNFE_HOME", previous_);
        else
            qunsetenv("QVNFE_HOME");
    }
    TemporaryAppFolder(const TemporaryAppFolder &) = delete;
    TemporaryAppFolder &operator=(const TemporaryAppFolder &) = delete;

    bool isValid() const { return dir_.isValid(); }
    // The application folder.
    QString path() const { return path_; }
    QString filePath(const QString &name) const { return path_ + QLatin1Char('/') + name; }
    // The temporary folder that holds it.
    QString rootPath() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    bool hadPrevious_;
    QByteArray previous_;
    QString path_;
};

}  // namespace testsupport
