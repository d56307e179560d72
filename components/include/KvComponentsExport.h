/*
 * Marks symbols as exported while building the library, imported elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(KVCOMPONENTS_LIBRARY)
#define KVCOMPONENTS_EXPORT Q_DECL_EXPORT
#else
#define KVCOMPONENTS_EXPORT Q_DECL_IMPORT
#endif
