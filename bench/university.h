#pragma once

#include <QString>
#include <QVariant>

class DataModule;

// How big a generated university is in one rule year.
struct UniversitySize {
  int units = 3000;         // organisation units of the year, all shown by the tree
  int programs = 100;       // programs of the year
  int big_program = 1000;   // lines of the bench scope's first program
  int small_program = 200;  // lines of its second program
  int tiny_program = 3;     // lines of its third program
  int other_lines = 88;     // lines of every other program
  int prerequisites = 5;    // stored prerequisite rows per line
  bool with_rules = true;   // false: units only (for the tree's growth)
};

// The scope the bench works in, and what it holds.
struct BenchScope {
  int rule_year = 0;
  QString dep_id, depyr_code, caption;
  qlonglong big_program = 0, small_program = 0, tiny_program = 0;
};

// Writes a university of `size` into `rule_year` on a database that holds the
// schema (and the demo rows, for the sign-in accounts). Rows of every kind
// the screens read: units in a three-level tree, programs of many
// departments, college uses, subjects, lines and prerequisite rows.
BenchScope generate_university(DataModule& dm, int rule_year, const UniversitySize& size);
