#pragma once

class QWidget;

// The window's size and place and the positions of its splitters, kept
// between runs in the user's own settings (not in the read-only settings file
// of the deployment).
namespace window_state {
// Restores what the last run saved; a first run gets a size that fits the
// screen it opens on.
void restore(QWidget& window);
// For a window that builds pages after restore(): restores the splitters it
// has now. A window that was never restored keeps its splitters as built.
void restore_splitters(QWidget& window);
void save(const QWidget& window);
}  // namespace window_state
