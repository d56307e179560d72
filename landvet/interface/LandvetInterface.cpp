#include "LandvetInterface.h"

#include "KvFormFallAuditingRoleSetList.h"
#include "KvFormFallBankAuditingEdit.h"
#include "KvFormFallBankAuditingList.h"
#include "KvModuleEntry.h"
#include "LandvetVersion.h"

namespace {
// Every function code the package serves, in the order the version block announces them.
constexpr KvFuncCodeEntry kFuncCodes[] = {
    {"100320", LoadFallAuditingRoleSetList, 9},
    {"100321", LoadFallAuditingRoleSetList, 1},
    {"100322", LoadFallAuditingRoleSetList, 6},
    {"100323", LoadFallAuditingRoleSetList, 7},
    {"100321E", LoadFallAuditingRoleSetList, 10},
    {"100321U", LoadFallAuditingRoleSetList, 12},
    {"100321S", LoadFallAuditingRoleSetList, 11},
    {"100321V", LoadFallAuditingRoleSetList, 5},
    {"100325", LoadFallBankAuditingList, 1},
    {"1003251", LoadFallBankAuditingEdit, 1},
    {"100326", LoadFallBankAuditingEdit, 6},
    {"100327", LoadFallBankAuditingEdit, 7},
    {"100325E", LoadFallBankAuditingEdit, 10},
    {"100325U", LoadFallBankAuditingEdit, 12},
    {"100325S", LoadFallBankAuditingEdit, 11},
    {"100325V", LoadFallBankAuditingEdit, 5},
    {"100329", LoadFallBankAuditingList, 9},
};
static_assert(KvCommentsListCodes(LANDVET_COMMENTS, kFuncCodes, true),
              "the version block's comments must list the dispatch table's codes in order");
} // namespace

int KV_STDCALL LoadModule(TModuleInfo *info, bool *flag)
{
    return KvDispatchModule(info, flag, kFuncCodes);
}

// Also on Windows, beside the version resource: the host asks for it on every platform.
const KvModuleVersion *KvGetModuleVersion()
{
    static constexpr KvModuleVersion version = {LANDVET_FILE_DESCRIPTION, LANDVET_FILE_VERSION,
                                                LANDVET_PRODUCT_VERSION, LANDVET_COMMENTS};
    return &version;
}
