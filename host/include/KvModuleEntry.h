#pragma once

// The entry every plug-in package exports: its function codes as one table of data, the
// dispatch of `LoadModule` over that table, and a compile-time check that the version block's
// comments value announces exactly the table's codes, so that the host routes to a package
// only the codes it opens.
//
//   constexpr KvFuncCodeEntry kFuncCodes[] = {{"542009", LoadPayFallLimitSet, 1}, …};
//   static_assert(KvCommentsListCodes(QUOTASET_COMMENTS, kFuncCodes, false), "…");
//   int KV_STDCALL LoadModule(TModuleInfo *info, bool *flag)
//   { return KvDispatchModule(info, flag, kFuncCodes); }

#include "KvTypes.h"

#include <QLatin1String>

#include <cstddef>
#include <string_view>

using KvScreenLoader = int (*)(const TModuleInfo &info, TActionKind kind);

struct KvFuncCodeEntry
{
    const char *FuncCode;
    KvScreenLoader Loader;
    TActionKind Kind;
};

// True when `comments` lists the table's codes in order, separated by "|"; with
// `trailingBar` every code is followed by a bar, the last one too.
template <std::size_t N>
constexpr bool KvCommentsListCodes(std::string_view comments, const KvFuncCodeEntry (&table)[N], bool trailingBar)
{
    std::size_t pos = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const std::string_view code(table[i].FuncCode);
        if (comments.substr(pos, code.size()) != code)
            return false;
        pos += code.size();
        if (trailingBar || i + 1 < N) {
            if (pos >= comments.size() || comments[pos] != '|')
                return false;
            ++pos;
        }
    }
    return pos == comments.size();
}

// Sets `flag` false (nothing sets it true), compares the whole function code exactly with the
// table in its order and calls the first match's loader with its action kind. An unknown code
// opens nothing and gives 0; a negative loader result is passed on unchanged, any other gives 0.
template <std::size_t N>
int KvDispatchModule(TModuleInfo *info, bool *flag, const KvFuncCodeEntry (&table)[N])
{
    if (flag)
        *flag = false;
    if (!info)
        return 0;
    for (const KvFuncCodeEntry &entry : table) {
        if (info->FuncCode != QLatin1String(entry.FuncCode))
            continue;
        const int result = entry.Loader(*info, entry.Kind);
        return result < 0 ? result : 0;
    }
    return 0;
}
