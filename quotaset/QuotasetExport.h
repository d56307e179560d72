/*
 * Marks package symbols exported when building it, imported otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(QUOTASET_LIBRARY)
#define QUOTASET_EXPORT Q_DECL_EXPORT
#else
#define QUOTASET_EXPORT Q_DECL_IMPORT
#endif
