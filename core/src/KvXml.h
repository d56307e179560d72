#pragma once

// XML reading and writing shared by the request document and the wire form. Internal to KvCore.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <pugixml.hpp>

class TKvXMLDoc;

namespace KvXml {

// Element names we write: XML names without a namespace prefix (letters, digits, "_", "-", ".",
// not starting with a digit, "-" or ".").
bool isName(QStringView name);

// Appends `text` as UTF-8 with markup characters escaped. XML 1.0 cannot carry C0 control
// characters other than TAB, LF and CR; we write them as character references (&#1;), which
// our reader (pugixml) turns back into the character, so any value the screens hold survives.
// CR is always written as &#13; so that the reader's line-end handling keeps it. U+0000 cannot
// be carried at all and is written as U+FFFD.
void appendEscaped(QByteArray &out, QStringView text, bool attribute = false);
void appendEscapedUtf8(QByteArray &out, const char *utf8, qsizetype size, bool attribute = false);

void appendDeclaration(QByteArray &out);
void appendElement(QByteArray &out, QStringView name, QStringView text);
void appendSection(QByteArray &out, const QString &name, const QList<QPair<QString, QString>> &elements);

// The byte offset of the first U+0000 that `data` spells, -1 when none: a NUL byte anywhere, or a
// character reference in text or an attribute that stands for U+0000 or for no character at all
// (beyond U+10FFFF, which the parser would fold onto some other character, U+0000 among them).
// No value can carry U+0000, so a document that holds one is refused rather than cut short.
qsizetype nulOffset(const char *data, qsizetype size);
// The refusal of such a document.
QString nulError(qsizetype offset);

// Parses a whole document; false with a message naming the problem and the byte offset. A
// document that spells U+0000 is refused (see nulOffset).
bool parse(pugi::xml_document &doc, const char *data, qsizetype size, pugi::xml_node &root, QString &error);

// The text of an element that may hold only text (no child elements). With `wellFormed`, also
// whether its bytes were well-formed UTF-8 before decoding put U+FFFD in place of any that were
// not (references are always: the parser writes them as UTF-8).
bool elementText(pugi::xml_node element, QString &text, QString &error, bool *wellFormed = nullptr);
// Reads the named text elements of a section, in order, into `doc` under `section`. With
// `notUtf8`, the names of the elements whose bytes were not well-formed UTF-8 are added to it.
bool readSection(pugi::xml_node node, TKvXMLDoc &doc, const QString &section, QString &error,
                 QStringList *notUtf8 = nullptr);
// True when the node holds text other than whitespace directly (outside child elements).
bool hasStrayText(pugi::xml_node node);

inline QString name(pugi::xml_node node)
{
    return QString::fromUtf8(node.name());
}

} // namespace KvXml
