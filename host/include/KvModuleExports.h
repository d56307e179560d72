#pragma once

// The two entries every plug-in package exports and the host looks up by their plain names, on
// every platform:
//
//   LoadModule          int KV_STDCALL (TModuleInfo *info, bool *flag)   (KvModuleEntry.h)
//   KvGetModuleVersion  const KvModuleVersion *()                        the version block
//
// A package's interface header declares them once with its own export macro:
//
//   KV_DECLARE_MODULE_ENTRIES(LANDVET_EXPORT);
//
// On 32-bit Windows the stdcall LoadModule is exported as "LoadModule@8"; kv_add_plugin adds
// the plain name there. This header needs nothing of Qt but its export macros, so that the
// Windows export test can build these declarations with MinGW alone.

#include "KvPublicExport.h"

struct TModuleInfo;
struct KvModuleVersion;

#define KV_DECLARE_MODULE_ENTRIES(EXPORT)                                                                              \
    extern "C" EXPORT int KV_STDCALL LoadModule(TModuleInfo *info, bool *flag);                                        \
    extern "C" EXPORT const KvModuleVersion *KvGetModuleVersion()
