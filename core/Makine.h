#pragma once
// This computer's lasting tag: what marks the things it leaves in a place other computers share (its
// server snapshots, its own way into a backup disk's store), so that each computer replaces or thins
// only its own.

#include <QString>

namespace Makine {

// 16 hexadecimal digits derived from the system's machine id (never the id itself, which is not to
// be shown to others); without a machine id, from a random one kept in the state folder
// ("sunucu-makine.txt"), the same on every run. In test mode OMBREL_TEST_MAKINE, when not empty,
// stands for the digits.
QString etiket();

} // namespace Makine
