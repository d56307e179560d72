/*
 * Writes and reads an XML document made of named sections, each holding named text values, using
 * pugixml underneath. The writing helpers append UTF-8 directly to a QByteArray: first a
 * declaration, then sections whose child elements each carry one escaped value. Reading calls
 * parse first, which refuses empty input, any spelled U+0000, and any top level other than a
 * single element. It then calls readSection once per section, which uses hasStrayText, isName and
 * elementText to check each child before storing it in a TKvXMLDoc. The pugi::xml_document given
 * to parse owns every node it hands back, so it must outlive root and every read made from it.
 */
#include "KvXml.h"

#include "KvText.h"
#include "TKvXMLDoc.h"

#include <cstdio>
#include <cstring>

namespace KvXml {

// Each UTF-16 unit is checked on its own. The first must be a letter or "_", and the rest may also
// be digits, "-" or ".". So "a-1.b" passes, while "1a", "-a" and anything holding ":" fail. A
// letter outside the BMP is stored as a surrogate pair, whose halves are not letters, so such a
// name is refused.
bool isName(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool start = c.isLetter() || c == u'_';
        if (i == 0 ? !start : !(start || c.isDigit() || c == u'-' || c == u'.'))
            return false;
    }
    return true;
}

void appendEscapedUtf8(QByteArray &out, const char *utf8, qsizetype size, bool attribute)
{
    const char *p = utf8;
    const char *const end = utf8 + size;
    // run marks the first byte not yet copied. Pending bytes are flushed in one append just before
    // each replacement, and once more after the loop.
    const char *run = p;
    for (; p < end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Every byte the switch changes is at most '>'. Bytes above it, including all UTF-8 lead
        // and continuation bytes, stay in the pending run unchanged.
        if (c > '>')
            continue;
        const char *replacement = nullptr;
        // Holds a reference such as &#13; (at most five characters plus the NUL). It lives only
        // for this iteration, which is exactly as long as replacement points at it.
        char numeric[8];
        switch (c) {
        case '&':
            replacement = "&amp;";
            break;
        case '<':
            replacement = "&lt;";
            break;
        case '>':
            replacement = "&gt;";
            break;
        // Element text needs no escaped quote. Only attribute values, which are written between
        // double quotes, get &quot;.
        case '"':
            if (attribute)
                replacement = "&quot;";
            break;
        case '\n':
        case '\t':
            if (attribute) { // an attribute's whitespace would be normalised to a space
                std::snprintf(numeric, sizeof numeric, "&#%d;", int(c));
                replacement = numeric;
            }
            break;
        case 0:
            replacement = "\xEF\xBF\xBD";
            break;
        default:
            // The remaining C0 controls, CR (0x0D) among them, become decimal references; for
            // example, 0x01 gives &#1;. Bytes from space up to '>' that no case above names pass
            // through unchanged, including the apostrophe.
            if (c < 0x20) {
                std::snprintf(numeric, sizeof numeric, "&#%d;", int(c));
                replacement = numeric;
            }
            break;
        }
        if (!replacement)
            continue;
        out.append(run, p - run);
        out.append(replacement);
        run = p + 1;
    }
    out.append(run, end - run);
}

void appendEscaped(QByteArray &out, QStringView text, bool attribute)
{
    const QByteArray utf8 = text.toUtf8();
    appendEscapedUtf8(out, utf8.constData(), utf8.size(), attribute);
}

