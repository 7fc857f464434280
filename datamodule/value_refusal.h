#pragma once

#include <QString>

// The schema refuses a value outside its limits with the name of the check,
// ck_<table>_<what>, in the engine's message (a CHECK constraint on the server,
// a trigger in the embedded database). This is what the user reads instead:
// which value, and its limit; empty when the message names no such check.
QString value_refusal_text(const QString& engine_message);
