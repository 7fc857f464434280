/*
 * Decides from the user's role, the planning year and the planning switch whether a fetched year
 * may be maintained, and words the reasons when it may not.
 */
#include "scope/scope_access.h"

#include "datamodule/session_state.h"
#include "schema/schema_names.h"

ScopeAccess scope_access(const SessionState& session, const QString& rule_year) {
  // The year is compared as typed.
  const QString plan_year = QString::number(session.plan_year);
  const bool plan_closed = session.plan_control == codes::plan_control_off;
  ScopeAccess access;
  access.maintain = !session.is_department_user() || (!plan_closed && plan_year == rule_year);
  if (access.maintain) return access;
  if (plan_year != rule_year)
    access.notice = "目前規劃年為" + plan_year + "年，您取出的資料為" + rule_year +
                    "年；\n\r因此僅有報表查詢功能，請確認!!";
  // Independent of the notice: a wrong year while planning is closed sets both texts.
  if (plan_closed) access.banner = "課務組尚未開放維護權限，目前僅有報表查詢功能!!";
  return access;
}
