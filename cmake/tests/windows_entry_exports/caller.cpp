// A program that links the package's DLL and calls its entries, as a test program linked
// against the plug-in does: its import table shows which DLL the calls bind to.
#include KV_PACKAGE_EXPORT_HEADER
#include "KvModuleExports.h"

KV_DECLARE_MODULE_ENTRIES(KV_PACKAGE_EXPORT);

int main()
{
    bool flag = true;
    return LoadModule(nullptr, &flag) + (KvGetModuleVersion() ? 1 : 0);
}
