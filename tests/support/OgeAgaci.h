#pragma once
// What a folder holds, item by item, for tests that compare a copy with its source: every item's
// kind, mode, owner, times, contents and extended attributes (access lists included) in one line.

#include <QString>
#include <map>
#include <string>
#include <sys/types.h>

namespace OgeAgaci {

// Every item below `kok` (itself as ""), by its path below it: its kind, mode, owner, size,
// modification time to the nanosecond, link target or content digest, and every extended attribute
// (access lists included) with its value. Inode numbers are kept apart (`dugumler`, files and links
// only), since folders are made anew in every copy. A file that cannot be read shows no size or digest.
std::map<std::string, std::string> oku(const QString& kok, std::map<std::string, ino_t>* dugumler = nullptr);

// The same read as the user `uid`/`gid` (the only one whom the kernel lets into his store's
// attachment): this test executable run again through setpriv for the test `KullaniciAgaci.Yaz`,
// which writes the tree into `dosya` (a file that user may create). Empty, with `hata` set, when that
// run failed.
std::map<std::string, std::string> kullaniciOlarakOku(const QString& kok, uid_t uid, gid_t gid,
                                                      const QString& dosya, QString* hata = nullptr);

} // namespace OgeAgaci
