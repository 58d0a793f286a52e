#pragma once
// The developer traces of the library ombrel_app, in the Qt logging category "ombrel.app". Its debug
// messages are off unless a rule turns them on (QT_LOGGING_RULES="ombrel.app.debug=true").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(izApp)
