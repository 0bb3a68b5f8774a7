// The way lower layers (signing, transport, engine) talk to the user: messages, yes/no questions,
// file choices and password prompts. The main window implements it with dialogs; tests script it.
// Lower layers never touch a widget: they ask UserQuestions::current().
#pragma once

#include <QList>
#include <QString>

#include <optional>

class UserQuestions {
public:
    enum class Icon { None, Information, Warning, Error, Question };
    enum class FileChoice { OpenFile, SaveFile, Folder };
    enum class Reply { Yes, No, Cancel };

    // The caption of the program's message boxes.
    static QString defaultCaption();

    virtual ~UserQuestions() = default;

    // Shows a message and waits until the user has read it.
    virtual void inform(const QString &text, Icon icon = Icon::Information,
                        const QString &caption = defaultCaption()) = 0;
    // Asks a question with the answers Yes and No; closing the box answers No.
    virtual bool askYesNo(const QString &text, bool defaultYes = false, const QString &caption = defaultCaption()) = 0;
    // Asks a question with the answers Yes, No and Cancel; closing the box answers Cancel.
    virtual Reply askYesNoCancel(const QString &text, Reply defaultReply = Reply::Yes,
                                 const QString &caption = defaultCaption()) = 0;
    // Lets the user choose a file or folder; nothing when the user cancels. `filter` as in Qt's file
    // dialogs ("XML (*.xml)"), ignored for folders.
    virtual std::optional<QString> chooseFile(FileChoice choice, const QString &caption, const QString &startPath,
                                              const QString &filter = QString()) = 0;
    // Asks for a password, shown masked; nothing when the user cancels.
    virtual std::optional<QString> askPassword(const QString &text, const QString &caption = defaultCaption()) = 0;

    // The implementation in use: the one installed by the program (or a test), else one that
    // declines every question and sends messages to the Qt message handler.
    static UserQuestions &current();
    // Installs `questions` (nullptr: the declining one) and returns the one it replaces.
    static UserQuestions *setCurrent(UserQuestions *questions);
};

// A message that a lower layer hands up as data instead of showing it: ui/ shows it, once.
struct Notice {
    QString text;
    UserQuestions::Icon icon = UserQuestions::Icon::Information;

    bool operator==(const Notice &) const = default;
};

// Installs an implementation for the life of a scope (a test case, the main window's life).
class ScopedUserQuestions {
public:
    explicit ScopedUserQuestions(UserQuestions &questions) : previous_(UserQuestions::setCurrent(&questions)) {}
    ~ScopedUserQuestions() { UserQuestions::setCurrent(previous_); }
    ScopedUserQuestions(const ScopedUserQuestions &) = delete;
    ScopedUserQuestions &operator=(const ScopedUserQuestions &) = delete;

private:
    UserQuestions *previous_;
};
