#include "KvRuleDataFile.h"

#include "KvText.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <bit>
#include <cstring>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
const QString kBar = QStringLiteral("|");
const QString kLineEnd = QStringLiteral("\r\n");
// Written as it goes: the lines go out in blocks of this size, one buffer used again and
// again (it stays in the cache and needs no fresh memory).
constexpr qsizetype kBlockBytes = 256 * 1024;

// The fields of a row in file order, beside the names the header gives them.
constexpr std::array<QString KvRuleDataRow::*, KvRuleData::FieldCount> kFields = {
    &KvRuleDataRow::OpFlag,      &KvRuleDataRow::LandingType,    &KvRuleDataRow::OrgCode,     &KvRuleDataRow::VltCorpNo,
    &KvRuleDataRow::AcNo,        &KvRuleDataRow::CurCode,        &KvRuleDataRow::TrCode,      &KvRuleDataRow::PayType,
    &KvRuleDataRow::Amt,         &KvRuleDataRow::LandingOrgCode, &KvRuleDataRow::AuthMode,    &KvRuleDataRow::AuthNum,
    &KvRuleDataRow::AuthUserNo1, &KvRuleDataRow::AuthUserNo2,    &KvRuleDataRow::AuthUserNo3,
};

// Four UTF-16 units, little-endian in one word, that are all printable ASCII other than the
// bar. (With every unit under 0x80, the borrow tests find whether any unit is below 0x20 or
// is the bar, exactly.)
inline bool plainUnits(quint64 x)
{
    constexpr quint64 ones = 0x0001000100010001ULL, highs = 0x8000800080008000ULL;
    const quint64 bar = x ^ (0x7C * ones);
    return !((x & (0xFF80 * ones)) | ((x - 0x20 * ones) & ~x & highs) | ((bar - ones) & ~bar & highs));
}

inline void putUnits(char *out, quint64 x)
{
    out[0] = char(x);
    out[1] = char(x >> 16);
    out[2] = char(x >> 32);
    out[3] = char(x >> 48);
}

// Writes a value of n units to `out` as one byte each when all of them are printable ASCII
// other than the bar, as nearly every value is; false, with `out` to be written again, when
// one is not. Short values are read as two overlapping words rather than unit by unit, and
// nothing is read outside the value.
inline bool putPlainAscii(const char16_t *p, qsizetype n, char *out)
{
    if constexpr (std::endian::native != std::endian::little)
        return false;
    if (n >= 4) {
        qsizetype i = 0;
#if defined(__SSE2__)
        // Eight units at a time: the signed compares also refuse the units of 0x8000 and up.
        const __m128i below = _mm_set1_epi16(0x20), above = _mm_set1_epi16(0x7E), barUnits = _mm_set1_epi16(0x7C);
        auto put8 = [&](qsizetype at) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at));
            const __m128i bad = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi16(x, below), _mm_cmpgt_epi16(x, above)),
                                             _mm_cmpeq_epi16(x, barUnits));
            if (_mm_movemask_epi8(bad))
                return false;
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out + at), _mm_packus_epi16(x, x));
            return true;
        };
        if (n >= 8) {
            for (; n - i >= 8; i += 8) {
                if (!put8(i))
                    return false;
            }
            return i == n || put8(n - 8); // the last units again, overlapping
        }
#endif
        for (; n - i >= 4; i += 4) {
            quint64 x;
            std::memcpy(&x, p + i, sizeof x);
            if (!plainUnits(x))
                return false;
            putUnits(out + i, x);
        }
        if (i == n)
            return true;
        quint64 x; // the last four units again, overlapping
        std::memcpy(&x, p + n - 4, sizeof x);
        if (!plainUnits(x))
            return false;
        putUnits(out + n - 4, x);
        return true;
    }
    if (n >= 2) {
        // The first two and the last two units (one of them twice when n is 3), the upper
        // half of the word filled with letters.
        quint32 a, b;
        std::memcpy(&a, p, sizeof a);
        std::memcpy(&b, p + n - 2, sizeof b);
        constexpr quint64 letters = 0x0041004100000000ULL;
        if (!plainUnits(a | letters) || !plainUnits(b | letters))
            return false;
        out[0] = char(a);
        out[1] = char(a >> 16);
        out[n - 2] = char(b);
        out[n - 1] = char(b >> 16);
        return true;
    }
    if (n == 1) {
        const char16_t c = p[0];
        if (char16_t(c - 0x20) >= 0x5F || c == u'|')
            return false;
        out[0] = char(c);
    }
    return true;
}

QString headerLine()
{
    return KvRuleData::fieldNames().join(kBar) + kBar;
}

