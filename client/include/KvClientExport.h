/*
 * Makes KVCLIENT_EXPORT export symbols when building the library, import them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(KVCLIENT_LIBRARY)
/* KVCLIENT_LIBRARY is defined only while the library itself builds. */
#define KVCLIENT_EXPORT Q_DECL_EXPORT
#else
#define KVCLIENT_EXPORT Q_DECL_IMPORT
#endif
