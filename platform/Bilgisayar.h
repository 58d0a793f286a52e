#pragma once
// The computer's own name as the user sees it, for the host name that server snapshots carry, and
// its lasting identity, which tells two computers of the same name apart.

#include <QByteArray>
#include <QString>
#include <optional>

namespace Bilgisayar {

// The user-visible computer name: the pretty host name that the desktop's settings set
// (PRETTY_HOSTNAME in /etc/machine-info), else the system's host name; none when neither is set.
std::optional<QString> ad();

// The identity the system gave this installation once (the machine id, 32 hexadecimal digits); it
// stays when the computer is renamed. None when the system has none.
std::optional<QByteArray> kimlik();

} // namespace Bilgisayar
