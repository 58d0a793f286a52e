#pragma once
// The developer traces of the library ombrel_app_gui, in the Qt logging category "ombrel.app.gui". Its debug
// messages are off unless a rule turns them on (QT_LOGGING_RULES="ombrel.app.gui.debug=true").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(izAppGui)
