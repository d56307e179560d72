#include "KvTypes.h"

TTradeSerialInfo KvTradeSerialFromFields(const std::function<QString(const QString &name)> &field)
{
    TTradeSerialInfo serial;
    serial.SerialNo = field(QStringLiteral("serial_no"));
    serial.TradeDate = field(QStringLiteral("tr_acdt"));
    serial.TradeTime = field(QStringLiteral("tr_time"));
    serial.FlowNo = field(QStringLiteral("flow_no"));
    serial.OrderNo = field(QStringLiteral("order_no"));
    serial.SubOrderNo = field(QStringLiteral("sub_order_no"));
    serial.TradeCode = field(QStringLiteral("tr_code"));
    serial.TradeName = field(QStringLiteral("tr_name"));
    serial.Stat = field(QStringLiteral("stat"));
    serial.ReqNo = field(QStringLiteral("req_no"));
    serial.CorpCode = field(QStringLiteral("corp_code"));
    serial.CorpName = field(QStringLiteral("corp_name"));
    return serial;
}
