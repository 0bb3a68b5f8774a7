#include "ui/notices.h"

void informAll(const QList<Notice> &notices) {
    for (const Notice &notice : notices) UserQuestions::current().inform(notice.text, notice.icon);
}
