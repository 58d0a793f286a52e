#pragma once
// The computer's own name as the user sees it, for the host name that server snapshots carry, and
// its lasting identity, which tells two computers of the same name apart.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <optional>

namespace Bilgisayar {

// The user-visible computer name: the pretty host name that the desktop's settings set
// (PRETTY_HOSTNAME in /etc/machine-info), else the system's host name; none when neither is set.
std::optional<QString> ad();

// The identity the system gave this installation once (the machine id, 32 hexadecimal digits); it
// stays when the computer is renamed. None when the system has none.
std::optional<QByteArray> kimlik();

// How many processors this process can keep busy at once: those its affinity mask lets it run on
// (sched_getaffinity), limited by the CPU quota of its control group and of each group above it
// (cgroup v2 "cpu.max", a quota of 1.5 processors counting as 2); at least 1.
size_t islemciler();

// The processors a cgroup v2 "cpu.max" text allows ("<quota> <period>" in microseconds, rounded
// up); none for "max" (no limit) or a text of another shape.
std::optional<size_t> kotaIslemcisi(const QByteArray& cpuMax);

} // namespace Bilgisayar
