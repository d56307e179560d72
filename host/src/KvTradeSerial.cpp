/*
 * Builds a TTradeSerialInfo from a lookup function by asking it for each server field name in
 * kFields and storing the answer in the matching member. Members not listed in the table keep
 * their default values.
 */
#include "KvTypes.h"

namespace {
// The serial's fields as the server names them.
const struct
{
    const char *Name;
    QString TTradeSerialInfo::*Field;
} kFields[] = {
    {"serial_no", &TTradeSerialInfo::SerialNo}, {"tr_acdt", &TTradeSerialInfo::TradeDate},
    {"tr_time", &TTradeSerialInfo::TradeTime},  {"flow_no", &TTradeSerialInfo::FlowNo},
    {"order_no", &TTradeSerialInfo::OrderNo},   {"sub_order_no", &TTradeSerialInfo::SubOrderNo},
    {"tr_code", &TTradeSerialInfo::TradeCode},  {"tr_name", &TTradeSerialInfo::TradeName},
    {"stat", &TTradeSerialInfo::Stat},          {"req_no", &TTradeSerialInfo::ReqNo},
    {"corp_code", &TTradeSerialInfo::CorpCode}, {"corp_name", &TTradeSerialInfo::CorpName},
};
} // namespace

TTradeSerialInfo KvTradeSerialFromFields(const std::function<QString(const QString &name)> &field)
{
    TTradeSerialInfo serial;
    // The callback is called once per table entry, twelve times, in table order.
    for (const auto &f : kFields)
        serial.*f.Field = field(QLatin1String(f.Name));
    return serial;
}
