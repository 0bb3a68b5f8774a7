#include "engine/database/sql_script.h"

#include "engine/database/database_error.h"

#include <QRegularExpression>

namespace {

// Pieces of a script inside which a terminator does not count.
enum class Span { None, Text, Name, LineComment, BlockComment };

bool IsIdentifierChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// The closing delimiter of a q-string opened with `open`: brackets close with their partner, any
// other character with itself.
QChar ClosingDelimiter(QChar open) {
    switch (open.unicode()) {
        case u'(':
            return u')';
        case u'{':
            return u'}';
        case u'[':
            return u']';
        case u'<':
            return u'>';
        default:
            return open;
    }
}

// The piece that starts at `i`, if any, and in `end` the index just past it (-1 when it is never
// closed; a line comment ends before its line break). `statementStart` is where the statement
// begins: the terminator before it is no part of the statement, so a q-string may open there
// whatever character the terminator ended with.
Span SpanAt(const QString &text, qsizetype i, qsizetype *end, qsizetype statementStart = 0) {
    const QChar c = text[i];
    const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
    if (c == u'\'' || c == u'"') {
        // A doubled quote inside is the quote itself: scanning to the next quote and going on from
        // there handles it.
        const qsizetype close = text.indexOf(c, i + 1);
        *end = close < 0 ? -1 : close + 1;
        return c == u'\'' ? Span::Text : Span::Name;
    }
    if ((c == u'q' || c == u'Q') && next == u'\'' && (i == statementStart || !IsIdentifierChar(text[i - 1]))) {
        // q'<delimiter>...<closing delimiter>': quotes inside are plain characters. A delimiter
        // outside the basic plane is a surrogate pair and closes with the same pair.
        *end = -1;
        if (i + 2 >= text.size()) return Span::Text;
        QString closing(ClosingDelimiter(text[i + 2]));
        qsizetype from = i + 3;
        if (text[i + 2].isHighSurrogate() && i + 3 < text.size() && text[i + 3].isLowSurrogate()) {
            closing = text.mid(i + 2, 2);
            from = i + 4;
        }
        const qsizetype close = text.indexOf(closing + u'\'', from);
        if (close >= 0) *end = close + closing.size() + 1;
        return Span::Text;
    }
    if (c == u'-' && next == u'-') {
        const qsizetype lineBreak = text.indexOf(u'\n', i);
        *end = lineBreak < 0 ? text.size() : lineBreak;
        return Span::LineComment;
    }
    if (c == u'/' && next == u'*') {
        const qsizetype close = text.indexOf(QStringLiteral("*/"), i + 2);
        *end = close < 0 ? -1 : close + 2;
        return Span::BlockComment;
    }
    return Span::None;
}

// The statement without its comments, so that "SET TERM" is recognised wherever comments stand.
QString WithoutComments(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype end = 0;
        const Span span = SpanAt(text, i, &end);
        if (span == Span::None) {
            out += text[i];
            continue;
        }
        if (end < 0) end = text.size();
        if (span == Span::LineComment || span == Span::BlockComment) {
            out += u' ';
        } else {
            out += QStringView(text).sliced(i, end - i);
        }
        i = end - 1;
    }
    return out.trimmed();
}

}  // namespace

QList<SqlScriptStatement> splitSqlScript(const QString &script) {
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QList<SqlScriptStatement> found;
    QString terminator = QStringLiteral(";");
    qsizetype start = 0;
    int line = 1;
    int startLine = 1;
    bool startSeen = false;  // the first non-blank character of the statement has been met

    auto finish = [&](qsizetype end) {
        qsizetype first = start;
        while (first < end && script[first].isSpace()) ++first;
        const QString text = script.mid(first, end - first).trimmed();
        if (!text.isEmpty()) {
            const QString bare = WithoutComments(text);
            const QRegularExpressionMatch m = setTerm.match(bare);
            if (m.hasMatch()) {
                terminator = m.captured(1);
            } else if (!bare.isEmpty()) {
                found.append({text, startLine, first});
            }
        }
        startSeen = false;
    };
    auto fail = [&](Span span, int atLine) {
        const QString what = span == Span::Text   ? QStringLiteral("Texto")
                             : span == Span::Name ? QStringLiteral("Nome")
                                                  : QStringLiteral("Comentário");
        throw DatabaseError(QStringLiteral("%1 aberto na linha %2 do script.").arg(what).arg(atLine));
    };

    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        if (!startSeen && !c.isSpace()) {
            startSeen = true;
            startLine = line;
        }
        qsizetype end = 0;
        const Span span = SpanAt(script, i, &end, start);
        if (span != Span::None) {
            if (end < 0) fail(span, line);
            line += int(QStringView(script).sliced(i, end - i).count(u'\n'));
            i = end - 1;
        } else if (c == u'\n') {
            ++line;
        } else if (QStringView(script).sliced(i).startsWith(terminator)) {
            // The terminator that ended the statement, not the one a SET TERM in it puts in place.
            const qsizetype length = terminator.size();
            finish(i);
            i += length - 1;
            start = i + 1;
        }
    }
    finish(script.size());
    return found;
}
