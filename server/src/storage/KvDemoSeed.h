#pragma once

#include "KvDb.h"
#include "KvServer.h"

// Fills an empty database with the demo bank: organisations, companies, users, accounts,
// dictionaries, the two limits and landing rules in force. (Trade codes are declared by the
// groups of trades.) A database that holds any organisation is left alone.
bool kvSeedDemoDataIfEmpty(KvDb &db, const KvServerOptions &options, QString *error);
