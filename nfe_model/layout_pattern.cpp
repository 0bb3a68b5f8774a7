#include "nfe_model/layout_pattern.h"

#include <QChar>
#include <QList>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;

// A set of characters: ranges of code points, and whether \d's decimal digits beyond Latin-1 are in.
struct CharSet {
    std::vector<std::pair<char32_t, char32_t>> ranges;
    bool otherDigits = false;

    bool contains(char32_t c) const {
        for (const auto &[first, last] : ranges) {
            if (c >= first && c <= last) return true;
        }
        return false;
    }
};

struct Node {
    enum class Kind { Set, Sequence, Alternatives, Repeat } kind = Kind::Sequence;
    int set = -1;
    std::vector<Node> parts;
    int least = 1, most = 1;  // Repeat; most -1: unbounded
};

[[noreturn]] void Refuse(const QString &xsd, const char *why) {
    throw std::runtime_error("layout pattern not understood: " + xsd.toStdString() + ": " + why);
}

class Parser {
public:
    Parser(const QString &xsd, std::vector<CharSet> &sets) : xsd_(xsd), sets_(sets) {
        for (const uint c : xsd.toUcs4()) text_.push_back(char32_t(c));
    }

    Node parse() {
        Node n = alternatives();
        if (at_ != text_.size()) Refuse(xsd_, "unbalanced parenthesis");
        return n;
    }

private:
    bool more() const { return at_ < text_.size(); }
    char32_t peek() const { return text_[at_]; }

    Node alternatives() {
        Node n;
        n.kind = Node::Kind::Alternatives;
        n.parts.push_back(sequence());
        while (more() && peek() == U'|') {
            ++at_;
            n.parts.push_back(sequence());
        }
        return n;
    }

    Node sequence() {
        Node n;
        n.kind = Node::Kind::Sequence;
        while (more() && peek() != U'|' && peek() != U')') n.parts.push_back(quantified(atom()));
        return n;
    }

    Node atom() {
        const char32_t c = text_[at_++];
        if (c == U'(') {
            Node n = alternatives();
            if (!more() || peek() != U')') Refuse(xsd_, "unbalanced parenthesis");
            ++at_;
            return n;
        }
        if (c == U'[') return set(characterClass());
        if (c == U'.') return set({{{0, 9}, {11, 12}, {14, kLastCodePoint}}, true});
        if (c == U'\\') return set(escape());
        if (c == U'*' || c == U'+' || c == U'?' || c == U'{') Refuse(xsd_, "quantifier without atom");
        return set({{{c, c}}});
    }

    CharSet escape() {
        if (!more()) Refuse(xsd_, "escape at the end");
        const char32_t c = text_[at_++];
        if (c == U'd') return {{{U'0', U'9'}}, true};
        if (c == U'n') return {{{U'\n', U'\n'}}};
        if (c == U'r') return {{{U'\r', U'\r'}}};
        if (c == U't') return {{{U'\t', U'\t'}}};
        if (QStringLiteral("\\|.-^?*+{}()[]").contains(QChar(char16_t(c)))) return {{{c, c}}};
        Refuse(xsd_, "escape not supported");
    }

    // One character of a class, or an escape's set.
    CharSet classItem() {
        const char32_t c = text_[at_++];
        if (c == U'[') Refuse(xsd_, "class subtraction");
        return c == U'\\' ? escape() : CharSet{{{c, c}}};
    }

    static bool single(const CharSet &s) {
        return s.ranges.size() == 1 && s.ranges[0].first == s.ranges[0].second && !s.otherDigits;
    }

