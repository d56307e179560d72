#include "KvWire.h"

#include "KvFiles.h"
#include "KvXml.h"

#include <cstring>

namespace {

const QString kHead = QStringLiteral("head");
const QString kBody = QStringLiteral("body");
// ok() accepts only "0000", so an answer carrying this code always reads as a failure.
const QString kFailureCode = QStringLiteral("9999");

// Base64 output needs no XML escaping; only the name is escaped, as an attribute value.
void appendFile(QByteArray &out, const QString &name, const QByteArray &data)
{
    out.append("<file name=\"");
    KvXml::appendEscaped(out, name, true);
    out.append("\">").append(data.toBase64()).append("</file>");
}

// Whitespace around the text is trimmed first; a non-Latin-1 character turns into '?' on
// conversion and is refused as bad base64.
bool readBase64(pugi::xml_node node, QByteArray &data, QString &error)
{
    QString text;
    if (!KvXml::elementText(node, text, error))
        return false;
    auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    // The length check also refuses unpadded text: "QQ" is refused, while "QQ==" decodes to a
    // single byte.
    if (!decoded || text.trimmed().size() % 4 != 0) {
        error = QStringLiteral("<%1> does not hold valid base64").arg(KvXml::name(node));
        return false;
    }
    // The target is written only on success; on failure the caller's decoder clears the whole
    // value anyway.
    data = *decoded;
    return true;
}

bool readFile(pugi::xml_node node, QString &name, QByteArray &data, QString &error)
{
    const pugi::xml_attribute attr = node.attribute("name");
    // The name is taken before the attribute is checked so the error can quote it; it is cleared
    // again on refusal, so a refused file never leaves a name.
    name = QString::fromUtf8(attr.value());
    if (!attr || !KvFiles::isSafeFileName(name)) {
        error = attr ? QStringLiteral("<file> names \"%1\", which is not a bare file name").arg(name)
                     : QStringLiteral("<file> has no name");
        name.clear();
        return false;
    }
    return readBase64(node, data, error);
}

// Walks the children of the document element once, handing each to `take`; refuses an element
// that appears twice and text outside the elements.
template <typename Take>
bool forEachPart(pugi::xml_node root, QString &error, Take take)
{
    if (KvXml::hasStrayText(root)) {
        error = QStringLiteral("<%1> holds text outside its elements").arg(KvXml::name(root));
        return false;
    }
    QStringList seen;
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
        // Only elements are handed on; other node kinds are passed over here.
        if (n.type() != pugi::node_element)
            continue;
        const QString name = KvXml::name(n);
        if (seen.contains(name)) {
            error = QStringLiteral("<%1> appears twice").arg(name);
            return false;
        }
        seen.append(name);
        if (!take(name, n))
            return false;
    }
    return true;
}

// Only one missing section is named, the head first: with both missing the message is "<request>
// has no <head>".
bool requireSections(bool hasHead, bool hasBody, const char *root, QString &error)
{
    if (!hasHead || !hasBody) {
        error = QStringLiteral("<%1> has no <%2>").arg(QLatin1String(root), hasHead ? kBody : kHead);
        return false;
    }
    return true;
}

} // namespace

IKvTransport::~IKvTransport() = default;

bool KvAnswer::ok() const
{
    return doc.GetChildNodeText(kHead, QStringLiteral("ret_code")) == QLatin1String("0000");
}

QString KvAnswer::errorText() const
{
    return doc.GetChildNodeText(kHead, QStringLiteral("ret_msg"));
}

QString KvAnswer::errorCause() const
{
    return doc.GetChildNodeText(kHead, QStringLiteral("ret_cause"));
}

// The empty body section gives the failure answer both sections, like a decoded one, and it
// carries a ret_code, so it encodes to a document that decodes again.
KvAnswer KvAnswer::failure(const QString &text, const QString &cause)
{
    KvAnswer answer;
    answer.doc.UpdateChildNodeText(kHead, QStringLiteral("ret_code"), kFailureCode);
    answer.doc.UpdateChildNodeText(kHead, QStringLiteral("ret_msg"), text);
    answer.doc.UpdateChildNodeText(kHead, QStringLiteral("ret_cause"), cause);
    answer.doc.AddSection(kBody);
    return answer;
}

