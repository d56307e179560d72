// The entries of a plug-in package, declared exactly as its interface header declares them;
// the bodies are never called, only the DLL's export table is read.
#include KV_PACKAGE_EXPORT_HEADER
#include "KvModuleExports.h"

KV_DECLARE_MODULE_ENTRIES(KV_PACKAGE_EXPORT);

int KV_STDCALL LoadModule(TModuleInfo *info, bool *flag)
{
    if (flag)
        *flag = false;
    return info ? 0 : -1;
}

const KvModuleVersion *KvGetModuleVersion()
{
    return nullptr;
}
