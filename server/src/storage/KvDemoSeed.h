#pragma once

#include "KvDb.h"
#include "KvServer.h"

// Fills an empty database with the demo bank: organisations, companies, users, accounts, trade
// codes, dictionaries and the two limits. A database that holds any organisation is left alone.
bool kvSeedDemoDataIfEmpty(KvDb &db, const KvServerOptions &options, QString *error);
