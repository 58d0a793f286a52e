/*
 * Defines the logging category; messages from info level upwards are on.
 */
#include "app/Iz.h"

Q_LOGGING_CATEGORY(izApp, "ombrel.app", QtInfoMsg)
