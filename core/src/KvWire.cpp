#include "KvWire.h"

#include "KvBarReader.h"
#include "KvFiles.h"
#include "KvProtocol.h"
#include "KvText.h"
#include "KvXml.h"

#include <cstring>

namespace {

void appendFileOpening(QByteArray &out, const QString &name)
{
    out.append("<file name=\"");
    KvXml::appendEscaped(out, name, true);
    out.append("\">");
}

void appendFile(QByteArray &out, const QString &name, const QByteArray &data)
{
    appendFileOpening(out, name);
    out.append(data.toBase64()).append("</file>");
}

bool readBase64(pugi::xml_node node, QByteArray &data, QString &error)
{
    QString text;
    if (!KvXml::elementText(node, text, error))
        return false;
    auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || text.trimmed().size() % 4 != 0) {
        error = QStringLiteral("<%1> does not hold valid base64").arg(KvXml::name(node));
        return false;
    }
    data = *decoded;
    return true;
}

bool readFile(pugi::xml_node node, QString &name, QByteArray &data, QString &error)
{
    const pugi::xml_attribute attr = node.attribute("name");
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

bool requireSections(bool hasHead, bool hasBody, const char *root, QString &error)
{
    if (!hasHead || !hasBody) {
        error = QStringLiteral("<%1> has no <%2>")
                    .arg(QLatin1String(root), hasHead ? KvSection::Body : KvSection::Head);
        return false;
    }
    return true;
}

// How many elements, comments, declarations and the like `bytes` opens (every "<" not
// followed by "/"), counting no further than `stop`. The parser would make a node of each.
qsizetype markupCount(const QByteArray &bytes, qsizetype stop)
{
    const char *p = bytes.constData();
    const char *const end = p + bytes.size();
    qsizetype count = 0;
    while (count < stop) {
        p = static_cast<const char *>(std::memchr(p, '<', size_t(end - p)));
        if (!p)
            break;
        ++p;
        if (p == end || *p != '/')
            ++count;
    }
    return count;
}

} // namespace

IKvTransport::~IKvTransport() = default;

bool KvAnswer::ok() const
{
    return doc.GetChildNodeText(KvSection::Head, QStringLiteral("ret_code")) == KvRetCode::Ok;
}

bool KvAnswer::cancelled() const
{
    return doc.GetChildNodeText(KvSection::Head, QStringLiteral("ret_code")) == KvRetCode::Cancelled;
}

QString KvAnswer::errorText() const
{
    return doc.GetChildNodeText(KvSection::Head, QStringLiteral("ret_msg"));
}

QString KvAnswer::errorCause() const
{
    return doc.GetChildNodeText(KvSection::Head, QStringLiteral("ret_cause"));
}

KvAnswer KvAnswer::failure(const QString &text, const QString &cause, const QString &code)
{
    KvAnswer answer;
    answer.doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("ret_code"),
                                   code.isEmpty() ? KvRetCode::Fault : code);
    answer.doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("ret_msg"), text);
    answer.doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("ret_cause"), cause);
    answer.doc.AddSection(KvSection::Body);
    return answer;
}

