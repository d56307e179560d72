/*
 * Holds an ordered list of named sections, each an ordered list of name/value pairs, and reads and
 * writes it as XML through KvXml. Lookups by name try an exact match before a case-insensitive
 * one. section(name, true) matches case-insensitively before it creates, so no two sections
 * created through it differ only in case. The writing methods store a name only after IsValidName
 * accepts it; a refused name is dropped with a warning. LoadFromXml rebuilds the document from
 * nothing and leaves it empty on any failure.
 */
#include "TKvXMLDoc.h"

#include "KvXml.h"

#include <QLoggingCategory>

namespace {

// Returns a pointer into list, or nullptr. Exact matches win, so with items "Key" and "key" a
// search for "key" gets the second; only then is case ignored. The pointer is valid only until
// list changes.
template <typename List>
auto findByName(List &list, const QString &name, auto key) -> decltype(&list[0])
{
    for (auto &item : list) {
        if (key(item) == name)
            return &item;
    }
    for (auto &item : list) {
        if (key(item).compare(name, Qt::CaseInsensitive) == 0)
            return &item;
    }
    return nullptr;
}
} // namespace

bool TKvXMLDoc::IsValidName(const QString &name)
{
    return KvXml::isName(name);
}

void TKvXMLDoc::Clear()
{
    m_sections.clear();
}

TKvXMLDoc::Section *TKvXMLDoc::section(const QString &name, bool create)
{
    Section *found = findByName(m_sections, name, [](const Section &s) -> const QString & { return s.name; });
    if (found || !create)
        return found;
    m_sections.append(Section{name, {}});
    return &m_sections.last();
}

const TKvXMLDoc::Section *TKvXMLDoc::section(const QString &name) const
{
    for (const Section &s : m_sections) {
        if (s.name == name)
            return &s;
    }
    for (const Section &s : m_sections) {
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

void TKvXMLDoc::AddSection(const QString &name)
{
    if (!IsValidName(name)) {
        qWarning("TKvXMLDoc: \"%s\" is not an element name; section not added", qUtf8Printable(name));
        return;
    }
    section(name, true);
}

// Replaces the value of the first matching element (exact match first, then any case), or appends
// a new one. The trailing int arguments are ignored.
void TKvXMLDoc::UpdateChildNodeText(const QString &parent, const QString &name, const QString &value, int, int)
{
    if (!IsValidName(parent) || !IsValidName(name)) {
        qWarning("TKvXMLDoc: \"%s/%s\" is not an element name; value not stored", qUtf8Printable(parent),
                 qUtf8Printable(name));
        return;
    }
    Section *s = section(parent, true);
    Element *e = findByName(s->elements, name, [](const Element &el) -> const QString & { return el.first; });
    if (e)
        e->second = value;
    else
        s->elements.append(Element(name, value));
}

// Always appends, so duplicate element names are kept. The trailing arguments are ignored.
void TKvXMLDoc::AppendChildNode(const QString &parent, const QString &name, const QString &value, int, bool)
{
    if (!IsValidName(parent) || !IsValidName(name)) {
        qWarning("TKvXMLDoc: \"%s/%s\" is not an element name; value not stored", qUtf8Printable(parent),
                 qUtf8Printable(name));
        return;
    }
    section(parent, true)->elements.append(Element(name, value));
}

// A missing section or element gives an empty string, the same as an empty value.
QString TKvXMLDoc::GetChildNodeText(const QString &parent, const QString &name, int, int) const
{
    const Section *s = section(parent);
    if (!s)
        return {};
    for (const Element &e : s->elements) {
        if (e.first == name)
            return e.second;
    }
    for (const Element &e : s->elements) {
        if (e.first.compare(name, Qt::CaseInsensitive) == 0)
            return e.second;
    }
    return {};
}

// Compares without case only, which also covers exact matches.
bool TKvXMLDoc::HasChildNode(const QString &parent, const QString &name) const
{
    const Section *s = section(parent);
    if (!s)
        return false;
    for (const Element &e : s->elements) {
        if (e.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QList<TKvXMLDoc::Element> TKvXMLDoc::ChildNodes(const QString &parent) const
{
    const Section *s = section(parent);
    return s ? s->elements : QList<Element>();
}

// Head and body are always written first, under the KvSection spellings, and self-closing when
// missing or empty. Other sections follow in insertion order, skipping any whose name equals head
// or body in any case.
QByteArray TKvXMLDoc::SaveToXml() const
{
    QByteArray out;
    KvXml::appendDeclaration(out);
    out.append("<root>");
    KvXml::appendSection(out, KvSection::Head, ChildNodes(KvSection::Head));
    KvXml::appendSection(out, KvSection::Body, ChildNodes(KvSection::Body));
    for (const Section &s : m_sections) {
        if (s.name.compare(KvSection::Head, Qt::CaseInsensitive) != 0
            && s.name.compare(KvSection::Body, Qt::CaseInsensitive) != 0)
            KvXml::appendSection(out, s.name, s.elements);
    }
    out.append("</root>");
    return out;
}

bool TKvXMLDoc::LoadFromXml(const QByteArray &xml, QString *error)
{
    Clear();
    QString why;
    pugi::xml_document doc;
    pugi::xml_node root;
    bool ok = KvXml::parse(doc, xml.constData(), xml.size(), root, why);
    // Only whitespace may sit between sections.
    if (ok && KvXml::hasStrayText(root)) {
        why = QStringLiteral("the document element holds text outside its sections");
        ok = false;
    }
    // The loop stops at the first failure; when parsing already failed, n starts null.
    for (pugi::xml_node n = ok ? root.first_child() : pugi::xml_node(); ok && n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        const QString name = KvXml::name(n);
        if (!IsValidName(name)) {
            why = QStringLiteral("section <%1> is not a name we accept").arg(name);
            ok = false;
        } else if (section(name)) {
            why = QStringLiteral("section <%1> appears twice").arg(name);
            ok = false;
        } else {
            // No notUtf8 list is passed, so bytes that are not valid UTF-8 become U+FFFD without
            // being reported.
            ok = KvXml::readSection(n, *this, name, why);
        }
    }
    if (!ok) {
        // Discards the sections already read, so a failure never leaves a partial document.
        Clear();
        if (error)
            *error = why;
    }
    return ok;
}
