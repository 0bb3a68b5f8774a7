#include "ui/dialog_questions.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::Icon BoxIcon(UserQuestions::Icon icon) {
    switch (icon) {
        case UserQuestions::Icon::Information:
            return QMessageBox::Information;
        case UserQuestions::Icon::Warning:
            return QMessageBox::Warning;
        case UserQuestions::Icon::Error:
            return QMessageBox::Critical;
        case UserQuestions::Icon::Question:
            return QMessageBox::Question;
        case UserQuestions::Icon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// Texts of the Windows program use "\r" for a new line.
QString Lines(const QString &text) {
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}

}  // namespace

void DialogQuestions::inform(const QString &text, Icon icon, const QString &caption) {
    QMessageBox box(BoxIcon(icon), caption, Lines(text), QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

bool DialogQuestions::askYesNo(const QString &text, bool defaultYes, const QString &caption) {
    QMessageBox box(QMessageBox::Question, caption, Lines(text), QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton *yes = box.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
    box.setDefaultButton(defaultYes ? yes : no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

UserQuestions::Reply DialogQuestions::askYesNoCancel(const QString &text, Reply defaultReply, const QString &caption) {
    QMessageBox box(QMessageBox::Question, caption, Lines(text), QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton *yes = box.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    box.setDefaultButton(defaultReply == Reply::Yes ? yes : defaultReply == Reply::No ? no : cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes) return Reply::Yes;
    if (box.clickedButton() == no) return Reply::No;
    return Reply::Cancel;
}

std::optional<QString> DialogQuestions::chooseFile(FileChoice choice, const QString &caption, const QString &startPath,
                                                   const QString &filter) {
    QWidget *parent = QApplication::activeWindow();
    QString chosen;
    switch (choice) {
        case FileChoice::OpenFile:
            chosen = QFileDialog::getOpenFileName(parent, caption, startPath, filter);
            break;
        case FileChoice::SaveFile:
            chosen = QFileDialog::getSaveFileName(parent, caption, startPath, filter);
            break;
        case FileChoice::Folder:
            chosen = QFileDialog::getExistingDirectory(parent, caption, startPath);
            break;
    }
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

std::optional<QString> DialogQuestions::askPassword(const QString &text, const QString &caption) {
    bool ok = false;
    const QString password =
        QInputDialog::getText(QApplication::activeWindow(), caption, Lines(text), QLineEdit::Password, QString(), &ok);
    if (!ok) return std::nullopt;
    return password;
}
