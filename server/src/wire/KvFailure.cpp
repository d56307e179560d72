/*
 * Builds failure answers that carry a result code, and logs server faults under incident numbers.
 * kvFailureAnswer starts from KvAnswer::failure and then sets the head's ret_code. kvLogIncident
 * writes the fault as one warning line and returns a number, which kvIncidentCause wraps as the
 * only cause the answer shows.
 */
#include "KvFailure.h"

#include "KvTradeError.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QtDebug>

KvAnswer kvFailureAnswer(const QString &code, const QString &text, const QString &cause)
{
    KvAnswer answer = KvAnswer::failure(text, cause);
    // Set after failure() builds the answer, so the answer carries the given code.
    answer.doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("ret_code"), code);
    return answer;
}

KvAnswer kvMalformedRequestAnswer(const QString &why)
{
    return kvFailureAnswer(KvRet::Malformed, QStringLiteral("请求报文格式错误"), why);
}

QString kvLogIncident(const QString &what, const QString &cause)
{
    // Second-resolution time plus a zero-padded random 32-bit value in hex makes two incidents in
    // the same second unlikely to share a number.
    const QString incident = QStringLiteral("%1-%2")
                                 .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")))
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    // One line, whatever the cause holds (a database's messages run over several).
    qWarning("kvserver: incident %s: %s: %s", qUtf8Printable(incident), qUtf8Printable(what.simplified()),
             qUtf8Printable(cause.simplified()));
    return incident;
}

QString kvIncidentCause(const QString &incident)
{
    return QStringLiteral("事件号%1").arg(incident);
}
