// kvserver: the cash-management server's trades over HTTP. One route, POST /trade: the body is
// an encoded request, the answer an encoded answer (docs/protocol.md).

#include "KvServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QStandardPaths>
#include <QTextStream>

namespace {

constexpr qint64 MaxRequestBytes = 64 * 1024 * 1024;
constexpr quint16 DefaultPort = 8642;
const QByteArray kContentType = QByteArrayLiteral("application/xml; charset=utf-8");

// "ADDR:PORT", "[v6]:PORT", ":PORT" or "PORT"; the address defaults to loopback.
bool parseListen(const QString &text, QHostAddress &address, quint16 &port)
{
    address = QHostAddress(QHostAddress::LocalHost);
    port = DefaultPort;
    if (text.isEmpty())
        return true;
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    QString host = colon >= 0 ? text.left(colon) : QString();
    const QString portText = colon >= 0 ? text.mid(colon + 1) : text;
    bool ok = false;
    const uint value = portText.toUInt(&ok);
    if (!ok || value > 65535)
        return false;
    port = quint16(value);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    if (!host.isEmpty() && !address.setAddress(host))
        return false;
    return true;
}

QHttpServerResponse errorResponse(const QString &code, const QString &text, const QString &cause,
                                  QHttpServerResponse::StatusCode status)
{
    KvAnswer answer = KvAnswer::failure(text, cause);
    answer.doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("ret_code"), code);
    return QHttpServerResponse(kContentType, KvWire::encodeAnswer(answer), status);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kvserver"));
    QCoreApplication::setOrganizationName(QStringLiteral("kv"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Landing approval cash-management server (HTTP)"));
    parser.addHelpOption();
    const QCommandLineOption listenOption(QStringLiteral("listen"),
        QStringLiteral("Address and port to listen on (default 127.0.0.1:%1; port 0 picks a free one).").arg(DefaultPort),
        QStringLiteral("ADDR:PORT"));
    const QCommandLineOption dbOption(QStringLiteral("db"),
        QStringLiteral("SQLite file, or postgresql://user@host:port/name (default: kvserver.db in the data folder)."),
        QStringLiteral("PATH|URL"));
    const QCommandLineOption filesOption(QStringLiteral("files"),
        QStringLiteral("Folder of data files and screen data files (default: beside the SQLite file)."),
        QStringLiteral("DIR"));
    const QCommandLineOption passwordOption(QStringLiteral("demo-password"),
        QStringLiteral("Password of the demo users when the demo data is first seeded (default: environment"
                       " KV_DEMO_PASSWORD, else 123456). Prefer the environment: options are visible to other"
                       " local users."),
        QStringLiteral("PASSWORD"));
    parser.addOptions({listenOption, dbOption, filesOption, passwordOption});
    parser.process(app);

    QTextStream err(stderr);
    QHostAddress address;
    quint16 port = 0;
    if (!parseListen(parser.value(listenOption), address, port)) {
        err << "kvserver: bad --listen value: " << parser.value(listenOption) << Qt::endl;
        return 2;
    }

    KvServerOptions options;
    const QString envPassword = qEnvironmentVariable("KV_DEMO_PASSWORD");
    if (parser.isSet(passwordOption))
        options.demoPassword = parser.value(passwordOption);
    else if (!envPassword.isEmpty())
        options.demoPassword = envPassword;

    QString database = parser.value(dbOption);
    if (database.isEmpty())
        database = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/kvserver.db");

    KvServer server(options);
    QString error;
    if (!server.open(database, parser.value(filesOption), &error)) {
        err << "kvserver: cannot open the database: " << error << Qt::endl;
        return 1;
    }

    QHttpServer http;
    http.route(QStringLiteral("/trade"), QHttpServerRequest::Method::Post, [&server](const QHttpServerRequest &request) {
        const QByteArray body = request.body();
        if (body.size() > MaxRequestBytes)
            return errorResponse(QStringLiteral("1000"), QStringLiteral("请求报文过大"),
                                 QStringLiteral("%1 bytes, at most %2").arg(body.size()).arg(MaxRequestBytes),
                                 QHttpServerResponse::StatusCode::PayloadTooLarge);
        KvRequest decoded;
        QString why;
        if (!KvWire::decodeRequest(body, decoded, &why))
            return errorResponse(QStringLiteral("1000"), QStringLiteral("请求报文格式错误"), why,
                                 QHttpServerResponse::StatusCode::BadRequest);
        // Failures of the trade itself (session, rights, state) are ordinary answers.
        return QHttpServerResponse(kContentType, KvWire::encodeAnswer(server.handle(decoded)));
    });

    const quint16 bound = http.listen(address, port);
    if (bound == 0) {
        err << "kvserver: cannot listen on " << address.toString() << ":" << port << Qt::endl;
        return 1;
    }
    QTextStream out(stdout);
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(address.toString()) : address.toString();
    out << "kvserver listening on http://" << host << ":" << bound << "/trade" << Qt::endl;
    return app.exec();
}
