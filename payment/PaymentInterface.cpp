/*
 * Connects the host to the payment package. LoadModule hands the chosen function code to
 * KvDispatchModule together with one constant table, which pairs every served code with its screen
 * loader and the action kind of its step. KvGetModuleVersion returns a static version block built
 * from the PaymentVersion.h macros. A compile-time check, as its message states, requires the
 * block's comment list to name the table's codes in the table's order.
 */
#include "PaymentInterface.h"

#include "KvFormPaymentEdit.h"
#include "KvFormPaymentWithdraw.h"
#include "KvModuleEntry.h"
#include "PaymentVersion.h"

namespace {
// Every function code the package serves, compared in this order, as the version block
// announces them.
constexpr KvFuncCodeEntry kFuncCodes[] = {
    {"300001", LoadPaymentEdit, KvActionKind::New},         {"300101", LoadPaymentEdit, KvActionKind::Check},
    {"300201", LoadPaymentEdit, KvActionKind::Approve},     {"300001E", LoadPaymentEdit, KvActionKind::Change},
    {"300001U", LoadPaymentEdit, KvActionKind::Undo},       {"300001S", LoadPaymentEdit, KvActionKind::Send},
    {"300001V", LoadPaymentEdit, KvActionKind::View},       {"300002", LoadPaymentEdit, KvActionKind::New},
    {"300102", LoadPaymentEdit, KvActionKind::Check},       {"300202", LoadPaymentEdit, KvActionKind::Approve},
    {"300002E", LoadPaymentEdit, KvActionKind::Change},     {"300002U", LoadPaymentEdit, KvActionKind::Undo},
    {"300002S", LoadPaymentEdit, KvActionKind::Send},       {"300002V", LoadPaymentEdit, KvActionKind::View},
    {"300003", LoadPaymentEdit, KvActionKind::New},         {"300103", LoadPaymentEdit, KvActionKind::Check},
    {"300203", LoadPaymentEdit, KvActionKind::Approve},     {"300003E", LoadPaymentEdit, KvActionKind::Change},
    {"300003U", LoadPaymentEdit, KvActionKind::Undo},       {"300003S", LoadPaymentEdit, KvActionKind::Send},
    {"300003V", LoadPaymentEdit, KvActionKind::View},       {"300090", LoadPaymentWithdraw, KvActionKind::New},
    {"300190", LoadPaymentWithdraw, KvActionKind::Check},   {"300290", LoadPaymentWithdraw, KvActionKind::Approve},
    {"300090E", LoadPaymentWithdraw, KvActionKind::Change}, {"300090U", LoadPaymentWithdraw, KvActionKind::Undo},
    {"300090S", LoadPaymentWithdraw, KvActionKind::Send},   {"300090V", LoadPaymentWithdraw, KvActionKind::View},
};
// Evaluated when compiling, so adding, removing or reordering a table row without the same change
// in PAYMENT_COMMENTS fails the build instead of misrouting at run time.
static_assert(KvCommentsListCodes(PAYMENT_COMMENTS, kFuncCodes, false),
              "the version block's comments must list the dispatch table's codes in order");
} // namespace

// Exported entry the host calls with the chosen code; the table is the only package-specific input
// to the shared dispatch.
int KV_STDCALL LoadModule(TModuleInfo *info, bool *flag)
{
    return KvDispatchModule(info, flag, kFuncCodes);
}

const KvModuleVersion *KvGetModuleVersion()
{
    // Static, so the returned pointer stays valid after the call and every call returns the same
    // block.
    static constexpr KvModuleVersion version = {PAYMENT_FILE_DESCRIPTION, PAYMENT_FILE_VERSION, PAYMENT_PRODUCT_VERSION,
                                                PAYMENT_COMMENTS};
    return &version;
}
