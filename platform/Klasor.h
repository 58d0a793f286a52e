#pragma once
// A folder held open by its descriptor, and the steps on the entries inside it. Paths are walked one
// component at a time from an open folder, so an item as deep as a file system can hold is reached
// however long its whole path is (the system refuses whole paths of PATH_MAX bytes and more), and a
// symbolic link among the components is seen and handled as the caller asks.

#include "platform/DosyaSistemi.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class Klasor {
public:
    // What a symbolic link among the walked components does.
    enum class Bag {
        izle,   // followed, as the system follows it in a whole path
        icinde, // followed only when the folder it leads to lies inside the folder the walk starts at
        yasak,  // never followed: the walk fails
    };

    Klasor() = default;
    ~Klasor();
    Klasor(Klasor&& o) noexcept;
    Klasor& operator=(Klasor&& o) noexcept;
    Klasor(const Klasor&) = delete;
    Klasor& operator=(const Klasor&) = delete;

    // Opens the folder at `yol` (absolute, or relative to the working folder), following links as
    // the system would. With `olustur`, missing folders are created (mode 0777 less the umask).
    static Klasor ac(const QString& yol, bool olustur = false);

    // Opens the folder `goreli` (components separated by "/"; "" is this folder) below this one.
    // A link that Bag::icinde refuses fails with EXDEV, and so does a ".." unless links are followed.
    Klasor alt(const QString& goreli, Bag bag, bool olustur = false) const;

    bool acik() const { return fd_ >= 0; }
    // The system's error number of a failed open (ENOENT when a component is missing).
    int hata() const { return hata_; }
    // The descriptor (O_PATH), for system calls of the platform layer; -1 when not open.
    int fd() const { return fd_; }
    // The path it was opened by, for texts and records.
    const QString& yol() const { return yol_; }
    // The path of the entry `ad`, for texts and records.
    QString yolu(const QString& ad) const;

    // The status of the entry `ad` (one component; "" is the folder itself), without following a
    // link at `ad`; none when it does not exist or cannot be read.
    std::optional<DosyaDurumu> durum(const QString& ad) const;

    // The names of the entries, without "." and "..", in no particular order; none when the folder
    // cannot be read.
    std::optional<QStringList> adlar() const;

    // One entry as the listing gives it: its name and, when the file system tells it with the name
    // (no status call), whether it is a folder; a symbolic link never is one.
    struct Girdi {
        QString ad;
        std::optional<bool> klasor;
    };
    // The entries as adlar() names them, each with what the listing tells of its kind.
    std::optional<std::vector<Girdi>> girdiler() const;

    // Renames the entry `ad` to `yeniAd` in the folder `hedef` (the same file system), never
    // replacing what stands there ("File exists"), as DosyaSistemi::tasi does (with its exclusive
    // form for file systems without an exclusive rename). Gives the system error's description on
    // failure.
    [[nodiscard]] std::optional<QString> tasi(const QString& ad, const Klasor& hedef,
                                              const QString& yeniAd) const;

    // Removes the entry `ad`, a folder with everything in it, without following any symbolic link;
    // folders that are read-only (as restic restores them) are made writable first. Gives the
    // system error's description when something still stands at `ad`; a missing entry is no error.
    [[nodiscard]] std::optional<QString> sil(const QString& ad) const;

    // A short path by which a child process of ours reaches the entry `ad` while this object is
    // open, however deep the folder lies ("" is the folder itself).
    QString cocukYolu(const QString& ad) const;

private:
    int fd_ = -1;
    int hata_ = 0;
    QString yol_;
};
