#pragma once

#include "KvDb.h"
#include "KvServer.h"

// Fills an empty database with the demo bank: organisations, companies, users, accounts,
// dictionaries, the two limits and landing rules in force. (Trade codes are declared by the
// groups of trades.) A database that holds any organisation is left alone; `seeded` says
// whether this call filled it.
bool kvSeedDemoDataIfEmpty(KvDb &db, const KvServerOptions &options, QString *error, bool *seeded = nullptr);
