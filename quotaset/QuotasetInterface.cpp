#include "QuotasetInterface.h"

#include "KvFormPayFallLimitSet.h"
#include "QuotasetVersion.h"

#include <string_view>

namespace {
struct TFuncCodeEntry
{
    const char *FuncCode;
    TActionKind Kind;
};

// Every function code the package serves, compared in this order, as the version block
// announces them.
constexpr TFuncCodeEntry kFuncCodes[] = {
    {"542009", 1},  {"542109", 6},  {"542209", 7},  {"542009E", 10},
    {"542009U", 12}, {"542009S", 11}, {"542009V", 5}, {"542007", 9},
};

// The comments value must name the table's codes separated by bars, none after the last, so
// that the host routes exactly the codes this package opens.
constexpr bool CommentsListTable(std::string_view comments)
{
    std::size_t pos = 0;
    for (const TFuncCodeEntry &entry : kFuncCodes) {
        if (pos > 0) {
            if (pos >= comments.size() || comments[pos] != '|')
                return false;
            ++pos;
        }
        const std::string_view code(entry.FuncCode);
        if (comments.substr(pos, code.size()) != code)
            return false;
        pos += code.size();
    }
    return pos == comments.size();
}
static_assert(CommentsListTable(QUOTASET_COMMENTS),
              "the version block's comments must list the dispatch table's codes in order");
} // namespace

int KV_STDCALL LoadModule(TModuleInfo *info, bool *flag)
{
    if (flag)
        *flag = false;
    if (!info)
        return 0;
    for (const TFuncCodeEntry &entry : kFuncCodes) {
        if (info->FuncCode != QLatin1String(entry.FuncCode))
            continue;
        const int result = LoadPayFallLimitSet(*info, entry.Kind);
        return result < 0 ? result : 0;
    }
    return 0;
}

#if !defined(_WIN32)
const KvModuleVersion *KvGetModuleVersion()
{
    static constexpr KvModuleVersion version = {QUOTASET_FILE_DESCRIPTION, QUOTASET_FILE_VERSION,
                                                QUOTASET_PRODUCT_VERSION, QUOTASET_COMMENTS};
    return &version;
}
#endif
