#pragma once

#include "KvCoreExport.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class TKvStrQuery;

// The two sections of every request and answer document, by their element names.
namespace KvSection {
inline const QString Head = QStringLiteral("head");
inline const QString Body = QStringLiteral("body");
} // namespace KvSection

// A request or answer document: a `head` and a `body`, each an ordered list of named text
// elements. Elements keep their insertion order (the order of body fields is part of a
// request); every value is escaped on the way out. Reading looks a name up exactly first and
// then without regard to case.
class KVCORE_EXPORT TKvXMLDoc
{
public:
    using Element = QPair<QString, QString>;

    TKvXMLDoc() = default;
    // The four strings of the host's constructor are accepted and not used.
    TKvXMLDoc(const QString &, const QString &, const QString &, const QString &) { }

    void Clear();

    // Element and section names must be XML names without a prefix (see IsValidName): they
    // are program constants, and one that is not a name could only produce broken XML, so
    // UpdateChildNodeText and AppendChildNode refuse it (with a warning) and store nothing.
    static bool IsValidName(const QString &name);
    void AddSection(const QString &name); // an empty section, kept in the XML form

    // parent is "head" or "body" (any other parent name is kept as a further section).
    void UpdateChildNodeText(const QString &parent, const QString &name, const QString &value, int = 0, int = 0);
    void AppendChildNode(const QString &parent, const QString &name, const QString &value, int = 0, bool = false);
    QString GetChildNodeText(const QString &parent, const QString &name, int = 0, int = 0) const;
    bool HasChildNode(const QString &parent, const QString &name) const;
    QList<Element> ChildNodes(const QString &parent) const;

    // Whole document as XML text (UTF-8): <root><head>…</head><body>…</body></root>, head and
    // body always present, further sections after them in the order they were made. Control
    // characters are written as character references (&#1;); see docs/protocol.md.
    QByteArray SaveToXml() const;
    // False with `error` set on malformed or truncated input; the document is then empty.
    bool LoadFromXml(const QByteArray &xml, QString *error = nullptr);

private:
    struct Section
    {
        QString name;
        QList<Element> elements;
    };
    Section *section(const QString &name, bool create);
    const Section *section(const QString &name) const;
    QList<Section> m_sections;
};
