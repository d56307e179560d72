#pragma once

#include "KvWire.h"

// A failure answer with its result code, the text the user sees and the detail.
KvAnswer kvFailureAnswer(const QString &code, const QString &text, const QString &cause);
// The answer to request bytes that are not a request document.
KvAnswer kvMalformedRequestAnswer(const QString &why);
