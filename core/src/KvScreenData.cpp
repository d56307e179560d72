/*
 * Reads and writes the XML that holds a form's screen data: a form element with a name, holding
 * control elements, each with named values, coded items and grid rows of cells. KvScreenData::read
 * caps the size, then a Reader walks the parsed tree and stops at the first fault, leaving out
 * empty and the message in error. KvScreenDataWriter appends the same markup to one byte buffer.
 * Its calls must nest: the constructor, then for each control beginControl, values, items, rows
 * (beginRow, cells, endRow) and endControl, and finally finish.
 */
#include "KvScreenData.h"

#include "KvFiles.h"
#include "KvXml.h"

#include <QSet>

#include <cstring>
#include <vector>

namespace {
const QString kForm = QStringLiteral("form");
const QString kControl = QStringLiteral("control");

QString utf8(const char *text)
{
    // The length comes from strlen, so a value stops at its first NUL. pugixml hands back an empty
    // string rather than null for a missing attribute, so a missing attribute reads as empty text.
    return QString::fromUtf8(text, qsizetype(std::strlen(text)));
}

// Reads one file; the first fault stops it.
class Reader
{
public:
    // Parses into m_doc, which must outlive every node used here, then checks the root and reads
    // the control elements in file order. Comments and other non-element nodes are skipped, while
    // stray text is refused.
    bool read(QByteArrayView bytes, KvScreenData &out)
    {
        pugi::xml_node root;
        if (!KvXml::parse(m_doc, bytes.data(), bytes.size(), root, m_error))
            return false;
        // No entity is expanded either way; a file that declares a document type is not ours.
        if (QByteArrayView(bytes.data(), qsizetype(root.offset_debug())).contains("<!DOCTYPE"))
            return fail(QStringLiteral("不接受文档类型声明"));
        if (KvXml::name(root) != kForm)
            return fail(QStringLiteral("不是界面数据文件"));
        if (KvXml::hasStrayText(root))
            return fail(QStringLiteral("控件之外还有文字"));
        // A missing name attribute gives an empty FormName rather than a fault.
        out.FormName = utf8(root.attribute("name").value());
        QSet<QString> names;
        for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
            if (node.type() != pugi::node_element)
                continue;
            if (KvXml::name(node) != kControl)
                return fail(QStringLiteral("不认识的元素“%1”").arg(KvXml::name(node)));
            KvScreenControl control;
            if (!readControl(node, control))
                return false;
            // Names are compared after UTF-8 decoding, so two byte spellings that decode alike
            // count as a repeat.
            if (names.contains(control.Name))
                return fail(QStringLiteral("控件“%1”出现了两次").arg(control.Name));
            names.insert(control.Name);
            // out is filled as reading goes; on a later fault KvScreenData::read resets it.
            out.Controls.append(std::move(control));
        }
        return true;
    }

    QString error() const { return m_error; }

private:
    // Keeps only the latest message and always returns false, so a caller can write return
    // fail(...).
    bool fail(const QString &why)
    {
        m_error = why;
        return false;
    }

    // The text of an element that may hold nothing else.
    bool text(pugi::xml_node element, QString &value) { return KvXml::elementText(element, value, m_error); }

    // Values, items and rows may come in any order and may interleave; only name and kind must be
    // non-empty. m_columns is cleared because column spellings belong to one control, and each
    // control builds its own Columns.
    bool readControl(pugi::xml_node node, KvScreenControl &control)
    {
        control.Name = utf8(node.attribute("name").value());
        control.Kind = utf8(node.attribute("kind").value());
        if (control.Name.isEmpty() || control.Kind.isEmpty())
            return fail(QStringLiteral("控件缺少名称或类型"));
        if (KvXml::hasStrayText(node))
            return fail(QStringLiteral("控件“%1”的值之外还有文字").arg(control.Name));
        m_columns.clear();
        for (pugi::xml_node e = node.first_child(); e; e = e.next_sibling()) {
            if (e.type() != pugi::node_element)
                continue;
            const char *element = e.name();
            if (std::strcmp(element, "item") == 0) {
                QString shown;
                if (!text(e, shown))
                    return false;
                // Items may repeat a code; a missing code attribute reads as empty.
                control.Items.append({utf8(e.attribute("code").value()), shown});
            } else if (std::strcmp(element, "row") == 0) {
                if (!readRow(e, control))
                    return false;
            } else {
                // Any element other than item and row becomes a value key, each allowed once per
                // control.
                const QString key = utf8(element);
                if (control.hasValue(key))
                    return fail(QStringLiteral("控件“%1”的“%2”出现了两次").arg(control.Name, key));
                QString value;
                if (!text(e, value))
                    return false;
                control.Values.append({key, value});
            }
        }
        return true;
    }

