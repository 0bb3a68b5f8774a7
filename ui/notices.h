// Where the messages that lower layers hand up as data reach the user.
#pragma once

#include "common/user_questions.h"

#include <QList>
#include <QStringList>

// Shows `notices` one box after the other, in their order.
void informAll(const QList<Notice> &notices);

// Shows `text`, which tells the failures `reasons`; until the program is back in its event loop,
// informNotRead tells none of them again (an order that cannot be read, then the lists of the page
// it empties, over a lost connection: one box).
void informFailure(const QString &text, const QStringList &reasons, UserQuestions::Icon icon, const QString &caption);

// Tells that what the clerk waits on could not be read: `what` says what ("A lista de notas não pôde
// ser lida"), `reason` why, in the database's words; not when that reason was told already since
// the program was last in its event loop (one click whose reads all fail tells it once).
void informNotRead(const QString &what, const QString &reason);
