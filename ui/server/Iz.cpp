/*
 * Defines the category once; info messages and above pass by default.
 */
#include "ui/server/Iz.h"

Q_LOGGING_CATEGORY(izUiServer, "ombrel.ui.server", QtInfoMsg)
