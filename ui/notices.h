// Where the messages that lower layers hand up as data reach the user.
#pragma once

#include "common/user_questions.h"

#include <QList>
#include <QStringList>

// Shows `notices` one box after the other, in their order.
void informAll(const QList<Notice> &notices);

// Shows `text`, which tells the failures `reasons`, unless a box told each of them already since the
// program was last in its event loop: one click that reads several lists over a lost connection
// tells it once.
void informFailure(const QString &text, const QStringList &reasons, UserQuestions::Icon icon, const QString &caption);

// Tells, as informFailure does, that what the clerk waits on could not be read: `what` says what
// ("A lista de notas não pôde ser lida"), `reason` why, in the database's words.
void informNotRead(const QString &what, const QString &reason);
