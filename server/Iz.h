#pragma once
// The developer traces of the library ombrel_server, in the Qt logging category "ombrel.server". Its debug
// messages are off unless a rule turns them on (QT_LOGGING_RULES="ombrel.server.debug=true").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(izServer)
