// Qt's own texts (the buttons of its dialogs, the file dialog) in Brazilian Portuguese, through the
// translation of Qt installed with the system (Debian's qt6-translations-l10n). Only the texts: the
// default QLocale stays as it is, so numbers and dates written to files and the database keep their
// form.
#pragma once

// Loads qtbase_pt_BR.qm from Qt's translations folder and installs it in the application for the
// rest of the run, once. False (and a warning) when it cannot be loaded: Qt's texts stay English.
bool installQtTranslation();
