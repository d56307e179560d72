#pragma once

// The entry of the Quotaset package: the host looks up LoadModule by name and calls it with
// the function code the user chose; every code opens the payment limit screen, each with the
// action kind of its step in the approval flow.

#include "KvPublicExport.h"
#include "KvTypes.h"
#include "QuotasetExport.h"

// Routes a function code to the limit screen. `flag` is set false and never true. Unknown
// code: 0 and nothing opened; otherwise the loader's negative result unchanged, or 0.
extern "C" QUOTASET_EXPORT int KV_STDCALL LoadModule(TModuleInfo *info, bool *flag);

#if !defined(_WIN32)
// Where there is no version resource the host asks for the version block here.
extern "C" QUOTASET_EXPORT const KvModuleVersion *KvGetModuleVersion();
#endif
