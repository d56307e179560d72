#pragma once

#include "KvWire.h"

// A failure answer with its result code, the text the user sees and the detail.
KvAnswer kvFailureAnswer(const QString &code, const QString &text, const QString &cause);
// The answer to request bytes that are not a request document.
KvAnswer kvMalformedRequestAnswer(const QString &why);

// A fault of the server that its caller is not shown (a database's or library's own text, a
// path): logged on one line with what happened, under a new incident number (the time and
// eight random hex digits, "20240315103000-7f3a9c21"), which is returned. The answer then
// carries only the number (kvIncidentCause), by which the log finds the cause.
QString kvLogIncident(const QString &what, const QString &cause);
QString kvIncidentCause(const QString &incident);
