#pragma once

#include <QString>
#include <cmath>
#include <optional>

// The sizes and ranges a value must keep to be stored: names and notes that
// fit a line of the printed rule summary, credits that a rule can mean. The
// screens refuse a value outside them before anything is written; rows stored
// earlier that break them still load and show.
namespace value_limits {

// Characters (not bytes).
constexpr int program_name = 40;
constexpr int program_note = 100;
constexpr int subject_code = 20;
constexpr int subject_name = 40;
constexpr int subject_engname = 120;
constexpr int subject_note = 100;
constexpr int rule_memo = 6000;
// Credits: from 0, in steps of half a credit.
constexpr double line_credit_max = 20;
constexpr double rule_credit_max = 300;  // the header's totals and a group's least credits

// "『name』最多 n 個字": what a value longer than `limit` is told.
inline QString too_long_text(const QString& name, int limit) {
  return QString("『%1』最多 %2 個字").arg(name).arg(limit);
}

// The screens' refusal when `value` is longer than `limit`; empty when it fits.
inline QString too_long(const QString& name, const QString& value, int limit) {
  if (value.size() <= limit) return {};
  return too_long_text(name, limit) + QString("（目前 %1 個字），請確認!!").arg(value.size());
}

// Whether a credit is within 0 and `max` and a multiple of 0.5.
inline bool credit_in_range(double credit, double max) {
  return std::isfinite(credit) && credit >= 0 && credit <= max &&
         std::fabs(credit * 2 - std::round(credit * 2)) < 1e-9;
}

// "『name』須為 0 到 max 之間、以 0.5 學分為單位的數字".
inline QString credit_text(const QString& name, double max) {
  return QString("『%1』須為 0 到 %2 之間、以 0.5 學分為單位的數字").arg(name).arg(max);
}

inline QString credit_refusal(const QString& name, double max) {
  return credit_text(name, max) + "，請確認!!";
}

}  // namespace value_limits
