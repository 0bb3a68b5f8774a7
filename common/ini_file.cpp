#include "common/ini_file.h"

#include "common/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace {

// The characters 0x80 to 0x9F of Windows-1252; the rest of the code page is Latin-1. The five
// places the code page leaves undefined keep their C1 control character.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString DecodeWindows1252(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text.append(byte >= 0x80 && byte <= 0x9F ? QChar(kCp1252High[byte - 0x80]) : QChar(byte));
    }
    return text;
}

// Each line on its own: a file edited by hand on both systems may mix UTF-8 lines with lines in the
// Windows code page, and one stray byte must not turn every accented letter of the file into
// mojibake (which the next save would then write back for good). A line that is valid UTF-8 is
// UTF-8; any other is Windows-1252. Line ends are ASCII in both, so splitting the bytes is safe.
QString DecodeLines(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    qsizetype begin = 0;
    while (begin < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', begin);
        end = end < 0 ? bytes.size() : end + 1;
        const QByteArrayView line = bytes.sliced(begin, end - begin);
        // The file's own mark is gone already; a decoder would also drop one at the start of each line.
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QString decoded = utf8.decode(line);
        text += utf8.hasError() ? DecodeWindows1252(line) : decoded;
        begin = end;
    }
    return text;
}

struct UnicodeMark {
    QByteArrayView bytes;
    QStringConverter::Encoding encoding;
    const char *name;
    qsizetype unit;  // bytes per code unit
};

// The marks by which a Windows editor says that it saved the file in UTF-16 or UTF-32; the longer
// marks first, as UTF-32LE's begins with UTF-16LE's.
const UnicodeMark kUnicodeMarks[] = {
    {QByteArrayView("\xFF\xFE\x00\x00", 4), QStringConverter::Utf32LE, "UTF-32LE", 4},
    {QByteArrayView("\x00\x00\xFE\xFF", 4), QStringConverter::Utf32BE, "UTF-32BE", 4},
    {QByteArrayView("\xFF\xFE", 2), QStringConverter::Utf16LE, "UTF-16LE", 2},
    {QByteArrayView("\xFE\xFF", 2), QStringConverter::Utf16BE, "UTF-16BE", 2},
};

// Text that a configuration file can hold and that the file this class writes reads back the same:
// no NUL, no half of a surrogate pair.
bool IsWellFormedText(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isNull()) return false;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            return false;
        }
    }
    return true;
}

// The file's text: in the encoding its UTF-16 or UTF-32 mark names, else line by line in UTF-8 or
// Windows-1252. Throws FileError, with the reason, for bytes that are no text in any of them: a
// file with NUL bytes and no such mark is in an encoding nobody can tell, and reading it as
// something else would lose every setting.
QString DecodeFileText(QByteArray bytes, bool *utf8Mark) {
    *utf8Mark = false;
    for (const UnicodeMark &mark : kUnicodeMarks) {
        if (!bytes.startsWith(mark.bytes)) continue;
        const QByteArrayView content = QByteArrayView(bytes).sliced(mark.bytes.size());
        QStringDecoder decoder(mark.encoding, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(content);
        // The decoder drops a cut code unit at the end without a word.
        if (content.size() % mark.unit != 0 || decoder.hasError() || !IsWellFormedText(text)) {
            throw FileError(
                QStringLiteral("o arquivo começa com a marca de ordem de bytes de %1, mas não é um texto %1 "
                               "válido")
                    .arg(QLatin1String(mark.name)));
        }
        return text;
    }
    *utf8Mark = bytes.startsWith("\xEF\xBB\xBF");
    if (*utf8Mark) bytes.remove(0, 3);
    if (bytes.contains('\0')) {
        throw FileError(
            QStringLiteral("o arquivo contém bytes nulos e não começa com a marca de ordem de bytes de UTF-16 "
                           "ou UTF-32"));
    }
    return DecodeLines(bytes);
}

// The blanks that the Windows profile functions drop around a value: spaces and control characters.
QString TrimBlanks(const QString &text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20) ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20) --end;
    return text.mid(begin, end - begin);
}

bool IsBlankLine(const QString &line) { return TrimBlanks(line).isEmpty(); }

}  // namespace

IniFile::IniFile(const QString &fileName) : fileName_(fileName) {
    QFile file(fileName_);
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) {
        readable_ = false;
        error_ = file.errorString();
        return;
    }
    QString text;
    try {
        text = DecodeFileText(file.readAll(), &byteOrderMark_);
    } catch (const FileError &e) {
        readable_ = false;
        error_ = e.message();
        return;
    }
    parse(text);
}

void IniFile::parse(const QString &text) {
    const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
    if (firstBreak > 0 && text.at(firstBreak - 1) == QLatin1Char('\r')) lineEnd_ = QStringLiteral("\r\n");

    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty()) lines.removeLast();  // the final line end

    sections_.push_back(Section{});  // lines before the first section
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QString trimmed = TrimBlanks(line);
        if (trimmed.startsWith(QLatin1Char('['))) {
            qsizetype close = trimmed.indexOf(QLatin1Char(']'));
            if (close < 0) close = trimmed.size();
            sections_.push_back(Section{line, TrimBlanks(trimmed.mid(1, close - 1)), {}});
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString key = equals > 0 ? TrimBlanks(line.left(equals)) : QString();
        if (key.isEmpty() || key.startsWith(QLatin1Char(';'))) {
            sections_.back().lines.push_back(Line{line, {}, {}});
        } else {
            sections_.back().lines.push_back(Line{line, key, line.mid(equals + 1)});
        }
    }
}

