#include "KvServerFixture.h"

#include "KvFiles.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

KvRequest makeTrade(const QString &trCode, const Fields &body, const QString &session, const QByteArray &formData,
                    const QString &reqNo)
{
    KvRequest request;
    request.doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), trCode);
    request.doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("req_no"),
                                    reqNo.isEmpty() ? KvFiles::newRequestNumber() : reqNo);
    if (!session.isEmpty())
        request.doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("session"), session);
    for (const auto &field : body)
        request.doc.AppendChildNode(QStringLiteral("body"), field.first, field.second);
    request.formData = formData;
    return request;
}

QByteArray encodeTrade(const QString &trCode, const Fields &body, const QString &session,
                       const QByteArray &formData, const QString &reqNo)
{
    return KvWire::encodeRequest(makeTrade(trCode, body, session, formData, reqNo));
}

QString head(const KvAnswer &answer, const QString &name)
{
    return answer.doc.GetChildNodeText(QStringLiteral("head"), name);
}

QString body(const KvAnswer &answer, const QString &name)
{
    return answer.doc.GetChildNodeText(QStringLiteral("body"), name);
}

void ServerTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    KvServerOptions options;
    options.passwordIterations = 1000;
    server = std::make_unique<KvServer>(options);
    QString error;
    ASSERT_TRUE(server->open(dir.filePath(QStringLiteral("kv.db")), QString(), &error)) << error;
}

KvAnswer ServerTest::call(const QString &trCode, const Fields &fields, const QString &session,
                          const QByteArray &formData, const QString &reqNo)
{
    return send(makeTrade(trCode, fields, session, formData, reqNo));
}

KvAnswer ServerTest::send(const KvRequest &request)
{
    KvAnswer answer;
    QString error;
    EXPECT_TRUE(KvWire::decodeAnswer(server->handle(KvWire::encodeRequest(request)), answer, &error)) << error;
    return answer;
}

QString ServerTest::login(const QString &userNo)
{
    const KvAnswer answer = call(QStringLiteral("900001"), {{"user_no", userNo}, {"password", "123456"}});
    EXPECT_TRUE(answer.ok()) << userNo << ": " << answer.errorText();
    return head(answer, QStringLiteral("session"));
}

KvAnswer ServerTest::step(const QString &session, const KvAnswer &submitted, const QString &stepName)
{
    return call(QStringLiteral("900010"),
                {{"serial_no", head(submitted, "serial_no")},
                 {"tr_acdt", head(submitted, "tr_acdt")},
                 {"step", stepName},
                 {"message", QStringLiteral("测试意见")}},
                session);
}

KvAnswer ServerTest::submitLimits(const QString &session, const QString &inbank, const QString &outbank,
                                  const Fields &earlier, const QByteArray &formData)
{
    Fields fields = earlier;
    fields << qMakePair(QStringLiteral("inbank_amt"), inbank) << qMakePair(QStringLiteral("outbank_amt"), outbank);
    return call(QStringLiteral("542009"), fields, session, formData);
}

void ServerTest::allowSeveralPendingLimitChanges()
{
    execSql("INSERT INTO sys_config (name, value) VALUES ('limit_one_pending', '0')");
}

void ServerTest::execSql(const QString &statement)
{
    const QString name = QStringLiteral("test-admin");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dir.filePath(QStringLiteral("kv.db")));
        ASSERT_TRUE(db.open()) << db.lastError().text();
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(statement)) << query.lastError().text() << " in " << statement;
    }
    QSqlDatabase::removeDatabase(name);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