    // Each cell is kept as the index of its column in control.Columns plus its text. A column
    // first seen in a later row is appended to Columns, so earlier rows simply lack it and cell()
    // reports it absent. m_seen holds one flag per column and catches a column named twice in one
    // row.
    bool readRow(pugi::xml_node node, KvScreenControl &control)
    {
        if (KvXml::hasStrayText(node))
            return fail(QStringLiteral("控件“%1”的表格行中有单元格之外的文字").arg(control.Name));
        KvScreenControl::Row row;
        row.reserve(control.Columns.size());
        m_seen.assign(size_t(control.Columns.size()), false);
        for (pugi::xml_node cell = node.first_child(); cell; cell = cell.next_sibling()) {
            if (cell.type() != pugi::node_element)
                continue;
            if (std::strcmp(cell.name(), "cell") != 0)
                return fail(QStringLiteral("表格行中不认识的元素“%1”").arg(KvXml::name(cell)));
            const char *column = cell.attribute("col").value();
            // Rows name their cells in one order: the column at this place is looked at first.
            const size_t place = size_t(row.size());
            // For example, after a first row with cells a then b, m_columns is [a→0, b→1]. A
            // second row a, b matches at places 0 and 1 with no search. A row b, a misses at place
            // 0, finds b at spelling 1 and takes index 1.
            size_t spelling = place;
            if (place >= m_columns.size() || std::strcmp(m_columns[place].first.constData(), column) != 0) {
                spelling = 0;
                while (spelling < m_columns.size() && std::strcmp(m_columns[spelling].first.constData(), column) != 0)
                    ++spelling;
                if (spelling == m_columns.size()) {
                    // Two spellings may read as one name (bytes that are no UTF-8): one column.
                    const QString name = utf8(column);
                    // Both spellings then share one index, so a row naming both is refused as a
                    // repeat.
                    qsizetype known = control.Columns.indexOf(name);
                    if (known < 0) {
                        known = control.Columns.size();
                        control.Columns.append(name);
                        // m_seen grows with Columns so that the new index stays in range for this
                        // row.
                        m_seen.push_back(false);
                    }
                    m_columns.emplace_back(QByteArray(column), size_t(known));
                }
            }
            const size_t index = m_columns[spelling].second;
            if (m_seen[index])
                return fail(QStringLiteral("控件“%1”第%2行的列“%3”出现了两次")
                                .arg(control.Name)
                                .arg(control.Rows.size() + 1)
                                .arg(utf8(column)));
            m_seen[index] = true;
            QString value;
            if (!text(cell, value))
                return false;
            // Cells keep the order the file gave them, not column order.
            row.append({int(index), value});
        }
        control.Rows.append(std::move(row));
        return true;
    }

    // pugixml nodes point into this document, so it lives as long as the Reader.
    pugi::xml_document m_doc;
    QString m_error;
    // The grid's columns as the file spells them, each with its index in Columns.
    std::vector<std::pair<QByteArray, size_t>> m_columns;
    std::vector<bool> m_seen; // the columns the row being read has named
};
} // namespace

// Linear search in which the first match wins. A missing key gives an empty QString; hasValue
// tells that apart from a value that is present but empty.
QString KvScreenControl::value(QStringView key) const
{
    for (const auto &v : Values) {
        if (v.first == key)
            return v.second;
    }
    return QString();
}