const IniFile::Section *IniFile::findSection(const QString &name) const {
    if (name.isEmpty()) return nullptr;
    for (const Section &section : sections_) {
        if (!section.header.isEmpty() && section.name.compare(name, Qt::CaseInsensitive) == 0) return &section;
    }
    return nullptr;
}

IniFile::Section *IniFile::findSection(const QString &name) {
    return const_cast<Section *>(std::as_const(*this).findSection(name));
}

const IniFile::Line *IniFile::findKey(const QString &section, const QString &key) const {
    const Section *found = findSection(section);
    if (!found) return nullptr;
    for (const Line &line : found->lines) {
        if (!line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0) return &line;
    }
    return nullptr;
}

QStringList IniFile::sections() const {
    QStringList names;
    for (const Section &section : sections_) {
        if (!section.header.isEmpty()) names.append(section.name);
    }
    return names;
}

QStringList IniFile::keys(const QString &section) const {
    QStringList names;
    if (const Section *found = findSection(section)) {
        for (const Line &line : found->lines) {
            if (!line.key.isEmpty()) names.append(line.key);
        }
    }
    return names;
}

bool IniFile::sectionExists(const QString &section) const { return findSection(section) != nullptr; }

bool IniFile::valueExists(const QString &section, const QString &key) const { return findKey(section, key) != nullptr; }

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const {
    const Line *line = findKey(section, key);
    return TrimBlanks(line ? line->value : defaultValue);
}

QStringList IniFile::readStrings(const QString &section, const QString &key) const {
    QStringList values;
    if (section.isEmpty()) return values;
    for (const Section &found : sections_) {
        if (found.header.isEmpty() || found.name.compare(section, Qt::CaseInsensitive) != 0) continue;
        for (const Line &line : found.lines) {
            if (!line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0) {
                values.append(TrimBlanks(line.value));
            }
        }
    }
    return values;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const {
    const Line *line = findKey(section, key);
    if (!line) return defaultValue;
    bool ok = false;
    const int value = TrimBlanks(line->value).toInt(&ok);
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const {
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

QString IniFile::storedForm(const QString &value) {
    QString result = value;
    result.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    result.replace(QLatin1Char('\r'), QLatin1Char(' '));
    result.replace(QLatin1Char('\n'), QLatin1Char(' '));
    result.replace(QChar(0), QLatin1Char(' '));
    return result;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value) {
    const QString stored = storedForm(value);
    Section *target = findSection(section);
    if (!target) {
        if (sections_.empty()) sections_.push_back(Section{});
        sections_.push_back(Section{QLatin1Char('[') + section + QLatin1Char(']'), section, {}});
        target = &sections_.back();
    }
    for (Line &line : target->lines) {
        if (!line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0) {
            if (line.value != stored) {
                line.value = stored;
                line.text = line.key + QLatin1Char('=') + stored;
                modified_ = true;
            }
            return;
        }
    }
    // A new key goes after the section's last line that is not blank, so the blank lines that
    // separate it from the next section stay where they are.
    auto position = target->lines.end();
    while (position != target->lines.begin() && IsBlankLine(std::prev(position)->text)) --position;
    target->lines.insert(position, Line{key + QLatin1Char('=') + stored, key, stored});
    modified_ = true;
}

void IniFile::writeInteger(const QString &section, const QString &key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::deleteKey(const QString &section, const QString &key) {
    if (section.isEmpty()) return;
    for (Section &target : sections_) {
        if (target.header.isEmpty() || target.name.compare(section, Qt::CaseInsensitive) != 0) continue;
        const auto removed = std::remove_if(target.lines.begin(), target.lines.end(), [&key](const Line &line) {
            return !line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0;
        });
        if (removed == target.lines.end()) continue;
        target.lines.erase(removed, target.lines.end());
        modified_ = true;
    }
}

bool IniFile::save() {
    if (!readable_) return false;  // writing would replace a file whose content we never saw
    QString text;
    for (const Section &section : sections_) {
        if (!section.header.isEmpty()) text += section.header + lineEnd_;
        for (const Line &line : section.lines) text += line.text + lineEnd_;
    }
    // The mark goes back where it was, and also where the text itself begins with U+FEFF: read
    // back without it, that character would be taken for the mark and lost.
    if (byteOrderMark_ || text.startsWith(QChar(0xFEFF))) text.prepend(QChar(0xFEFF));
    const QString folder = QFileInfo(fileName_).absolutePath();
    if (!QDir().mkpath(folder)) {
        error_ = QStringLiteral("Cannot create the folder %1").arg(folder);
        return false;
    }
    if (!ranThrough<FileError>([&] { writeFileAtomically(fileName_, text.toUtf8()); }, &error_)) return false;
    modified_ = false;
    return true;
}
