#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The request fields of a submission, in their order, as stored with its transaction.
using KvFields = QList<QPair<QString, QString>>;

// A stored transaction serial, as the flow reads it.
struct KvTxRecord
{
    QString serialNo, trAcdt, trTime, trCode, stat, flowNo, orderNo, subOrderNo, reqNo;
    QString corpCode, orgCode, makerNo, checkerNo, approverNo, fileName;
    bool hasForm = false;
    QString fileKey; // where its files are kept (KvFileStore); empty for none or the older layout
};
