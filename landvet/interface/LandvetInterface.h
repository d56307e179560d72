#pragma once

// The entry of the Landvet package: the host looks up LoadModule by name and calls it with
// the function code the user chose; the code selects one of the four screens and the action
// kind it opens with. The rule record the rule list and its edit dialog exchange is declared
// here because both rule screens and later the data file writer share it.

#include "KvModuleExports.h"
#include "KvTypes.h"
#include "LandvetExport.h"

#include <QString>

// One landing rule, copied by value between the rule list and the rule edit dialog.
struct TFallAuditingInfo
{
    QString FallTypeCode; // landing dimension (dictionary "2020")
    QString FallTypeName;
    QString OrganCode;
    QString OrganName;
    QString CorpCode;
    QString CorpName;
    QString TradeCode;
    QString TradeName;
    QString TradeAttribute; // "1": the rule has no start amount, "0": it has one
    QString TransTypeCode;  // transfer type (dictionary "2021")
    QString TransTypeName;
    QString AccNo;
    QString CurrCode;
    QString CurrName;
    QString AccName;
    double Amount = 0;   // start amount
    QString FallOrgCode; // landing organisation: where the transaction stops
    QString FallOrgName;
    QString FallModeCode; // operation mode (dictionary "2022")
    QString FallModeName;
    int FallCount = 0; // operators who must act
    QString FallUserCode1;
    QString FallUserName1;
    QString FallUserCode2;
    QString FallUserName2;
    QString FallUserCode3;
    QString FallUserName3;

    bool operator==(const TFallAuditingInfo &) const = default;
};
using PFallAuditingInfo = TFallAuditingInfo *;

// Routes a function code to its screen. `flag` is set false and never true. Unknown code: 0
// and nothing opened; otherwise the loader's negative result unchanged, or 0.
// KvGetModuleVersion gives the package's version block, on Windows too.
KV_DECLARE_MODULE_ENTRIES(LANDVET_EXPORT);
