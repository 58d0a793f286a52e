/*
 * Defines the category once; QtInfoMsg is its default lowest level.
 */
#include "server/Iz.h"

Q_LOGGING_CATEGORY(izServer, "ombrel.server", QtInfoMsg)
