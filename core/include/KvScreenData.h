#pragma once

// Screen data files: the named controls of a submitted screen as XML, kept with its
// transaction so that the approval flow's later steps and the views show what was submitted.
// The host writes them from a screen's widgets and restores a screen from them; the server
// reads them to compare what the screen showed with what the request asks for. One reader and
// one writer, here, serve all of them.
//
//   <form name="frmX">
//     <control name="edtName" kind="edit"><text>…</text></control>
//     <control name="edtCorp" kind="buttonedit"><text>…</text><code>…</code></control>
//     <control name="edtAmt" kind="numeric"><value>1234.5</value><blank>0</blank></control>
//     <control name="dteStart" kind="date"><value>20240131</value></control>
//     <control name="cbbType" kind="combo"><index>2</index><value>1</value><text>…</text>
//       <item code="…">text</item>…</control>
//     <control name="edtTrade" kind="codeselect"><index>0</index><text>…</text>
//       <item code="…">text</item>…</control>
//     <control name="mmoComment" kind="memo"><text>…</text></control>
//     <control name="chkX" kind="check"><checked>1</checked></control>
//     <control name="grdList" kind="grid"><row><cell col="colX">…</cell>…</row>…</control>
//   </form>
//
// Values are element text, so line breaks and markup characters survive. The reader takes
// nothing else: no document type or entity, every control named once with a kind, a value
// element once per control, a cell once per row, text only where a value stands. A file that
// says one thing twice would let what is checked and what is shown be two different things.

#include "KvCoreExport.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>

// One control of a screen data file.
struct KVCORE_EXPORT KvScreenControl
{
    // One grid row: its cells as (column, text), in file order; a column the row leaves out
    // keeps the grid's default.
    using Row = QList<QPair<int, QString>>;

    QString Name;
    QString Kind;                          // "edit", "combo", "grid", … (see above)
    QList<QPair<QString, QString>> Values; // "text", "code", "value", "index", … in file order
    QList<QPair<QString, QString>> Items;  // a list's entries: code, text
    QStringList Columns;                   // a grid's columns, as its rows name them
    QList<Row> Rows;

    // The value element's text; empty when the control has none.
    QString value(QStringView key) const;
    bool hasValue(QStringView key) const;
    // The cell of `column` (an index into Columns) in `row`; empty, with `present` false,
    // when the row leaves it out.
    QString cell(int row, int column, bool *present = nullptr) const;
};

class KVCORE_EXPORT KvScreenData
{
public:
    QString FormName;
    QList<KvScreenControl> Controls; // in file order

    // The control of that name, or null.
    const KvScreenControl *control(QStringView name) const;

    // Reads a screen data file (unpacked, at most KvFiles::MaxFormDataBytes). False with
    // `error` (for people, naming what is wrong) on anything but the form above; `out` is
    // then empty.
    static bool read(QByteArrayView xml, KvScreenData &out, QString *error = nullptr);
};

// Writes a screen data file as the reader takes it: a control at a time, values, list entries
// and grid rows in the order given. Every character a value holds is written so that the
// reader gives it back (control characters as references), U+0000 alone as U+FFFD.
class KVCORE_EXPORT KvScreenDataWriter
{
public:
    explicit KvScreenDataWriter(const QString &formName);
    KvScreenDataWriter(const KvScreenDataWriter &) = delete;
    KvScreenDataWriter &operator=(const KvScreenDataWriter &) = delete;

    void beginControl(const QString &name, const QString &kind);
    void value(const QString &key, const QString &text);
    void item(const QString &code, const QString &text);
    void beginRow();
    void cell(const QString &column, const QString &text);
    void endRow();
    void endControl();
    // A whole control as the reader gave it.
    void control(const KvScreenControl &control);

    // The file; the writer is done then.
    QByteArray finish();

private:
    QByteArray m_bytes;
};
