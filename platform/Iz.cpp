/*
 * Defines the logging category that the platform traces share, enabled from info level.
 */
#include "platform/Iz.h"

Q_LOGGING_CATEGORY(izPlatform, "ombrel.platform", QtInfoMsg)
