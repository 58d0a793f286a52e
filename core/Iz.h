#pragma once
// The developer traces of the library ombrel_core, in the Qt logging category "ombrel.core". Its debug
// messages are off unless a rule turns them on (QT_LOGGING_RULES="ombrel.core.debug=true").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(izCore)
