#pragma once

#include <QLoggingCategory>

// The programs' log categories, written to standard error (journald keeps them
// for a desktop session); QT_LOGGING_RULES selects them, e.g.
// "cuili.db.info=false". Nothing logged ever holds a password or key.
Q_DECLARE_LOGGING_CATEGORY(lc_db)        // cuili.db: connections, failed statements
Q_DECLARE_LOGGING_CATEGORY(lc_signin)    // cuili.signin: sign-ins and their refusals
Q_DECLARE_LOGGING_CATEGORY(lc_yearcopy)  // cuili.yearcopy: rule years opened from others
