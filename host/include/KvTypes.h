#pragma once

#include "KvPublicExport.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>

class QWidget;

// What a screen was opened for: one byte. Values used: 0 add, 1 new work, 5 view, 6 check,
// 7 approve, 9 query, 10 change, 11 send, 12 undo.
using TActionKind = quint8;
using TMsgKind = int;
using TFormType = int;
using TReportPrintMode = int;

// One transaction serial of the approval flow (a task record when it names a landing task).
struct KVPUBLIC_EXPORT TTradeSerialInfo
{
    QString SerialNo;     // serial number
    QString TradeDate;    // accounting date, yyyyMMdd
    QString TradeTime;    // HHmmss
    QString FlowNo;       // approval flow number
    QString OrderNo;      // step within the flow
    QString SubOrderNo;   // sub-step within the flow
    QString TradeCode;
    QString TradeName;
    QString Stat;         // status code (dictionary "13"); "9" complete
    QString ReqNo;        // request number; names the screen data file
    QString CorpCode;
    QString CorpName;
    QString PrintFlag;    // non-empty when a screen is opened only to print its voucher
};

// Module information the host hands to a plug-in; copied by value.
struct KVPUBLIC_EXPORT TModuleInfo
{
    QString FuncCode;     // the function code the user chose
    QString ModuleName;
    QString InstanceKey;  // trade date followed by serial number
    QString Reserved1;    // passed on unread
    QString Reserved2;    // passed on unread; the last of the further fields
    TTradeSerialInfo *TradeSerialInfo = nullptr;
};

struct KVPUBLIC_EXPORT TRepVariable
{
    QString Name;
    QString Value;
};
using TRepVariables = QList<TRepVariable>;

// The logged-in user's configuration.
class KVPUBLIC_EXPORT TKvSysConfig
{
public:
    QString GetCorpCode() const { return CorpCode; }
    QString GetOrganCode() const { return OrganCode; }

    QString UserCode;
    QString UserName;
    QString CorpCode;
    QString CorpName;
    QString OrganCode;
    QString OrganName;
    QDate AccountDate;    // the host's accounting date
};

// System parameters.
class KVPUBLIC_EXPORT TKvSysParam
{
public:
    QString PlatformCorpCode;          // a user of this company works for all companies
    QColor ReadOnlyColor = QColor(0xF0, 0xF0, 0xF0);
    QString DefaultAuditComment1;      // default approval comment for processing type "1"
    QString DefaultAuditComment2;      // default comment for every other processing type
    int AbortSwitch = 0;               // 1: the abort button is offered in check and approval
};

KVPUBLIC_EXPORT extern TKvSysConfig gKvSysConfig;
KVPUBLIC_EXPORT extern TKvSysParam gKvSysParam;
// Window of the open bank approval list, else null. Task records are sent to it.
KVPUBLIC_EXPORT extern QWidget *gFallTaskHandle;

// The version block of a plug-in package, as its file description, file version and comments.
struct KvModuleVersion
{
    const char *FileDescription;   // UTF-8
    const char *FileVersion;
    const char *ProductVersion;
    const char *Comments;          // served function codes separated by "|"
};
// Every plug-in exports `extern "C" const KvModuleVersion *KvGetModuleVersion()` and
// `extern "C" int KV_STDCALL LoadModule(TModuleInfo *, bool *)` by these names (KvModuleExports.h).
using KvGetModuleVersionFn = const KvModuleVersion *(*)();
using KvLoadModuleFn = int (KV_STDCALL *)(TModuleInfo *, bool *);

// The window message a processing screen sends to the bank approval list (WM_USER + 1010).
constexpr int KV_WM_UPDATE_FALL_TASK_RECORD = 0x07F2;
