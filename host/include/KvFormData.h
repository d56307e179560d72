#pragma once

// Screen data files: a submitted screen's controls kept with its transaction, so that the
// approval flow's later steps and the views show exactly what was submitted.
//
// Format (UTF-8 XML):
//   <form name="frmX">
//     <control name="edtName" kind="edit" text="…"/>
//     <control name="edtCorp" kind="buttonedit" text="…" code="…"/>
//     <control name="edtAmt" kind="numeric" value="1234.5" blank="0"/>
//     <control name="dteStart" kind="date" value="20240131"/>
//     <control name="cbbType" kind="combo" index="2" value="1" text="…"/>
//     <control name="edtTrade" kind="codeselect" index="0" text="…">
//       <item code="…" text="…"/>…</control>
//     <control name="mmoComment" kind="memo" text="…"/>
//     <control name="chkX" kind="check" checked="1"/>
//     <control name="grdList" kind="grid"><row><cell>…</cell>…</row>…</control>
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
