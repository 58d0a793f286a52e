/*
 * Defines the category that the header declares, enabled from info level up.
 */
#include "ui/settings/Iz.h"

Q_LOGGING_CATEGORY(izUiSettings, "ombrel.ui.settings", QtInfoMsg)
