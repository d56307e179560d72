#include "LandvetInterface.h"

#include "KvFormFallAuditingRoleSetList.h"
#include "KvFormFallBankAuditingEdit.h"
#include "KvFormFallBankAuditingList.h"
#include "LandvetVersion.h"

#include <string_view>

namespace {
using TScreenLoader = int (*)(const TModuleInfo &info, TActionKind kind);

struct TFuncCodeEntry
{
    const char *FuncCode;
    TScreenLoader Loader;
    TActionKind Kind;
};

// Every function code the package serves, in the order the version block announces them.
constexpr TFuncCodeEntry kFuncCodes[] = {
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

// The comments value must name the table's codes, each followed by a bar, so that the host
// routes exactly the codes this package opens.
constexpr bool CommentsListTable(std::string_view comments)
{
    std::size_t pos = 0;
    for (const TFuncCodeEntry &entry : kFuncCodes) {
        const std::string_view code(entry.FuncCode);
        if (comments.substr(pos, code.size()) != code)
            return false;
        pos += code.size();
        if (pos >= comments.size() || comments[pos] != '|')
            return false;
        ++pos;
    }
    return pos == comments.size();
}
static_assert(CommentsListTable(LANDVET_COMMENTS),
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
        const int result = entry.Loader(*info, entry.Kind);
        return result < 0 ? result : 0;
    }
    return 0;
}

#if !defined(_WIN32)
const KvModuleVersion *KvGetModuleVersion()
{
    static constexpr KvModuleVersion version = {LANDVET_FILE_DESCRIPTION, LANDVET_FILE_VERSION,
                                                LANDVET_PRODUCT_VERSION, LANDVET_COMMENTS};
    return &version;
}
#endif
