#pragma once

#include <QString>
#include <stdexcept>

// What kind of failure a DbError is, for the few callers that act on it.
enum class DbFault {
  statement,        // refused for what it says or the values it carries
  refused,          // the signed-in user may not write this data
  conflict,         // a deadlock or serialization failure; the work may run again
  duplicate,        // a row with the same unique key is there (perhaps just added)
  connection_lost,  // the connection (or the embedded files) is gone
  timed_out,        // waited past lock_timeout or ran past statement_timeout; nothing kept
};

// A statement the database refused, or a value that cannot be read as asked.
// Carries the text to show: the engine's own message, or a plain one for the
// faults users cannot act on otherwise. Only the outermost handler of a user
// event catches it and shows the text.
class DbError : public std::runtime_error {
 public:
  explicit DbError(const QString& message, DbFault fault = DbFault::statement)
      : std::runtime_error(message.toStdString()), message_(message), fault_(fault) {}
  const QString& message() const { return message_; }
  DbFault fault() const { return fault_; }

 private:
  QString message_;
  DbFault fault_;
};
