#include "KvScreenData.h"

#include "KvFiles.h"

#include <QSet>
#include <QXmlStreamReader>

namespace {
const QString kForm = QStringLiteral("form");
const QString kControl = QStringLiteral("control");
const QString kItem = QStringLiteral("item");
const QString kRow = QStringLiteral("row");
const QString kCell = QStringLiteral("cell");
const QString kName = QStringLiteral("name");
const QString kKind = QStringLiteral("kind");
const QString kCode = QStringLiteral("code");
const QString kCol = QStringLiteral("col");

// Reads one file; the first fault stops it.
class Reader
{
public:
    explicit Reader(QByteArrayView bytes) : m_xml(bytes.toByteArray()) {}

    bool read(KvScreenData &out)
    {
        if (!readRoot(out))
            return false;
        QSet<QString> names;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != kControl)
                return fail(QStringLiteral("不认识的元素“%1”").arg(m_xml.name()));
            KvScreenControl control;
            if (!readControl(control))
                return false;
            if (names.contains(control.Name))
                return fail(QStringLiteral("控件“%1”出现了两次").arg(control.Name));
            names.insert(control.Name);
            out.Controls.append(std::move(control));
        }
        if (m_xml.hasError())
            return fail(m_xml.errorString());
        // Nothing may follow the form but blanks and comments.
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement())
                return fail(QStringLiteral("界面数据之后还有内容"));
        }
        if (m_xml.hasError())
            return fail(m_xml.errorString());
        return true;
    }

    QString error() const { return m_error; }

private:
    bool fail(const QString &why)
    {
        m_error = QStringLiteral("第%1行：%2").arg(m_xml.lineNumber()).arg(why);
        return false;
    }

    // Up to the form's start: a document type (and with it any entity of one) is refused.
    bool readRoot(KvScreenData &out)
    {
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::DTD:
                return fail(QStringLiteral("不接受文档类型声明"));
            case QXmlStreamReader::StartElement:
                if (m_xml.name() != kForm)
                    return fail(QStringLiteral("不是界面数据文件"));
                out.FormName = m_xml.attributes().value(kName).toString();
                return true;
            default:
                break;
            }
        }
        return fail(m_xml.hasError() ? m_xml.errorString() : QStringLiteral("不是界面数据文件"));
    }

    // The text of the current element, which may hold nothing else.
    bool text(QString &value)
    {
        value = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        return !m_xml.hasError() || fail(m_xml.errorString());
    }

    bool readControl(KvScreenControl &control)
    {
        control.Name = m_xml.attributes().value(kName).toString();
        control.Kind = m_xml.attributes().value(kKind).toString();
        if (control.Name.isEmpty() || control.Kind.isEmpty())
            return fail(QStringLiteral("控件缺少名称或类型"));
        while (m_xml.readNextStartElement()) {
            const QString element = m_xml.name().toString();
            if (element == kItem) {
                const QString code = m_xml.attributes().value(kCode).toString();
                QString shown;
                if (!text(shown))
                    return false;
                control.Items.append({code, shown});
            } else if (element == kRow) {
                if (!readRow(control))
                    return false;
            } else {
                if (control.hasValue(element))
                    return fail(QStringLiteral("控件“%1”的“%2”出现了两次").arg(control.Name, element));
                QString value;
                if (!text(value))
                    return false;
                control.Values.append({element, value});
            }
        }
        return !m_xml.hasError() || fail(m_xml.errorString());
    }

    bool readRow(KvScreenControl &control)
    {
        KvScreenControl::Row row;
        QSet<int> seen;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != kCell)
                return fail(QStringLiteral("表格行中不认识的元素“%1”").arg(m_xml.name()));
            const QString column = m_xml.attributes().value(kCol).toString();
            qsizetype index = control.Columns.indexOf(column);
            if (index < 0) {
                index = control.Columns.size();
                control.Columns.append(column);
            }
            if (seen.contains(int(index)))
                return fail(QStringLiteral("控件“%1”第%2行的列“%3”出现了两次")
                                .arg(control.Name).arg(control.Rows.size() + 1).arg(column));
            seen.insert(int(index));
            QString value;
            if (!text(value))
                return false;
            row.append({int(index), value});
        }
        if (m_xml.hasError())
            return fail(m_xml.errorString());
        control.Rows.append(std::move(row));
        return true;
    }

    QXmlStreamReader m_xml;
    QString m_error;
};
} // namespace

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

const KvScreenControl *KvScreenData::control(QStringView name) const
{
    for (const KvScreenControl &c : Controls) {
        if (c.Name == name)
            return &c;
    }
    return nullptr;
}

bool KvScreenData::read(QByteArrayView xml, KvScreenData &out, QString *error)
{
    out = KvScreenData();
    if (xml.size() > KvFiles::MaxFormDataBytes) {
        if (error)
            *error = QStringLiteral("界面数据文件超过%1字节").arg(KvFiles::MaxFormDataBytes);
        return false;
    }
    Reader reader(xml);
    if (!reader.read(out)) {
        out = KvScreenData();
        if (error)
            *error = reader.error();
        return false;
    }
    return true;
}

KvScreenDataWriter::KvScreenDataWriter(const QString &formName) : m_xml(&m_bytes)
{
    m_xml.setAutoFormatting(false);
    m_xml.writeStartDocument();
    m_xml.writeStartElement(kForm);
    m_xml.writeAttribute(kName, formName);
}

void KvScreenDataWriter::beginControl(const QString &name, const QString &kind)
{
    m_xml.writeStartElement(kControl);
    m_xml.writeAttribute(kName, name);
    m_xml.writeAttribute(kKind, kind);
}

void KvScreenDataWriter::value(const QString &key, const QString &text)
{
    m_xml.writeTextElement(key, text);
}

void KvScreenDataWriter::item(const QString &code, const QString &text)
{
    m_xml.writeStartElement(kItem);
    m_xml.writeAttribute(kCode, code);
    m_xml.writeCharacters(text);
    m_xml.writeEndElement();
}

void KvScreenDataWriter::beginRow()
{
    m_xml.writeStartElement(kRow);
}

void KvScreenDataWriter::cell(const QString &column, const QString &text)
{
    m_xml.writeStartElement(kCell);
    m_xml.writeAttribute(kCol, column);
    m_xml.writeCharacters(text);
    m_xml.writeEndElement();
}

void KvScreenDataWriter::endRow()
{
    m_xml.writeEndElement();
}

void KvScreenDataWriter::endControl()
{
    m_xml.writeEndElement();
}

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

QByteArray KvScreenDataWriter::finish()
{
    m_xml.writeEndElement();
    m_xml.writeEndDocument();
    return m_bytes;
}