bool fail(KvRuleDataFault &fault, int line, int field, const QString &message)
{
    fault.Line = line;
    fault.Field = field;
    if (line <= 0)
        fault.Message = message;
    else if (field <= 0)
        fault.Message = QStringLiteral("数据文件第%1行：%2").arg(line).arg(message);
    else
        fault.Message = QStringLiteral("数据文件第%1行第%2个字段：%3").arg(line).arg(field).arg(message);
    return false;
}

// The field (from 1) that byte `offset` of a line falls in: one more than the bars before it.
int fieldAt(QByteArrayView line, qsizetype offset)
{
    return int(line.first(qMax<qsizetype>(0, offset)).count('|')) + 1;
}

QString misleadingText(const QString &line)
{
    const qsizetype at = KvText::misleadingAt(line);
    return QStringLiteral("含有文字方向控制符或分行符（%1），不能使用")
        .arg(KvText::codePointName(line.at(at).unicode()));
}

// Splits a line whose every field is followed by a bar. False with the field at fault.
bool splitFields(const QString &line, QStringList &fields, int &faultField, QString &why)
{
    fields = line.split(QLatin1Char('|'));
    // "a|b|" splits into "a", "b", "": the empty tail is what follows the last bar.
    const QString tail = fields.takeLast();
    if (!tail.isEmpty()) {
        faultField = int(fields.size()) + 1;
        why = QStringLiteral("字段后缺少“|”");
        return false;
    }
    if (fields.size() != KvRuleData::FieldCount) {
        faultField = fields.size() < KvRuleData::FieldCount ? int(fields.size()) + 1 : KvRuleData::FieldCount + 1;
        why = QStringLiteral("应有%1个字段，实有%2个").arg(KvRuleData::FieldCount).arg(fields.size());
        return false;
    }
    return true;
}
} // namespace

namespace KvRuleData {

const QStringList &fieldNames()
{
    static const QStringList names = {
        QStringLiteral("OP_FLAG"),       QStringLiteral("LUODI_TYPE"),   QStringLiteral("ORG_CODE"),
        QStringLiteral("VLT_CORP_NO"),   QStringLiteral("ACNO"),         QStringLiteral("CUR_CODE"),
        QStringLiteral("TR_CODE"),       QStringLiteral("PAY_TYPE"),     QStringLiteral("AMT"),
        QStringLiteral("LUODI_ORGCODE"), QStringLiteral("AUTH_MODE"),    QStringLiteral("AUTH_NUM"),
        QStringLiteral("AUTH_USERNO1"),  QStringLiteral("AUTH_USERNO2"), QStringLiteral("AUTH_USERNO3"),
    };
    return names;
}

bool read(QByteArrayView bytes, int fieldCount, int recordCount, QList<KvRuleDataRow> &rows, KvRuleDataFault &fault)
{
    rows.clear();
    fault = {};
    auto refuse = [&](int line, int field, const QString &message) {
        rows.clear();
        return fail(fault, line, field, message);
    };
    if (fieldCount != FieldCount)
        return refuse(0, 0, QStringLiteral("每行字段数应为%1，请求给出%2").arg(FieldCount).arg(fieldCount));
    if (recordCount < 0)
        return refuse(0, 0, QStringLiteral("记录数不能为负数：%1").arg(recordCount));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    if (bytes.isEmpty())
        return refuse(1, 0, QStringLiteral("缺少标题行"));

    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    int line = 0;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        ++line;
        // A line runs to the first CR or LF, which must be the CR of a CR LF.
        qsizetype end = pos;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        if (end + 1 >= bytes.size() || bytes[end] != '\r' || bytes[end + 1] != '\n')
            return refuse(line, 0, QStringLiteral("行尾不是回车换行"));
        const QByteArrayView lineBytes = bytes.sliced(pos, end - pos);
        decoder.resetState();
        const QString text = decoder.decode(lineBytes);
        if (decoder.hasError())
            return refuse(line, fieldAt(lineBytes, KvText::invalidUtf8At(lineBytes)),
                          QStringLiteral("不是有效的UTF-8文本"));
        // Rules are shown to their checker and approver: nothing in them may change how the
        // rest is shown.
        if (const qsizetype at = KvText::misleadingUtf8At(lineBytes); at >= 0)
            return refuse(line, fieldAt(lineBytes, at), misleadingText(text));
        pos = end + 2;

        QStringList fields;
        int faultField = 0;
        QString why;
        if (line == 1) {
            if (text == headerLine())
                continue;
            if (!splitFields(text, fields, faultField, why))
                return refuse(1, faultField, QStringLiteral("标题行") + why);
            // Fifteen fields that do not make the header: the first that differs is at fault.
            int f = 0;
            while (f + 1 < FieldCount && fields.at(f) == fieldNames().at(f))
                ++f;
            return refuse(1, f + 1, QStringLiteral("标题应为%1").arg(fieldNames().at(f)));
        }
        if (line - 1 > recordCount)
            return refuse(line, 0, QStringLiteral("记录多于请求给出的%1条").arg(recordCount));
        if (!splitFields(text, fields, faultField, why))
            return refuse(line, faultField, why);
        if (fields.at(0) != OpAdd && fields.at(0) != OpDelete && fields.at(0) != OpChange)
            return refuse(line, 1, QStringLiteral("操作标志应为0、1或2，实为“%1”").arg(fields.at(0).left(20)));
        KvRuleDataRow row;
        for (int f = 0; f < FieldCount; ++f)
            row.*kFields[f] = fields.at(f);
        rows.append(row);
    }
    if (line - 1 < recordCount)
        return refuse(line + 1, 0, QStringLiteral("记录少于请求给出的%1条").arg(recordCount));
    return true;
}

} // namespace KvRuleData