void appendDeclaration(QByteArray &out)
{
    out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

void appendElement(QByteArray &out, QStringView name, QStringView text)
{
    // The name goes out as its raw UTF-8 bytes. An empty value gives a self-closing tag such as
    // <a/>, which elementText reads back as empty text.
    const QByteArray tag = name.toUtf8();
    out.append('<').append(tag);
    if (text.isEmpty()) {
        out.append("/>");
        return;
    }
    out.append('>');
    appendEscaped(out, text);
    out.append("</").append(tag).append('>');
}

void appendSection(QByteArray &out, const QString &name, const QList<QPair<QString, QString>> &elements)
{
    const QByteArray tag = name.toUtf8();
    // A section with no elements is still written, self-closing, so reading it back recreates the
    // empty section.
    if (elements.isEmpty()) {
        out.append('<').append(tag).append("/>");
        return;
    }
    out.append('<').append(tag).append('>');
    for (const auto &e : elements)
        appendElement(out, e.first, e.second);
    out.append("</").append(tag).append('>');
}

qsizetype nulOffset(const char *data, qsizetype size)
{
    if (size <= 0)
        return -1;
    // When a NUL byte is present, its offset is returned at once and references are not examined.
    if (const void *nul = std::memchr(data, 0, size_t(size)))
        return static_cast<const char *>(nul) - data;
    const char *p = data;
    const char *const end = data + size;
    auto startsWith = [&](const char *at, const char *text) {
        const size_t n = std::strlen(text);
        return size_t(end - at) >= n && std::memcmp(at, text, n) == 0;
    };
    // Past the first `close` after `at`, or the end.
    auto skipTo = [&](const char *at, const char *close) {
        const size_t n = std::strlen(close);
        for (const char *q = at; size_t(end - q) >= n; ++q) {
            if (std::memcmp(q, close, n) == 0)
                return q + n;
        }
        return end;
    };
    // Scans byte by byte, stopping only at '&' and '<'. Any other '<' just steps past, so tags are
    // scanned too and a reference inside an attribute value is still checked.
    while (p < end) {
        const char c = *p;
        if (c != '&' && c != '<') {
            ++p;
            continue;
        }
        // Inside these a reference is literal text, not a character.
        if (c == '<') {
            // The skips 9, 4 and 2 are the lengths of the openers. An opener with no closer jumps
            // straight to the end.
            if (startsWith(p, "<![CDATA["))
                p = skipTo(p + 9, "]]>");
            else if (startsWith(p, "<!--"))
                p = skipTo(p + 4, "-->");
            else if (startsWith(p, "<?"))
                p = skipTo(p + 2, "?>");
            else
                ++p;
            continue;
        }
        // A named reference such as &amp; is not a '#' form, so scanning resumes just past the
        // '&'.
        const char *q = p + 1;
        if (q < end && *q == '#') {
            ++q;
            const bool hex = q < end && (*q == 'x' || *q == 'X');
            if (hex)
                ++q;
            quint64 value = 0;
            bool digits = false;
            for (; q < end; ++q) {
                int digit;
                if (*q >= '0' && *q <= '9')
                    digit = *q - '0';
                else if (hex && *q >= 'a' && *q <= 'f')
                    digit = *q - 'a' + 10;
                else if (hex && *q >= 'A' && *q <= 'F')
                    digit = *q - 'A' + 10;
                else
                    break;
                digits = true;
                // Clamping at 0x110000 stops any number of digits from overflowing while still
                // marking the value as beyond U+10FFFF. For example, &#99999999999999999999; ends
                // with value 0x110000.
                value = qMin<quint64>(value * (hex ? 16 : 10) + quint64(digit), 0x110000);
            }
            // Only a reference with digits and a closing ';' counts. &#0;, &#x0; and &#x110000;
            // return the offset of their '&', while &#65; passes.
            if (digits && q < end && *q == ';' && (value == 0 || value > 0x10FFFF))
                return p - data;
        }
        p = q;
    }
    return -1;
}

QString nulError(qsizetype offset)
{
    return QStringLiteral("the document holds U+0000 (NUL) or a reference to no character at byte %1;"
                          " no value can carry it")
        .arg(qlonglong(offset));
}

bool parse(pugi::xml_document &doc, const char *data, qsizetype size, pugi::xml_node &root, QString &error)
{
    if (size <= 0) {
        error = QStringLiteral("empty document");
        return false;
    }
    // The parser would cut a value short at a NUL (900000&#0; reads as 900000).
    if (const qsizetype nul = nulOffset(data, size); nul >= 0) {
        error = nulError(nul);
        return false;
    }
    // Whitespace-only text is kept when it is an element's only content: a value of blanks is a
    // value. No DOCTYPE is read, so no entity is ever expanded.
    const unsigned flags = pugi::parse_default | pugi::parse_ws_pcdata_single;
    // load_buffer parses its own copy of the bytes, so data need not outlive this call; the nodes
    // live in doc.
    const pugi::xml_parse_result result = doc.load_buffer(data, size_t(size), flags, pugi::encoding_utf8);
    if (!result) {
        error = QStringLiteral("malformed XML: %1 at byte %2")
                    .arg(QString::fromUtf8(result.description()))
                    .arg(qlonglong(result.offset));
        return false;
    }
    // root is reset only here, so a failure reported above leaves the caller's handle untouched.
    root = pugi::xml_node();
    // At the top level, exactly one element is allowed and any text or CDATA is refused. Other
    // node kinds are passed over.
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element) {
            if (root) {
                error = QStringLiteral("malformed XML: more than one document element");
                return false;
            }
            root = n;
        } else if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
            error = QStringLiteral("malformed XML: text outside the document element");
            return false;
        }
    }
    if (!root) {
        error = QStringLiteral("malformed XML: no document element");
        return false;
    }
    return true;
}

