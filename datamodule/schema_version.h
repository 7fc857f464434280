#pragma once

#include <QString>

// The version of the database schema this program works on: the one place it
// is stated. Every change to the schema raises it by one and brings an upgrade
// step per engine, schema/sql/<engine>/upgrade/NNNN.sql (NNNN the new version,
// listed in schema.qrc); a fresh init writes this number, and every connection
// compares the stored one with it.
inline constexpr int current_schema_version = 5;

// The oldest version the upgrade steps start from.
inline constexpr int first_schema_version = 1;

// Why a database whose schema is at `stored` cannot be used by this program:
// older (upgrade it), newer (use a newer program); empty when it can.
QString schema_version_refusal(int stored);
// The same for a database without a readable version record.
QString missing_schema_version_text();
