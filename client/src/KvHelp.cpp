/*
 * Resolves help topics to HTML pages among the Qt resources under ":/help", keeps each page's text
 * for the rest of the process, and pulls short summaries out of the page's meta tags. pageHtml
 * goes through pagePath, which turns away non-bare topics and missing pages before anything is
 * read. summary prefers the action kind's own tag and falls back to the page's general one.
 */
#include "KvHelp.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace {
// Pages are small and read-only: each is read once.
const QString &cachedHtml(const QString &path)
{
    // A page that fails to open is cached as empty too, so it is not tried again.
    static QHash<QString, QString> pages;
    auto it = pages.find(path);
    if (it == pages.end()) {
        QFile file(path);
        QString html;
        if (file.open(QIODevice::ReadOnly))
            html = QString::fromUtf8(file.readAll());
        it = pages.insert(path, html);
    }
    return it.value();
}

QString meta(const QString &html, const QString &name)
{
    // Matches only a tag with name before content, both in double quotes. The name is escaped, so
    // a "." or "-" in it matches literally.
    const QRegularExpression pattern(
        QStringLiteral("<meta\\s+name=\"%1\"\\s+content=\"([^\"]*)\"").arg(QRegularExpression::escape(name)));
    return pattern.match(html).captured(1).trimmed();
}
} // namespace

namespace KvHelp {

QString pagePath(const QString &topic)
{
    // A topic is a bare name; anything else would reach outside the pages.
    static const QRegularExpression bare(QStringLiteral("^[A-Za-z0-9_]+$"));
    // "../x" or "a.b" fails the pattern and yields an empty path before any path is built.
    if (!bare.match(topic).hasMatch())
        return QString();
    const QString path = QStringLiteral(":/help/") + topic + QStringLiteral(".html");
    return QFile::exists(path) ? path : QString();
}

QString pageHtml(const QString &topic)
{
    const QString path = pagePath(topic);
    return path.isEmpty() ? QString() : cachedHtml(path);
}

QString summary(const QString &topic, TActionKind kind)
{
    const QString html = pageHtml(topic);
    if (html.isEmpty())
        return QString();
    const QString own = meta(html, QStringLiteral("summary-%1").arg(kind));
    // An empty or missing kind-specific summary falls back to the plain "summary" tag.
    return own.isEmpty() ? meta(html, QStringLiteral("summary")) : own;
}

} // namespace KvHelp
