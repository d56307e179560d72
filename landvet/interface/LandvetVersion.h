#ifndef LANDVET_VERSION_H
#define LANDVET_VERSION_H

// The version block of the package. Plain preprocessor text: the Windows resource script
// includes it as well as the C++ code. The comments value lists the served function codes
// for the host's routing; LandvetInterface.cpp checks at compile time that it names exactly
// the codes of its dispatch table, in order.

#define LANDVET_FILE_DESCRIPTION "落地审批管理"
#define LANDVET_FILE_VERSION "2.0.0.0"
#define LANDVET_FILE_VERSION_NUMBERS 2, 0, 0, 0
#define LANDVET_PRODUCT_VERSION "2.0.0.0"
#define LANDVET_PRODUCT_VERSION_NUMBERS 2, 0, 0, 0
// One literal on one line: resource compilers do not join adjacent strings.
#define LANDVET_COMMENTS                                                                                               \
    "100320|100321|100322|100323|100321E|100321U|100321S|100321V|100325|1003251|100326|100327|100325E|100325U|"        \
    "100325S|100325V|100329|100337|100340|100341|100342|100340E|100340U|100340S|100340V|100343|100344|100345|100343E|"   \
    "100343U|100343S|100343V|"

#endif
