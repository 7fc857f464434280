#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include "groups/group_screen.h"
#include "support/screen_fixture.h"

class QListWidget;

// A client on the demo database with a scope fetched through the real fetch,
// and the rows of the demo's group: 教育史, 比較教育, 教育人類學 of
// 教育基礎選修課程, take 2 of the 3.
namespace fixture {
inline constexpr qlonglong demo_group = 1150000001;
inline constexpr qlonglong basics = 1150000001;     // 教育基礎課程, four lines with codes
inline constexpr qlonglong electives = 1150000002;  // the demo group's program
inline constexpr qlonglong methods = 1150000003;    // 教育方法課程, no group
inline constexpr qlonglong first_new_group = 1150000101;  // 115 and the next key of the demo

struct GroupEnv : ScreenFixture {
  GroupScreen& g = *ui(w).groups;

  // Enters a scope of 115 / EP__ with a demo account and fetches it as a tree click does.
  void open(const QString& account = "curric", const QString& depyr_code = "115EP01");
  // Shows the program's item in the chooser.
  void choose(qlonglong program_id);
  // Starts adding a group of the program.
  void start_adding(qlonglong program_id);
  // Selects the entry of the system number in a list; false when it is not there.
  bool select(QListWidget* list, qlonglong sysno);
  // Double-clicks the candidate of the system number.
  void pick(qlonglong sysno);
  void type_figures(const QString& n, const QString& m, const QString& credit);

  qlonglong count(const QString& sql, const QVariantList& params = {}) {
    return db.value(sql, params).toLongLong();
  }
  qlonglong groups_of(qlonglong program_id);
  // Stored member system numbers of a group, in number order.
  QStringList stored_members(qlonglong group_id);
  void add_group(qlonglong id, const QString& depyr_code, qlonglong program_id, int n, int m,
                 double credit, const QList<qlonglong>& members);
};

QStringList entries(const QListWidget* list);
}  // namespace fixture
