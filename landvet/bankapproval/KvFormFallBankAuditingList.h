#pragma once

// The bank's list of landing-approval tasks (kind New: waiting tasks, Query: processed ones).

#include "KvBaseForms.h"
#include "LandvetExport.h"

#include <QPointer>

class LANDVET_EXPORT TfrmFallBankAuditingList : public TfrmDockModuleBase
{
    Q_OBJECT
public:
    TfrmFallBankAuditingList(const TModuleInfo &info, TActionKind kind, QWidget *parent = nullptr);
    ~TfrmFallBankAuditingList() override;

protected:
    KvStartupTable StartupTable() const override;
};

// The task list opened last (null once it is closed).
LANDVET_EXPORT extern QPointer<TfrmFallBankAuditingList> frmFallBankAuditingList;

// Creates the task list and shows it docked: 0, or -1 after an error box.
extern "C" LANDVET_EXPORT int LoadFallBankAuditingList(const TModuleInfo &info, TActionKind kind);
