// The rule list's 影响分析: the batch it shows, handed to the impact window.
#include "KvFormFallAuditingRoleSetList.h"
#include "KvFormFallImpact.h"

#include "KvPublic.h"
#include "KvScreenKit.h"
#include "TNextGrid.h"

#include <QDateTime>

void TfrmFallAuditingRoleSetList::ExecImpactClick()
{
    TfrmFallImpact::Batch batch;
    if (FActionKind == KvActionKind::New || FActionKind == KvActionKind::Change) {
        // Before submitting: the pending rows as the submission would send them, taken now;
        // what the user changes afterwards needs a new analysis.
        const int unchanged = KvRuleContract::markValue(colControlFlag->DefaultValue());
        bool pending = false;
        for (int row = 0; row < grdList->RowCount() && !pending; ++row)
            pending = RowMark(row) != unchanged;
        if (!pending) {
            KvNotice(QStringLiteral("没有待提交的规则，无需进行影响分析！"), grdList);
            return;
        }
        batch.FileName = QStringLiteral("impact%1.dat").arg(QDateTime::currentMSecsSinceEpoch());
        batch.FieldCount = KvRuleData::FieldCount;
        QString cause;
        if (WritePendingRows(batch.FileName, batch.RecordCount, cause) < 0) {
            KvMessageError(QStringLiteral("生成影响分析数据文件出错！"), cause);
            return;
        }
    } else {
        // A stored batch is analysed as the server keeps it, never as this screen shows it.
        batch.SerialNo = FTradeSerialInfo.SerialNo;
        batch.TradeDate = FTradeSerialInfo.TradeDate;
    }
    auto *window = new TfrmFallImpact(FModuleInfo, batch, this);
    window->show();
}
