/*
 * Answers the host's two calls. LoadModule passes the chosen function code to KvDispatchModule
 * along with a table that pairs each code with a screen loader and the action kind it opens with.
 * KvGetModuleVersion returns one version block built from LandvetVersion.h's macros. A
 * compile-time check ties the table to the comments string of that block, so adding, removing or
 * reordering a code in only one of them fails the build. The suffixed codes E, U, S and V reuse
 * the loader of their base code with the kinds Change, Undo, Send and View.
 */
#include "LandvetInterface.h"

#include "KvFormFallAuditingRoleSetList.h"
#include "KvFormFallBankAuditingEdit.h"
#include "KvFormFallBankAuditingList.h"
#include "KvFormFallLandingStat.h"
#include "KvFormFallReassign.h"
#include "KvFormFallStandInSet.h"
#include "KvModuleEntry.h"
#include "LandvetVersion.h"

namespace {
// Every function code the package serves, in the order the version block announces them.
constexpr KvFuncCodeEntry kFuncCodes[] = {
    {"100320", LoadFallAuditingRoleSetList, KvActionKind::Query},
    {"100321", LoadFallAuditingRoleSetList, KvActionKind::New},
    {"100322", LoadFallAuditingRoleSetList, KvActionKind::Check},
    {"100323", LoadFallAuditingRoleSetList, KvActionKind::Approve},
    {"100321E", LoadFallAuditingRoleSetList, KvActionKind::Change},
    {"100321U", LoadFallAuditingRoleSetList, KvActionKind::Undo},
    {"100321S", LoadFallAuditingRoleSetList, KvActionKind::Send},
    {"100321V", LoadFallAuditingRoleSetList, KvActionKind::View},
    {"100325", LoadFallBankAuditingList, KvActionKind::New},
    {"1003251", LoadFallBankAuditingEdit, KvActionKind::New},
    {"100326", LoadFallBankAuditingEdit, KvActionKind::Check},
    {"100327", LoadFallBankAuditingEdit, KvActionKind::Approve},
    {"100325E", LoadFallBankAuditingEdit, KvActionKind::Change},
    {"100325U", LoadFallBankAuditingEdit, KvActionKind::Undo},
    {"100325S", LoadFallBankAuditingEdit, KvActionKind::Send},
    {"100325V", LoadFallBankAuditingEdit, KvActionKind::View},
    {"100329", LoadFallBankAuditingList, KvActionKind::Query},
    {"100337", LoadFallLandingStat, KvActionKind::Query},
    {"100340", LoadFallStandInSet, KvActionKind::New},
    {"100341", LoadFallStandInSet, KvActionKind::Check},
    {"100342", LoadFallStandInSet, KvActionKind::Approve},
    {"100340E", LoadFallStandInSet, KvActionKind::Change},
    {"100340U", LoadFallStandInSet, KvActionKind::Undo},
    {"100340S", LoadFallStandInSet, KvActionKind::Send},
    {"100340V", LoadFallStandInSet, KvActionKind::View},
    {"100343", LoadFallReassign, KvActionKind::New},
    {"100344", LoadFallReassign, KvActionKind::Check},
    {"100345", LoadFallReassign, KvActionKind::Approve},
    {"100343E", LoadFallReassign, KvActionKind::Change},
    {"100343U", LoadFallReassign, KvActionKind::Undo},
    {"100343S", LoadFallReassign, KvActionKind::Send},
    {"100343V", LoadFallReassign, KvActionKind::View},
};
// LANDVET_COMMENTS writes the codes separated by bars, with a bar after the last. The table must
// hold the same codes in the same order.
static_assert(KvCommentsListCodes(LANDVET_COMMENTS, kFuncCodes, true),
              "the version block's comments must list the dispatch table's codes in order");
} // namespace

int KV_STDCALL LoadModule(TModuleInfo *info, bool *flag)
{
    // The dispatcher's result is returned as it stands.
    return KvDispatchModule(info, flag, kFuncCodes);
}

// Also on Windows, beside the version resource: the host asks for it on every platform.
const KvModuleVersion *KvGetModuleVersion()
{
    // Static storage lets the returned pointer stay valid after the call. Every call gets the same
    // address.
    static constexpr KvModuleVersion version = {LANDVET_FILE_DESCRIPTION, LANDVET_FILE_VERSION, LANDVET_PRODUCT_VERSION,
                                                LANDVET_COMMENTS};
    return &version;
}
