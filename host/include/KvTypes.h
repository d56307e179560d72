#pragma once

#include "KvPublicExport.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>

#include <functional>

class QWidget;

// What a screen was opened for: one byte, with the values of KvActionKind.
using TActionKind = quint8;
using TMsgKind = int;
using TFormType = int;
using TReportPrintMode = int;

// The action kinds the screens use, by name (2, 3, 4 and 8 are not used).
namespace KvActionKind {
inline constexpr TActionKind Add = 0;     // the rule edit dialog adds a rule
inline constexpr TActionKind New = 1;     // new work: maintain rules or limits, process a task
inline constexpr TActionKind View = 5;    // view a saved transaction (or only print its voucher)
inline constexpr TActionKind Check = 6;   // check a saved transaction
inline constexpr TActionKind Approve = 7; // approve a saved transaction
inline constexpr TActionKind Query = 9;
inline constexpr TActionKind Change = 10; // change a saved transaction and submit it anew
inline constexpr TActionKind Send = 11;   // send a saved transaction; every later flow step
                                          // is submitted with this kind
inline constexpr TActionKind Undo = 12;   // undo a saved transaction
} // namespace KvActionKind

// One transaction serial of the approval flow (a task record when it names a landing task).
struct KVPUBLIC_EXPORT TTradeSerialInfo
{
    QString SerialNo;   // serial number
    QString TradeDate;  // accounting date, yyyyMMdd
    QString TradeTime;  // HHmmss
    QString FlowNo;     // approval flow number
    QString OrderNo;    // step within the flow
    QString SubOrderNo; // sub-step within the flow
    QString TradeCode;
    QString TradeName;
    QString Stat;  // status code (dictionary "13"); "9" complete
    QString ReqNo; // request number; names the screen data file
    QString CorpCode;
    QString CorpName;
    QString PrintFlag; // non-empty when a screen is opened only to print its voucher
};

// A serial from fields named as the server names them (serial_no, tr_acdt, tr_time, flow_no,
// order_no, sub_order_no, tr_code, tr_name, stat, req_no, corp_code, corp_name): `field`
// gives the value of a name, empty when there is none. PrintFlag stays empty.
KVPUBLIC_EXPORT TTradeSerialInfo KvTradeSerialFromFields(const std::function<QString(const QString &name)> &field);

// Module information the host hands to a plug-in; copied by value.
struct KVPUBLIC_EXPORT TModuleInfo
{
    QString FuncCode; // the function code the user chose
    QString ModuleName;
    QString InstanceKey; // trade date followed by serial number
    QString Reserved1;   // passed on unread
    QString Reserved2;   // passed on unread; the last of the further fields
    TTradeSerialInfo *TradeSerialInfo = nullptr;
};

struct KVPUBLIC_EXPORT TRepVariable
{
    QString Name;
    QString Value;
    // What the printout shows the value under, as the user reads it on screen ("行内落地限额");
    // the name is a key for the voucher's layout and never printed in its place.
    QString Caption;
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
    QDate AccountDate; // the host's accounting date
};

// System parameters.
class KVPUBLIC_EXPORT TKvSysParam
{
public:
    QString PlatformCorpCode; // a user of this company works for all companies
    QColor ReadOnlyColor = QColor(0xF0, 0xF0, 0xF0);
    QString DefaultAuditComment1; // default approval comment for processing type "1"
    QString DefaultAuditComment2; // default comment for every other processing type
    int AbortSwitch = 0;          // 1: the abort button is offered in check and approval
};

KVPUBLIC_EXPORT extern TKvSysConfig gKvSysConfig;
KVPUBLIC_EXPORT extern TKvSysParam gKvSysParam;
// Window of the open bank approval list, else null. Task records are sent to it.
KVPUBLIC_EXPORT extern QWidget *gFallTaskHandle;

// The version block of a plug-in package, as its file description, file version and comments.
struct KvModuleVersion
{
    const char *FileDescription; // UTF-8
    const char *FileVersion;
    const char *ProductVersion;
    const char *Comments; // served function codes separated by "|"
};
// Every plug-in exports `extern "C" const KvModuleVersion *KvGetModuleVersion()` and
// `extern "C" int KV_STDCALL LoadModule(TModuleInfo *, bool *)` by these names (KvModuleExports.h).
using KvGetModuleVersionFn = const KvModuleVersion *(*)();
using KvLoadModuleFn = int(KV_STDCALL *)(TModuleInfo *, bool *);

// The window message a processing screen sends to the bank approval list (WM_USER + 1010).
constexpr int KV_WM_UPDATE_FALL_TASK_RECORD = 0x07F2;
