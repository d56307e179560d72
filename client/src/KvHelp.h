#pragma once

// The help pages that ship inside the client (Qt resources under ":/help"), one per help
// topic: "<topic>.html". A page names its short summary in <meta name="summary"> and, where a
// step of the flow needs its own, in <meta name="summary-<action kind>">; the screens' hint
// strips show it.

#include "KvTypes.h"

#include <QString>

namespace KvHelp {
// The page's resource path, empty when the topic has none.
QString pagePath(const QString &topic);
QString pageHtml(const QString &topic);
// The summary for a screen opened with `kind`: the kind's own, else the page's; empty when
// the topic has no page.
QString summary(const QString &topic, TActionKind kind);
// The page of the client itself (function list, inbox, re-login).
inline const QString ClientTopic = QStringLiteral("KvClient");
} // namespace KvHelp
