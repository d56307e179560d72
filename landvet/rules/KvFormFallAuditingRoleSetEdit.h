#pragma once

// The modal dialog that edits one landing rule for the rule list.

#include "KvBaseForms.h"
#include "LandvetExport.h"
#include "LandvetInterface.h"

#include <QPointer>

class LANDVET_EXPORT TfrmFallAuditingRoleSetEdit : public TfrmModalModuleBase
{
    Q_OBJECT
public:
    explicit TfrmFallAuditingRoleSetEdit(QWidget *parent = nullptr);
    ~TfrmFallAuditingRoleSetEdit() override;

    TFallAuditingInfo FDataRecord;   // the rule being edited; copied back on OK

protected:
    KvStartupTable StartupTable() const override;
};

// The dialog while it runs (null otherwise: the loader destroys it when it closes).
LANDVET_EXPORT extern QPointer<TfrmFallAuditingRoleSetEdit> frmFallAuditingRoleSetEdit;

// Edits `rule` modally: 0 and the edited rule copied back when confirmed, otherwise -1 with
// `rule` untouched.
extern "C" LANDVET_EXPORT int LoadFallAuditingRoleSetEdit(TFallAuditingInfo &rule,
                                                          TActionKind kind);
