#include "sql_script.h"

#include <QRegularExpression>

namespace {

// The statement without its comments, so that "SET TERM" is recognised wherever comments stand.
QString WithoutComments(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype end = text.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? text.size() : end + 1;
            out += text.mid(i, stop - i);
            i = stop - 1;
        } else if (c == u'-' && i + 1 < text.size() && text[i + 1] == u'-') {
            const qsizetype end = text.indexOf(u'\n', i);
            i = end < 0 ? text.size() : end;
            out += u' ';
        } else if (c == u'/' && i + 1 < text.size() && text[i + 1] == u'*') {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? text.size() : end + 1;
            out += u' ';
        } else {
            out += c;
        }
    }
    return out.trimmed();
}

}  // namespace

bool SplitSqlScript(const QString &script, QList<SqlScriptStatement> &statements, QString *error) {
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QList<SqlScriptStatement> found;
    QString terminator = QStringLiteral(";");
    qsizetype start = 0;
    int line = 1;
    int startLine = 1;
    bool startSeen = false;  // the first non-blank character of the statement has been met

    auto finish = [&](qsizetype end) {
        const QString text = script.mid(start, end - start).trimmed();
        if (!text.isEmpty()) {
            const QRegularExpressionMatch m = setTerm.match(WithoutComments(text));
            if (m.hasMatch()) {
                terminator = m.captured(1);
            } else if (!WithoutComments(text).isEmpty()) {
                found.append({text, startLine});
            }
        }
        startSeen = false;
    };
    auto fail = [&](const QString &what, int atLine) {
        if (error) *error = QStringLiteral("%1 aberto na linha %2 do script.").arg(what).arg(atLine);
        return false;
    };

    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        if (!startSeen && !c.isSpace()) {
            startSeen = true;
            startLine = line;
        }
        if (c == u'\n') {
            ++line;
        } else if (c == u'\'' || c == u'"') {
            // A doubled quote inside is the quote itself, so scanning to the next quote and
            // going on from there handles it.
            const int opened = line;
            const qsizetype end = script.indexOf(c, i + 1);
            if (end < 0) return fail(c == u'\'' ? QStringLiteral("Texto") : QStringLiteral("Nome"), opened);
            line += int(script.mid(i, end - i).count(u'\n'));
            i = end;
        } else if (c == u'-' && i + 1 < script.size() && script[i + 1] == u'-') {
            const qsizetype end = script.indexOf(u'\n', i);
            if (end < 0) break;
            i = end - 1;
        } else if (c == u'/' && i + 1 < script.size() && script[i + 1] == u'*') {
            const int opened = line;
            const qsizetype end = script.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0) return fail(QStringLiteral("Comentário"), opened);
            line += int(script.mid(i, end - i).count(u'\n'));
            i = end + 1;
        } else if (QStringView(script).mid(i).startsWith(terminator)) {
            finish(i);
            i += terminator.size() - 1;
            start = i + 1;
        }
    }
    finish(script.size());
    statements = found;
    return true;
}
