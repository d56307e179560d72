#pragma once

// The processing screen: one landing-approval task decided (kind 1, from the task list), or a
// submitted decision shown for a later step of the approval flow (kinds 5, 6, 7, 10, 11, 12).

#include "KvBaseForms.h"
#include "LandvetExport.h"

#include <QPointer>

class LANDVET_EXPORT TfrmFallBankAuditingEdit : public TfrmDockModuleBase
{
    Q_OBJECT
public:
    TfrmFallBankAuditingEdit(const TModuleInfo &info, TActionKind kind, QWidget *parent = nullptr);
    ~TfrmFallBankAuditingEdit() override;

    // The task handed over by the task list; filled by the loader in kind 1 only.
    TTradeSerialInfo FDataRecord;

    QString Init() override;
    void ExecVoucherClick() override;

protected:
    QString VoucherTradeCode() const override { return QStringLiteral("100325"); }
};

// The processing screen opened last (null once it is closed).
LANDVET_EXPORT extern QPointer<TfrmFallBankAuditingEdit> frmFallBankAuditingEdit;

// Creates the processing screen and shows it docked, or prints its voucher only (kind 5 with
// a print flag, then -1). 0 when shown, -1 otherwise.
extern "C" LANDVET_EXPORT int LoadFallBankAuditingEdit(const TModuleInfo &info, TActionKind kind);
