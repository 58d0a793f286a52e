/*
 * Defines the engine's logging category, enabled from info level upwards.
 */
#include "engine/Iz.h"

Q_LOGGING_CATEGORY(izEngine, "ombrel.engine", QtInfoMsg)
