#pragma once

// The rule list: queries the landing rules, maintains them locally and submits them as one
// batch. Opened by LoadModule for the rule codes.

#include "KvBaseForms.h"
#include "LandvetExport.h"

#include <QPointer>

class LANDVET_EXPORT TfrmFallAuditingRoleSetList : public TfrmDockTradeModuleBase
{
    Q_OBJECT
public:
    TfrmFallAuditingRoleSetList(const TModuleInfo &info, TActionKind kind,
                                QWidget *parent = nullptr);
    ~TfrmFallAuditingRoleSetList() override;

protected:
    KvStartupTable StartupTable() const override;
};

// The rule list opened last (null once it is closed).
LANDVET_EXPORT extern QPointer<TfrmFallAuditingRoleSetList> frmFallAuditingRoleSetList;

// Creates the rule list and shows it docked, or prints its voucher only (a view with a print
// flag, then -1). 0 when shown, -1 otherwise.
extern "C" LANDVET_EXPORT int LoadFallAuditingRoleSetList(const TModuleInfo &info,
                                                          TActionKind kind);
