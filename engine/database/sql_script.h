// Splitting a Firebird script into its statements, as isql reads it.
#pragma once

#include "engine/database/database_error.h"

#include <QList>
#include <QString>

struct SqlScriptStatement {
    QString text;            // without its terminator, trimmed; inner comments kept
    int line = 0;            // 1-based line where the statement starts
    qsizetype position = 0;  // where `text` starts in the script
};

// Splits `script` at its terminator (";" until a "SET TERM <new> <old>" changes it). A terminator
// inside a '...' string, a Firebird 3 q'{...}' string (delimiters ( ) { } [ ] < > or any other
// character closing itself), a "..." name, a "--" comment or a "/* */" comment does not count;
// SET TERM itself is consumed and not returned. A final statement without terminator is returned as
// well. Throws DatabaseError on a string, name or comment left open at the end.
QList<SqlScriptStatement> splitSqlScript(const QString &script);
