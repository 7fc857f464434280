/*
 * Runs the commands of cuili-admin from one table. run_admin_command looks up the first argument
 * in admin_commands, packs the settings and streams into an AdminContext and calls the entry's
 * function with the remaining arguments. The commands either do their work here through
 * SchemaInstaller or YearCopyStore, or pass the context's parts on to a run_ function. Results go
 * to out, prompts and error messages to err, and the returned number is an admin_exit code. The
 * usage text is built from the same table, so a new entry is both callable and listed.
 */
#include "tools/admin_commands.h"

#include <QFileInfo>
#include <exception>

#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "datamodule/session_state.h"
#include "schema/schema_installer.h"
#include "tools/check_command.h"
#include "tools/diff_command.h"
#include "tools/history_command.h"
#include "tools/report_command.h"
#include "tools/schema_commands.h"
#include "yearcopy/year_copy_store.h"

namespace {

// On a terminal (echo off meanwhile) the prompt goes first and the line end
// the typing did not show after it.
QString read_password(AdminContext& c, const char* prompt) {
  if (c.terminal) {
    c.err << prompt;
    // QTextStream buffers its output, so without the flush the prompt could stay unseen while
    // readLine waits.
    c.err.flush();
  }
  // At the end of the input this is a null string, which passwd_command's isEmpty test treats like
  // an empty line.
  const QString line = c.in.readLine();
  if (c.terminal) {
    c.err << "\n";
    c.err.flush();
  }
  return line;
}

// The text is placed inside the messages of create, so it has to read as part of a sentence. The
// first arg call fills %1 and %2 with name and host, and the second puts the port into %3.
QString where(const Settings& s) {
  return s.backend == Backend::sqlite
             ? s.path + " 的內嵌資料庫"
             : QString("%2:%3 上的 PostgreSQL 資料庫 %1").arg(s.name, s.host).arg(s.port);
}

// init and demo: the schema, and for demo the demo data.
int create(AdminContext& c, const QStringList& args, bool demo) {
  // Only the single word --force counts. Anything more, even --force given twice, is a usage
  // error, and that is settled before the database is opened.
  const bool force = args == QStringList{"--force"};
  if (!args.isEmpty() && !force)
    return admin_usage_error(c.err, "無法識別的引數：" + args.join(' '));
  DataModule dm(c.settings);
  dm.open_for_admin(true);
  SchemaInstaller installer(dm);
  // This test has to come before create_schema, so that without --force an existing schema is left
  // as it was.
  if (installer.schema_exists() && !force)
    return admin_failed(c.err, where(c.settings) + "已有翠籬的資料表；要取代請加上 --force");
  installer.create_schema(force);
  if (demo) installer.load_demo();
  c.out << (demo ? "已建立" : "已建立空白的") << where(c.settings) << (demo ? "並載入示範資料" : "")
        << "\n";
  return admin_exit::ok;
}

int init_command(AdminContext& c, const QStringList& args) {
  return create(c, args, false);
}

int demo_command(AdminContext& c, const QStringList& args) {
  return create(c, args, true);
}

// Takes exactly one account name; a leading dash is refused, so a mistyped option is not taken for
// an account. The password is asked for only once the account is known to have personal data.
int passwd_command(AdminContext& c, const QStringList& args) {
  if (args.size() != 1 || args.first().startsWith('-'))
    return admin_usage_error(c.err, "passwd 需要一個帳號名稱");
  const QString& account = args.first();
  DataModule dm(c.settings);
  dm.open_for_admin(false);
  SchemaInstaller installer(dm);
  // A password alone lets nobody in: the sign-in also needs the person.
  if (!installer.has_person(account))
    return admin_failed(c.err, account +
                                   " 沒有人事資料（veskcc_db.user_data），無法登入；"
                                   "請先加入此人");
  const QString password = read_password(c, "密碼：");
  // Covers an empty line as well as input that has ended, and returns before set_password, so the
  // old password stays.
  if (password.isEmpty()) return admin_failed(c.err, "標準輸入沒有密碼");
  // The second reading happens only on a terminal, where typing is not shown. Piped input needs
  // just the one line.
  if (c.terminal && read_password(c, "再輸入一次密碼：") != password)
    return admin_failed(c.err, "兩次輸入的密碼不同，未變更");
  installer.set_password(account, password);
  c.out << "已設定 " << account << " 的密碼\n";
  return admin_exit::ok;
}

// copy-year: lists the plan (--dry-run) or what the copy did; 1 when a scope failed
// or when the years given leave nothing to copy.
int copy_year_command(AdminContext& c, const QStringList& rest) {
  QString from, to, depyr;
  bool dry_run = false;
  // --dry-run stands alone, while the other options take the next word and move i past it. That
  // word is not examined: in "--from --to 115" from becomes "--to", and 115 is then refused as an
  // unknown argument. An option given twice keeps its last value.
  for (qsizetype i = 0; i < rest.size(); ++i) {
    const QString& a = rest.at(i);
    if (a == "--dry-run") {
      dry_run = true;
      continue;
    }
    QString* value = a == "--from" ? &from : a == "--to" ? &to : a == "--depyr" ? &depyr : nullptr;
    if (!value) return admin_usage_error(c.err, "無法識別的引數：" + a);
    // Tested before the index moves on, since at() must not be called past the end of the list.
    if (i + 1 >= rest.size()) return admin_usage_error(c.err, a + " 需要一個值");
    *value = rest.at(++i);
  }
  // A value given as an empty string counts as missing too.
  if (from.isEmpty() || to.isEmpty())
    return admin_usage_error(c.err, "copy-year 需要 --from 與 --to");
  DataModule dm(c.settings);
  dm.open_for_admin(false);
  // The tool runs with the database owner's rights, which are the office's.
  SessionState office;
  office.user_is_admin = true;
  YearCopyStore store(dm, office);
  const YearCopyPlan plan = store.plan(from, to, depyr);
  // A mistyped year must not read as a copy that found nothing to do.
  if (const QString why = plan.nothing_to_copy(); !why.isEmpty()) {
    for (const QString& line : plan.lines()) c.out << line << "\n";
    // Flushed before the reason goes to err, so the plan comes first when both streams end up on
    // the same terminal. This branch stands ahead of the dry-run test, so --dry-run also exits
    // with failed when there is nothing to copy.
    c.out.flush();
    return admin_failed(c.err, why);
  }
  // Returns before store.copy is reached; the plan is only printed. Whatever the plan does not
  // count as a copy is shown as skipped.
  if (dry_run) {
    for (const QString& line : plan.lines()) c.out << line << "\n";
    c.out << QString("%1 個範圍將複製，%2 個略過\n")
                 .arg(plan.copy_count())
                 .arg(plan.scopes.size() - plan.copy_count());
    return admin_exit::ok;
  }
  const YearCopyResult result = store.copy(plan);
  int copied = 0, failed = 0;
  for (const YearCopyOutcome& o : result.outcomes) {
    c.out << o.line() << "\n";
    // A comparison adds 1 when true and 0 when false.
    copied += o.status == YearCopyOutcome::Status::copied;
    failed += o.status == YearCopyOutcome::Status::failed;
  }
  // Every outcome that is neither copied nor failed counts as skipped: of 5 outcomes with 3 copied
  // and 1 failed, 1 is left.
  c.out << QString("%1 個範圍已複製，%2 個失敗，%3 個略過\n")
               .arg(copied)
               .arg(failed)
               .arg(result.outcomes.size() - copied - failed);
  c.out.flush();
  // One failed scope is enough for the failed exit code, even when others were copied; the lines
  // above tell which is which.
  return result.any_failed() ? admin_exit::failed : admin_exit::ok;
}

// The table holds plain function pointers of one signature, so this and the next wrappers unpack
// the context for functions that take settings, arguments and two streams. Standard input is not
// passed on.
int report_command(AdminContext& c, const QStringList& args) {
  return run_report_command(c.settings, args, c.out, c.err);
}

int diff_command(AdminContext& c, const QStringList& args) {
  return run_diff_command(c.settings, args, c.out, c.err);
}

int check_command(AdminContext& c, const QStringList& args) {
  return run_check_command(c.settings, args, c.out, c.err);
}

int history_command(AdminContext& c, const QStringList& args) {
  return run_history_command(c.settings, args, c.out, c.err);
}

// The result is dereferenced without a test, so the word passed here, and in the two wrappers
// below, must remain one that run_schema_command handles.
int upgrade_command(AdminContext& c, const QStringList& args) {
  return *run_schema_command(c.settings, "upgrade", args, c.out, c.err);
}

int backup_command(AdminContext& c, const QStringList& args) {
  return *run_schema_command(c.settings, "backup", args, c.out, c.err);
}

int restore_command(AdminContext& c, const QStringList& args) {
  return *run_schema_command(c.settings, "restore", args, c.out, c.err);
}

}  // namespace

