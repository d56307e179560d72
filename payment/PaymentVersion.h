#ifndef PAYMENT_VERSION_H
#define PAYMENT_VERSION_H

// The version block of the payment package. The comments value lists the served function
// codes for the host's routing, separated by bars, none after the last; PaymentInterface.cpp
// checks at compile time that it names exactly the codes of its dispatch table, in order.
// Per trade: submission, check (code + 100), approval (code + 200), then change, undo, send
// and view.

#define PAYMENT_FILE_DESCRIPTION "企业支付(演示)"
#define PAYMENT_FILE_VERSION "2.0.0.0"
#define PAYMENT_PRODUCT_VERSION "2.0"
#define PAYMENT_COMMENTS                                                                                               \
    "300001|300101|300201|300001E|300001U|300001S|300001V|"                                                            \
    "300002|300102|300202|300002E|300002U|300002S|300002V|"                                                            \
    "300003|300103|300203|300003E|300003U|300003S|300003V|"                                                            \
    "300090|300190|300290|300090E|300090U|300090S|300090V"

#endif
