// kvserver under load: many clients at once, each over its own keep-alive HTTP connection,
// each sending a fixed number of trades as the demo companies' users would: a payment
// submitted by the maker, checked by the checker, approved by the approver, looked up by the
// maker, and the limits queried. Prints "name: value" lines for one database; bench/load runs
// it on SQLite and on a throwaway PostgreSQL.
//
//   kv_load_bench --server PROGRAM --db DATABASE --label NAME [--clients N] [--trades N]
//                 [--server-arg ARG]... [--slowloris N]
//
// With --slowloris, N connections from another loopback address (127.0.0.2) send part of a
// request head and trickle the rest a byte at a time for as long as the clients run; each one
// the server closes is opened again a second later, as a patient attacker would.

#include "KvFiles.h"
#include "KvHostContract.h"
#include "KvLimitContract.h"
#include "KvPaymentContract.h"
#include "KvProtocol.h"
#include "KvWire.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <chrono>
#include <cstdio>
#include <cerrno>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int TimeoutMs = 120000;
const QString DemoPassword = QStringLiteral("load-bench-pass");

[[noreturn]] void die(const QString &what)
{
    std::fprintf(stderr, "kv_load_bench: %s\n", qPrintable(what));
    std::exit(1);
}

using Fields = QList<QPair<QString, QString>>;

// One keep-alive connection, used from one thread with blocking waits.
class Client
{
public:
    explicit Client(const QUrl &url) : m_url(url) { }

    // The answer to one trade; false with `error` when there was none (transport, status).
    bool trade(const QString &trCode, const Fields &body, const QString &session, const QString &reqNo,
               const QByteArray &formData, KvAnswer &answer, QString &error)
    {
        KvRequest request;
        request.doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("tr_code"), trCode);
        request.doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("req_no"), reqNo);
        if (!session.isEmpty())
            request.doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("session"), session);
        for (const auto &field : body)
            request.doc.AppendChildNode(KvSection::Body, field.first, field.second);
        request.formData = formData;
        const QByteArray payload = KvWire::encodeRequest(request);
        QByteArray reply;
        int status = 0;
        if (!exchange(payload, status, reply, error))
            return false;
        if (status != 200) {
            error = QStringLiteral("HTTP %1").arg(status);
            return false;
        }
        return KvWire::decodeAnswer(reply, answer, &error);
    }

private:
    bool exchange(const QByteArray &payload, int &status, QByteArray &reply, QString &error)
    {
        // One retry on a fresh connection when a kept-alive one was closed meanwhile.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (m_socket.state() != QAbstractSocket::ConnectedState) {
                m_socket.abort();
                m_socket.connectToHost(m_url.host(), quint16(m_url.port()));
                if (!m_socket.waitForConnected(TimeoutMs)) {
                    error = m_socket.errorString();
                    return false;
                }
            } else if (attempt > 0) {
                break;
            }
            QByteArray head = "POST " + m_url.path().toLatin1() + " HTTP/1.1\r\nHost: " + m_url.host().toLatin1()
                + "\r\nContent-Type: application/xml; charset=utf-8\r\nContent-Length: "
                + QByteArray::number(payload.size()) + "\r\n\r\n";
            m_socket.write(head + payload);
            if (readReply(status, reply, error))
                return true;
            m_socket.abort();
            if (m_in.isEmpty() && attempt == 0 && m_served > 0)
                continue;
            return false;
        }
        return false;
    }

    bool readReply(int &status, QByteArray &reply, QString &error)
    {
        m_in.clear();
        qsizetype headEnd = -1;
        while ((headEnd = m_in.indexOf("\r\n\r\n")) < 0) {
            if (!m_socket.waitForReadyRead(TimeoutMs)) {
                error = QStringLiteral("no answer head: ") + m_socket.errorString();
                return false;
            }
            m_in += m_socket.readAll();
        }
        const QByteArray head = m_in.left(headEnd);
        status = head.mid(9, 3).toInt();
        static const QRegularExpression lengthField(QStringLiteral("\\r\\ncontent-length:\\s*([0-9]+)"),
                                                    QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = lengthField.match(QString::fromLatin1(head));
        if (!match.hasMatch()) {
            error = QStringLiteral("answer without Content-Length");
            return false;
        }
        const qint64 length = match.captured(1).toLongLong();
        while (m_in.size() - headEnd - 4 < length) {
            if (!m_socket.waitForReadyRead(TimeoutMs)) {
                error = QStringLiteral("answer body cut short: ") + m_socket.errorString();
                return false;
            }
            m_in += m_socket.readAll();
        }
        reply = m_in.mid(headEnd + 4, length);
        if (head.toLower().contains("connection: close"))
            m_socket.disconnectFromHost();
        ++m_served;
        return true;
    }

    QUrl m_url;
    QTcpSocket m_socket;
    QByteArray m_in;
    int m_served = 0;
};

