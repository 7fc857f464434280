// Saves that fail for reasons beyond the user's entry: a connection that goes
// away while the user is signed in, a write the server refuses. One plain
// message each, nothing half-written, no editor left open.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QtTest>

#include "program_fixture.h"
#include "programs/program_screen.h"
#include "subjects/subject_line_screen.h"
#include "ui/color_button.h"

namespace {
const QString lost = "與資料庫的連線已中斷，請登出後重新登入";
const char* const embedded_files[] = {"vesk_dbase.db", "veskcc_db.db", "academic.db"};

bool browsing(const ProgramScreen& p) {
  return ui(p).btn_add->isEnabled() && ui(p).btn_upd->isEnabled() && ui(p).btn_del->isEnabled() &&
         !ui(p).btn_sure->isEnabled() && !ui(p).btn_cls->isEnabled() &&
         !ui(p).e_program_name->isEnabled();
}

// Takes the database away from the signed-in client: its server process is
// ended and the database takes no new connection for now (so that the
// client's reconnect fails too), or the embedded files are moved elsewhere.
void break_connection(ProgramFixture& f) {
  if (TestDatabase::backend() == Backend::postgres) {
    f.db.admin().execute_direct("ALTER DATABASE " + f.db.settings().name + " CONNECTION LIMIT 0");
    f.db.exec(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
        "WHERE usename = 'curric' AND datname = current_database()");
    return;
  }
  const QDir dir(f.db.settings().path);
  for (const char* name : embedded_files)
    QVERIFY(QFile::rename(dir.filePath(name), dir.filePath(QString(name) + ".away")));
}

// Adds a program through the screen: 新增, its must/select and name, 確定.
void add_program(ProgramScreen& p, const QString& must_sele, const QString& name) {
  ui(p).btn_add->click();
  ui(p).e_program_must_sele->setEditText(must_sele);
  ui(p).e_program_name->setText(name);
  ui(p).btn_sure->click();
}

void mend_connection(ProgramFixture& f) {
  if (TestDatabase::backend() == Backend::postgres) {
    f.db.admin().execute_direct("ALTER DATABASE " + f.db.settings().name + " CONNECTION LIMIT -1");
    return;
  }
  const QDir dir(f.db.settings().path);
  for (const char* name : embedded_files)
    QVERIFY(QFile::rename(dir.filePath(QString(name) + ".away"), dir.filePath(name)));
}
}  // namespace

class TestSaveFaults : public QObject {
  Q_OBJECT
 private slots:
  void lost_connection_says_so_and_the_next_action_after_the_mend_reconnects() {
    ProgramFixture f;
    f.fetch();
    ProgramScreen& p = *ui(f.client.f_mirado).programs;
    const int programs = f.stored("SELECT count(*) FROM vesk_dbase.rule_program_basic").toInt();

    break_connection(f);
    add_program(p, "必", "斷線時新增");
    QCOMPARE(f.dialogs.texts(), QStringList{lost});
    // The next action tries to reconnect once, and says the same while the
    // database stays away.
    QCoreApplication::processEvents();
    ui(p).btn_sure->click();
    QCOMPARE(f.dialogs.texts(), QStringList({lost, lost}));
    QCoreApplication::processEvents();
    ui(p).btn_cls->click();  // its reload fails too, yet the addition is over
    QCOMPARE(f.dialogs.texts().size(), 3);
    QVERIFY(browsing(p));
    QCOMPARE(p.program_edit_mode(), EditMode::idle);

    mend_connection(f);
    QCOMPARE(f.stored("SELECT count(*) FROM vesk_dbase.rule_program_basic").toInt(), programs);
    f.dialogs.shown.clear();
    QCoreApplication::processEvents();
    add_program(p, "必", "恢復後新增");  // no new sign-in
    QCOMPARE(f.dialogs.texts(), QStringList{"新增完成!!"});
    QCOMPARE(f.stored("SELECT count(*) FROM vesk_dbase.rule_program_basic WHERE program_name = ?",
                      {"恢復後新增"})
                 .toInt(),
             1);
  }

  // Whatever a failed load left in the grids, saving an order says the connection is lost.
  void an_order_saved_after_the_loss_names_the_connection() {
    ProgramFixture f;
    f.fetch();
    ProgramScreen& p = *ui(f.client.f_mirado).programs;
    SubjectLineScreen& s = *ui(f.client.f_mirado).subject_lines;
    fixture::choose(s, 1150000001);
    QVERIFY(s.det_loaded());
    break_connection(f);
    ui(p).btn_add->click();
    ui(p).btn_cls->click();  // its reload fails
    try {
      fixture::choose(s, 1150000002);  // and so does this one
    } catch (const DbError&) {
    }
    f.dialogs.shown.clear();
    ui(p).btn_save->click();
    ui(s).btn_det_save->click();
    QCOMPARE(f.dialogs.texts(), QStringList({lost, lost}));
    mend_connection(f);
  }

  // Restored data or a reset left the key counter behind the stored ids.
  void key_counter_behind_the_stored_keys_next_add_succeeds() {
    ProgramFixture f;
    f.db.exec(
        "UPDATE academic.unique_key SET last_key = 0 WHERE key_series = 710 AND "
        "key_kind = 4");
    f.fetch();
    ProgramScreen& p = *ui(f.client.f_mirado).programs;
    for (const char* name : {"第一個", "第二個"}) add_program(p, "選", name);
    QCOMPARE(f.dialogs.texts(), QStringList({"新增完成!!", "新增完成!!"}));
    QCOMPARE(f.stored("SELECT program_id FROM vesk_dbase.rule_program_basic WHERE program_name = ?",
                      {"第二個"})
                 .toLongLong(),
             1150000006LL);
  }

  // The office closes planning while a department user has the tabs open: the
  // server refuses the save and the user reads why, in one message.
  void write_refused_by_the_server_says_so_plainly() {
    if (TestDatabase::backend() != Backend::postgres)
      QSKIP("the embedded database keeps its rules in the client");
    ProgramFixture f;
    QVERIFY(f.client.dm.connect_server("deptuser", "dept-demo-115"));
    f.client.session.user_is_admin = false;
    f.fetch();
    f.db.exec("UPDATE vesk_dbase.SUBJSELE_CONFIG SET ITEM_VALUE = 'OFF' WHERE ITEM_NAME = ?",
              {"學程課規規劃控制"});
    ProgramScreen& p = *ui(f.client.f_mirado).programs;
    add_program(p, "必", "關閉後新增");
    QCOMPARE(f.dialogs.texts(), QStringList{"您沒有維護此資料的權限，資料未存檔!!"});
    QCOMPARE(f.stored("SELECT count(*) FROM vesk_dbase.rule_program_basic WHERE program_name = ?",
                      {"關閉後新增"})
                 .toInt(),
             0);
  }
};

QTEST_MAIN(TestSaveFaults)
#include "test_save_faults.moc"
