/*
 * Exports the payment package's symbols when PAYMENT_LIBRARY is defined, and imports them
 * otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(PAYMENT_LIBRARY)
#define PAYMENT_EXPORT Q_DECL_EXPORT
#else
#define PAYMENT_EXPORT Q_DECL_IMPORT
#endif
