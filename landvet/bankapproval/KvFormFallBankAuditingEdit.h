#pragma once

// The processing screen: one landing-approval task decided (kind New, from the task list), or a
// submitted decision shown for a later step of the approval flow (View, Check, Approve,
// Change, Send, Undo).

#include "KvBaseForms.h"
#include "LandvetExport.h"

#include <QPointer>

class LANDVET_EXPORT TfrmFallBankAuditingEdit : public TfrmDockTradeModuleBase
{
    Q_OBJECT
public:
    TfrmFallBankAuditingEdit(const TModuleInfo &info, TActionKind kind, QWidget *parent = nullptr);
    ~TfrmFallBankAuditingEdit() override;

    // The task handed over by the task list; filled by the loader in kind New only.
    TTradeSerialInfo FDataRecord;

protected:
    KvStartupTable StartupTable() const override;
    QString VoucherTradeCode() const override { return QStringLiteral("100325"); }
};

// The processing screen opened last (null once it is closed).
LANDVET_EXPORT extern QPointer<TfrmFallBankAuditingEdit> frmFallBankAuditingEdit;

// Creates the processing screen and shows it docked, or prints its voucher only (a view with
// a print flag, then -1). 0 when shown, -1 otherwise.
extern "C" LANDVET_EXPORT int LoadFallBankAuditingEdit(const TModuleInfo &info, TActionKind kind);
