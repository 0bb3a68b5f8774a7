// A pattern of the layout's schema (XML Schema's regular expressions, which match the whole value
// and know no anchors) compiled to a deterministic automaton over UTF-8 text: a value is checked
// in one step per character, so that a whole generated document is checked in a few milliseconds.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

class LayoutPattern {
public:
    // Throws std::runtime_error for a pattern outside the forms the layout uses (character class
    // subtraction or negation, Unicode blocks and categories other than \d).
    explicit LayoutPattern(const QString &xsd);

    bool matches(QByteArrayView utf8) const;

private:
    // Code points below 256 by class; above, a decimal digit (\d) or any other character.
    std::array<std::uint8_t, 256> latin1_{};
    std::uint8_t otherDigit_ = 0;
    std::uint8_t other_ = 0;
    int classes_ = 0;
    std::vector<std::int32_t> next_;  // [state * classes_ + class]: the next state, -1 none
    std::vector<bool> accepting_;
};

// The patterns of one step of a type, any of which a value must match, compiled when first used:
// a document uses few of the layout's types, and a process that checks none compiles nothing.
class LayoutPatterns {
public:
    explicit LayoutPatterns(QStringList texts) : texts_(std::move(texts)) {}

    const QStringList &texts() const { return texts_; }
    bool matchAny(QByteArrayView utf8) const;

private:
    QStringList texts_;
    mutable std::once_flag compiled_;
    mutable std::vector<LayoutPattern> patterns_;
};
