#pragma once

#include "KvComponentsExport.h"
#include "KvDecimal.h"

#include <QDate>
#include <QFont>
#include <QString>
#include <QStringView>
#include <QTime>

#include <functional>

class QWidget;

// Settings and helpers shared by every control of the library.
namespace KvComponents {

// The screens are laid out for 12-pixel "微软雅黑"; where it is missing (Debian) the
// WenQuanYi Micro Hei font stands in. Widgets do not set fonts themselves: the program (or a
// test) installs this font once for the application, and every control inherits it.
KVCOMPONENTS_EXPORT QFont defaultFont();
KVCOMPONENTS_EXPORT void installDefaultFont();

// Dictionary texts come from the host, which owns the code dictionaries. Combo boxes and grid
// columns that name a dictionary ask this hook; with no hook installed a code shows as itself.
// With QT_USE_QSTRINGBUILDER on, give a lambda the return type QString explicitly: a deduced
// string-builder type would refer to strings that are gone once it returns.
using DictionaryResolver = std::function<QString(const QString &dictNo, const QString &code)>;
KVCOMPONENTS_EXPORT void setDictionaryResolver(DictionaryResolver resolver);
KVCOMPONENTS_EXPORT QString dictionaryText(const QString &dictNo, const QString &code);

// Formats a number with a mask such as ",0.00" (group separator, two decimals), "0.00" or
// "0". The count of '0' or '#' after the point gives the decimals; a ',' turns on grouping.
// Rounds as decimals, halves away from zero: the shortest decimal of a double is rounded, so
// 2.675 gives "2.68" although the double lies just below it.
KVCOMPONENTS_EXPORT QString formatNumber(double value, const QString &mask);
KVCOMPONENTS_EXPORT QString formatDecimal(const KvDecimal &value, const QString &mask);
// The decimals a mask shows.
KVCOMPONENTS_EXPORT int maskDecimals(const QString &mask);

// Reads a number as the server and the edits write it: blanks and group separators are
// ignored. Returns false (and leaves *value alone) for anything that is not a finite number.
KVCOMPONENTS_EXPORT bool parseNumber(QStringView text, double *value);

// Reads the date and time forms the server sends: "yyyyMMdd", "yyyy-MM-dd",
// "yyyy-MM-dd HH:mm:ss", "yyyyMMddHHmmss", "HHmmss", "HH:mm:ss". Parts that the text does not
// carry come back null. Returns false when the text is none of these.
KVCOMPONENTS_EXPORT bool parseDateTime(QStringView text, QDate *date, QTime *time);

// Removes every character of `refused` from `text`.
KVCOMPONENTS_EXPORT QString stripChars(const QString &text, const QString &refused);
// Keeps only characters of `allowed` (all characters when `allowed` is empty).
KVCOMPONENTS_EXPORT QString keepChars(const QString &text, const QString &allowed);
// The characters of `text` that are in `refused` or, when `allowed` is not empty, not in it;
// each once, in their order.
KVCOMPONENTS_EXPORT QString refusedChars(const QString &text, const QString &refused, const QString &allowed);
// What a user is told when `chars` may not be typed: "不能输入字符：- / < > &" (a blank named
// 空格).
KVCOMPONENTS_EXPORT QString refusalText(const QString &chars);
// Says `why` an input was refused, in a tip just below `control`, where the user looks.
KVCOMPONENTS_EXPORT void showRefusal(QWidget *control, const QString &why);

} // namespace KvComponents
