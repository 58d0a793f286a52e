#pragma once
// The developer traces of the library ombrel_platform, in the Qt logging category "ombrel.platform". Its
// debug messages are off unless a rule turns them on (QT_LOGGING_RULES="ombrel.platform.debug=true").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(izPlatform)
