// A script from any bytes, split into statements and joined back: each statement stands verbatim
// where it says and on the line it says, and everything between statements is blank, comment,
// terminator or SET TERM, so nothing of the script was lost. The statements joined with a fresh
// terminator split into the same statements again.
#include "engine/database/sql_script.h"

#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char *what, const QString &detail) {
    std::fprintf(stderr, "%s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

// What lies between two statements: blanks, comments, empty statements (terminators alone) and
// SET TERM commands, which change the terminator in effect. Anything else was lost.
// The index just past a quoted piece starting at `i` ('...', "...", q'<d>...<d>'), or `i` when none
// starts there. Written apart from the splitter, as the check of it.
qsizetype PastQuoted(QStringView text, qsizetype i) {
    const QChar c = text[i];
    if (c == u'\'' || c == u'"') {
        const qsizetype close = text.indexOf(c, i + 1);
        return close < 0 ? text.size() : close + 1;
    }
    const bool nameBefore = i > 0 && (text[i - 1].isLetterOrNumber() || text[i - 1] == u'_' || text[i - 1] == u'$');
    if ((c == u'q' || c == u'Q') && !nameBefore && i + 2 < text.size() && text[i + 1] == u'\'') {
        static const QString opens = QStringLiteral("({[<");
        static const QString closes = QStringLiteral(")}]>");
        QString close = text.mid(i + 2, text[i + 2].isHighSurrogate() ? 2 : 1).toString();
        if (opens.contains(close)) close = closes.at(opens.indexOf(close));
        const qsizetype end = text.indexOf(close + u'\'', i + 2 + close.size());
        return end < 0 ? text.size() : end + close.size() + 1;
    }
    return i;
}

// What lies between two statements: blanks, comments, empty statements (terminators alone) and
// SET TERM commands, which change the terminator in effect. Anything else was lost.
void CheckGap(QStringView gap, QString &terminator, const QString &script) {
    // Comments first: a SET TERM may hold comments anywhere. Quoted pieces stay, marked: a
    // terminator inside one does not count.
    QString bare;
    QList<bool> quoted;
    for (qsizetype i = 0; i < gap.size(); ++i) {
        const qsizetype past = PastQuoted(gap, i);
        if (past > i) {
            bare += gap.sliced(i, past - i);
            quoted.insert(quoted.size(), past - i, true);
            i = past - 1;
            continue;
        }
        if (gap.sliced(i).startsWith(u"--")) {
            while (i < gap.size() && gap[i] != u'\n') ++i;
            if (i < gap.size()) --i;
            bare += u' ';
        } else if (gap.sliced(i).startsWith(u"/*")) {
            const qsizetype close = gap.sliced(i + 2).indexOf(u"*/");
            if (close < 0) Fail("an open comment between statements:", gap.toString());
            i += close + 3;
            bare += u' ';
        } else {
            bare += gap[i];
        }
        quoted.append(false);
    }
    const auto terminatorAt = [&](qsizetype at) {
        return !quoted[at] && QStringView(bare).sliced(at).startsWith(terminator);
    };
    static const QRegularExpression setTerm(QStringLiteral("\\ASET\\s+TERM\\s+"),
                                            QRegularExpression::CaseInsensitiveOption);
    qsizetype i = 0;
    while (i < bare.size()) {
        if (!quoted[i] && bare[i].isSpace()) {
            ++i;
        } else if (terminatorAt(i)) {
            i += terminator.size();
        } else {
            // SET TERM <new> ends at the first terminator outside quotes, or with the script.
            const QRegularExpressionMatch m = setTerm.match(bare.mid(i));
            if (!m.hasMatch()) {
                Fail("text lost between statements:", bare.mid(i) + QStringLiteral("\n--- script ---\n") + script);
            }
            qsizetype end = i + m.capturedLength(0);
            while (end < bare.size() && !terminatorAt(end)) ++end;
            const QString next = bare.mid(i + m.capturedLength(0), end - i - m.capturedLength(0)).trimmed();
            if (next.isEmpty() || next.contains(QRegularExpression(QStringLiteral("\\s")))) {
                Fail("text lost between statements:", bare.mid(i) + QStringLiteral("\n--- script ---\n") + script);
            }
            i = end < bare.size() ? end + terminator.size() : end;  // past the terminator that ended it
            terminator = next;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString script = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<SqlScriptStatement> statements;
    // Something left open: refused as a whole.
    if (!ranThrough<DatabaseError>([&] { statements = splitSqlScript(script); })) return 0;

    QString terminator = QStringLiteral(";");
    qsizetype cursor = 0;
    int line = 1;
    for (const SqlScriptStatement &s : statements) {
        if (s.text.isEmpty() || s.position < cursor || s.position + s.text.size() > script.size() ||
            QStringView(script).sliced(s.position, s.text.size()) != s.text) {
            Fail("a statement is not where it says:", s.text + QStringLiteral("\n--- script ---\n") + script);
        }
        line += int(QStringView(script).sliced(cursor, s.position - cursor).count(u'\n'));
        if (s.line != line) {
            Fail("a statement is not on the line it says:", QStringLiteral("%1 for %2: ").arg(s.line).arg(line) +
                                                                s.text + QStringLiteral("\n--- script ---\n") + script);
        }
        CheckGap(QStringView(script).sliced(cursor, s.position - cursor), terminator, script);
        cursor = s.position + s.text.size();
        line += int(QStringView(s.text).count(u'\n'));
    }
    CheckGap(QStringView(script).sliced(cursor), terminator, script);

    // Joined back with a terminator the script does not hold, the statements split the same.
    QString fresh = QStringLiteral("#%1#");
    for (int n = 0;; ++n) {
        if (!script.contains(fresh.arg(n))) {
            fresh = fresh.arg(n);
            break;
        }
    }
    QString joined = QStringLiteral("SET TERM ") + fresh + QStringLiteral(" ;\n");
    for (const SqlScriptStatement &s : statements) joined += s.text + QLatin1Char('\n') + fresh + QLatin1Char('\n');
    QList<SqlScriptStatement> again;
    if (!ranThrough<DatabaseError>([&] { again = splitSqlScript(joined); }))
        Fail("the statements joined back do not split:", joined);
    if (again.size() != statements.size()) Fail("the statements joined back split differently:", joined);
    for (qsizetype i = 0; i < again.size(); ++i) {
        if (again.at(i).text != statements.at(i).text) {
            Fail("the statements joined back split differently:",
                 again.at(i).text + QStringLiteral("\n--- joined ---\n") + joined);
        }
    }
    return 0;
}
