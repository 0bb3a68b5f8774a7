// A configuration file from any bytes, one value written into it, saved and read back: the value
// reads as written and no other key appeared, vanished or changed. A file the reader refuses is
// never replaced.
#include "common/ini_file.h"

#include <QFile>
#include <QTemporaryDir>

#include "fuzz/scratch_folder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Names are the program's own: one line, no blanks around, nothing that would make the line read
// as another kind of line. Others are not writable by contract.
bool IsName(const QString &name, bool section) {
    if (name.isEmpty() || name.front().unicode() <= 0x20 || name.back().unicode() <= 0x20) return false;
    if (name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')) || name.contains(QChar(0))) return false;
    if (section) return !name.contains(QLatin1Char(']'));
    return !name.contains(QLatin1Char('=')) && !name.startsWith(QLatin1Char('[')) && !name.startsWith(QLatin1Char(';'));
}

// Every key the reader shows, with every value it has.
QMap<QString, QStringList> Contents(const IniFile &ini) {
    QMap<QString, QStringList> contents;
    for (const QString &section : ini.sections()) {
        for (const QString &key : ini.keys(section)) {
            contents.insert(section.toCaseFolded() + QLatin1Char('\n') + key.toCaseFolded(),
                            ini.readStrings(section, key));
        }
    }
    return contents;
}

[[noreturn]] void Fail(const char *what, const QString &detail) {
    std::fprintf(stderr, "%s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

// What a reader gives for a stored value: the blanks around it (spaces and control characters) dropped.
QString Trimmed(const QString &text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20) ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20) --end;
    return text.mid(begin, end - begin);
}

QString Show(const QStringList &values) {
    return QLatin1Char('[') + values.join(QStringLiteral("|")) + QLatin1Char(']');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static QTemporaryDir folder(fuzzing::ScratchFolderTemplate());
    const QString fileName = folder.filePath(QStringLiteral("QvNFeConfig.ini"));

    FuzzedDataProvider provider(data, size);
    const int pick = provider.ConsumeIntegral<uint8_t>();
    QString section = QString::fromStdString(provider.ConsumeRandomLengthString(24));
    QString key = QString::fromStdString(provider.ConsumeRandomLengthString(24));
    const QString value = QString::fromStdString(provider.ConsumeRandomLengthString(64));
    const std::string bytes = provider.ConsumeRemainingBytesAsString();
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(bytes.data(), qint64(bytes.size()));
    file.close();

    IniFile ini(fileName);
    if (!ini.isReadable()) {
        // Bytes in no encoding the reader can tell: nothing read, and the file never replaced.
        if (ini.errorString().isEmpty()) Fail("unreadable without a reason:", fileName);
        if (!ini.sections().isEmpty())
            Fail("an unreadable file shows sections:", ini.sections().join(QLatin1Char('|')));
        ini.writeString(QStringLiteral("S"), QStringLiteral("K"), value);
        QFile after(fileName);
        if (ini.save() || !after.open(QIODevice::ReadOnly) || after.readAll() != QByteArray::fromStdString(bytes)) {
            Fail("an unreadable file was replaced:", ini.errorString());
        }
        return 0;
    }
    // Half the time a section or key the file already has, in another case.
    const QStringList sections = ini.sections();
    if ((pick & 1) && !sections.isEmpty()) section = sections.at((pick >> 2) % sections.size()).toLower();
    const QStringList keys = ini.keys(section);
    if ((pick & 2) && !keys.isEmpty()) key = keys.at((pick >> 4) % keys.size()).toUpper();
    if (!IsName(section, true) || !IsName(key, false)) return 0;

    QMap<QString, QStringList> expected = Contents(ini);
    const QString written = section.toCaseFolded() + QLatin1Char('\n') + key.toCaseFolded();
    const QString stored = Trimmed(IniFile::storedForm(value));
    // The value goes to the first section of that name: in place of the key's first line there, or
    // as a new line of that section, ahead of copies in later sections of the same name.
    QStringList values = ini.readStrings(section, key);
    if (ini.valueExists(section, key)) {
        values.first() = stored;
    } else {
        values.prepend(stored);
    }
    const bool newSection = !ini.sectionExists(section);
    expected.insert(written, values);

    ini.writeString(section, key, value);
    if (!ini.save()) Fail("save failed:", ini.errorString());
    const IniFile again(fileName);
    if (again.readString(section, key, QStringLiteral("<missing>")) != stored) {
        Fail("the value does not read as written:", again.readString(section, key, QStringLiteral("<missing>")));
    }
    QStringList expectedSections = sections;
    if (newSection) expectedSections.append(section);
    if (again.sections() != expectedSections) {
        Fail("sections changed:", expectedSections.join(QLatin1Char('|')) + QStringLiteral(" -> ") +
                                      again.sections().join(QLatin1Char('|')));
    }
    const QMap<QString, QStringList> after = Contents(again);
    if (after != expected) {
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            if (after.value(it.key()) != it.value())
                Fail("a key changed:", it.key() + QStringLiteral(": ") + Show(it.value()) + QStringLiteral(" -> ") +
                                           Show(after.value(it.key())));
        }
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (!expected.contains(it.key())) Fail("a key appeared:", it.key());
        }
    }
    return 0;
}
