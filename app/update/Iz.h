#pragma once
// The developer traces of the library ombrel_app_update, in the Qt logging category "ombrel.app.update".
// Its debug messages are off unless a rule turns them on (QT_LOGGING_RULES="ombrel.app.update.debug=true").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(izAppUpdate)
