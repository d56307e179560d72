#include "QuotasetInterface.h"

#include "KvFormPayFallLimitSet.h"
#include "KvModuleEntry.h"
#include "QuotasetVersion.h"

namespace {
// Every function code the package serves, compared in this order, as the version block
// announces them (separated by bars, none after the last).
constexpr KvFuncCodeEntry kFuncCodes[] = {
    {"542009", LoadPayFallLimitSet, KvActionKind::New},     {"542109", LoadPayFallLimitSet, KvActionKind::Check},
    {"542209", LoadPayFallLimitSet, KvActionKind::Approve}, {"542009E", LoadPayFallLimitSet, KvActionKind::Change},
    {"542009U", LoadPayFallLimitSet, KvActionKind::Undo},   {"542009S", LoadPayFallLimitSet, KvActionKind::Send},
    {"542009V", LoadPayFallLimitSet, KvActionKind::View},   {"542007", LoadPayFallLimitSet, KvActionKind::Query},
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