QString headOf(const KvAnswer &answer, const char *name)
{
    return answer.doc.GetChildNodeText(KvSection::Head, QString::fromLatin1(name));
}

QString bodyOf(const KvAnswer &answer, const char *name)
{
    return answer.doc.GetChildNodeText(KvSection::Body, QString::fromLatin1(name));
}

struct Company
{
    QString maker, checker, approver, acno;
    QString makerSession, checkerSession, approverSession;
};

struct Submitted
{
    int company = 0;
    QString serialNo, trAcdt;
};

struct Outcome
{
    std::vector<double> latenciesMs;
    std::vector<Submitted> submitted;
    int errors = 0;
    QString firstError;
};

Fields payment(const Company &company, int i)
{
    using namespace KvPaymentContract;
    return {{Acno, company.acno},
            {CurCode, QStringLiteral("01")},
            {Amt, QStringLiteral("%1.%2").arg(1 + i % 900).arg(i % 100, 2, 10, QLatin1Char('0'))},
            {OppAcno, QStringLiteral("6222%1").arg(i, 8, 10, QLatin1Char('0'))},
            {OppAcname, QStringLiteral("压力测试收款单位")},
            {OppCurCode, QStringLiteral("01")},
            {OppBankName, QStringLiteral("某某银行")},
            {Purpose, QStringLiteral("货款")},
            {Postscript, QStringLiteral("压力测试")},
            {PayType, PayTypeCode::InBank}};
}

// The payment screen's data file showing the payment, as the screen sends it along.
QByteArray paymentScreen(const Fields &body)
{
    QHash<QString, QString> shown = {{QStringLiteral("tr_code"), KvPaymentContract::InBankTransfer}};
    for (const auto &field : body)
        shown.insert(field.first, field.second);
    return KvFiles::gzip(KvScreenCheck::screenFor(KvPaymentContract::screen(), shown));
}

// One client's trades: rounds of submit, check, approve, look up, query limits.
void runClient(const QUrl &url, int index, int trades, const std::vector<Company> &companies, Outcome &out)
{
    Client client(url);
    const int companyIndex = index % int(companies.size());
    const Company &company = companies[size_t(companyIndex)];
    Submitted current;
    auto fail = [&](const QString &what) {
        if (out.errors++ == 0)
            out.firstError = what;
    };
    for (int i = 0; i < trades; ++i) {
        const QString reqNo =
            QStringLiteral("L%1N%2").arg(index, 3, 10, QLatin1Char('0')).arg(i, 5, 10, QLatin1Char('0'));
        const Fields serial = {{KvHostContract::SerialNo, current.serialNo}, {KvHostContract::TrAcdt, current.trAcdt}};
        QString trCode, session;
        Fields body;
        QByteArray formData;
        const int step = i % 5;
        if (step > 0 && step < 4 && current.serialNo.isEmpty())
            continue; // the submission of this round failed; counted already
        switch (step) {
        case 0:
            trCode = KvPaymentContract::InBankTransfer;
            body = payment(company, index * trades + i);
            session = company.makerSession;
            formData = paymentScreen(body);
            break;
        case 1:
        case 2:
            trCode = KvHostTrade::FlowStep;
            body = serial;
            body << qMakePair(KvHostContract::Step, step == 1 ? QStringLiteral("check") : QStringLiteral("approve"));
            session = step == 1 ? company.checkerSession : company.approverSession;
            break;
        case 3:
            trCode = KvHostTrade::Transaction;
            body = serial;
            session = company.makerSession;
            break;
        default:
            trCode = KvLimitContract::Query;
            session = company.makerSession;
            break;
        }
        KvAnswer answer;
        QString error;
        const auto start = std::chrono::steady_clock::now();
        const bool answered = client.trade(trCode, body, session, reqNo, formData, answer, error);
        out.latenciesMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!answered) {
            fail(QStringLiteral("%1: %2").arg(trCode, error));
            current = {};
            continue;
        }
        if (!answer.ok()) {
            fail(QStringLiteral("%1: %2 %3 %4")
                     .arg(trCode, headOf(answer, "ret_code"), answer.errorText(), answer.errorCause()));
            if (step < 3)
                current = {};
            continue;
        }
        if (step == 0) {
            current = {companyIndex, headOf(answer, "serial_no"), headOf(answer, "tr_acdt")};
            out.submitted.push_back(current);
        } else if (step == 3 && bodyOf(answer, "stat") != QLatin1String("9")) {
            fail(QStringLiteral("payment %1 in status %2 after its approval")
                     .arg(current.serialNo, bodyOf(answer, "stat")));
        }
    }
}

