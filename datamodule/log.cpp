/*
 * Gives each log category its single definition and its rule name.
 */
#include "datamodule/log.h"

Q_LOGGING_CATEGORY(lc_db, "cuili.db")
Q_LOGGING_CATEGORY(lc_signin, "cuili.signin")
Q_LOGGING_CATEGORY(lc_yearcopy, "cuili.yearcopy")
