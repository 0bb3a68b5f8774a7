// The configuration file format of the Windows program: "[Section]" lines and "Key=Value" lines.
//
// Sections and keys keep the order in which they stand in the file or were first written; other
// lines (comments, blank lines) are kept as they are. Names are matched without regard to case, as
// the Windows profile functions do. Values are written exactly as given (no quoting or escaping)
// and read back without the blanks around them. Files written on Windows are read as they come:
// CRLF line ends, blanks around "=", text in the Windows code page on each line that is not valid
// UTF-8, and whole files in UTF-16 or UTF-32 when they begin with that encoding's byte-order mark.
// A file with NUL bytes and no such mark is in no encoding that can be told: it is not readable,
// and never replaced. Files are written in UTF-8, keeping the line end style and a UTF-8
// byte-order mark of the file that was read.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class IniFile {
public:
    // Reads the file when it exists; a missing file is an empty one.
    explicit IniFile(const QString &fileName);

    QString fileName() const { return fileName_; }
    // False when the file exists but could not be read; errorString() tells why.
    bool isReadable() const { return readable_; }
    QString errorString() const { return error_; }

    QStringList sections() const;
    QStringList keys(const QString &section) const;
    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;

    // Reads return the value, or the caller's default for a missing key, without surrounding blanks.
    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;
    // Every value the key has, in file order, across every section of that name (a hand-edited
    // file may repeat both); readString() gives the first.
    QStringList readStrings(const QString &section, const QString &key) const;
    // A value that is not a whole number gives the default.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // True when the stored whole number is not 0.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;

    // A line break inside a value would end the line and start a new key, so each one is written
    // as a blank: a value is one line. So is a NUL, which would make the file unreadable.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    // Removes every line of the key, in every section of that name (a hand-edited file may repeat
    // both), so that no copy of the value is left behind.
    void deleteKey(const QString &section, const QString &key);

    // The value as writeString() stores it.
    static QString storedForm(const QString &value);

    // True when something was written or deleted since the file was read or last saved.
    bool isModified() const { return modified_; }
    // Writes a temporary file beside the target and renames it over the target, so a failure leaves
    // the previous file whole. Creates missing parent folders.
    bool save();

private:
    struct Line {
        QString text;  // the whole line for lines other than keys
        QString key;   // empty for lines other than keys
        QString value;
    };
    struct Section {
        QString header;  // the section line as it stood; empty for lines before the first section
        QString name;
        std::vector<Line> lines;
    };

    void parse(const QString &text);
    const Section *findSection(const QString &name) const;
    Section *findSection(const QString &name);
    const Line *findKey(const QString &section, const QString &key) const;

    QString fileName_;
    QString lineEnd_ = QStringLiteral("\n");
    QString error_;
    bool readable_ = true;
    bool modified_ = false;
    bool byteOrderMark_ = false;
    std::vector<Section> sections_;
};
