#pragma once
// The developer traces of the library ombrel_ui_settings, in the Qt logging category "ombrel.ui.settings".
// Its debug messages are off unless a rule turns them on (QT_LOGGING_RULES="ombrel.ui.settings.debug=true").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(izUiSettings)
