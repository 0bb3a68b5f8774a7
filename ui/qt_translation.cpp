#include "ui/qt_translation.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include <memory>

bool installQtTranslation() {
    static QPointer<QTranslator> installed;
    if (installed) return true;
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_pt_BR"), folder) ||
        !QCoreApplication::installTranslator(translator.get())) {
        qWarning().noquote() << "Qt's Portuguese texts not loaded from" << folder;
        return false;
    }
    installed = translator.release();
    return true;
}