// The list is built on the first call and lives until the program ends, so the pointers that
// find_admin_command returns stay valid.
const QList<AdminCommand>& admin_commands() {
  // The order here is the order in the usage text. Continuation lines carry their own indentation,
  // to which admin_usage adds two more spaces. The final true of report and diff sets
  // lays_out_text; the other entries keep the default of false.
  static const QList<AdminCommand> commands{
      {"init", "init [--force]    建立空白的資料庫（--force：取代已有的資料庫）", init_command},
      {"demo", "demo [--force]    建立資料庫並載入示範資料與示範帳號", demo_command},
      {"passwd",
       "passwd 帳號       設定帳號的登入密碼（在終端機上問兩次，否則讀標準輸入的一行）；\n"
       "                  帳號須有人事資料",
       passwd_command},
      {"copy-year",
       "copy-year --from 學年1 --to 學年2 [--depyr 代碼] [--dry-run]\n"
       "                  由學年1開啟學年2的課規：學年1的每個範圍，或學制代碼為「代碼」的範圍；\n"
       "                  --dry-run 只列出計畫",
       copy_year_command},
      {"upgrade",
       "upgrade [--dry-run]\n"
       "                  將資料庫結構逐步升級到本程式的版本；內嵌資料庫先寫備份",
       upgrade_command},
      {"backup", "backup 檔案       內嵌資料庫：把三個資料庫檔同一時刻的內容寫入備份檔",
       backup_command},
      {"restore",
       "restore 檔案 [--force]\n"
       "                  內嵌資料庫：檢查並還原備份檔（較舊版本的備份還原後即升級）",
       restore_command},
      {"report",
       "report --year 學年 --dep 系所 --depyr 代碼 [--pdf 檔案] [--html 檔案] [--rtf 檔案]\n"
       "                  [--xlsx 檔案]：不需顯示器，輸出一個範圍的學程總表\n"
       "report --year 學年 --all --dir 資料夾 [--pdf] [--html] [--rtf] [--xlsx]\n"
       "                  [--combined 檔案.pdf]：學年的每個範圍各一個檔案，與合併的 PDF",
       report_command, true},
      {"diff",
       "diff --from 學年1 --to 學年2 --dep 系所 --depyr 代碼 [--from-dep 系所]\n"
       "                  [--from-depyr 代碼] [--pdf|--html|--rtf|--json 檔案]\n"
       "                  新舊課規對照表：範圍與學年1同一單位課規的對照，不需顯示器；\n"
       "                  --depyr 也可只寫學年之後的部分（EP01）",
       diff_command, true},
      {"check",
       "check --year 學年 [--dep 系所 --depyr 代碼] [--json 檔案]\n"
       "                  課規檢查：學分、科目N選M與先修科目；有錯誤時結束碼為 1",
       check_command},
      {"history",
       "history --year 學年 [--depyr 代碼] [--since 日期] [--csv 檔案]\n"
       "                  列出學年（或其中學制代碼為「代碼」的範圍）課規的異動紀錄，新的在前；\n"
       "                  --since 只列日期（yyyy-mm-dd）以後的異動；--csv 另存成 CSV 檔",
       history_command},
  };
  return commands;
}

