#include "nfe_model/xml_writer.h"

#include "nfe_model/xml_error.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <libxml/parserInternals.h>
#include <libxml/tree.h>

namespace {

const char *C(const xmlChar *s) { return reinterpret_cast<const char *>(s); }

bool IsElement(const xmlNode *n) { return n && n->type == XML_ELEMENT_NODE; }

QString QualifiedName(const xmlNode *n) {
    QString name = QString::fromUtf8(C(n->name));
    if (n->ns && n->ns->prefix) return QString::fromUtf8(C(n->ns->prefix)) + QLatin1Char(':') + name;
    return name;
}

[[noreturn]] void Unwritable(uint character, const xmlNode *where) {
    const xmlNode *element = IsElement(where) ? where : where->parent;
    throw XmlError(QStringLiteral("Character U+%1 in \"%2\" cannot be written in XML")
                       .arg(QString::number(character, 16).toUpper().rightJustified(4, QLatin1Char('0')),
                            IsElement(element) ? QualifiedName(element) : QString()));
}

// U+FFFE or U+FFFF, which XML cannot carry, in UTF-8.
bool IsNonCharacter(const xmlChar *p) { return p[0] == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF); }

// Whether UTF-8 text holds only characters that XML 1.0 can carry; the first one it cannot in `bad`.
bool IsXmlText(const xmlChar *text, uint *bad) {
    for (const xmlChar *p = text; p && *p; ++p) {
        if (*p < 0x20 && *p != '\t' && *p != '\n' && *p != '\r') {
            *bad = *p;
            return false;
        }
        if (IsNonCharacter(p)) {
            *bad = 0xFFC0 | (p[2] & 0x3F);
            return false;
        }
    }
    return true;
}

void Check(const xmlChar *text, const xmlNode *where) {
    uint bad = 0;
    if (!IsXmlText(text, &bad)) Unwritable(bad, where);
}

