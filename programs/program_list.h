#pragma once

#include <QStringListModel>

class QComboBox;

// The scope's programs as every program chooser shows them: "id:name" in
// program order. The program screen fills it; the choosers share it.
class ProgramList : public QStringListModel {
  Q_OBJECT
 public:
  using QStringListModel::QStringListModel;

  // Makes `chooser` show this list. After every refill the chooser shows no
  // program until the user picks one: the subject-line and group pages take
  // their program from the chooser's text, and a chooser that picked its first
  // program by itself would have them write to a program the user never chose.
  void bind(QComboBox* chooser);
};