bool KvScreenControl::hasValue(QStringView key) const
{
    for (const auto &v : Values) {
        if (v.first == key)
            return true;
    }
    return false;
}

// Rows store only the cells they were given, so the row is searched for the column index. present,
// when given, is set false first so that every early return reports absence. Example: a row read
// from cells b then a holds (1,…),(0,…), and cell(r,0) finds the second pair.
QString KvScreenControl::cell(int row, int column, bool *present) const
{
    if (present)
        *present = false;
    if (row < 0 || row >= Rows.size())
        return QString();
    for (const auto &c : Rows.at(row)) {
        if (c.first == column) {
            if (present)
                *present = true;
            return c.second;
        }
    }
    return QString();
}

// The returned pointer points into Controls and is only good while that list is unchanged.
const KvScreenControl *KvScreenData::control(QStringView name) const
{
    for (const KvScreenControl &c : Controls) {
        if (c.Name == name)
            return &c;
    }
    return nullptr;
}

// out is reset at the start and again on failure, so a caller never sees controls from a refused
// file. The size is checked before any parsing.
bool KvScreenData::read(QByteArrayView xml, KvScreenData &out, QString *error)
{
    out = KvScreenData();
    if (xml.size() > KvFiles::MaxFormDataBytes) {
        if (error)
            *error = QStringLiteral("界面数据文件超过%1字节").arg(KvFiles::MaxFormDataBytes);
        return false;
    }
    Reader reader;
    if (!reader.read(xml, out)) {
        out = KvScreenData();
        if (error)
            *error = reader.error();
        return false;
    }
    return true;
}

// Opens the form element; nothing closes it until finish.
KvScreenDataWriter::KvScreenDataWriter(const QString &formName)
{
    KvXml::appendDeclaration(m_bytes);
    m_bytes.append("<form name=\"");
    KvXml::appendEscaped(m_bytes, formName, true);
    m_bytes.append("\">");
}

void KvScreenDataWriter::beginControl(const QString &name, const QString &kind)
{
    m_bytes.append("<control name=\"");
    KvXml::appendEscaped(m_bytes, name, true);
    m_bytes.append("\" kind=\"");
    KvXml::appendEscaped(m_bytes, kind, true);
    m_bytes.append("\">");
}

void KvScreenDataWriter::value(const QString &key, const QString &text)
{
    KvXml::appendElement(m_bytes, key, text);
}

void KvScreenDataWriter::item(const QString &code, const QString &text)
{
    m_bytes.append("<item code=\"");
    KvXml::appendEscaped(m_bytes, code, true);
    m_bytes.append("\">");
    KvXml::appendEscaped(m_bytes, text);
    m_bytes.append("</item>");
}

void KvScreenDataWriter::beginRow()
{
    m_bytes.append("<row>");
}

void KvScreenDataWriter::cell(const QString &column, const QString &text)
{
    m_bytes.append("<cell col=\"");
    KvXml::appendEscaped(m_bytes, column, true);
    m_bytes.append("\">");
    KvXml::appendEscaped(m_bytes, text);
    m_bytes.append("</cell>");
}

void KvScreenDataWriter::endRow()
{
    m_bytes.append("</row>");
}

void KvScreenDataWriter::endControl()
{
    m_bytes.append("</control>");
}

// Writes a whole control at once: all values, then all items, then the rows. Each cell is written
// under its column's name, found by index; an index outside Columns gives an empty name through
// QList::value.
void KvScreenDataWriter::control(const KvScreenControl &control)
{
    beginControl(control.Name, control.Kind);
    for (const auto &v : control.Values)
        value(v.first, v.second);
    for (const auto &i : control.Items)
        item(i.first, i.second);
    for (const KvScreenControl::Row &row : control.Rows) {
        beginRow();
        for (const auto &c : row)
            cell(control.Columns.value(c.first), c.second);
        endRow();
    }
    endControl();
}

// Appends the closing form tag on every call, so it belongs once, at the end of the sequence.
QByteArray KvScreenDataWriter::finish()
{
    m_bytes.append("</form>");
    return m_bytes;
}
