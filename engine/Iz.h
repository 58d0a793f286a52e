#pragma once
// The developer traces of the library ombrel_engine, in the Qt logging category "ombrel.engine". Its debug
// messages are off unless a rule turns them on (QT_LOGGING_RULES="ombrel.engine.debug=true").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(izEngine)
