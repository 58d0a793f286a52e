/*
 * Defines the trace category izAppUpdate, enabled from info level upwards.
 */
#include "app/update/Iz.h"

Q_LOGGING_CATEGORY(izAppUpdate, "ombrel.app.update", QtInfoMsg)
