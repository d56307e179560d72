#pragma once

#include "KvWire.h"

#include <QByteArray>

// What people read of a request must show what was sent (see KvText): text that is not UTF-8,
// or that holds a character changing how the rest is shown, is refused with "2002" naming the
// field, before anything is stored.
namespace KvTextCheck {
// Every head and body field of the request, and the data file's name.
void requireRequest(const KvRequest &request);
// An unpacked screen data file, which the checker's screen restores control by control: its
// text and attribute values, references included.
void requireFormData(const QByteArray &xml);
} // namespace KvTextCheck