KvRuleDataWriter::KvRuleDataWriter()
{
    const QByteArray header = (headerLine() + kLineEnd).toUtf8();
    m_utf8 = header;
    m_used = header.size();
}

KvRuleDataWriter::~KvRuleDataWriter()
{
    if (m_encoding) { // begun, never finished
        m_file.reset();
        QFile::remove(m_path);
    }
}

bool KvRuleDataWriter::begin(const QString &path, const KvTextEncoding &encoding, QString *error)
{
    m_path = path;
    m_encoding = encoding;
    m_error.clear();
    if (encoding.Encoding != QStringConverter::Utf8)
        return true; // kept in memory, saved by finish()
    m_file = std::make_unique<QFile>(path);
    const QByteArray preamble = encoding.preamble();
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)
        || m_file->write(preamble) != preamble.size()) {
        if (error)
            *error = path + QStringLiteral(": ") + m_file->errorString();
        m_file.reset();
        m_encoding.reset();
        QFile::remove(path);
        return false;
    }
    writeHeld();
    // One block's room, taken once: the buffer is not grown line by line while it fills.
    if (m_utf8.size() < kBlockBytes + kBlockBytes / 4)
        m_utf8.resize(kBlockBytes + kBlockBytes / 4);
    return true;
}

void KvRuleDataWriter::writeHeld()
{
    if (m_error.isEmpty() && m_file->write(m_utf8.constData(), m_used) != m_used)
        m_error = m_path + QStringLiteral(": ") + m_file->errorString();
    m_used = 0;
}

bool KvRuleDataWriter::finish(QString *error)
{
    if (!m_encoding)
        return true;
    bool ok = true;
    if (m_file) {
        writeHeld();
        m_file->close();
        if (m_error.isEmpty() && m_file->error() != QFileDevice::NoError)
            m_error = m_path + QStringLiteral(": ") + m_file->errorString();
        m_file.reset();
        ok = m_error.isEmpty();
    } else {
        ok = save(m_path, *m_encoding, &m_error);
    }
    if (!ok) {
        QFile::remove(m_path);
        if (error)
            *error = m_error;
    }
    m_encoding.reset();
    return ok;
}

KvRuleDataWriter::Fields KvRuleDataWriter::fieldsOf(const KvRuleDataRow &row)
{
    Fields fields;
    for (int f = 0; f < KvRuleData::FieldCount; ++f)
        fields[f] = row.*kFields[f];
    return fields;
}

bool KvRuleDataWriter::append(const KvRuleDataRow &row, KvRuleDataFault *fault)
{
    return append(fieldsOf(row), fault);
}