namespace KvWire {

// Parts are written in a fixed order: head, body, file, screen data. A file with an empty name is
// left out together with its data, and empty screen data is omitted.
QByteArray encodeRequest(const KvRequest &request)
{
    QByteArray out;
    KvXml::appendDeclaration(out);
    out.append("<request>");
    KvXml::appendSection(out, kHead, request.doc.ChildNodes(kHead));
    KvXml::appendSection(out, kBody, request.doc.ChildNodes(kBody));
    if (!request.fileName.isEmpty())
        appendFile(out, request.fileName, request.fileData);
    if (!request.formData.isEmpty())
        out.append("<formdata>").append(request.formData.toBase64()).append("</formdata>");
    out.append("</request>");
    return out;
}

bool decodeRequest(const QByteArray &bytes, KvRequest &request, QString *error)
{
    // Cleared first so nothing from an earlier use of the same object survives into this result.
    request = KvRequest();
    QString why;
    pugi::xml_document xml;
    pugi::xml_node root;
    bool hasHead = false, hasBody = false;
    // Every later step runs only while ok still holds, so why keeps the first reason met.
    bool ok = KvXml::parse(xml, bytes.constData(), bytes.size(), root, why);
    if (ok && qstrcmp(root.name(), "request") != 0) {
        why = QStringLiteral("expected <request>, found <%1>").arg(KvXml::name(root));
        ok = false;
    }
    ok = ok && forEachPart(root, why, [&](const QString &name, pugi::xml_node n) {
        if (name == kHead || name == kBody) {
            (name == kHead ? hasHead : hasBody) = true;
            return KvXml::readSection(n, request.doc, name, why);
        }
        if (name == QLatin1String("file"))
            return readFile(n, request.fileName, request.fileData, why);
        if (name == QLatin1String("formdata"))
            return readBase64(n, request.formData, why);
        why = QStringLiteral("unexpected element <%1> in <request>").arg(name);
        return false;
    });
    // Checked only after the walk, since a section may appear anywhere among the root's children.
    ok = ok && requireSections(hasHead, hasBody, "request", why);
    if (!ok) {
        // A partly read request is thrown away, so a refusal never leaves half its sections.
        request = KvRequest();
        if (error)
            *error = QStringLiteral("bad request: ") + why;
    }
    return ok;
}

QByteArray encodeAnswer(const KvAnswer &answer)
{
    QByteArray out;
    KvXml::appendDeclaration(out);
    out.append("<answer>");
    KvXml::appendSection(out, kHead, answer.doc.ChildNodes(kHead));
    KvXml::appendSection(out, kBody, answer.doc.ChildNodes(kBody));
    // A result set without fields writes no <rows> element, and so decodes to one without fields.
    if (answer.rows.FieldCount() > 0) {
        const QByteArray rows = answer.rows.SaveToWire().toUtf8();
        // Escaping can lengthen the text; the extra sixteenth plus 64 bytes is room for that and
        // for the tags. For 1600 bytes of rows, 1764 bytes beyond the current size are reserved.
        out.reserve(out.size() + rows.size() + rows.size() / 16 + 64);
        out.append("<rows>");
        KvXml::appendEscapedUtf8(out, rows.constData(), rows.size());
        out.append("</rows>");
    }
    if (!answer.fileName.isEmpty())
        appendFile(out, answer.fileName, answer.fileData);
    out.append("</answer>");
    return out;
}

bool decodeAnswer(const QByteArray &bytes, KvAnswer &answer, QString *error)
{
    answer = KvAnswer();
    QString why;
    pugi::xml_document xml;
    pugi::xml_node root;
    bool hasHead = false, hasBody = false;
    bool ok = KvXml::parse(xml, bytes.constData(), bytes.size(), root, why);
    if (ok && qstrcmp(root.name(), "answer") != 0) {
        why = QStringLiteral("expected <answer>, found <%1>").arg(KvXml::name(root));
        ok = false;
    }
    ok = ok && forEachPart(root, why, [&](const QString &name, pugi::xml_node n) {
        if (name == kHead || name == kBody) {
            (name == kHead ? hasHead : hasBody) = true;
            return KvXml::readSection(n, answer.doc, name, why);
        }
        if (name == QLatin1String("rows")) {
            // The rows are one large text node: decode it straight from the parsed buffer.
            pugi::xml_node text = n.first_child();
            QString owned;
            QStringView rows;
            // A single plain-text child is read straight from the parsed buffer; CDATA, several
            // nodes or an empty <rows/> go through elementText, which collects the text or
            // refuses.
            if (text && !text.next_sibling() && text.type() == pugi::node_pcdata) {
                const char *v = text.value();
                owned = QString::fromUtf8(v, qsizetype(std::strlen(v)));
            } else if (!KvXml::elementText(n, owned, why)) {
                return false;
            }
            rows = owned;
            if (!answer.rows.LoadFromWire(rows, &why)) {
                why = QStringLiteral("answer rows: ") + why;
                return false;
            }
            return true;
        }
        if (name == QLatin1String("file"))
            return readFile(n, answer.fileName, answer.fileData, why);
        why = QStringLiteral("unexpected element <%1> in <answer>").arg(name);
        return false;
    });
    ok = ok && requireSections(hasHead, hasBody, "answer", why);
    // A head without ret_code is refused even when it is otherwise well formed, because ok() and
    // errorText() read their values from it.
    if (ok && !answer.doc.HasChildNode(kHead, QStringLiteral("ret_code"))) {
        why = QStringLiteral("the answer carries no ret_code");
        ok = false;
    }
    if (!ok) {
        why = QStringLiteral("bad answer: ") + why;
        // The failure answer carries the full reason as its message and an empty cause.
        answer = KvAnswer::failure(why);
        if (error)
            *error = why;
    }
    return ok;
}

} // namespace KvWire
