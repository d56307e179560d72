/*
 * Helpers shared by benchmarks that call an in-process server. trade builds a request's head and
 * ordered body, logIn sends trade 900001 through it and returns the session from the answer's
 * head, and die stops the run.
 */
#include "BenchServer.h"

#include <cstdio>
#include <cstdlib>

namespace Bench {

void die(const QString &what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(1);
}

KvRequest trade(const QString &trCode, const QList<QPair<QString, QString>> &body, const QString &session)
{
    // Shared by every call and incremented before use, so requests are numbered bench1, bench2 and
    // so on in call order.
    static int requests = 0;
    KvRequest request;
    request.doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("tr_code"), trCode);
    request.doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("req_no"),
                                    QStringLiteral("bench%1").arg(++requests));
    request.doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("session"), session);
    for (const auto &field : body)
        request.doc.AppendChildNode(KvSection::Body, field.first, field.second);
    return request;
}

QString logIn(KvServer &server, const QString &userNo)
{
    const KvAnswer answer = server.handle(
        trade(QStringLiteral("900001"),
              {{QStringLiteral("user_no"), userNo}, {QStringLiteral("password"), QStringLiteral("123456")}}, {}));
    if (!answer.ok())
        die(QStringLiteral("log-in of %1 failed: %2").arg(userNo, answer.errorText()));
    return answer.doc.GetChildNodeText(KvSection::Head, QStringLiteral("session"));
}

} // namespace Bench
