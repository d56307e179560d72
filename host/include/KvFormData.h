#pragma once

// Screen data files: a submitted screen's controls kept with its transaction, so that the
// approval flow's later steps and the views show exactly what was submitted.
//
// Format (UTF-8 XML), one element per named control, values as element text so that line
// breaks and markup characters survive:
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
// Only named controls are kept. Restoring sets what it finds and leaves other controls alone.

#include "KvPublicExport.h"

#include <QByteArray>
#include <QString>

class QWidget;

namespace KvFormData {
KVPUBLIC_EXPORT QByteArray save(const QWidget *form);
// False with `error` on malformed input; the controls found before the fault keep their
// restored values.
KVPUBLIC_EXPORT bool restore(QWidget *form, const QByteArray &xml, QString *error = nullptr);
} // namespace KvFormData
