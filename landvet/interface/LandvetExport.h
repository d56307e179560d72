/*
 * Exports the package's symbols when building it and imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(LANDVET_LIBRARY)
#define LANDVET_EXPORT Q_DECL_EXPORT
#else
#define LANDVET_EXPORT Q_DECL_IMPORT
#endif