namespace KvWire {

QByteArray encodeRequest(const KvRequest &request)
{
    QByteArray out;
    KvXml::appendDeclaration(out);
    out.append("<request>");
    KvXml::appendSection(out, KvSection::Head, request.doc.ChildNodes(KvSection::Head));
    KvXml::appendSection(out, KvSection::Body, request.doc.ChildNodes(KvSection::Body));
    if (!request.fileName.isEmpty())
        appendFile(out, request.fileName, request.fileData);
    if (!request.formData.isEmpty())
        out.append("<formdata>").append(request.formData.toBase64()).append("</formdata>");
    out.append("</request>");
    return out;
}

bool decodeRequest(const QByteArray &bytes, KvRequest &request, QString *error)
{
    request = KvRequest();
    QString why;
    pugi::xml_document xml;
    pugi::xml_node root;
    bool hasHead = false, hasBody = false;
    bool ok = true;
    if (const qsizetype count = markupCount(bytes, MaxRequestElements + 1); count > MaxRequestElements) {
        why = QStringLiteral("more than %1 elements").arg(MaxRequestElements);
        ok = false;
    }
    ok = ok && KvXml::parse(xml, bytes.constData(), bytes.size(), root, why);
    if (ok && qstrcmp(root.name(), "request") != 0) {
        why = QStringLiteral("expected <request>, found <%1>").arg(KvXml::name(root));
        ok = false;
    }
    ok = ok && forEachPart(root, why, [&](const QString &name, pugi::xml_node n) {
             if (name == KvSection::Head || name == KvSection::Body) {
                 (name == KvSection::Head ? hasHead : hasBody) = true;
                 QStringList notUtf8;
                 if (!KvXml::readSection(n, request.doc, name, why, &notUtf8))
                     return false;
                 for (const QString &element : std::as_const(notUtf8))
                     request.notUtf8.append(name + QLatin1Char('/') + element);
                 return true;
             }
             if (name == QLatin1String("file")) {
                 if (KvText::invalidUtf8At(n.attribute("name").value()) >= 0)
                     request.notUtf8.append(name);
                 return readFile(n, request.fileName, request.fileData, why);
             }
             if (name == QLatin1String("formdata"))
                 return readBase64(n, request.formData, why);
             why = QStringLiteral("unexpected element <%1> in <request>").arg(name);
             return false;
         });
    ok = ok && requireSections(hasHead, hasBody, "request", why);
    if (!ok) {
        request = KvRequest();
        if (error)
            *error = QStringLiteral("bad request: ") + why;
    }
    return ok;
}

namespace {
// Everything of the answer up to its file's bytes; the file's element is left open.
QByteArray encodeAnswerUpToFile(const KvAnswer &answer)
{
    QByteArray out;
    KvXml::appendDeclaration(out);
    out.append("<answer>");
    KvXml::appendSection(out, KvSection::Head, answer.doc.ChildNodes(KvSection::Head));
    KvXml::appendSection(out, KvSection::Body, answer.doc.ChildNodes(KvSection::Body));
    if (answer.rows.FieldCount() > 0) {
        const QByteArray rows = answer.rows.SaveToWire().toUtf8();
        out.reserve(out.size() + rows.size() + rows.size() / 16 + 64);
        out.append("<rows>");
        KvXml::appendEscapedUtf8(out, rows.constData(), rows.size());
        out.append("</rows>");
    }
    if (!answer.fileName.isEmpty())
        appendFileOpening(out, answer.fileName);
    return out;
}

QByteArray encodedAnswerEnd(const KvAnswer &answer)
{
    return answer.fileName.isEmpty() ? QByteArray("</answer>") : QByteArray("</file></answer>");
}
} // namespace

QByteArray encodeAnswer(const KvAnswer &answer)
{
    QByteArray out = encodeAnswerUpToFile(answer);
    if (!answer.fileName.isEmpty())
        out.append(answer.fileData.toBase64());
    return out.append(encodedAnswerEnd(answer));
}

QByteArray encodeAnswerAroundFile(const KvAnswer &answer, QByteArray &after)
{
    after = encodedAnswerEnd(answer);
    return encodeAnswerUpToFile(answer);
}

namespace {

// The rows, when the answer carries them as our encoder writes them: "<rows>" then text with no
// markup up to "</rows>". Offsets into the encoded bytes.
struct RowsCut
{
    qsizetype open = -1;    // the "<" of "<rows>"
    qsizetype textEnd = -1; // the "<" of "</rows>"
};

RowsCut findRows(const QByteArray &bytes)
{
    RowsCut cut;
    const qsizetype open = bytes.indexOf("<rows>");
    if (open < 0)
        return cut;
    const qsizetype lt = bytes.indexOf('<', open + 6);
    if (lt < 0 || qstrncmp(bytes.constData() + lt, "</rows>", 7) != 0)
        return cut;
    cut.open = open;
    cut.textEnd = lt;
    return cut;
}

// Reads `xml` into `answer`. With a cut, `xml` is the answer with its rows text taken out
// (an empty "<rows/>" in its place at `cut.open`), and the rows are read from `rowsText`, the
// text that was taken out, in the same pass that decodes its character references.
bool decodeAnswerDocument(const QByteArray &xml, KvAnswer &answer, QString &why, const RowsCut *cut,
                          QByteArrayView rowsText)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    bool hasHead = false, hasBody = false;
    if (!KvXml::parse(doc, xml.constData(), xml.size(), root, why))
        return false;
    if (qstrcmp(root.name(), "answer") != 0) {
        why = QStringLiteral("expected <answer>, found <%1>").arg(KvXml::name(root));
        return false;
    }
    bool rowsSeen = false;
    const bool ok = forEachPart(root, why, [&](const QString &name, pugi::xml_node n) {
        if (name == KvSection::Head || name == KvSection::Body) {
            (name == KvSection::Head ? hasHead : hasBody) = true;
            return KvXml::readSection(n, answer.doc, name, why);
        }
        if (name == QLatin1String("rows")) {
            rowsSeen = true;
            if (cut) {
                // Only the element we cut out may stand for the rows; anything else (a "<rows>"
                // inside a comment, say) sends the caller to the plain reading.
                if (n.offset_debug() != cut->open + 1 || n.first_child()) {
                    why = QStringLiteral("rows not where expected");
                    return false;
                }
                if (!KvBarReader::readUtf8(rowsText, KvBarReader::Form::XmlWire, 0, answer.rows.Table(), why)) {
                    why = QStringLiteral("answer rows: ") + why;
                    return false;
                }
                return true;
            }
            pugi::xml_node text = n.first_child();
            bool loaded;
            if (!text) {
                loaded = answer.rows.LoadFromWireUtf8(QByteArrayView(), &why);
            } else if (!text.next_sibling() && text.type() == pugi::node_pcdata) {
                const char *v = text.value();
                loaded = answer.rows.LoadFromWireUtf8(QByteArrayView(v, qsizetype(std::strlen(v))), &why);
            } else {
                QString joined;
                if (!KvXml::elementText(n, joined, why))
                    return false;
                loaded = answer.rows.LoadFromWire(joined, &why);
            }
            if (!loaded)
                why = QStringLiteral("answer rows: ") + why;
            return loaded;
        }
        if (name == QLatin1String("file"))
            return readFile(n, answer.fileName, answer.fileData, why);
        why = QStringLiteral("unexpected element <%1> in <answer>").arg(name);
        return false;
    });
    if (!ok)
        return false;
    if (cut && !rowsSeen) {
        why = QStringLiteral("rows not where expected");
        return false;
    }
    if (!requireSections(hasHead, hasBody, "answer", why))
        return false;
    if (!answer.doc.HasChildNode(KvSection::Head, QStringLiteral("ret_code"))) {
        why = QStringLiteral("the answer carries no ret_code");
        return false;
    }
    return true;
}

} // namespace