    CharSet characterClass() {
        CharSet s;
        if (more() && peek() == U'^') Refuse(xsd_, "negated class");
        while (more() && peek() != U']') {
            const CharSet first = classItem();
            if (single(first) && at_ + 1 < text_.size() && peek() == U'-' && text_[at_ + 1] != U']') {
                ++at_;
                const CharSet last = classItem();
                if (!single(last) || last.ranges[0].first < first.ranges[0].first) Refuse(xsd_, "bad range");
                s.ranges.push_back({first.ranges[0].first, last.ranges[0].first});
                continue;
            }
            s.ranges.insert(s.ranges.end(), first.ranges.begin(), first.ranges.end());
            s.otherDigits = s.otherDigits || first.otherDigits;
        }
        if (!more()) Refuse(xsd_, "unclosed class");
        ++at_;
        return s;
    }

    Node quantified(Node atom) {
        if (!more()) return atom;
        int least = 1, most = 1;
        const char32_t c = peek();
        if (c == U'?') {
            least = 0;
        } else if (c == U'*') {
            least = 0;
            most = -1;
        } else if (c == U'+') {
            most = -1;
        } else if (c == U'{') {
            ++at_;
            least = most = number();
            if (more() && peek() == U',') {
                ++at_;
                most = more() && peek() == U'}' ? -1 : number();
            }
            if (!more() || peek() != U'}' || (most >= 0 && most < least)) Refuse(xsd_, "bad quantifier");
        } else {
            return atom;
        }
        ++at_;
        Node n;
        n.kind = Node::Kind::Repeat;
        n.parts.push_back(std::move(atom));
        n.least = least;
        n.most = most;
        return n;
    }

    int number() {
        int n = 0;
        bool any = false;
        while (more() && peek() >= U'0' && peek() <= U'9' && n < 10000) {
            n = n * 10 + int(peek() - U'0');
            ++at_;
            any = true;
        }
        if (!any) Refuse(xsd_, "bad quantifier");
        return n;
    }

    Node set(CharSet s) {
        sets_.push_back(std::move(s));
        Node n;
        n.kind = Node::Kind::Set;
        n.set = int(sets_.size() - 1);
        return n;
    }

    const QString &xsd_;
    std::u32string text_;
    size_t at_ = 0;
    std::vector<CharSet> &sets_;
};

// Thompson's construction: states with empty moves and moves on a set of characters.
struct Nfa {
    struct State {
        std::vector<int> empty;
        std::vector<std::pair<int, int>> moves;  // set, state
    };
    std::vector<State> states;

    int add() {
        states.emplace_back();
        return int(states.size() - 1);
    }

    // The automaton of `n` from `start`; returns its end.
    int build(const Node &n, int start) {
        switch (n.kind) {
            case Node::Kind::Set: {
                const int end = add();
                states[size_t(start)].moves.push_back({n.set, end});
                return end;
            }
            case Node::Kind::Sequence: {
                int at = start;
                for (const Node &part : n.parts) at = build(part, at);
                return at;
            }
            case Node::Kind::Alternatives: {
                const int end = add();
                for (const Node &part : n.parts) {
                    const int branch = add();
                    states[size_t(start)].empty.push_back(branch);
                    states[size_t(build(part, branch))].empty.push_back(end);
                }
                return end;
            }
            case Node::Kind::Repeat: {
                int at = start;
                for (int i = 0; i < n.least; ++i) at = build(n.parts.front(), at);
                const int end = add();
                states[size_t(at)].empty.push_back(end);
                if (n.most < 0) {
                    states[size_t(build(n.parts.front(), end))].empty.push_back(end);
                    return end;
                }
                for (int i = n.least; i < n.most; ++i) {
                    at = build(n.parts.front(), at);
                    states[size_t(at)].empty.push_back(end);
                }
                return end;
            }
        }
        return start;
    }

    std::vector<int> closure(std::vector<int> set) const {
        for (size_t i = 0; i < set.size(); ++i) {
            for (int e : states[size_t(set[i])].empty) {
                if (std::find(set.begin(), set.end(), e) == set.end()) set.push_back(e);
            }
        }
        std::sort(set.begin(), set.end());
        return set;
    }
};

constexpr size_t kMostStates = 4096;

}  // namespace

