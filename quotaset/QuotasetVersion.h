#ifndef QUOTASET_VERSION_H
#define QUOTASET_VERSION_H

// The version block of the package. Plain preprocessor text: the Windows resource script
// includes it as well as the C++ code. The comments value lists the served function codes
// for the host's routing, with no bar after the last; QuotasetInterface.cpp checks at compile
// time that it names exactly the codes of its dispatch table, in order.

#define QUOTASET_FILE_DESCRIPTION "收付款管理(个性化)"
#define QUOTASET_FILE_VERSION "2.0.0.0"
#define QUOTASET_FILE_VERSION_NUMBERS 2, 0, 0, 0
#define QUOTASET_PRODUCT_VERSION "2.0"
#define QUOTASET_PRODUCT_VERSION_NUMBERS 2, 0, 0, 0
#define QUOTASET_COMMENTS "542009|542109|542209|542009E|542009U|542009S|542009V|542007"

#endif
