/*
 * Defines the logging category, with info as its lowest default level.
 */
#include "core/Iz.h"

Q_LOGGING_CATEGORY(izCore, "ombrel.core", QtInfoMsg)