bool decodeAnswer(const QByteArray &bytes, KvAnswer &answer, QString *error)
{
    QString why;
    // The rows are most of a large answer. Rather than have the XML parser copy and scan them
    // and then read them again, the rows text is cut out, the small rest parsed, and the rows
    // read once from the bytes as they arrived. Any doubt falls back to the plain reading,
    // which also gives the error message.
    const RowsCut cut = findRows(bytes);
    if (cut.open >= 0) {
        QByteArray rest;
        rest.reserve(bytes.size() - (cut.textEnd - cut.open) + 8);
        rest.append(bytes.constData(), cut.open).append("<rows/>");
        rest.append(bytes.constData() + cut.textEnd + 7, bytes.size() - cut.textEnd - 7);
        answer = KvAnswer();
        const QByteArrayView text(bytes.constData() + cut.open + 6, cut.textEnd - cut.open - 6);
        // A NUL byte in the rows sends them to the plain reading, which refuses it with the same
        // words as anywhere else (references to U+0000 the rows reader refuses by itself).
        if (!std::memchr(text.data(), 0, size_t(text.size())) && decodeAnswerDocument(rest, answer, why, &cut, text))
            return true;
    }
    answer = KvAnswer();
    if (decodeAnswerDocument(bytes, answer, why, nullptr, {}))
        return true;
    why = QStringLiteral("bad answer: ") + why;
    answer = KvAnswer::failure(why);
    if (error)
        *error = why;
    return false;
}

} // namespace KvWire
