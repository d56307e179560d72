#include "KvXlsx.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>

namespace {

// Width in Excel's column unit (about one digit of the default font): East Asian wide
// characters take two. Rough on purpose; it only has to spare the user widening columns.
int shownWidth(const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        int width = 0;
        for (const char32_t c : line.toUcs4()) {
            const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF)
                || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F)
                || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000;
            width += wide ? 2 : 1;
        }
        widest = std::max(widest, width);
    }
    return widest;
}

QString libraryError(lxw_error code)
{
    return QString::fromUtf8(lxw_strerror(code));
}

// Fills the worksheet; on a library error tells where it happened.
bool fill(lxw_workbook *workbook, const KvGridText &grid, const QString &title, QString *error)
{
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, KvXlsx::sheetName(title).toUtf8().constData());
    if (!sheet) {
        if (error)
            *error = QStringLiteral("无法创建工作表");
        return false;
    }
    lxw_format *bold = workbook_add_format(workbook);
    if (!bold) {
        if (error)
            *error = QStringLiteral("无法创建单元格格式");
        return false;
    }
    format_set_bold(bold);

    // Number formats are made once per kind of cell: amounts with as many decimals as the grid
    // shows (two for money), dates, times and dates with a time.
    QHash<QString, lxw_format *> formats;
    auto numberFormat = [&](const QString &code) {
        lxw_format *&format = formats[code];
        if (!format) {
            format = workbook_add_format(workbook);
            if (format)
                format_set_num_format(format, code.toUtf8().constData());
        }
        return format;
    };

    QList<int> widths;
    // Amounts are written as numbers and dates and times as such, each shown as the grid shows
    // it; every other cell as the text the grid shows, so that a code of digits (an account,
    // a trade code) keeps its leading zeros and all its digits.
    auto writeCell = [&](lxw_row_t row, lxw_col_t column, const QString &value, KvGridText::Kind kind,
                         lxw_format *format) -> lxw_error {
        switch (kind) {
        case KvGridText::Kind::Number: {
            QString plain = value;
            plain.remove(QLatin1Char(','));
            bool ok = false;
            const double number = plain.toDouble(&ok);
            if (!ok)
                break;
            const qsizetype point = plain.indexOf(QLatin1Char('.'));
            const qsizetype decimals = point < 0 ? 0 : plain.size() - point - 1;
            const QString code = QStringLiteral("#,##0")
                + (decimals > 0 ? QStringLiteral(".") + QString(decimals, QLatin1Char('0')) : QString());
            return worksheet_write_number(sheet, row, column, number, numberFormat(code));
        }
        case KvGridText::Kind::Date: {
            const QDateTime stamp = QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            const QDate date = stamp.isValid() ? stamp.date() : QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
            if (!date.isValid())
                break;
            const QTime time = stamp.isValid() ? stamp.time() : QTime(0, 0);
            lxw_datetime when = {date.year(), date.month(),  date.day(),
                                 time.hour(), time.minute(), double(time.second())};
            return worksheet_write_datetime(
                sheet, row, column, &when,
                numberFormat(stamp.isValid() ? QStringLiteral("yyyy-mm-dd hh:mm:ss") : QStringLiteral("yyyy-mm-dd")));
        }
        case KvGridText::Kind::Time: {
            const QTime time = QTime::fromString(value, QStringLiteral("HH:mm:ss"));
            if (!time.isValid())
                break;
            lxw_datetime when = {0, 0, 0, time.hour(), time.minute(), double(time.second())};
            return worksheet_write_datetime(sheet, row, column, &when, numberFormat(QStringLiteral("hh:mm:ss")));
        }
        case KvGridText::Kind::Text:
            break;
        }
        return worksheet_write_string(sheet, row, column, value.toUtf8().constData(), format);
    };
    auto writeRow = [&](int row, const QStringList &values, lxw_format *format, bool captions) {
        for (int column = 0; column < values.size(); ++column) {
            const QString &value = values.at(column);
            if (widths.size() <= column)
                widths.resize(column + 1);
            if (value.isEmpty())
                continue; // an empty cell stays blank rather than an empty string
            widths[column] = std::max(widths[column], shownWidth(value));
            const lxw_error code = writeCell(static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), value,
                                             captions ? KvGridText::Kind::Text : grid.kind(column), format);
            if (code != LXW_NO_ERROR) {
                if (error)
                    *error = QStringLiteral("第 %1 行第 %2 列：").arg(row + 1).arg(column + 1) + libraryError(code);
                return false;
            }
        }
        return true;
    };
    if (!writeRow(0, grid.Captions, bold, true))
        return false;
    for (int row = 0; row < grid.Rows.size(); ++row) {
        if (!writeRow(row + 1, grid.Rows.at(row), nullptr, false))
            return false;
    }
    for (int column = 0; column < widths.size(); ++column) {
        const double width = std::clamp(widths.at(column) + 2, 8, 60);
        const lxw_error code = worksheet_set_column(sheet, static_cast<lxw_col_t>(column),
                                                    static_cast<lxw_col_t>(column), width, nullptr);
        if (code != LXW_NO_ERROR) {
            if (error)
                *error = libraryError(code);
            return false;
        }
    }
    return true;
}

} // namespace

namespace KvXlsx {

QString sheetName(const QString &title)
{
    QString name;
    for (const QChar c : title) {
        // Excel refuses these in a worksheet name; control characters have no place there.
        const bool refused = QStringView(u"[]:*?/\\").contains(c) || c.unicode() < 0x20;
        name += refused ? QLatin1Char('_') : c;
    }
    // Excel's limit counts UTF-16 units, libxlsxwriter's counts characters: 31 units satisfy
    // both. A surrogate pair is not cut in half.
    if (name.size() > 31) {
        name.truncate(31);
        if (name.back().isHighSurrogate())
            name.chop(1);
    }
    // Nor may a name start or end with an apostrophe.
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    if (name.trimmed().isEmpty())
        return QStringLiteral("Sheet1");
    // Excel keeps "History" for its own change tracking and reports such a file as damaged.
    if (name.compare(QLatin1String("History"), Qt::CaseInsensitive) == 0)
        name += QLatin1Char('_');
    return name;
}

bool write(const KvGridText &grid, const QString &title, const QString &fileName, QString *error)
{
    // libxlsxwriter writes only to a named file, straight into it: it goes to a private
    // folder first, and reaches the destination through QSaveFile, as the CSV does.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        if (error)
            *error = folder.errorString();
        return false;
    }
    const QString built = folder.filePath(QStringLiteral("export.xlsx"));
    QByteArray folderName = QFile::encodeName(folder.path());
    lxw_workbook_options options = {};
    options.tmpdir = folderName.data(); // its working files stay in the private folder too
    lxw_workbook *workbook = workbook_new_opt(QFile::encodeName(built).constData(), &options);
    if (!workbook) {
        if (error)
            *error = QStringLiteral("无法创建工作簿");
        return false;
    }
    QString fillError;
    const bool filled = fill(workbook, grid, title, &fillError);
    // Closed in every case: closing is what frees the workbook.
    const lxw_error closed = workbook_close(workbook);
    if (!filled) {
        if (error)
            *error = fillError;
        return false;
    }
    if (closed != LXW_NO_ERROR) {
        if (error)
            *error = libraryError(closed);
        return false;
    }

    QFile source(built);
    if (!source.open(QIODevice::ReadOnly)) {
        if (error)
            *error = source.errorString();
        return false;
    }
    const QByteArray content = source.readAll();
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.write(content);
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace KvXlsx
