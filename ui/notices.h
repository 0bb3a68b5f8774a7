// Where the messages that lower layers hand up as data reach the user.
#pragma once

#include "common/user_questions.h"

#include <QList>

// Shows `notices` one box after the other, in their order.
void informAll(const QList<Notice> &notices);
