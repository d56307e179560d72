// Answer loading and grid filling for the bank approval list, against pugixml parsing the same
// rows written as one element per field. Prints "name: value" lines.

#include "BenchRows.h"
#include "BenchRules.h"
#include "BenchTiming.h"
#include "KvComponents.h"
#include "KvFormFallBankAuditingList.h"
#include "KvPnlPageCtl.h"
#include "KvProtocol.h"
#include "KvPublic.h"
#include "KvWire.h"
#include "TNextGrid.h"
#include "TNxColumns.h"

#include <QApplication>

#include <pugixml.hpp>

#include <malloc.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Bench::bestSeconds;

size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

QByteArray encodedAnswer(const TKvStrQuery &rows)
{
    KvAnswer answer;
    answer.doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("ret_code"), KvRetCode::Ok);
    answer.doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("ret_msg"), QStringLiteral("交易成功"));
    answer.doc.AppendChildNode(KvSection::Body, QStringLiteral("total_cnt"), QString::number(rows.RecordCount()));
    answer.rows = rows;
    return KvWire::encodeAnswer(answer);
}

double loadSeconds(const QByteArray &bytes, int runs)
{
    return bestSeconds(
        runs, [] {},
        [&] {
            KvAnswer answer;
            QString error;
            if (!KvWire::decodeAnswer(bytes, answer, &error)) {
                std::fprintf(stderr, "decode failed: %s\n", qPrintable(error));
                std::exit(1);
            }
        });
}

// The list grid as the bank approval list builds it: 34 columns in position order, five
// dictionary columns, a count footer and two sum footers.
std::unique_ptr<TNextGrid> approvalGrid()
{
    auto grid = std::make_unique<TNextGrid>();
    const QStringList &fields = Bench::approvalColumns();
    const QSet<int> dictionaryColumns = {11, 14, 21, 24, 29};
    const QHash<int, QString> dictionaries = {{11, "2025"}, {14, "13"}, {21, "12"}, {24, "97"}, {29, "12"}};
    for (int i = 0; i < fields.size(); ++i) {
        TNxCustomColumn *c;
        const QString name = QStringLiteral("col%1").arg(i);
        if (i == 3 || i == 9)
            c = grid->AddColumn<TNxDateColumn>(name);
        else if (i == 4)
            c = grid->AddColumn<TNxTimeColumn>(name);
        else if (i == 25 || i == 26)
            c = grid->AddColumn<TNxNumberColumn>(name);
        else
            c = grid->AddColumn<TNxTextColumn>(name);
        c->setFieldName(fields[i]);
        if (dictionaryColumns.contains(i))
            c->setFieldKeyValue(dictionaries.value(i));
        if (i == 25 || i == 26) {
            c->setFormatMask(QStringLiteral(",0.00"));
            c->setFooter(TNxCustomColumn::FooterType::Sum);
            c->setFooterFormatMask(QStringLiteral(",0.00"));
        }
        if (i == 2) {
            c->setFooter(TNxCustomColumn::FooterType::Count);
            c->setFooterCaption(QStringLiteral("记录数: "));
        }
    }
    grid->resize(1200, 600);
    grid->show();
    QCoreApplication::processEvents();
    return grid;
}

void fillGrid(TKvStrQuery &rows, TNextGrid *grid)
{
    QString cause;
    if (KvDataQueryToDataGrid(rows, grid, true, true, cause) != 0 || grid->RowCount() != rows.RecordCount()) {
        std::fprintf(stderr, "grid fill failed: %s\n", qPrintable(cause));
        std::exit(1);
    }
    QCoreApplication::processEvents(); // the view's deferred layout belongs to the fill
}

// The bank approval list as the teller sees it, holding `rows` as its query's answer.
std::unique_ptr<TfrmFallBankAuditingList> approvalList(const TKvStrQuery &rows)
{
    TModuleInfo info;
    info.FuncCode = QStringLiteral("100329");
    auto list = std::make_unique<TfrmFallBankAuditingList>(info, KvActionKind::Query);
    list->setAttribute(Qt::WA_DeleteOnClose, false);
    list->resize(1200, 700);
    list->show();
    QCoreApplication::processEvents();
    list->FStrQuery = rows;
    list->pnlPageCtrl->SetTotalCnt(rows.RecordCount());
    return list;
}

