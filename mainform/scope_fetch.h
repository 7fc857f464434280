#pragma once

#include <QObject>

class Tf_mirado;

// The working scope's fetch (the hidden "取出資料&G", run when the tree chooses a department)
// with the rights decision, and the logout "登出系統".
class ScopeFetch : public QObject {
  Q_OBJECT
 public:
  explicit ScopeFetch(Tf_mirado& w);

  void btn_getClick();
  void btn_outClick();

 private:
  Tf_mirado& w_;
};
