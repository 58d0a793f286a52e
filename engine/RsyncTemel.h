#pragma once
// The options every rsync call of a disk backup starts from.

#include <QStringList>

namespace Yedekleme {

// The base options of every rsync call, the dry run's and the copy's alike, so that the question
// counts what the copy does: contents, links, modes, times, owners, devices and special files (FIFOs,
// sockets; without them a special file in the last copy would count as deleted), and hard links
// within a source. The first one is the classic "-rlptgo". The copy adds the holes of sparse files and
// the attribute options its source needs (Ozellikler::secenekler); they change no count. An ordinary
// user's runs add read and search for the owner to every folder of the copy ("--chmod=Du+rx").
const QStringList& rsyncTemel();

} // namespace Yedekleme
