#pragma once

#include <exception>
#include <utility>

#include "datamodule/db_error.h"
#include "ui/dialogs.h"

// The one error boundary of a user event: wraps a handler for connecting to a
// signal; a failing statement ends the handler and its text shows in an error box.
template <typename Handler>
auto guarded(Dialogs& dialogs, Handler handler) {
  return [&dialogs, handler = std::move(handler)](auto&&...) {
    try {
      handler();
    } catch (const DbError& e) {
      dialogs.error(e.message());
    } catch (const std::exception& e) {
      dialogs.error(QString::fromUtf8(e.what()));
    }
  };
}