// The name must match exactly, including case; null means there is no such command.
const AdminCommand* find_admin_command(const QString& name) {
  for (const AdminCommand& command : admin_commands())
    if (command.name == name) return &command;
  return nullptr;
}

// Looks at the folder, since the file itself need not exist yet. A relative path is resolved
// first, so "a.pdf" tests the current directory. An empty result does not promise that the write
// will succeed, so the write still needs its own check.
QString unwritable(const QString& path) {
  const QFileInfo dir(QFileInfo(path).absolutePath());
  if (!dir.isDir() || !dir.isWritable())
    return QStringLiteral("無法寫入 %1：資料夾不存在或不可寫入").arg(path);
  if (QFileInfo(path).isDir()) return QStringLiteral("無法寫入 %1：這是資料夾").arg(path);
  return {};
}

// Returns the exit code so that a caller can report and leave in a single return statement.
int admin_failed(QTextStream& err, const QString& text) {
  err << "cuili-admin：" << text << "\n";
  err.flush();
  return admin_exit::failed;
}

int admin_usage_error(QTextStream& err, const QString& text) {
  err << "cuili-admin：" << text << "\n"
      << "用法請見 cuili-admin --help\n";
  err.flush();
  return admin_exit::usage;
}

QString admin_usage() {
  QString text =
      "用法：cuili-admin [--settings 檔案] 指令 [引數…]\n"
      "      cuili-admin --help | --version\n"
      "\n"
      "指令：\n";
  for (const AdminCommand& command : admin_commands()) {
    // Each line of an entry is indented separately, because usage may hold several lines.
    for (const QString& line : command.usage.split('\n')) text += "  " + line + "\n";
  }
  text +=
      "\n"
      "選項：\n"
      "  --settings 檔案   讀取這個設定檔（也可寫成 --settings=檔案；預設為\n"
      "                    " +
      Settings::default_file() +
      "）\n"
      "  -h, --help        顯示這份說明\n"
      "  -v, --version     顯示版本\n"
      "\n"
      "結束狀態：0 成功，1 工作失敗，2 用法錯誤。\n";
  return text;
}

int run_admin_command(const Settings& settings, const QStringList& args, QTextStream& in,
                      QTextStream& out, QTextStream& err, bool terminal) {
  if (args.isEmpty()) return admin_usage_error(err, "沒有指定指令");
  const AdminCommand* command = find_admin_command(args.first());
  if (!command) return admin_usage_error(err, "沒有這個指令：" + args.first());
  AdminContext context{settings, in, out, err, terminal};
  // Exceptions from a command end here and become a message and the failed exit code. DbError has
  // its own handler because its text comes from message() rather than what().
  try {
    return command->run(context, args.mid(1));
  } catch (const DbError& e) {
    return admin_failed(err, e.message());
  } catch (const std::exception& e) {
    return admin_failed(err, QString::fromUtf8(e.what()));
  }
}
