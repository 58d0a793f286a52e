#pragma once
// udisks' own records of the file systems it mounted (/run/udisks2/mounted-fs, and for mount points
// on a lasting file system, as /media/USER is on Debian, /var/lib/udisks2/mounted-fs-persistent; as
// udisksd stores them: a GVariant of type a{sa{sv}} in its serialized form, keyed by the mount point,
// with the device's number "block-device" (t) and the user it mounted it for, "mounted-by-uid" (u)).
// Only read: a record that does not parse, or is not in GVariant's normal form as udisksd writes it,
// is no record.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>

namespace UdisksKayitlari {

// The files where udisksd keeps its records.
QStringList dosyaYollari();

// The user for whom udisks mounted the device `aygit` at `hedef`, as `kayit` (the file's bytes,
// in this machine's byte order as udisksd stores it) says; none when it names no such mount.
std::optional<uid_t> baglayan(const QByteArray& kayit, const QString& hedef, dev_t aygit);

} // namespace UdisksKayitlari
