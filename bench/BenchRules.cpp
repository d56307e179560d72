#include "BenchRules.h"
#include "BenchTiming.h"

#include "KvFormFallAuditingRoleSetList.h"
#include "KvPublic.h"
#include "KvRuleContract.h"
#include "TKvStrQuery.h"
#include "TNextGrid.h"
#include "TNxColumns.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace Bench {

namespace {
// Best of many runs: the machine is shared, and a run that another process disturbed (its
// memory reclaimed, its caches emptied) says nothing about the code.
constexpr int kRuns = 15;

// Rules as the query shows them: most on one account each (dimension "2"), every tenth on all
// accounts of a company (dimension "1"), a few for all companies (dimension "0").
TKvStrQuery ruleRows(int rows)
{
    namespace R = KvRuleContract::RuleField;
    const QStringList fields = {R::LandingType,    R::OrgCode,       R::OrgName,     R::VltCorpNo,    R::CorpCnName,
                                R::TrCode,         R::TrName,        R::PayType,     R::Acno,         R::CurCode,
                                R::CurName,        R::Acname,        R::Amt,         "START_AMT",     R::LandingOrgCode,
                                R::LandingOrgName, R::AuthMode,      R::AuthNum,     R::AuthUserNo1,  R::AuthUserName1,
                                R::AuthUserNo2,    R::AuthUserName2, R::AuthUserNo3, R::AuthUserName3};
    TKvStrQuery query;
    KvTable &table = query.Table();
    for (const QString &f : fields)
        table.addField(f);
    table.setRowCount(rows);
    const QString &all = KvRuleContract::AllText;
    for (int r = 0; r < rows; ++r) {
        const int kind = r % 50 == 0 ? 0 : r % 10 == 0 ? 1 : 2;
        const QString corp = kind == 0 ? KvRuleContract::StoredAll
                                       : QStringLiteral("1%1").arg(r % 997, 7, 10, QLatin1Char('0'));
        const QStringList values = {QString::number(kind),
                                    QStringLiteral("01%1").arg(r % 89, 2, 10, QLatin1Char('0')),
                                    QStringLiteral("上海分行营业部"),
                                    corp,
                                    kind == 0 ? KvRuleContract::AllCompaniesText : QStringLiteral("华东贸易有限公司"),
                                    kind == 0 ? all : QStringLiteral("3000%1").arg(r % 20, 2, 10, QLatin1Char('0')),
                                    kind == 0 ? all : QStringLiteral("对外支付"),
                                    QString::number(r % 3),
                                    kind == 2 ? QStringLiteral("6222%1").arg(r, 10, 10, QLatin1Char('0')) : all,
                                    kind == 2 ? QStringLiteral("01") : all,
                                    kind == 2 ? QStringLiteral("人民币") : all,
                                    kind == 2 ? QStringLiteral("华东贸易有限公司") : all,
                                    QStringLiteral("%1.%2").arg(1000 + r).arg(r % 100, 2, 10, QLatin1Char('0')),
                                    QStringLiteral("1,000.00"),
                                    QStringLiteral("0101"),
                                    QStringLiteral("上海分行营业部"),
                                    QString::number(1 + r % 2),
                                    QString::number(1 + r % 3),
                                    QStringLiteral("T101"),
                                    QStringLiteral("郑柜员"),
                                    r % 3 ? QStringLiteral("T102") : QString(),
                                    r % 3 ? QStringLiteral("钱柜员") : QString(),
                                    QString(),
                                    QString()};
        for (int f = 0; f < values.size(); ++f)
            table.setCell(f, r, values.at(f));
    }
    return query;
}
} // namespace

RuleFigures ruleFigures(int rows)
{
    RuleFigures figures;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        std::exit(1);
    }

    TModuleInfo info;
    info.FuncCode = QStringLiteral("100321");
    TfrmFallAuditingRoleSetList screen(info, KvActionKind::New);
    TKvStrQuery source = ruleRows(rows);
    TNextGrid *grid = screen.grdList;
    grid->LoadFromTable(source.Table());
    // Every rule waits to be sent: added, changed or deleted in turn, marked as the screen's
    // add, change and delete mark them (each row's line is encoded then, once).
    const int marks[] = {KvRowMark::Added, KvRowMark::Changed, KvRowMark::Deleted};
    const double t0 = threadSeconds();
    for (int r = 0; r < rows; ++r)
        screen.MarkRow(r, marks[r % 3]);
    figures.markMs = (threadSeconds() - t0) * 1e3;

    // The data file against writing its bytes with one fwrite, best of several runs each.
    int run = 0;
    QString written;
    auto save = [&] {
        int fields = 0, records = 0;
        QString name = QStringLiteral("bench%1").arg(run++), cause;
        if (screen.SaveDataToFile(fields, records, name, cause) != 0 || records != rows) {
            std::fprintf(stderr, "SaveDataToFile failed: %s\n", qPrintable(cause));
            std::exit(1);
        }
        written = KvGetTempPath() + name;
    };
    const double saveBest = bestSeconds(
        kRuns, [] {}, save);
    QFile file(written);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(written));
        std::exit(1);
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const QByteArray reference = QDir(dir.path()).filePath(QStringLiteral("reference.dat")).toLocal8Bit();
    const double fwriteBest = bestSeconds(
        kRuns, [] {},
        [&] {
            FILE *out = std::fopen(reference.constData(), "wb");
            if (!out || std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out) != size_t(bytes.size())
                || std::fclose(out) != 0) {
                std::fprintf(stderr, "fwrite failed\n");
                std::exit(1);
            }
        });
    // The same rows with no line kept (as a batch restored for a change has them): the save
    // encodes every row itself.
    for (int r = 0; r < rows; ++r)
        grid->SetCell(screen.colControlFlag, r, QString::number(marks[r % 3]));
    const double unkeptBest = bestSeconds(
        kRuns, [] {}, save);
    QFile unkept(written);
    if (!unkept.open(QIODevice::ReadOnly) || unkept.readAll() != bytes) {
        std::fprintf(stderr, "the file differs when no line is kept\n");
        std::exit(1);
    }
    for (int r = 0; r < run; ++r)
        QFile::remove(KvGetTempPath() + QStringLiteral("bench%1.dat").arg(r));
    figures.fileBytes = bytes.size();
    figures.saveMs = saveBest * 1e3;
    figures.saveUnkeptMs = unkeptBest * 1e3;
    figures.fwriteMs = fwriteBest * 1e3;

    // The duplicate check of a rule that is not there: every row is looked at.
    TFallAuditingInfo rule;
    rule.FallTypeCode = QStringLiteral("1");
    rule.OrganCode = QStringLiteral("0110");
    rule.CorpCode = QStringLiteral("10000010");
    rule.TradeCode = QStringLiteral("300010");
    rule.TransTypeCode = QStringLiteral("2");
    rule.AccNo = KvRuleContract::AllText;
    rule.CurrCode = KvRuleContract::AllText;
    rule.FallOrgCode = QStringLiteral("0102");
    std::vector<double> times;
    for (int run = 0; run < 101; ++run) {
        const double t0 = threadSeconds();
        if (screen.FindDuplicateRow(rule) != -1) {
            std::fprintf(stderr, "unexpected duplicate\n");
            std::exit(1);
        }
        times.push_back(threadSeconds() - t0);
    }
    std::nth_element(times.begin(), times.begin() + long(times.size() / 2), times.end());
    figures.dupCheckUs = times[times.size() / 2] * 1e6;
    return figures;
}

} // namespace Bench
