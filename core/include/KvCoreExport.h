/*
 * Exports core symbols while KVCORE_LIBRARY is defined and imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(KVCORE_LIBRARY)
#define KVCORE_EXPORT Q_DECL_EXPORT
#else
#define KVCORE_EXPORT Q_DECL_IMPORT
#endif