namespace {
// Room a line of these fields needs at its longest (three bytes per UTF-16 unit).
qsizetype mostLineBytes(const KvRuleDataWriter::Fields &fields)
{
    qsizetype most = 2;
    for (const QStringView value : fields)
        most += 3 * value.size() + 1;
    return most;
}

// Writes one line of `fields` to `out` (room for mostLineBytes) and returns its length; -1,
// with the 0-based field in `badField`, when a value holds "|", CR or LF.
qsizetype putLine(const KvRuleDataWriter::Fields &fields, char *const begin, int *badField)
{
    char *out = begin;
    for (int f = 0; f < KvRuleData::FieldCount; ++f) {
        const char16_t *p = fields[f].utf16();
        const char16_t *const end = p + fields[f].size();
        if (putPlainAscii(p, fields[f].size(), out)) {
            out += fields[f].size();
            *out++ = '|';
            continue;
        }
        for (; p != end; ++p) {
            const char16_t c = *p;
            // Printable ASCII other than the bar, as nearly every value is: one byte each.
            if (char16_t(c - 0x20) < 0x5F && c != u'|') {
                *out++ = char(c);
                continue;
            }
            if (c < 0x80) {
                if (c == u'|' || c == u'\r' || c == u'\n') {
                    *badField = f;
                    return -1;
                }
                *out++ = char(c);
            } else if (c < 0x800) {
                *out++ = char(0xC0 | (c >> 6));
                *out++ = char(0x80 | (c & 0x3F));
            } else if (QChar::isHighSurrogate(c) && p + 1 != end && QChar::isLowSurrogate(p[1])) {
                const char32_t u = QChar::surrogateToUcs4(c, p[1]);
                ++p;
                *out++ = char(0xF0 | (u >> 18));
                *out++ = char(0x80 | ((u >> 12) & 0x3F));
                *out++ = char(0x80 | ((u >> 6) & 0x3F));
                *out++ = char(0x80 | (u & 0x3F));
            } else {
                // A lone surrogate has no UTF-8 form: the replacement character stands in.
                const char16_t v = QChar::isSurrogate(c) ? char16_t(0xFFFD) : c;
                *out++ = char(0xE0 | (v >> 12));
                *out++ = char(0x80 | ((v >> 6) & 0x3F));
                *out++ = char(0x80 | (v & 0x3F));
            }
        }
        *out++ = '|';
    }
    *out++ = '\r';
    *out++ = '\n';
    return out - begin;
}
} // namespace

bool KvRuleDataWriter::append(const Fields &fields, KvRuleDataFault *fault)
{
    // Straight into the buffer: the lines of a large batch are written without a string per
    // field or per line.
    int badField = 0;
    const qsizetype length = putLine(fields, room(mostLineBytes(fields)), &badField);
    if (length < 0) {
        if (fault) {
            fault->Line = m_records + 2;
            fault->Field = badField + 1;
            fault->Message = QStringLiteral("第%1条规则的%2含有“|”、回车或换行，无法写入数据文件")
                                 .arg(m_records + 1)
                                 .arg(KvRuleData::fieldNames().at(badField));
        }
        return false; // nothing of the line counts: m_used stays
    }
    took(length, 1);
    return true;
}

bool KvRuleDataWriter::encodeLine(const Fields &fields, QByteArray &line, int *badField)
{
    line.resize(mostLineBytes(fields));
    int bad = 0;
    const qsizetype length = putLine(fields, line.data(), &bad);
    if (length < 0) {
        line.clear();
        if (badField)
            *badField = bad;
        return false;
    }
    line.truncate(length);
    return true;
}

bool KvRuleDataWriter::appendLines(QByteArrayView lines, int count)
{
    const qsizetype n = lines.size();
    if (count < 1 || n < 2 || lines[n - 2] != '\r' || lines[n - 1] != '\n')
        return false;
    if (m_file && n >= kBlockBytes / 2) {
        // A long run goes to the file as it stands, after what is held: no copy of it is made.
        writeHeld();
        if (m_error.isEmpty() && m_file->write(lines.data(), n) != n)
            m_error = m_path + QStringLiteral(": ") + m_file->errorString();
        m_records += count;
    } else {
        std::memcpy(room(n), lines.data(), size_t(n));
        took(n, count);
    }
    return true;
}

char *KvRuleDataWriter::room(qsizetype bytes)
{
    if (m_utf8.size() < m_used + bytes)
        m_utf8.resize(std::max(m_used + bytes, 2 * m_utf8.size()));
    return m_utf8.data() + m_used;
}

void KvRuleDataWriter::took(qsizetype bytes, int records)
{
    m_used += bytes;
    m_records += records;
    if (m_file && m_used >= kBlockBytes)
        writeHeld();
}

void KvRuleDataWriter::reserve(qsizetype chars)
{
    if (!m_file && m_utf8.size() < m_used + chars)
        m_utf8.resize(m_used + chars);
}

QString KvRuleDataWriter::text() const
{
    return QString::fromUtf8(m_utf8.constData(), m_used);
}

bool KvRuleDataWriter::save(const QString &path, const KvTextEncoding &encoding, QString *error) const
{
    const QByteArrayView utf8(m_utf8.constData(), m_used);
    QByteArray converted;
    QByteArrayView body = utf8;
    if (encoding.Encoding != QStringConverter::Utf8) {
        converted = encoding.encode(text());
        body = converted;
    }
    const QByteArray preamble = encoding.preamble();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(preamble) != preamble.size()
        || file.write(body.constData(), body.size()) != body.size() || !file.flush()) {
        if (error)
            *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    file.close();
    return true;
}
