#pragma once

// The functions of the host library that every screen calls. Functions that talk to the
// server or show something go through the installed IKvHostServices (KvServices.h); the rest
// is implemented here. Operations that can fail return a negative value (or false) and fill
// their out-strings; nothing here shows a message box on its own unless its name says so.

#include "KvPublicExport.h"
#include "KvTextEncoding.h"
#include "KvTypes.h"

#include <QColor>
#include <QString>

class QWidget;
class TKvXMLDoc;
class TKvStrQuery;
class TNextGrid;
class TRzComboBox;
class TRzButtonEdit;
class KvPnlPageCtl;

// --- message boxes and wait window --------------------------------------------------------
KVPUBLIC_EXPORT void KvMessageError(const QString &text, const QString &cause = QString());
KVPUBLIC_EXPORT void KvMessageInformation(const QString &text, TMsgKind kind = 0, bool flag = false);
// 6 Yes, 7 No.
KVPUBLIC_EXPORT int KvMessageQuestion(const QString &text, int flags = 0, TMsgKind kind = 3,
                                      const QString &caption = QString(), const QString &helpKeyword = QString());
// 6 Yes, 7 No, anything else for the third answer.
KVPUBLIC_EXPORT int KvMessageQuestionEx(const QString &text, int flags = 0, const QString &yesText = QString(),
                                        const QString &noText = QString(), const QString &cancelText = QString());
KVPUBLIC_EXPORT int KvMessageProcessInit(QWidget *owner, const QString &text, QString &cause, bool flag1 = false,
                                         bool flag2 = false, int int1 = 0, int int2 = 0, bool flag3 = false);
KVPUBLIC_EXPORT int KvMessageProcessFree(QString &cause);
// The application's main form (owner of the standard wait window); may be null.
KVPUBLIC_EXPORT QWidget *KvApplicationMainForm();

// --- requests -----------------------------------------------------------------------------
// Clears the document and writes the standard head (req_no, a new request number, plus the
// session fields the services add) and an empty body. Negative with `cause` on failure.
KVPUBLIC_EXPORT int KvInitXMLHead(TKvXMLDoc &doc, QString &cause);
KVPUBLIC_EXPORT int KvInitXMLHead(TKvXMLDoc &doc);

// Document form: sends the document's request and leaves the answer's head and body in `doc`
// and its rows in `query`. When head/file_flag is "1" the file KvGetTempPath()+body/file_name
// travels with it; when `form` is given, the form's controls travel as its screen data file
// (KvSaveFormData). Negative with text and cause on failure or refusal: KvCancelled
// (KvExchange.h) when the user gave the answer up.
KVPUBLIC_EXPORT int KvSubmitTrade(TKvXMLDoc &doc, TKvStrQuery &query, QString &text, QString &cause,
                                  TNextGrid *grid = nullptr, bool flag = true, QWidget *form = nullptr,
                                  bool flag2 = true);
// Serial form: submits one step of the approval flow of an existing transaction. The step is
// the flow button the user pressed on the screen that owns `doc` (TfrmModuleBase), else the
// step of that screen's action kind (11 send, 12 undo, 6 check, 7 approve). The answer is
// left in `doc`.
KVPUBLIC_EXPORT int KvSubmitTrade(TKvXMLDoc &doc, const TTradeSerialInfo &serial, TActionKind kind,
                                  const QString &reserved, QString &text, QString &cause, int reserved2 = 0);

// --- grids, paging, printing and export ---------------------------------------------------
// Fills the grid with every row of the result set (columns bound by FieldName, case
// ignored); new rows start from the columns' default values. Negative with cause on failure.
KVPUBLIC_EXPORT int KvDataQueryToDataGrid(TKvStrQuery &query, TNextGrid *grid, bool flag1, bool flag2, QString &cause);
// Fills the grid with the paging panel's current page (ShowCnt rows from
// (CurrPage-1)*ShowCnt+1).
KVPUBLIC_EXPORT int KvGetDataQueryRecord(TKvStrQuery &query, TNextGrid *grid, KvPnlPageCtl *page, QString &cause);
// Applies the stored column layout (visibility, width, order) to the grid; AlwaysHide
// columns stay hidden. 0 also when nothing is stored.
KVPUBLIC_EXPORT int KvLoadGridColumnDefaultSet(const QString &key, const QString &gridName, TNextGrid *grid);
// Opens the column settings dialog for the grid and applies the result.
KVPUBLIC_EXPORT int KvLoadGridColumnSet(const QString &key, const QString &gridName, TNextGrid *grid);
KVPUBLIC_EXPORT int KvExportDataGridToFile(TNextGrid *grid, QString &text, QString &cause,
                                           const QString &fileName = QString(), const QString &title = QString(),
                                           bool flag1 = true, bool flag2 = false, void *reserved = nullptr);
