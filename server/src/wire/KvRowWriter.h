#pragma once

#include "KvWire.h"

#include <QStringList>

// Fills the answer's rows: the field names first (so an empty answer still names them), then
// one row per call.
class KvRowWriter
{
public:
    KvRowWriter(KvAnswer &answer, const QStringList &fields);
    void add(const QStringList &values);

private:
    KvTable &m_table;
};
