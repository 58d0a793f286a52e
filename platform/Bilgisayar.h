#pragma once
// The computer's own name as the user sees it, for the host name that server snapshots carry.

#include <QString>
#include <optional>

namespace Bilgisayar {

// The user-visible computer name: the pretty host name that the desktop's settings set
// (PRETTY_HOSTNAME in /etc/machine-info), else the system's host name; none when neither is set.
std::optional<QString> ad();

} // namespace Bilgisayar