KVPUBLIC_EXPORT int KvPrintSimpleReport(const TModuleInfo &info, const TRepVariables &variables, TNextGrid *grid,
                                        TReportPrintMode mode = 1, TFormType formType = 1,
                                        const QString &s1 = QString(), const QString &s2 = QString(),
                                        const QString &s3 = QString());
// A voucher or report variable read from a control: printed under the caption the control's
// label shows ("交易金额"), its key staying the contract's name.
KVPUBLIC_EXPORT TRepVariable KvControlVariable(const QString &name, const QWidget *control, const QString &value);
KVPUBLIC_EXPORT int KvPrintTradeVoucher(const TTradeSerialInfo &serial, const TRepVariables &variables, TNextGrid *grid,
                                        TFormType formType, QString &text, QString &cause,
                                        const QString &reserved = QString());

// --- code dictionaries (filled by the program, see KvDictionary.h) ------------------------
KVPUBLIC_EXPORT QString KvGetPubCodeText(const QString &dictionary, const QString &code);
// Fills the combo box from its ItemKeyValue dictionary (or `dictionary` when given), with the
// all entry (ItemAllText, value "") first when ItemShowAll is set. Negative when the
// dictionary is unknown.
KVPUBLIC_EXPORT int KvFillPubCodeToComboBox(TRzComboBox *combo, const QString &dictionary = QString());
KVPUBLIC_EXPORT QString KvGetTradeStatName(const QString &stat);
KVPUBLIC_EXPORT bool KvIsNeedPrintVoucher(const QString &funcCode);
KVPUBLIC_EXPORT QString KvGetModuleName(const QString &tradeCode);

// --- controls -------------------------------------------------------------------------------
// Caption of the control's bound label without a trailing "：" or ":" ("企业：" gives "企业").
KVPUBLIC_EXPORT QString KvGetControlCaption(const QWidget *control);
// Number of a text as typed or shown (grouping commas allowed); anything else gives 0.
KVPUBLIC_EXPORT double KvNumbericTextToFloat(const QString &text);
// Paints read-only edits of the form with `colour` and editable ones with the normal base.
KVPUBLIC_EXPORT void KvRefreshFormControlReadOnly(QWidget *form, const QColor &colour);

// --- dialogs and modules --------------------------------------------------------------------
KVPUBLIC_EXPORT int KvLoadCorprationSelect(QString &corpCode, QString &corpName, QString &organCode, QString &organName,
                                           QString &extra, bool flag = false, int mode = -1);
// Writes the chosen organisation's code (hidden code) and name (text) into the edit.
KVPUBLIC_EXPORT int KvLoadOrganSelect(TRzButtonEdit *edit, bool flag1 = false, bool flag2 = true);
KVPUBLIC_EXPORT int KvLoadModule(const TModuleInfo &info);
KVPUBLIC_EXPORT int KvLoadFallFlowInfoView(const TTradeSerialInfo &serial);
// Sends event KV_WM_UPDATE_FALL_TASK_RECORD carrying &serial to gFallTaskHandle and returns
// once it is handled; 0 also when no list is registered.
KVPUBLIC_EXPORT int KvUpdateFallTaskRecord(const TTradeSerialInfo &serial, int reserved = 0);

// --- files ------------------------------------------------------------------------------------
// The per-user temporary folder, ending with a separator; created when missing.
KVPUBLIC_EXPORT QString KvGetTempPath();

// The host's default text encoding: UTF-8 with a byte order mark.
KVPUBLIC_EXPORT KvTextEncoding KvDefaultEncoding(int which = 0);

// Receives a server file ("corp/name.gz") into `local`, which must lie directly in the
// temporary folder. Every part of both names must be a bare file name. Negative with text.
KVPUBLIC_EXPORT int KvRecvFile(const QString &remote, const QString &local, QString &text, void *reserved = nullptr);
// Unpacks "x.gz" into folder/x; never writes outside `folder`. False on any failure.
KVPUBLIC_EXPORT bool KvDeCompressFile(const QString &file, const QString &folder);

// Screen data files: the form's controls by objectName as XML (see KvFormData.h for the
// format). Restores the screen of request `reqNo` from KvGetTempPath()+reqNo+".xml", fetching
// corp/reqNo.xml.gz first when it is not there (corp: the screen's FTradeSerialInfo.CorpCode,
// else the user's company). Negative with `text`.
KVPUBLIC_EXPORT int KvLoadFormDataFromXML(QWidget *form, const QString &reqNo, QString &text,
                                          const QString &reserved = QString(), bool flag1 = true, bool flag2 = false);
