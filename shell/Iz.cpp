/*
 * Defines the logging category once, with info as its lowest level enabled by default.
 */
#include "shell/Iz.h"

Q_LOGGING_CATEGORY(izAppGui, "ombrel.app.gui", QtInfoMsg)
