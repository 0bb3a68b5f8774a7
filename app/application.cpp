#include "app/application.h"

#include "ui/exception_log.h"

#include <QDebug>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

QvNFeApplication::QvNFeApplication(int &argc, char **argv) : QApplication(argc, argv) {}

QString QvNFeApplication::exceptionClassName(const std::exception &error) {
    const char *mangled = typeid(error).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                      std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
}

bool QvNFeApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        ApplicationEvents1Exception(receiver, exceptionClassName(error), QString::fromUtf8(error.what()));
    } catch (...) {
        ApplicationEvents1Exception(receiver, QStringLiteral("unknown"), QStringLiteral("Erro desconhecido."));
    }
    return false;
}
