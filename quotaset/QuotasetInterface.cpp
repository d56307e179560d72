#include "QuotasetInterface.h"

#include "KvFormPayFallLimitSet.h"
#include "KvModuleEntry.h"
#include "QuotasetVersion.h"

namespace {
// Every function code the package serves, compared in this order, as the version block
// announces them (separated by bars, none after the last).
constexpr KvFuncCodeEntry kFuncCodes[] = {
    {"542009", LoadPayFallLimitSet, 1},   {"542109", LoadPayFallLimitSet, 6},
    {"542209", LoadPayFallLimitSet, 7},   {"542009E", LoadPayFallLimitSet, 10},
    {"542009U", LoadPayFallLimitSet, 12}, {"542009S", LoadPayFallLimitSet, 11},
    {"542009V", LoadPayFallLimitSet, 5},  {"542007", LoadPayFallLimitSet, 9},
};
static_assert(KvCommentsListCodes(QUOTASET_COMMENTS, kFuncCodes, false),
              "the version block's comments must list the dispatch table's codes in order");
} // namespace

int KV_STDCALL LoadModule(TModuleInfo *info, bool *flag)
{
    return KvDispatchModule(info, flag, kFuncCodes);
}

// Also on Windows, beside the version resource: the host asks for it on every platform.
const KvModuleVersion *KvGetModuleVersion()
{
    static constexpr KvModuleVersion version = {QUOTASET_FILE_DESCRIPTION, QUOTASET_FILE_VERSION,
                                                QUOTASET_PRODUCT_VERSION, QUOTASET_COMMENTS};
    return &version;
}
