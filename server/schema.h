// schema.h — the numbered migrations that make and upgrade the score
// server's tables, one SQL text per back end.
//
// Each database records the migrations applied to it in schema_version
// (version, applied at, what). Opening a database applies the missing ones
// in order, each in the same transaction as its line in schema_version; a
// database that already has a version this server does not know is
// refused, so an older server never writes to tables it does not
// understand. A migration once released never changes: a change to the
// tables is a new migration at the end of the list.
#pragma once

#include <string>
#include <vector>

struct Migration {
    int version;
    const char* what;
    const char* sqlite;
    const char* postgres;
};

const std::vector<Migration>& Migrations();
// The version of the last migration: what this server makes.
int LatestSchema();
// Why a database of schema version found is refused.
std::string NewerSchemaError(int found);