// One page turn as the list makes it: the grid filled with the panel's current page from the
// answer it holds, the view's deferred layout included.
void turnPage(TfrmFallBankAuditingList *list, int page)
{
    list->pnlPageCtrl->setCurrPage(page);
    list->pnlPageCtrlButtonLick();
    QCoreApplication::processEvents();
    if (list->grdList->RowCount() == 0) {
        std::fprintf(stderr, "page %d came out empty\n", page);
        std::exit(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    KvComponents::setDictionaryResolver([](const QString &dictNo, const QString &code) {
        static const QHash<QString, QString> texts = {
            {"2025/1", "同意"}, {"2025/2", "退回"},   {"2025/3", "补充材料"}, {"13/0", "待复核"}, {"13/1", "待审批"},
            {"13/5", "已退回"}, {"13/9", "交易成功"}, {"12/01", "人民币"},    {"97/1", "借"},     {"97/2", "贷"}};
        return texts.value(dictNo + u'/' + code, code);
    });

    const int rows = 100000;
    const TKvStrQuery source = Bench::approvalRows(rows);
    const int fields = source.FieldCount();
    const QByteArray encoded = encodedAnswer(source);
    const QByteArray reference = Bench::elementPerFieldXml(source);

    // Reference: pugixml parsing the element-per-field rows in place (the buffer copy made
    // outside the timing), document kept in memory until the next run.
    std::vector<char> buffer;
    pugi::xml_document refDoc;
    const double refSeconds = bestSeconds(
        7,
        [&] {
            refDoc.reset();
            buffer.assign(reference.begin(), reference.end());
        },
        [&] {
            if (!refDoc.load_buffer_inplace(buffer.data(), buffer.size())) {
                std::fprintf(stderr, "reference parse failed\n");
                std::exit(1);
            }
        });
    refDoc.reset();
    std::vector<char>().swap(buffer);

    const double load100k = loadSeconds(encoded, 9);
    const QByteArray encoded10k = encodedAnswer(Bench::approvalRows(rows / 10));
    const double load10k = loadSeconds(encoded10k, 41);

    // Grid fill: a fresh grid for every run (built outside the timing), filled from the result set.
    KvAnswer loaded;
    if (!KvWire::decodeAnswer(encoded, loaded, nullptr))
        return 1;
    std::unique_ptr<TNextGrid> grid;
    const double fillSeconds = bestSeconds(
        7,
        [&] {
            grid.reset();
            grid = approvalGrid();
        },
        [&] { fillGrid(loaded.rows, grid.get()); });
    grid.reset();
    loaded = KvAnswer();

    // Memory: what the loaded result set and the filled grid hold, together.
    std::unique_ptr<TNextGrid> measured = approvalGrid();
    malloc_trim(0);
    const size_t before = heapInUse();
    KvAnswer answer;
    QString error;
    if (!KvWire::decodeAnswer(encoded, answer, &error) || answer.rows.RecordCount() != rows) {
        std::fprintf(stderr, "decode failed: %s\n", qPrintable(error));
        return 1;
    }
    fillGrid(answer.rows, measured.get());
    const size_t after = heapInUse();

    // Paging: the last page of the whole answer against one page from an answer of one page.
    // Turning pages must not cost more as the answer grows.
    measured.reset();
    answer = KvAnswer();
    double lastPageSeconds = 0;
    double onePageSeconds = 0;
    {
        std::unique_ptr<TfrmFallBankAuditingList> paged = approvalList(source);
        const int lastPage = paged->pnlPageCtrl->PageCount();
        int turn = 0;
        // Alternating between the last two pages, so that every turn shows other rows.
        lastPageSeconds = bestSeconds(
            41, [] {}, [&] { turnPage(paged.get(), lastPage - (turn++ % 2)); });
        if (paged->grdList->RowCount() != 20) {
            std::fprintf(stderr, "last page holds %d rows\n", paged->grdList->RowCount());
            return 1;
        }
    }
    {
        // The same list, each run given a fresh answer of one page, as a new query leaves it.
        std::unique_ptr<TfrmFallBankAuditingList> small = approvalList(Bench::approvalRows(20));
        turnPage(small.get(), 1);
        onePageSeconds = bestSeconds(
            41,
            [&] {
                small->FStrQuery = Bench::approvalRows(20);
                small->pnlPageCtrl->SetTotalCnt(small->FStrQuery.RecordCount());
            },
            [&] { turnPage(small.get(), 1); });
    }

    std::printf("answer_rows: %d\n", rows);
    std::printf("answer_fields: %d\n", fields);
    std::printf("answer_bytes: %lld\n", qlonglong(encoded.size()));
    std::printf("reference_bytes: %lld\n", qlonglong(reference.size()));
    std::printf("reference_parse_ms: %.1f\n", refSeconds * 1e3);
    std::printf("answer_load_ms: %.1f\n", load100k * 1e3);
    std::printf("answer_load_vs_pugixml: %.2f\n", load100k / refSeconds);
    std::printf("answer_load_scaling: %.2f\n", load100k / load10k);
    std::printf("answer_load_bytes_per_field: %.1f\n", double(after - before) / (double(rows) * fields));
    std::printf("grid_fill_ms: %.1f\n", fillSeconds * 1e3);
    std::printf("grid_fill_vs_pugixml: %.2f\n", fillSeconds / refSeconds);
    std::printf("task_list_last_page_ms: %.3f\n", lastPageSeconds * 1e3);
    std::printf("task_list_one_page_ms: %.3f\n", onePageSeconds * 1e3);
    std::printf("task_list_page_ms_vs_fill: %.2f\n", lastPageSeconds / onePageSeconds);

    const Bench::RuleFigures rules = Bench::ruleFigures(rows);
    std::printf("rule_file_bytes: %lld\n", qlonglong(rules.fileBytes));
    std::printf("rule_file_ms: %.1f\n", rules.saveMs);
    std::printf("rule_fwrite_ms: %.1f\n", rules.fwriteMs);
    std::printf("rule_file_vs_fwrite: %.2f\n", rules.saveMs / rules.fwriteMs);
    std::printf("rule_mark_ms: %.1f\n", rules.markMs);
    std::printf("rule_file_unkept_ms: %.1f\n", rules.saveUnkeptMs);
    std::printf("rule_file_unkept_vs_fwrite: %.2f\n", rules.saveUnkeptMs / rules.fwriteMs);
    std::printf("rule_dup_check_us: %.0f\n", rules.dupCheckUs);
    return 0;
}
