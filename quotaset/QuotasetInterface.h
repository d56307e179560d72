#pragma once

// The entry of the Quotaset package: the host looks up LoadModule by name and calls it with
// the function code the user chose; every code opens the payment limit screen, each with the
// action kind of its step in the approval flow.

#include "KvModuleExports.h"
#include "KvTypes.h"
#include "QuotasetExport.h"

// Routes a function code to the limit screen. `flag` is set false and never true. Unknown
// code: 0 and nothing opened; otherwise the loader's negative result unchanged, or 0.
// KvGetModuleVersion gives the package's version block, on Windows too.
KV_DECLARE_MODULE_ENTRIES(QUOTASET_EXPORT);
