#include "mainform/client.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "ui/dialogs.h"

Client::Client(const Settings& settings, Dialogs& dialogs)
    : dm(settings), f_mirado(dm, dialogs, session) {}

void install_fonts() {
  QFont::insertSubstitution("細明體", "Noto Serif CJK TC");
  QFont::insertSubstitution("新細明體", "Noto Serif CJK TC");
  QFont::insertSubstitution("標楷體", "AR PL UKai TW");
  QFont::insertSubstitution("Arial Black", "DejaVu Sans");
  QFont font("Noto Sans CJK TC");
  font.setPointSize(10);
  QApplication::setFont(font);
}

bool install_translations() {
  // Owned by the application for the whole run.
  auto* translator = new QTranslator(qApp);
  if (!translator->load(QLocale(QLocale::Chinese, QLocale::Taiwan), "qtbase", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

void prepare_application() {
  install_fonts();
  install_translations();
}
