#pragma once

#include <QtCore/qglobal.h>

#if defined(KVSERVER_LIBRARY)
#define KVSERVER_EXPORT Q_DECL_EXPORT
#else
#define KVSERVER_EXPORT Q_DECL_IMPORT
#endif
