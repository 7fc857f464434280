#pragma once

#include <QString>
#include <stdexcept>

// A statement the database refused, or a value that cannot be read as asked.
// Carries the engine's own message; only the outermost handler of a user event
// catches it and shows the text.
class DbError : public std::runtime_error {
 public:
  explicit DbError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};
