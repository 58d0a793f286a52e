#pragma once
// A mounted volume offered as a backup disk, and the list of the volumes that can serve as one.

#include "platform/Birimler.h"

#include <QString>
#include <vector>

struct Birim {
    QString id;          // the volume's UUID (stored as Ayarlar::diskUUID when picked)
    QString ad;          // its label, or the last component of its mount path
    QString yol;         // the mount path
    double kapasite = 0; // total bytes; 0 when unknown
    double bos = 0;      // available bytes; 0 when unknown

    bool operator==(const Birim&) const = default;
};

size_t qHash(const Birim& b, size_t tohum = 0);

namespace Kurulum {

// The mounted volumes that can hold backups, sorted by name (code points of the NFC forms; stable,
// so equal names keep the mount order). Left out: volumes without a UUID, the root file system,
// read-only ones, those whose top folder this user may not write or enter (another user's
// /media/<name>/<label>), internal disks that can be neither removed nor unplugged, anything mounted inside
// the state folder, and second mounts of a volume already listed. Never fails.
std::vector<Birim> disBirimler(Birimler& birimler);
std::vector<Birim> disBirimler();

} // namespace Kurulum
