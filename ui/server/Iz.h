#pragma once
// The developer traces of the library ombrel_ui_server, in the Qt logging category "ombrel.ui.server". Its
// debug messages are off unless a rule turns them on (QT_LOGGING_RULES="ombrel.ui.server.debug=true").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(izUiServer)
