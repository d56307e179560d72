#pragma once

// The entry of the payment package: the host looks up LoadModule by name and calls it with the
// function code the user chose. The package serves the demo companies' payments "300001"
// 对外支付, "300002" 行内转账 and "300003" 跨行汇款: every code opens the payment screen, each
// with the action kind of its step in the company's check-and-approval flow.

#include "KvModuleExports.h"
#include "KvTypes.h"
#include "PaymentExport.h"

// Routes a function code to the payment screen. `flag` is set false and never true. Unknown
// code: 0 and nothing opened; otherwise the loader's negative result unchanged, or 0.
// KvGetModuleVersion gives the package's version block.
KV_DECLARE_MODULE_ENTRIES(PAYMENT_EXPORT);
