#pragma once

#include <QtCore/qglobal.h>

#if defined(KVPUBLIC_LIBRARY)
#define KVPUBLIC_EXPORT Q_DECL_EXPORT
#else
#define KVPUBLIC_EXPORT Q_DECL_IMPORT
#endif

// The calling convention of the Windows programming interface for exported entries; empty
// where it does not apply.
#if defined(_WIN32) && !defined(_WIN64)
#define KV_STDCALL __stdcall
#else
#define KV_STDCALL
#endif
