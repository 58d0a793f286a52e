/*
 * Defines the logging category whose messages start at info level.
 */
#include "ui/main/Iz.h"

Q_LOGGING_CATEGORY(izUiMain, "ombrel.ui.main", QtInfoMsg)