bool IsXmlChar(uint c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// What a byte of a value asks of the writer.
enum class Byte : unsigned char {
    Plain,
    End,
    Markup,              // written as a reference
    Control,             // no XML character
    MaybeNonCharacter,   // the lead byte of U+FFFE and U+FFFF
    CharacterReference,  // a non-ASCII character written as a character reference
};

enum class Context { Text, Attribute, AttributeAsReferences };

constexpr std::array<Byte, 256> ByteTable(Context context) {
    std::array<Byte, 256> table{};
    for (int c = 0; c < 256; ++c) {
        Byte kind = Byte::Plain;
        if (c == 0)
            kind = Byte::End;
        else if (c == '<' || c == '>' || c == '&' || c == '\r')
            kind = Byte::Markup;
        else if (context != Context::Text && (c == '"' || c == '\n' || c == '\t'))
            kind = Byte::Markup;
        else if (c < 0x20 && c != '\t' && c != '\n')
            kind = Byte::Control;
        else if (c >= 0x80 && context == Context::AttributeAsReferences)
            kind = Byte::CharacterReference;
        else if (c == 0xEF)
            kind = Byte::MaybeNonCharacter;
        table[static_cast<size_t>(c)] = kind;
    }
    return table;
}

constexpr std::array<Byte, 256> kTextBytes = ByteTable(Context::Text);
constexpr std::array<Byte, 256> kAttributeBytes = ByteTable(Context::Attribute);
constexpr std::array<Byte, 256> kAttributeReferenceBytes = ByteTable(Context::AttributeAsReferences);

class Writer {
public:
    explicit Writer(QByteArray *out) : out_(out), used_(out->size()) {
        out_->resize(std::max<qsizetype>(used_ + 64 * 1024, out_->capacity()));
        data_ = out_->data();
    }
    ~Writer() { out_->resize(used_); }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    void Write(xmlNode *top) {
        xmlNode *cur = top;
        for (;;) {
            if (IsElement(cur) ? StartElement(cur) : (Leaf(cur), false)) {
                cur = cur->children;
                continue;
            }
            for (;;) {
                if (cur == top) return;
                if (cur->next) {
                    cur = cur->next;
                    break;
                }
                cur = cur->parent;
                if (IsElement(cur)) EndElement(cur);
            }
        }
    }

private:
    void Reserve(qsizetype count) {
        if (used_ + count <= out_->size()) return;
        out_->resize(std::max(out_->size() * 2, used_ + count));
        data_ = out_->data();
    }
    void Put(const char *text, qsizetype count) {
        Reserve(count);
        std::memcpy(data_ + used_, text, static_cast<size_t>(count));
        used_ += count;
    }
    void Put(const xmlChar *text) { Put(C(text), static_cast<qsizetype>(std::strlen(C(text)))); }
    template <size_t N>
    void Put(const char (&literal)[N]) {
        Put(literal, N - 1);
    }
    void Put(char c) {
        Reserve(1);
        data_[used_++] = c;
    }

    void PutName(const xmlNode *n) {
        if (n->ns && n->ns->prefix) {
            Put(n->ns->prefix);
            Put(':');
        }
        Put(n->name);
    }

    void PutReference(xmlChar c) {
        switch (c) {
            case '<':
                return Put("&lt;");
            case '>':
                return Put("&gt;");
            case '&':
                return Put("&amp;");
            case '"':
                return Put("&quot;");
            case '\n':
                return Put("&#10;");
            case '\r':
                return Put("&#13;");
            default:
                return Put("&#9;");
        }
    }

    void PutHexReference(uint value) {
        char digits[8];
        int count = 0;
        do {
            digits[count++] = "0123456789ABCDEF"[value & 0xF];
            value >>= 4;
        } while (value);
        Put("&#x");
        while (count) Put(digits[--count]);
        Put(';');
    }

    // A non-ASCII character of an attribute of a document that declares no encoding, as a character
    // reference; a byte that starts no character, by itself. Gives the bytes taken.
    int PutCharacterReference(const xmlChar *p) {
        uint value = 0;
        int length = 1;
        if (p[0] < 0xC0) {
        } else if (p[0] < 0xE0) {
            value = (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
            length = 2;
        } else if (p[0] < 0xF0 && p[2] != 0) {
            value = (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
            length = 3;
        } else if (p[0] < 0xF8 && p[2] != 0 && p[3] != 0) {
            value = (p[0] & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
            length = 4;
        }
        if (length == 1 || !IsXmlChar(value)) {
            PutHexReference(p[0]);
            return 1;
        }
        PutHexReference(value);
        return length;
    }

    // `text` escaped by `table`; refuses what XML cannot carry, naming `where`.
    void PutEscaped(const xmlChar *text, const std::array<Byte, 256> &table, const xmlNode *where) {
        const xmlChar *run = text;
        for (const xmlChar *p = text;; ++p) {
            const Byte kind = table[*p];
            if (kind == Byte::Plain) continue;
            if (kind == Byte::MaybeNonCharacter) {
                if (IsNonCharacter(p)) Unwritable(0xFFC0 | (p[2] & 0x3F), where);
                continue;
            }
            if (kind == Byte::Control) Unwritable(*p, where);
            if (kind == Byte::CharacterReference && IsNonCharacter(p)) Unwritable(0xFFC0 | (p[2] & 0x3F), where);
            if (kind == Byte::CharacterReference && p[1] == 0) continue;  // a last lone byte stands as it is
            Put(C(run), p - run);
            if (kind == Byte::End) return;
            if (kind == Byte::Markup) {
                PutReference(*p);
            } else {
                p += PutCharacterReference(p) - 1;
            }
            run = p + 1;
        }
    }

    void PutAttribute(const xmlAttr *a, const xmlNode *element) {
        Put(' ');
        if (a->ns && a->ns->prefix) {
            Put(a->ns->prefix);
            Put(':');
        }
        Put(a->name);
        Put("=\"");
        const auto &table = a->doc && a->doc->encoding ? kAttributeBytes : kAttributeReferenceBytes;
        for (const xmlNode *t = a->children; t; t = t->next) {
            if (t->type == XML_TEXT_NODE) {
                if (t->content) PutEscaped(t->content, table, element);
            } else if (t->type == XML_ENTITY_REF_NODE) {
                Put('&');
                Put(t->name);
                Put(';');
            }
        }
        Put('"');
    }

    // Writes the start tag; whether the element's children follow.
    bool StartElement(xmlNode *n) {
        if (n->nsDef) {
            // Checked in the order the attributes and then the namespace names are read back.
            for (const xmlAttr *a = n->properties; a; a = a->next)
                for (const xmlNode *t = a->children; t; t = t->next) Check(t->content, n);
            for (const xmlNs *ns = n->nsDef; ns; ns = ns->next) Check(ns->href, n);
        }
        Put('<');
        PutName(n);
        for (const xmlNs *ns = n->nsDef; ns; ns = ns->next) {
            if (ns->type != XML_LOCAL_NAMESPACE || !ns->href || xmlStrEqual(ns->prefix, BAD_CAST "xml")) continue;
            if (ns->prefix) {
                Put(" xmlns:");
                Put(ns->prefix);
            } else {
                Put(" xmlns");
            }
            Put("=\"");
            PutEscaped(ns->href, kAttributeBytes, n);
            Put('"');
        }
        for (const xmlAttr *a = n->properties; a; a = a->next) PutAttribute(a, n);
        if (!n->children) {
            Put("/>");
            return false;
        }
        Put('>');
        return true;
    }

    void EndElement(const xmlNode *n) {
        Put("</");
        PutName(n);
        Put('>');
    }

    void Leaf(xmlNode *n) {
        switch (n->type) {
            case XML_TEXT_NODE:
                if (!n->content) return;
                if (n->name == xmlStringTextNoenc) {
                    Check(n->content, n);
                    return Put(n->content);
                }
                return PutEscaped(n->content, kTextBytes, n);
            case XML_CDATA_SECTION_NODE:
                Check(n->content, n);
                return PutCData(n->content);
            case XML_COMMENT_NODE:
                Check(n->content, n);
                if (!n->content) return;
                if (xmlStrstr(n->content, BAD_CAST "--") ||
                    (*n->content && n->content[xmlStrlen(n->content) - 1] == '-'))
                    throw XmlError(
                        QStringLiteral("A comment holding \"--\" or ending in \"-\" cannot be written in XML"));
                Put("<!--");
                Put(n->content);
                return Put("-->");
            case XML_PI_NODE:
                Check(n->content, n);
                if (n->content && xmlStrstr(n->content, BAD_CAST "?>"))
                    throw XmlError(QStringLiteral("A processing instruction holding \"?>\" cannot be written in XML"));
                Put("<?");
                Put(n->name);
                if (n->content) {
                    Put(' ');
                    Put(n->content);
                }
                return Put("?>");
            case XML_ENTITY_REF_NODE:
                Put('&');
                Put(n->name);
                return Put(';');
            default:
                return PutOther(n);
        }
    }

    // A "]]>" inside the content ends one section and starts the next.
    void PutCData(const xmlChar *content) {
        if (!content || !*content) return Put("<![CDATA[]]>");
        const xmlChar *start = content;
        const xmlChar *end = content;
        for (; *end; ++end) {
            if (end[0] == ']' && end[1] == ']' && end[2] == '>') {
                end += 2;
                Put("<![CDATA[");
                Put(C(start), end - start);
                Put("]]>");
                start = end;
            }
        }
        if (start != end) {
            Put("<![CDATA[");
            Put(C(start), end - start);
            Put("]]>");
        }
    }

    // Node kinds a document of the program never holds are left to libxml2's own writer.
    void PutOther(xmlNode *n) {
        xmlBufferPtr buffer = xmlBufferCreate();
        if (!buffer) throw XmlError(QStringLiteral("Out of memory"));
        const int written = xmlNodeDump(buffer, n->doc, n, 0, 0);
        if (written > 0) Put(C(xmlBufferContent(buffer)), written);
        xmlBufferFree(buffer);
        if (written < 0) throw XmlError(QStringLiteral("The document could not be written"));
    }

    QByteArray *out_;
    char *data_ = nullptr;
    qsizetype used_;
};

}  // namespace

void WriteXmlNodes(xmlNode *first, bool siblings, QByteArray *out) {
    Writer writer(out);
    for (xmlNode *n = first; n; n = siblings ? n->next : nullptr) writer.Write(n);
}
