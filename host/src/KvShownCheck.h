#pragma once

// The flow's steps on a stored transaction show its screen data file restored; the server
// applies the stored request. Before a checker, an approver or a viewer goes on, the screen as
// restored is compared with the stored request, read from the server, by the contract of the
// transaction's trade (KvScreenContract.h).

#include <QString>

class TfrmModuleBase;

// Whether the steps of this action kind compare the restored screen (view, check, approval).
bool KvComparesRestoredScreen(int actionKind);

// Empty when the restored screen shows what the server stores for its transaction (or the
// transaction's trade is not one submitted from a screen); otherwise why not, for the user:
// "界面数据与交易数据不一致：交易金额", a line break and the values; or why it could not be
// told.
QString KvCheckRestoredScreen(const TfrmModuleBase &screen);
