#pragma once

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest/QTest>

#include "compare/rule_comparison_screen.h"
#include "groups/group_screen.h"
#include "mainform/client.h"
#include "prerequisites/prerequisite_screen.h"
#include "programs/program_screen.h"
#include "programs/rule_header_screen.h"
#include "report/rule_summary_screen.h"
#include "scope/department_tree.h"
#include "signin/picture_code.h"
#include "signin/sign_in_panel.h"
#include "subjects/subject_line_screen.h"
#include "ui/color_button.h"

namespace fixture {
// The first descendant of that type and name (any name when empty); fails the
// test when there is none, naming what was looked for.
template <class T>
T* find_named(const QObject& root, const QString& name = {}) {
  T* found = name.isEmpty() ? root.findChild<T*>() : root.findChild<T*>(name);
  if (!found)
    qFatal("no %s \"%s\" under %s", T::staticMetaObject.className(), qPrintable(name),
           qPrintable(root.objectName()));
  return found;
}

// A screen of the window, or a control of one: reaching it builds the screens,
// as a sign-in does.
template <class T>
class OfScreens {
 public:
  OfScreens(Tf_mirado& w, QString name) : w_(w), name_(std::move(name)) {}
  T* get() const {
    w_.build_screens();
    return find_named<T>(w_, name_);
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  operator T*() const { return get(); }

 private:
  Tf_mirado& w_;
  QString name_;
};
}  // namespace fixture

// The sign-in panel's controls, reached as `ui(w).sign_in->e_account`.
struct SignInControls {
  explicit SignInControls(SignInPanel& widget) : widget(widget) {}
  const SignInControls* operator->() const { return this; }

  SignInPanel& widget;
  QLabel* Label11 = fixture::find_named<QLabel>(widget, "Label11");
  QLineEdit* e_account = fixture::find_named<QLineEdit>(widget, "e_account");
  QLabel* Label27 = fixture::find_named<QLabel>(widget, "Label27");
  QLabel* Label12 = fixture::find_named<QLabel>(widget, "Label12");
  QLineEdit* e_pwd = fixture::find_named<QLineEdit>(widget, "e_pwd");
  QLabel* Label73 = fixture::find_named<QLabel>(widget, "Label73");
  QLineEdit* edVerifyCode = fixture::find_named<QLineEdit>(widget, "edVerifyCode");
  PictureCode* Captchar = fixture::find_named<PictureCode>(widget, "Captchar");
  ColorButton* tbNewCaptchar = fixture::find_named<ColorButton>(widget, "tbNewCaptchar");
  ColorButton* ColorButton9 = fixture::find_named<ColorButton>(widget, "ColorButton9");
  ColorButton* ColorButton10 = fixture::find_named<ColorButton>(widget, "ColorButton10");
  // Types the password key by key, as a user does: the box's text is its own
  // (the sign-in wipes it in place, and with it any string set into the box).
  void type_password(const QString& password) const {
    e_pwd->clear();
    QTest::keyClicks(e_pwd, password);
  }
};

// The main window's controls and screens as tests reach them: the controls by
// their object names, the screens by their types.
struct WindowControls {
  explicit WindowControls(Tf_mirado& w) : w(w) {}

  template <class T>
  T* named(const char* name) const {
    return fixture::find_named<T>(w, QString::fromLatin1(name));
  }

  Tf_mirado& w;
  QFrame* p_tr = named<QFrame>("p_tr");
  QComboBox* e_rule_year = named<QComboBox>("e_rule_year");
  ColorButton* btn_supper = named<ColorButton>("btn_supper");
  DepartmentTree* tr_ = named<DepartmentTree>("tr");
  ColorButton* btn_copy_year = named<ColorButton>("btn_copy_year");
  QFrame* p_get = named<QFrame>("p_get");
  QComboBox* login_college = named<QComboBox>("login_college");
  QComboBox* login_dep = named<QComboBox>("login_dep");
  QComboBox* login_class = named<QComboBox>("login_class");
  ColorButton* btn_get = named<ColorButton>("btn_get");
  ColorButton* btn_out = named<ColorButton>("btn_out");
  QTabWidget* Page_bs = named<QTabWidget>("Page_bs");
  QWidget* Tab_login = named<QWidget>("Tab_login");
  QWidget* Tab_program = named<QWidget>("Tab_program");
  QWidget* Tab_bs = named<QWidget>("Tab_bs");
  QTabWidget* desg_bs_page = named<QTabWidget>("desg_bs_page");
  QWidget* tab_bs_mas = named<QWidget>("tab_bs_mas");
  QWidget* tab_bs_det = named<QWidget>("tab_bs_det");
  QWidget* Tab_bs_pre_subj = named<QWidget>("Tab_bs_pre_subj");
  QWidget* TabSheet1 = named<QWidget>("TabSheet1");
  QWidget* Tab_prt = named<QWidget>("Tab_prt");
  SignInControls sign_in{*named<SignInPanel>("p_login")};
  QStatusBar* sb1 = named<QStatusBar>("sb1");

  fixture::OfScreens<PrerequisiteScreen> prerequisites{w, {}};
  fixture::OfScreens<SubjectLineScreen> subject_lines{w, {}};
  fixture::OfScreens<ProgramScreen> programs{w, {}};
  fixture::OfScreens<RuleHeaderScreen> rule_header{w, {}};
  fixture::OfScreens<RuleSummaryScreen> rule_summary{w, {}};
  fixture::OfScreens<RuleComparisonScreen> comparison{w, {}};
  fixture::OfScreens<GroupScreen> groups{w, {}};
  fixture::OfScreens<QComboBox> cmb_program_sel{w, "cmb_program_sel"};
  fixture::OfScreens<QLineEdit> show1{w, "show1"};

  // Shows or hides a tab of Page_bs or an inner page of desg_bs_page, as a
  // test that drives a page by mouse and keys needs it on screen.
  void set_tab_visible(QWidget* tab, bool visible) const {
    QTabWidget* tabs = Page_bs->indexOf(tab) >= 0 ? Page_bs : desg_bs_page;
    tabs->setTabVisible(tabs->indexOf(tab), visible);
  }
};

inline WindowControls ui(Tf_mirado& w) {
  return WindowControls(w);
}
