// The program's answers to UserQuestions: message boxes with the caption "Atenção!", buttons "Sim",
// "Não", "Cancelar" and "OK" (each question names its default), file dialogs and a masked password
// prompt.
#pragma once

#include "common/user_questions.h"

class DialogQuestions : public UserQuestions {
public:
    void inform(const QString &text, Icon icon, const QString &caption) override;
    bool askYesNo(const QString &text, bool defaultYes, const QString &caption) override;
    Reply askYesNoCancel(const QString &text, Reply defaultReply, const QString &caption) override;
    std::optional<QString> chooseFile(FileChoice choice, const QString &caption, const QString &startPath,
                                      const QString &filter) override;
    std::optional<QString> askPassword(const QString &text, const QString &caption) override;
};
