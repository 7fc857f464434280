#pragma once

#include <QString>

struct SessionState;

// What the signed-in user may do with a fetched scope: maintain it, or only
// read its report; with the notice shown once on the fetch and the banner that
// stays on the report page.
struct ScopeAccess {
  bool maintain = false;
  // Shown in a message box when the scope opens for reading only: the year
  // fetched is not the planning year.
  QString notice;
  // Stays on the report page while the scope is open for reading only because
  // the office keeps planning closed; empty otherwise.
  QString banner;

  bool operator==(const ScopeAccess&) const = default;
};

// The access of the session's user to a scope of `rule_year` (as typed in the
// year box). Department users maintain the planning year only, and only while
// the office keeps planning open; everyone else maintains every year they fetch.
ScopeAccess scope_access(const SessionState& session, const QString& rule_year);
