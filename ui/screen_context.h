#pragma once

class DataModule;
class Dialogs;
struct SessionState;

// What every screen works with: the data module, the message boxes and the
// session's user and working scope.
struct ScreenContext {
  DataModule& dm;
  Dialogs& dialogs;
  SessionState& session;
};
