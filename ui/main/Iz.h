#pragma once
// The developer traces of the library ombrel_ui_main, in the Qt logging category "ombrel.ui.main". Its debug
// messages are off unless a rule turns them on (QT_LOGGING_RULES="ombrel.ui.main.debug=true").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(izUiMain)
