#pragma once

#include <QString>
#include <QStringList>

#include "datamodule/scope.h"
#include "support/test_database.h"

class DataModule;

// Rules of year 114 to open 115 from, written as the administrator:
//   EP__ 114EP01  header, three programs, seven lines (one of them in the ETH_
//                 subject 教育研究法 that ETH_ shares), prerequisites, a group
//                 with three members, a program group detail, and its program
//                 教育基礎課程 used by the class TC__ 114TC01;
//   ETH_ 114ET01  header, one program, two lines (教育研究法 among them);
//   TC__ 114TC01  one line of its own in EP__'s 教育基礎課程;
//   EP__ 114EP02  a program and a line; 115EP02 already has a header;
//   EP__ 114EP09  a header; the unit has no match in 115.
namespace yc {
void add_units(TestDatabase& db, int year, const QStringList& codes);
void load_rules(TestDatabase& db);
// One scope of `lines` lines in two programs, a prerequisite on every tenth
// line, a group of three members; unit and subjects of its own.
void load_sized_scope(TestDatabase& db, const QString& depyr_code, int lines);

// What the screens show of a scope (header, programs, lines with their
// prerequisite texts, groups with their members), without keys, read through
// the stores the screens use.
QStringList screens(DataModule& dm, const Scope& scope);
// Rows of a year that name something not of that year: lines, prerequisites,
// groups, members and program uses whose program, subject or group is missing
// from the year.
QStringList dangling(TestDatabase& db, int year);
// Rows with this department-year code, over every rule table.
int rows_of(TestDatabase& db, const QString& depyr_code);
}  // namespace yc