bool elementText(pugi::xml_node element, QString &text, QString &error, bool *wellFormed)
{
    // Both outputs are reset first. An element with no text child, such as <a/> or <a></a>,
    // therefore yields empty text that counts as well-formed.
    text.clear();
    if (wellFormed)
        *wellFormed = true;
    pugi::xml_node only;
    int parts = 0;
    // A child element ends the read with an error. Text and CDATA children are counted, and any
    // other node kind is ignored.
    for (pugi::xml_node n = element.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element) {
            error = QStringLiteral("element <%1> holds an element <%2> where text was expected")
                        .arg(name(element), name(n));
            return false;
        }
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
            only = n;
            ++parts;
        }
    }
    if (parts == 1) {
        const char *v = only.value();
        // parse refuses any NUL beforehand, so strlen spans the whole value.
        const QByteArrayView bytes(v, qsizetype(std::strlen(v)));
        if (wellFormed)
            *wellFormed = KvText::invalidUtf8At(bytes) < 0;
        text = QString::fromUtf8(bytes);
    } else if (parts > 1) {
        QByteArray joined;
        for (pugi::xml_node n = element.first_child(); n; n = n.next_sibling()) {
            if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
                joined.append(n.value());
        }
        if (wellFormed)
            *wellFormed = KvText::invalidUtf8At(joined) < 0;
        text = QString::fromUtf8(joined);
    }
    return true;
}

// Only direct text and CDATA children are examined. Space, TAB, LF and CR are ignored and any
// other byte counts, so a child holding " \n x" is stray.
bool hasStrayText(pugi::xml_node node)
{
    for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_pcdata && n.type() != pugi::node_cdata)
            continue;
        for (const char *c = n.value(); *c; ++c) {
            if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r')
                return true;
        }
    }
    return false;
}

bool readSection(pugi::xml_node node, TKvXMLDoc &doc, const QString &section, QString &error, QStringList *notUtf8)
{
    // Refused before anything is stored. A failure later in this function leaves a partial
    // section, which LoadFromXml clears along with the rest of the document.
    if (hasStrayText(node)) {
        error = QStringLiteral("section <%1> holds text outside its elements").arg(section);
        return false;
    }
    // Added before the loop so that a section with no elements still exists after loading.
    doc.AddSection(section);
    // Reused for each element; elementText clears it on every call.
    QString text;
    for (pugi::xml_node e = node.first_child(); e; e = e.next_sibling()) {
        if (e.type() != pugi::node_element)
            continue;
        const QString elementName = name(e);
        if (!isName(elementName)) {
            error = QStringLiteral("section <%1> holds element <%2>, a name we do not accept")
                        .arg(section, elementName);
            return false;
        }
        bool wellFormed = true;
        // wellFormed is handed over only when notUtf8 is given. Otherwise it stays true and the
        // append below is never reached.
        if (!elementText(e, text, error, notUtf8 ? &wellFormed : nullptr))
            return false;
        if (!wellFormed)
            notUtf8->append(elementName);
        // Appended rather than updated, so repeated element names are all kept, in document order.
        doc.AppendChildNode(section, elementName, text);
    }
    return true;
}

} // namespace KvXml
