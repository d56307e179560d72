/*
 * Refuses, through kvFail with KvRet::Invalid, request fields and screen data files whose text is
 * not UTF-8 or holds a misleading character. requireRequest reports the first non-UTF-8 entry the
 * request recorded, then scans the head and body fields. requireFormData checks the raw bytes,
 * then walks the XML and names the nearest named element as the control at fault.
 */
#include "KvTextCheck.h"

#include "KvText.h"
#include "KvTradeError.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace {

[[noreturn]] void refuseMisleading(const QString &what, QStringView value, const QString &where)
{
    // Each caller has already found a misleading character, so `at` is not negative. The message
    // counts from one, so index 4 is shown as character 5.
    const qsizetype at = KvText::misleadingAt(value);
    kvFail(KvRet::Invalid,
           QStringLiteral("%1含有文字方向控制符或分行符（%2），不能使用")
               .arg(what, KvText::codePointName(value.at(at).unicode())),
           QStringLiteral("%1，第%2个字符").arg(where).arg(at + 1));
}

void checkSection(const KvRequest &request, const QString &section)
{
    for (const auto &element : request.doc.ChildNodes(section)) {
        if (KvText::misleadingAt(element.second) >= 0)
            refuseMisleading(QStringLiteral("字段%1").arg(element.first), element.second,
                             section + QLatin1Char('/') + element.first);
    }
}

} // namespace

namespace KvTextCheck {

void requireRequest(const KvRequest &request)
{
    for (const QString &where : request.notUtf8) {
        // Takes the text after the first slash, so "body/acname" gives "acname". An entry with
        // nothing there is reported as the data file's name.
        const QString name = where.section(QLatin1Char('/'), 1);
        kvFail(KvRet::Invalid,
               name.isEmpty() ? QStringLiteral("数据文件名不是有效的UTF-8文本")
                              : QStringLiteral("字段%1不是有效的UTF-8文本").arg(name),
               where);
    }
    checkSection(request, KvSection::Head);
    checkSection(request, KvSection::Body);
}

void requireFormData(const QByteArray &xml)
{
    if (const qsizetype at = KvText::invalidUtf8At(xml); at >= 0)
        kvFail(KvRet::Invalid, QStringLiteral("界面数据文件不是有效的UTF-8文本"),
               QStringLiteral("第%1字节").arg(at + 1));
    // Such a character is spelt in UTF-8 or as a reference; a file with neither needs no reading.
    const bool spelt = KvText::misleadingUtf8At(xml) >= 0;
    // With no raw misleading bytes and no character reference, no such character can appear, so
    // the XML is not parsed.
    if (!spelt && !xml.contains("&#"))
        return;
    QXmlStreamReader reader(xml);
    // The name of each open element that has one: the control a value belongs to.
    QStringList controls;
    auto where = [&controls] {
        return controls.isEmpty() || controls.last().isEmpty()
            ? QStringLiteral("界面数据文件")
            : QStringLiteral("界面数据文件中控件%1").arg(controls.last());
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QXmlStreamAttributes attributes = reader.attributes();
            const QStringView name = attributes.value(QLatin1String("name"));
            // An element without a name takes its parent's, so text deep inside a control is still
            // reported under that control.
            controls.append(!name.isEmpty() ? name.toString() : controls.isEmpty() ? QString() : controls.last());
            for (const QXmlStreamAttribute &attribute : attributes) {
                if (KvText::misleadingAt(attribute.value()) >= 0)
                    refuseMisleading(where(), attribute.value(), attribute.name().toString());
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            // Each start element pushed one entry, so popping here keeps the list in step with the
            // open elements.
            controls.removeLast();
            break;
        case QXmlStreamReader::Characters:
            if (KvText::misleadingAt(reader.text()) >= 0)
                refuseMisleading(where(), reader.text(), QStringLiteral("第%1行").arg(reader.lineNumber()));
            break;
        default:
            break;
        }
    }
    // Beyond a fault of form no reader gets; before it, every value was read above.
    if (reader.hasError() && spelt)
        kvFail(KvRet::Invalid, QStringLiteral("界面数据文件含有文字方向控制符或分行符，不能使用"),
               QStringLiteral("第%1字节").arg(KvText::misleadingUtf8At(xml) + 1));
}

} // namespace KvTextCheck
