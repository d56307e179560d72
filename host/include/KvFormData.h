#pragma once

// Screen data files: a submitted screen's controls kept with its transaction, so that the
// approval flow's later steps and the views show exactly what was submitted. The format, its
// reader and its writer are core's (KvScreenData.h); here a screen's widgets are written into
// it and restored from it. Only named controls are kept. Restoring sets what it finds and
// leaves other controls alone.

#include "KvPublicExport.h"

#include <QByteArray>
#include <QString>

class QWidget;

namespace KvFormData {
KVPUBLIC_EXPORT QByteArray save(const QWidget *form);
// False with `error` on malformed input; nothing is restored then.
KVPUBLIC_EXPORT bool restore(QWidget *form, const QByteArray &xml, QString *error = nullptr);
} // namespace KvFormData
