// The application object: every exception that escapes an event handler ends here, is recorded
// by the exception log and told to the user, and the program goes on.
#pragma once

#include <QApplication>

#include <exception>

class QvNFeApplication : public QApplication {
    Q_OBJECT

public:
    QvNFeApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The demangled class name of an exception object ("ConversionError").
    static QString exceptionClassName(const std::exception &error);
};
