// The exception log: every exception that no routine handled is recorded in
// logs/LogExcecoes.txt of the application folder (nine lines, UTF-8, CR LF, never truncated), the
// main window's picture is saved as logs/imagens/<dd-MM-yyyy_HH-mm-ss>.jpg, and the user is told
// where both lie. Nothing here ever raises.
#pragma once

#include "common/clock.h"

#include <QPixmap>
#include <QString>

#include <functional>

class QObject;

// The login name of the user running the program.
QString ObterNomeUsuario();
// The name of the operating system and its version.
QString ObterVersaoWindows();
// The main window hands in how its picture is taken while it exists, and an empty function when it
// goes.
void setWindowPicture(std::function<QPixmap()> picture);
// Saves the main window's picture as logs/imagens/<NomeArquivo>.jpg; false when there is no main
// window yet or the file cannot be written.
bool GravarImagemFormulario(const QString &NomeArquivo);

// Records the exception (`className` demangled, `message`) that reached the application while
// `sender` received an event, and shows the warning.
void ApplicationEvents1Exception(const QObject *sender, const QString &className, const QString &message,
                                 const Clock &clock = systemClock());