LayoutPattern::LayoutPattern(const QString &xsd) {
    std::vector<CharSet> sets;
    const Node root = Parser(xsd, sets).parse();
    Nfa nfa;
    const int start = nfa.add();
    const int accept = nfa.build(root, start);

    // The classes: characters that every set takes or leaves alike.
    std::map<std::vector<bool>, int> byMembership;
    const auto classOf = [&](const std::vector<bool> &membership) {
        const auto found = byMembership.try_emplace(membership, int(byMembership.size()));
        return found.first->second;
    };
    for (char32_t c = 0; c < 256; ++c) {
        std::vector<bool> m;
        for (const CharSet &s : sets) m.push_back(s.contains(c));
        latin1_[c] = std::uint8_t(classOf(m));
    }
    std::vector<bool> digit, other;
    for (const CharSet &s : sets) {
        // Beyond Latin-1 the layout's sets are either everything (".") or nothing, \d aside.
        const bool all = s.contains(0x100) && s.contains(kLastCodePoint);
        if (!all && (s.contains(0x100) || s.contains(kLastCodePoint))) Refuse(xsd, "range beyond Latin-1");
        digit.push_back(all || s.otherDigits);
        other.push_back(all);
    }
    otherDigit_ = std::uint8_t(classOf(digit));
    other_ = std::uint8_t(classOf(other));
    classes_ = int(byMembership.size());
    if (classes_ > 255) Refuse(xsd, "too many classes");
    std::vector<std::vector<bool>> inClass(static_cast<size_t>(classes_));
    for (const auto &[membership, id] : byMembership) inClass[size_t(id)] = membership;

    // The subset construction.
    std::map<std::vector<int>, int> known;
    std::vector<std::vector<int>> pending;
    const auto stateOf = [&](std::vector<int> subset) {
        const auto found = known.try_emplace(subset, int(known.size()));
        if (found.second) {
            if (known.size() > kMostStates) Refuse(xsd, "automaton too large");
            accepting_.push_back(std::binary_search(subset.begin(), subset.end(), accept));
            next_.resize(known.size() * size_t(classes_), -1);
            pending.push_back(std::move(subset));
        }
        return found.first->second;
    };
    stateOf(nfa.closure({start}));
    for (size_t d = 0; d < pending.size(); ++d) {
        for (int c = 0; c < classes_; ++c) {
            std::vector<int> moved;
            for (int s : pending[d]) {
                for (const auto &[set, to] : nfa.states[size_t(s)].moves) {
                    if (inClass[size_t(c)][size_t(set)] && std::find(moved.begin(), moved.end(), to) == moved.end())
                        moved.push_back(to);
                }
            }
            if (moved.empty()) continue;
            const int target = stateOf(nfa.closure(std::move(moved)));
            next_[d * size_t(classes_) + size_t(c)] = target;
        }
    }
}

bool LayoutPattern::matches(QByteArrayView utf8) const {
    const auto *byte = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *end = byte + utf8.size();
    std::int32_t state = 0;
    while (byte < end) {
        char32_t c = *byte++;
        if (c >= 0x80) {
            // Well-formed UTF-8, as the parser hands it over.
            const int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
            c &= 0x3F >> more;
            for (int i = 0; i < more && byte < end; ++i) c = (c << 6) | (*byte++ & 0x3F);
        }
        const int cls = c < 256 ? latin1_[c]
                                : QChar::category(c) == QChar::Number_DecimalDigit ? otherDigit_ : other_;
        state = next_[size_t(state) * size_t(classes_) + size_t(cls)];
        if (state < 0) return false;
    }
    return accepting_[size_t(state)];
}

bool LayoutPatterns::matchAny(QByteArrayView utf8) const {
    std::call_once(compiled_, [this] {
        for (const QString &text : texts_) patterns_.emplace_back(text);
    });
    for (const LayoutPattern &p : patterns_) {
        if (p.matches(utf8)) return true;
    }
    return false;
}
