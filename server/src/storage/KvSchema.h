#pragma once

#include "KvDb.h"

// Creates the schema in an empty database or brings an older one up to date.
bool kvMigrate(KvDb &db, QString *error);
int kvLatestSchemaVersion();
