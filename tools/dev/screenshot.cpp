// Development aid: signs in to the client as a user would, opens one page and
// saves a picture of the whole screen (window frame included when a window
// manager runs). The password is read from standard input.
//
//   cuili-screenshot --settings FILE --account A --unit CAPTION [--program N]
//                    [--page program|mas|det|pre|groups|checks|prt|preview|unsaved]
//                    [--find TEXT] --out FILE.png < password
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cstdlib>

#include "datamodule/settings.h"
#include "mainform/client.h"
#include "programs/program_screen.h"
#include "report/rule_summary_screen.h"
#include "scope/department_tree.h"
#include "signin/picture_code.h"
#include "signin/sign_in_panel.h"
#include "subjects/subject_line_screen.h"
#include "support/screen_controls.h"
#include "ui/color_button.h"
#include "ui/dialogs.h"
#include "ui/window_state.h"

namespace {
// Runs a nested event loop for the given number of milliseconds, so painting, timers and queued
// events are handled while waiting. A plain sleep would block them and leave the windows undrawn
// in the picture.
void settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}
}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  prepare_application();
  QCommandLineParser parser;
  parser.addOptions({{"settings", "Settings file.", "FILE"},
                     {"account", "Account to sign in with.", "ACCOUNT"},
                     {"unit", "Caption of the tree node to open.", "CAPTION"},
                     {"program", "Index of the program to choose (0 = first).", "N", "0"},
                     {"page",
                      "Page to show: program, mas, det, pre, groups, checks, prt, preview, unsaved "
                      "(the question before a logout drops a change).",
                      "PAGE", "det"},
                     {"find", "Text to find in the preview.", "TEXT"},
                     {"out", "Picture file to write.", "FILE"}});
  parser.process(app);
  // Only the first line of standard input is used, and it is read before any window opens. This
  // keeps the password out of the command line.
  const QString password = QTextStream(stdin).readLine();

  // Declared before the client, which is handed a reference to it, so it is destroyed after the
  // client. Its parent can be set only once the main window exists.
  MessageBoxDialogs dialogs;
  Client client(Settings::load(parser.value("settings")), dialogs);
  Tf_mirado& w = client.f_mirado;
  dialogs.set_parent(&w);
  window_state::restore(w);
  w.show();
  settle(300);

  const WindowControls c = ui(w);
  // The sign-in form is filled and its button clicked as a user would do it. The picture code is
  // read from the control that shows it, so nobody has to type it.
  c.sign_in->e_account->setText(parser.value("account"));
  c.sign_in->e_pwd->setText(password);
  c.sign_in->edVerifyCode->setText(c.sign_in->Captchar->code());
  c.sign_in->ColorButton9->click();
  c.btn_supper->click();
  // The first node whose caption equals --unit exactly is opened. With no match the loop simply
  // ends and the run goes on with the tree as it is.
  for (QTreeWidgetItemIterator it(c.tr_); *it; ++it)
    if ((*it)->text(0) == parser.value("unit")) {
      c.tr_->setCurrentItem(*it);
      // Setting the current item in code sends no mouse click, so the click handler is called
      // directly.
      c.tr_->trClick();
      break;
    }

  // A page name that matches none of the branches below changes nothing; the picture then shows
  // what the sign-in and tree steps left on screen.
  const QString page = parser.value("page");
  SubjectLineScreen& lines = *c.subject_lines;
  if (page == "det" || page == "groups" || page == "pre") {
    // The index counts from zero, so --program 2 takes the third entry. Text that is not a number
    // becomes 0, the first program.
    ui(lines).cmb_program_id->setCurrentIndex(parser.value("program").toInt());
    lines.cmb_program_idChange();
  }
  if (page == "program") c.Page_bs->setCurrentWidget(c.Tab_program);
  if (page == "prt" || page == "preview") c.Page_bs->setCurrentWidget(c.Tab_prt);
  if (page == "preview") {
    ui(*c.rule_summary).ColorButton14->click();
    if (parser.isSet("find")) {
      // Gives the preview time to appear before its find box is used.
      settle(500);
      report::PreviewWindow* preview = c.rule_summary->preview();
      auto* box = fixture::find_named<QLineEdit>(*preview, "find_box");
      box->setText(parser.value("find"));
      fixture::find_named<QAction>(*preview, "act_find")->trigger();
    }
  }
  if (page == "mas" || page == "det" || page == "groups") {
    c.Page_bs->setCurrentWidget(c.Tab_bs);
    c.desg_bs_page->setCurrentWidget(page == "mas"   ? c.tab_bs_mas
                                     : page == "det" ? c.tab_bs_det
                                                     : c.TabSheet1);
  }
  if (page == "checks") {
    c.Page_bs->setCurrentWidget(c.Tab_bs);
    c.desg_bs_page->setCurrentWidget(fixture::find_named<QWidget>(w, "tab_bs_chk"));
  }
  if (page == "pre") {
    c.Page_bs->setCurrentWidget(c.Tab_bs);
    c.desg_bs_page->setCurrentWidget(c.tab_bs_det);
    lines.det_btn_updClick();
    ui(lines).btn_pre_subj->click();
  }
  if (page == "unsaved") {
    // The question is a modal box: the picture is taken while it waits.
    c.Page_bs->setCurrentWidget(c.Tab_program);
    ProgramScreen& programs = *c.programs;
    ui(programs).btn_upd->click();
    ui(programs).e_program_name->setText(ui(programs).e_program_name->text() + "（改）");
    const QString out = parser.value("out");
    // The timer must be armed before the logout click, because that click does not return while
    // the question is open. The box runs its own event loop, which still fires the timer after 900
    // ms. The handler ends the process itself, and it holds its own copy of the file name.
    QTimer::singleShot(900, &w,
                       [&w, out] { std::exit(w.screen()->grabWindow(0).save(out) ? 0 : 1); });
    c.btn_out->click();
  }
  // Lets the chosen page finish painting before the screen is grabbed.
  settle(700);
  return w.screen()->grabWindow(0).save(parser.value("out")) ? 0 : 1;
}