// Accepted submissions that are missing or not approved ("9") now.
int countLost(const QUrl &url, const std::vector<Company> &companies, const std::vector<Outcome> &outcomes, int clients)
{
    std::atomic<int> lost{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            Client client(url);
            int n = 0;
            for (const Submitted &s : outcomes[size_t(c)].submitted) {
                KvAnswer answer;
                QString error;
                const bool answered = client.trade(
                    KvHostTrade::Transaction,
                    {{KvHostContract::SerialNo, s.serialNo}, {KvHostContract::TrAcdt, s.trAcdt}},
                    companies[size_t(s.company)].makerSession,
                    QStringLiteral("K%1N%2").arg(c, 3, 10, QLatin1Char('0')).arg(++n), {}, answer, error);
                if (!answered || !answer.ok() || bodyOf(answer, "stat") != QLatin1String("9"))
                    ++lost;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    return lost;
}

// Connections from another address that begin a request and never finish it, kept up until
// stopped. Returns how many it held open at most.
class Slowloris
{
public:
    Slowloris(const QUrl &url, int connections) : m_url(url), m_fds(size_t(connections), -1)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~Slowloris()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
        for (int fd : m_fds) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    int mostOpen() const { return m_mostOpen; }

private:
    int open() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in from{}, to{};
        from.sin_family = to.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.2", &from.sin_addr);
        inet_pton(AF_INET, qPrintable(m_url.host()), &to.sin_addr);
        to.sin_port = htons(quint16(m_url.port()));
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0
            || ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
            if (fd >= 0)
                ::close(fd);
            return -1;
        }
        const char head[] = "POST /trade HTTP/1.1\r\nHost: kv\r\nX-Slow: ";
        ::send(fd, head, sizeof head - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        return fd;
    }

    // Whether the server has closed `fd` (or turned it away).
    static bool closedByServer(int fd)
    {
        char buffer[1024];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        return got >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            int open = 0;
            for (int &fd : m_fds) {
                if (fd >= 0 && closedByServer(fd)) {
                    ::close(fd);
                    fd = -1;
                }
                if (fd < 0)
                    fd = this->open();
                else
                    ::send(fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                open += fd >= 0;
            }
            m_mostOpen = std::max(m_mostOpen, open);
            m_wake.wait_for(lock, std::chrono::seconds(1));
        }
    }

    QUrl m_url;
    std::vector<int> m_fds;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    int m_mostOpen = 0;
    std::thread m_thread;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption serverOption(QStringLiteral("server"), QStringLiteral("kvserver program"),
                                          QStringLiteral("PROGRAM"));
    const QCommandLineOption dbOption(QStringLiteral("db"), QStringLiteral("database (file, or PostgreSQL URL)"),
                                      QStringLiteral("DB"));
    const QCommandLineOption labelOption(QStringLiteral("label"), QStringLiteral("figure suffix"),
                                         QStringLiteral("NAME"));
    const QCommandLineOption clientsOption(QStringLiteral("clients"), QStringLiteral("clients"), QStringLiteral("N"),
                                           QStringLiteral("50"));
    const QCommandLineOption tradesOption(QStringLiteral("trades"), QStringLiteral("trades per client"),
                                          QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption argOption(QStringLiteral("server-arg"), QStringLiteral("extra kvserver argument"),
                                       QStringLiteral("ARG"));
    const QCommandLineOption slowlorisOption(QStringLiteral("slowloris"),
                                             QStringLiteral("half-open connections from 127.0.0.2 meanwhile"),
                                             QStringLiteral("N"), QStringLiteral("0"));
    parser.addOptions({serverOption, dbOption, labelOption, clientsOption, tradesOption, argOption, slowlorisOption});
    parser.process(app);
    const int clients = parser.value(clientsOption).toInt();
    const int trades = parser.value(tradesOption).toInt();
    const QString label = parser.value(labelOption);
    const int slowloris = parser.value(slowlorisOption).toInt();
    if (!parser.isSet(serverOption) || !parser.isSet(dbOption) || label.isEmpty() || clients <= 0 || trades <= 0)
        die(QStringLiteral("usage: --server PROGRAM --db DATABASE --label NAME [--clients N] [--trades N]"));

    QTemporaryDir dir;
    if (!dir.isValid())
        die(QStringLiteral("no temporary folder"));
    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KV_DEMO_PASSWORD"), DemoPassword);
    server.setProcessEnvironment(env);
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.setStandardErrorFile(dir.filePath(QStringLiteral("kvserver.err")));
    server.start(parser.value(serverOption),
                 QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--db"),
                             parser.value(dbOption), QStringLiteral("--files"), dir.filePath(QStringLiteral("files"))}
                     + parser.values(argOption));
    QUrl url;
    QByteArray printed;
    static const QRegularExpression listening(QStringLiteral("listening on (http://\\S+/trade)"));
    while (url.isEmpty() && server.waitForReadyRead(TimeoutMs)) {
        printed += server.readAllStandardOutput();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(printed));
        if (match.hasMatch())
            url = QUrl(match.captured(1));
    }
    if (url.isEmpty())
        die(QStringLiteral("kvserver did not start: ") + QString::fromUtf8(printed));

    // Each user logs in once; the clients of a company share its sessions.
    std::vector<Company> companies = {
        {QStringLiteral("C101"),
         QStringLiteral("C102"),
         QStringLiteral("C103"),
         QStringLiteral("310100100001"),
         {},
         {},
         {}},
        {QStringLiteral("C201"),
         QStringLiteral("C202"),
         QStringLiteral("C203"),
         QStringLiteral("440300200001"),
         {},
         {},
         {}},
    };
    {
        Client client(url);
        int n = 0;
        for (Company &company : companies) {
            for (auto [user, session] : {std::pair{&company.maker, &company.makerSession},
                                         std::pair{&company.checker, &company.checkerSession},
                                         std::pair{&company.approver, &company.approverSession}}) {
                KvAnswer answer;
                QString error;
                if (!client.trade(KvHostTrade::LogIn,
                                  {{QStringLiteral("user_no"), *user}, {QStringLiteral("password"), DemoPassword}}, {},
                                  QStringLiteral("LOGIN%1").arg(++n), {}, answer, error)
                    || !answer.ok())
                    die(QStringLiteral("log-in of %1 failed: %2 %3").arg(*user, error, answer.errorText()));
                *session = headOf(answer, "session");
            }
        }
    }

    std::unique_ptr<Slowloris> attack;
    if (slowloris > 0) {
        rlimit files{};
        getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
        attack = std::make_unique<Slowloris>(url, slowloris);
        std::this_thread::sleep_for(std::chrono::seconds(2)); // the attack in place first
    }
    std::vector<Outcome> outcomes(static_cast<size_t>(clients));
    std::vector<std::thread> threads;
    QElapsedTimer clock;
    clock.start();
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] { runClient(url, c, trades, companies, outcomes[size_t(c)]); });
    for (std::thread &thread : threads)
        thread.join();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (attack)
        std::fprintf(stderr, "kv_load_bench: %d half-open connections from 127.0.0.2 at most\n", attack->mostOpen());
    attack.reset();

    std::vector<double> latencies;
    int errors = 0;
    QString firstError;
    for (const Outcome &outcome : outcomes) {
        latencies.insert(latencies.end(), outcome.latenciesMs.begin(), outcome.latenciesMs.end());
        if (outcome.errors > 0 && firstError.isEmpty())
            firstError = outcome.firstError;
        errors += outcome.errors;
    }
    std::sort(latencies.begin(), latencies.end());
    const double p99 = latencies.empty()
        ? 0
        : latencies[std::min(latencies.size() - 1, size_t(double(latencies.size()) * 0.99))];
    const int lost = countLost(url, companies, outcomes, clients);

    server.terminate();
    if (!server.waitForFinished(30000))
        server.kill();

    std::printf("load_trades_per_s_%s: %.0f\n", qPrintable(label), double(latencies.size()) / seconds);
    std::printf("load_p99_ms_%s: %.1f\n", qPrintable(label), p99);
    std::printf("load_errors_%s: %d\n", qPrintable(label), errors);
    std::printf("load_lost_%s: %d\n", qPrintable(label), lost);
    if (!firstError.isEmpty())
        std::fprintf(stderr, "kv_load_bench: first error: %s\n", qPrintable(firstError));
    return 0;
}
