#include "core/ParalelKopya.h"

#include "platform/YolKodu.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

namespace ParalelKopya {

namespace {

constexpr int klasorBayragi = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Entries handed to a worker at a time.
constexpr size_t parca = 64;
const char* const erisimListesi = "system.posix_acl_access";
const char* const varsayilanListe = "system.posix_acl_default";

// A descriptor closed when it goes out of scope.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd, o.fd);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// A folder of the copied tree: its parent's index (-1 for the top) and its name there, its status.
struct AgacKlasoru {
    int ust = -1;
    QByteArray ad;
    int derinlik = 0;
    struct stat st {};
};

// A job of the walk (list folder `klasor`) or of the copy (the entries [bas, son) of the sorted list,
// none of them a folder).
struct Is {
    bool listele = false;
    int klasor = 0;
    size_t bas = 0, son = 0;
};

// An entry of the tree that is no folder, as the walk found it: its folder, its name (an offset into
// the names' buffer, ended by a zero byte) and the inode number the listing gave. The copy reads the
// entries in inode order: on ext4 that is close to the order of their blocks on the disk, so the
// workers sweep the disk instead of seeking over it, several times faster on a cold cache.
struct Oge {
    ino_t ino = 0;
    int klasor = 0;
    size_t ad = 0;
};

// A name that is another hard link of an item copied first under `ilk`.
struct Bag {
    int ilkKlasor;
    QByteArray ilkAd;
    int klasor;
    QByteArray ad;
};

class Kopya {
public:
    Kopya(const Klasor& kaynakUst, const QByteArray& kaynak, const Klasor& hedefUst, const QByteArray& hedef)
        : kaynakUst_(kaynakUst), hedefUst_(hedefUst), kaynak_(kaynak), hedef_(hedef) {}

    std::optional<QString> calistir(int isci, struct stat* yapilan);

private:
    const Klasor& kaynakUst_;
    const Klasor& hedefUst_;
    QByteArray kaynak_, hedef_;

    std::mutex kilit_;
    std::condition_variable uyandir_;
    std::deque<Is> kuyruk_;
    int bekleyen_ = 0; // jobs queued or running
    std::vector<AgacKlasoru> klasorler_;
    Fd kaynakKok_, hedefKok_; // the copy's top folders, open from the start
    std::vector<Oge> ogeler_;
    std::vector<char> adlar_;
    std::map<std::pair<dev_t, ino_t>, std::pair<int, QByteArray>> baglar_;
    std::vector<Bag> sonraBaglanacak_;
    std::atomic<bool> durdu_{false};
    std::optional<QString> hata_;

    void ekle(Is is) {
        std::lock_guard l(kilit_);
        ++bekleyen_;
        kuyruk_.push_back(std::move(is));
        uyandir_.notify_one();
    }
    void isci();
    void havuz(int isci);
    void listele(int k);
    void kopyalaHepsi(size_t bas, size_t son);

    QString yolu(int k, const QByteArray& ad = {}) const;
    bool hataVer(int k, const QByteArray& ad, int hataNo);
    Fd ac(int k, bool hedef);
    bool ogeKopyala(int kaynakFd, int hedefFd, const QByteArray& kaynakAd, const QByteArray& hedefAd,
                    const struct stat& st, int k, struct stat* yapilan = nullptr);
    bool yerAc(int hedefFd, const QByteArray& ad, int k);
    bool klasoruBitir(int k);
};

// The path of an entry for the error text: the target folder's path and the names below it.
QString Kopya::yolu(int k, const QByteArray& ad) const {
    QByteArray goreli = ad;
    for (int i = k; i >= 0; i = klasorler_[i].ust)
        goreli = (klasorler_[i].ust < 0 ? hedef_ : klasorler_[i].ad) +
                 (goreli.isEmpty() ? QByteArray() : "/" + goreli);
    if (k < 0) goreli = hedef_;
    return hedefUst_.yolu(YolKodu::metin(goreli));
}

bool Kopya::hataVer(int k, const QByteArray& ad, int hataNo) {
    std::lock_guard l(kilit_);
    if (!hata_) hata_ = yolu(k, ad) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(hataNo));
    durdu_ = true;
    return false;
}

// Opens folder `k` of the source or the target, one name at a time from the copy's top folder, which
// is held open from the start: never through a link, and never through a name above the top that
// another user could point elsewhere meanwhile.
Fd Kopya::ac(int k, bool hedef) {
    std::vector<const QByteArray*> adlar; // the names below the top, the deepest first
    {
        std::lock_guard l(kilit_);
        for (int i = k; klasorler_[static_cast<size_t>(i)].ust >= 0;
             i = klasorler_[static_cast<size_t>(i)].ust)
            adlar.push_back(&klasorler_[static_cast<size_t>(i)].ad);
    }
    const int kok = (hedef ? hedefKok_ : kaynakKok_).fd;
    if (adlar.empty()) return Fd(::fcntl(kok, F_DUPFD_CLOEXEC, 0));
    Fd fd(::openat(kok, adlar.back()->constData(), klasorBayragi));
    for (auto it = adlar.rbegin() + 1; fd.fd >= 0 && it != adlar.rend(); ++it)
        fd = Fd(::openat(fd.fd, (*it)->constData(), klasorBayragi));
    return fd;
}

// The attributes of `kaynak` onto `hedef`, both open: every one that the target takes; an access list
// the source lacks (one inherited from the target's folder) is removed, so the mode alone rules.
void ozellikler(int kaynak, int hedef) {
    std::vector<char> adlar(1024);
    ssize_t n;
    while ((n = ::flistxattr(kaynak, adlar.data(), adlar.size())) < 0 && errno == ERANGE)
        adlar.resize(adlar.size() * 4);
    bool erisim = false, varsayilan = false;
    std::vector<char> deger(4096);
    for (ssize_t i = 0; n > 0 && i < n; i += static_cast<ssize_t>(std::strlen(adlar.data() + i)) + 1) {
        const char* ad = adlar.data() + i;
        ssize_t boy;
        while ((boy = ::fgetxattr(kaynak, ad, deger.data(), deger.size())) < 0 && errno == ERANGE)
            deger.resize(deger.size() * 4);
        if (boy < 0) continue;
        if (std::strcmp(ad, erisimListesi) == 0) erisim = true;
        if (std::strcmp(ad, varsayilanListe) == 0) varsayilan = true;
        (void)::fsetxattr(hedef, ad, deger.data(), static_cast<size_t>(boy), 0);
    }
    if (!erisim) (void)::fremovexattr(hedef, erisimListesi);
    if (!varsayilan) (void)::fremovexattr(hedef, varsayilanListe);
}

// The owner, attributes, mode and times of an open item. Gives the error number of a failed mode or
// time, 0 on success.
int meta(int kaynak, int hedef, const struct stat& st) {
    mode_t kip = st.st_mode & 07777;
    if (::fchown(hedef, st.st_uid, st.st_gid) != 0 && ::fchown(hedef, static_cast<uid_t>(-1), st.st_gid) != 0)
        kip &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    ozellikler(kaynak, hedef);
    if (::fchmod(hedef, kip) != 0) return errno;
    const struct timespec zaman[2] = {st.st_atim, st.st_mtim};
    if (::futimens(hedef, zaman) != 0) return errno;
    return 0;
}

// Copies `boy` bytes at `bas` of `kaynak` to the same place of `hedef`: in the kernel where it can,
// else through a buffer. Gives the error number, 0 on success.
int aralik(int kaynak, int hedef, off_t bas, off_t boy) {
    bool cekirdek = true;
    std::vector<char> tampon;
    while (boy > 0) {
        if (cekirdek) {
            loff_t g = bas, c = bas;
            const ssize_t n = ::copy_file_range(kaynak, &g, hedef, &c, static_cast<size_t>(boy), 0);
            if (n > 0) {
                bas += n;
                boy -= n;
                continue;
            }
            if (n == 0) return 0; // the source is shorter than its status said
            if (errno == EINTR) continue;
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
                errno != EBADF && errno != EPERM && errno != ETXTBSY)
                return errno;
            cekirdek = false;
            tampon.resize(1 << 20);
        }
        const ssize_t n =
            ::pread(kaynak, tampon.data(), std::min<off_t>(boy, static_cast<off_t>(tampon.size())), bas);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        for (ssize_t yazilan = 0; yazilan < n;) {
            const ssize_t w =
                ::pwrite(hedef, tampon.data() + yazilan, static_cast<size_t>(n - yazilan), bas + yazilan);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return errno;
            yazilan += w;
        }
        bas += n;
        boy -= n;
    }
    return 0;
}

// A file's bytes: a file with fewer blocks than its length copies only its data, so its holes stay.
int veri(int kaynak, int hedef, const struct stat& st) {
    if (static_cast<off_t>(st.st_blocks) * 512 < st.st_size) {
        off_t konum = 0;
        while (konum < st.st_size) {
            const off_t veriBasi = ::lseek(kaynak, konum, SEEK_DATA);
            if (veriBasi < 0) {
                if (errno == ENXIO) break;
                return aralik(kaynak, hedef, konum, st.st_size - konum);
            }
            off_t delik = ::lseek(kaynak, veriBasi, SEEK_HOLE);
            if (delik < 0) delik = st.st_size;
            if (int h = aralik(kaynak, hedef, veriBasi, delik - veriBasi)) return h;
            konum = delik;
        }
        return ::ftruncate(hedef, st.st_size) == 0 ? 0 : errno;
    }
    return aralik(kaynak, hedef, 0, st.st_size);
}

// Clears the way for a new entry `ad` in the target folder: an item that is no folder is removed.
bool Kopya::yerAc(int hedefFd, const QByteArray& ad, int k) {
    struct stat var {};
    if (::fstatat(hedefFd, ad.constData(), &var, AT_SYMLINK_NOFOLLOW) != 0) return true;
    if (S_ISDIR(var.st_mode)) return hataVer(k, ad, EISDIR);
    if (::unlinkat(hedefFd, ad.constData(), 0) != 0 && errno != ENOENT) return hataVer(k, ad, errno);
    return true;
}

// One entry that is not a folder, in the open folders of its parent `k`; `yapilan` receives the
// status of what was made (a file's from its open descriptor).
bool Kopya::ogeKopyala(int kaynakFd, int hedefFd, const QByteArray& kaynakAd, const QByteArray& hedefAd,
                       const struct stat& st, int k, struct stat* yapilan) {
    if (!yerAc(hedefFd, hedefAd, k)) return false;
    const struct timespec zaman[2] = {st.st_atim, st.st_mtim};
    if (S_ISREG(st.st_mode)) {
        Fd g(::openat(kaynakFd, kaynakAd.constData(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        if (g.fd < 0) return hataVer(k, hedefAd, errno);
        Fd c(::openat(hedefFd, hedefAd.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0600));
        if (c.fd < 0) return hataVer(k, hedefAd, errno);
        if (int h = veri(g.fd, c.fd, st)) return hataVer(k, hedefAd, h);
        if (int h = meta(g.fd, c.fd, st)) return hataVer(k, hedefAd, h);
        if (yapilan && ::fstat(c.fd, yapilan) != 0) return hataVer(k, hedefAd, errno);
        return true;
    }
    if (S_ISLNK(st.st_mode)) {
        std::vector<char> hedefi(static_cast<size_t>(std::max<off_t>(st.st_size, 255)) + 1);
        ssize_t n;
        while ((n = ::readlinkat(kaynakFd, kaynakAd.constData(), hedefi.data(), hedefi.size())) ==
               static_cast<ssize_t>(hedefi.size()))
            hedefi.resize(hedefi.size() * 2);
        if (n < 0) return hataVer(k, hedefAd, errno);
        hedefi[static_cast<size_t>(n)] = '\0';
        if (::symlinkat(hedefi.data(), hedefFd, hedefAd.constData()) != 0) return hataVer(k, hedefAd, errno);
        if (yapilan && ::fstatat(hedefFd, hedefAd.constData(), yapilan, AT_SYMLINK_NOFOLLOW) != 0)
            return hataVer(k, hedefAd, errno);
        (void)::fchownat(hedefFd, hedefAd.constData(), st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW);
        if (::utimensat(hedefFd, hedefAd.constData(), zaman, AT_SYMLINK_NOFOLLOW) != 0)
            return hataVer(k, hedefAd, errno);
        return true;
    }
    // Pipes, sockets and device nodes: made anew, as `cp -a` makes them.
    if (::mknodat(hedefFd, hedefAd.constData(), (st.st_mode & S_IFMT) | 0600, st.st_rdev) != 0)
        return hataVer(k, hedefAd, errno);
    if (yapilan && ::fstatat(hedefFd, hedefAd.constData(), yapilan, AT_SYMLINK_NOFOLLOW) != 0)
        return hataVer(k, hedefAd, errno);
    mode_t kip = st.st_mode & 07777;
    if (::fchownat(hedefFd, hedefAd.constData(), st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW) != 0)
        kip &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    if (::fchmodat(hedefFd, hedefAd.constData(), kip, 0) != 0 ||
        ::utimensat(hedefFd, hedefAd.constData(), zaman, AT_SYMLINK_NOFOLLOW) != 0)
        return hataVer(k, hedefAd, errno);
    return true;
}

// Lists folder `k`: makes its folders in the target and queues them, adds the other entries to the
// list the copy sorts.
void Kopya::listele(int k) {
    Fd g = ac(k, false), c = ac(k, true);
    if (g.fd < 0 || c.fd < 0) {
        hataVer(k, {}, errno);
        return;
    }
    DIR* d = ::fdopendir(::dup(g.fd));
    if (!d) {
        hataVer(k, {}, errno);
        return;
    }
    std::vector<std::pair<ino_t, size_t>> ogeler; // inode number, offset in `adlar`
    std::vector<char> adlar;
    while (const dirent* e = ::readdir(d)) {
        if (durdu_) break;
        const char* ad = e->d_name;
        if (ad[0] == '.' && (!ad[1] || (ad[1] == '.' && !ad[2]))) continue;
        struct stat st {};
        const bool klasorMu = e->d_type == DT_DIR ||
                              (e->d_type == DT_UNKNOWN &&
                               ::fstatat(g.fd, ad, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode));
        if (!klasorMu) {
            ogeler.emplace_back(e->d_ino, adlar.size());
            adlar.insert(adlar.end(), ad, ad + std::strlen(ad) + 1);
            continue;
        }
        if (::fstatat(g.fd, ad, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            hataVer(k, ad, errno);
            break;
        }
        if (::mkdirat(c.fd, ad, 0700) != 0) {
            struct stat var {};
            if (errno != EEXIST || ::fstatat(c.fd, ad, &var, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISDIR(var.st_mode)) {
                hataVer(k, ad, errno == EEXIST ? ENOTDIR : errno);
                break;
            }
        }
        int yeni;
        {
            std::lock_guard l(kilit_);
            yeni = static_cast<int>(klasorler_.size());
            klasorler_.push_back({k, QByteArray(ad), klasorler_[static_cast<size_t>(k)].derinlik + 1, st});
        }
        ekle(Is{true, yeni});
    }
    ::closedir(d);
    std::lock_guard l(kilit_);
    const size_t taban = adlar_.size();
    adlar_.insert(adlar_.end(), adlar.begin(), adlar.end());
    for (const auto& [ino, ad] : ogeler)
        ogeler_.push_back({ino, k, taban + ad});
}

// Copies the entries [bas, son) of the sorted list; a second name of a hard link waits for the end.
// The entries of one folder come together in the range, so each folder is opened once a job.
void Kopya::kopyalaHepsi(size_t bas, size_t son) {
    Fd g, c;
    int acik = -1;
    for (size_t i = bas; i < son; ++i) {
        if (durdu_) return;
        const int k = ogeler_[i].klasor;
        const QByteArray ad =
            QByteArray::fromRawData(adlar_.data() + ogeler_[i].ad,
                                    static_cast<qsizetype>(std::strlen(adlar_.data() + ogeler_[i].ad)));
        if (k != acik) {
            g = ac(k, false);
            c = ac(k, true);
            if (g.fd < 0 || c.fd < 0) {
                hataVer(k, {}, errno);
                return;
            }
            acik = k;
        }
        struct stat st {};
        if (::fstatat(g.fd, ad.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            hataVer(k, ad, errno);
            return;
        }
        if (S_ISDIR(st.st_mode)) {
            // Became a folder after the listing: the tree changed under the copy.
            hataVer(k, ad, EISDIR);
            return;
        }
        if (st.st_nlink > 1) {
            std::lock_guard l(kilit_);
            const auto [it, yeni] =
                baglar_.try_emplace({st.st_dev, st.st_ino}, k, QByteArray(ad.constData(), ad.size()));
            if (!yeni) {
                sonraBaglanacak_.push_back(
                    {it->second.first, it->second.second, k, QByteArray(ad.constData(), ad.size())});
                continue;
            }
        }
        if (!ogeKopyala(g.fd, c.fd, ad, ad, st, k)) return;
    }
}

void Kopya::isci() {
    for (;;) {
        Is is;
        {
            std::unique_lock l(kilit_);
            uyandir_.wait(l, [&] { return !kuyruk_.empty() || bekleyen_ == 0; });
            if (kuyruk_.empty()) return;
            is = kuyruk_.front();
            kuyruk_.pop_front();
        }
        if (!durdu_) {
            if (is.listele)
                listele(is.klasor);
            else
                kopyalaHepsi(is.bas, is.son);
        }
        std::lock_guard l(kilit_);
        if (--bekleyen_ == 0) uyandir_.notify_all();
    }
}

// Runs the queued jobs, and those they queue, on `isci` workers until none is left.
void Kopya::havuz(int isci) {
    std::vector<std::thread> isciler;
    for (int i = 0; i < std::max(1, isci); ++i)
        isciler.emplace_back([this] { this->isci(); });
    for (std::thread& t : isciler)
        t.join();
}

// The owner, attributes, mode and times of folder `k`, once everything inside it is written.
bool Kopya::klasoruBitir(int k) {
    Fd g = ac(k, false), c = ac(k, true);
    if (g.fd < 0 || c.fd < 0) return hataVer(k, {}, errno);
    if (int h = meta(g.fd, c.fd, klasorler_[static_cast<size_t>(k)].st)) return hataVer(k, {}, h);
    return true;
}

std::optional<QString> Kopya::calistir(int isci, struct stat* yapilan) {
    struct stat st {};
    if (::fstatat(kaynakUst_.fd(), kaynak_.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        const int h = errno;
        return kaynakUst_.yolu(YolKodu::metin(kaynak_)) + QStringLiteral(": ") +
               QString::fromLocal8Bit(std::strerror(h));
    }
    if (!S_ISDIR(st.st_mode)) {
        ogeKopyala(kaynakUst_.fd(), hedefUst_.fd(), kaynak_, hedef_, st, -1, yapilan);
        return hata_;
    }
    const bool yeni = ::mkdirat(hedefUst_.fd(), hedef_.constData(), 0700) == 0;
    if (!yeni) {
        struct stat var {};
        const int h = errno;
        if (h != EEXIST || ::fstatat(hedefUst_.fd(), hedef_.constData(), &var, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(var.st_mode)) {
            hataVer(-1, {}, h == EEXIST ? ENOTDIR : h);
            return hata_;
        }
    }
    // Both tops are held open from here: a target folder that others may write can have the name
    // pointed at a folder of theirs meanwhile, and the copy would go on into it. The folder made
    // here is this process's own until the end, when it gets its mode; another owner means it was
    // swapped.
    kaynakKok_ = Fd(::openat(kaynakUst_.fd(), kaynak_.constData(), klasorBayragi));
    hedefKok_ = Fd(::openat(hedefUst_.fd(), hedef_.constData(), klasorBayragi));
    struct stat kok {};
    if (kaynakKok_.fd < 0 || hedefKok_.fd < 0 || ::fstat(kaynakKok_.fd, &st) != 0 ||
        ::fstat(hedefKok_.fd, &kok) != 0) {
        hataVer(-1, {}, errno);
        return hata_;
    }
    if (yeni && kok.st_uid != ::geteuid()) {
        hataVer(-1, {}, EPERM);
        return hata_;
    }
    if (yapilan) *yapilan = kok;
    klasorler_.push_back({-1, kaynak_, 0, st});
    // First the walk: every folder made, every other entry listed. Then the copy in inode order, in
    // consecutive shares, so that the workers together read one stretch of the disk at a time; in a
    // share the entries of one folder are put together.
    ekle(Is{true, 0});
    havuz(isci);
    if (!durdu_) {
        std::sort(ogeler_.begin(), ogeler_.end(), [](const Oge& a, const Oge& b) { return a.ino < b.ino; });
        for (size_t bas = 0; bas < ogeler_.size(); bas += parca) {
            const size_t son = std::min(ogeler_.size(), bas + parca);
            std::stable_sort(ogeler_.begin() + static_cast<std::ptrdiff_t>(bas),
                             ogeler_.begin() + static_cast<std::ptrdiff_t>(son),
                             [](const Oge& a, const Oge& b) { return a.klasor < b.klasor; });
            ekle(Is{false, 0, bas, son});
        }
        havuz(std::min(isci, static_cast<int>((ogeler_.size() + parca - 1) / parca)));
    }
    for (const Bag& b : sonraBaglanacak_) {
        if (durdu_) break;
        Fd ilk = ac(b.ilkKlasor, true), bu = ac(b.klasor, true);
        if (ilk.fd < 0 || bu.fd < 0) {
            hataVer(b.klasor, b.ad, errno);
            break;
        }
        if (!yerAc(bu.fd, b.ad, b.klasor)) break;
        if (::linkat(ilk.fd, b.ilkAd.constData(), bu.fd, b.ad.constData(), 0) != 0) {
            hataVer(b.klasor, b.ad, errno);
            break;
        }
    }
    // The deepest folders first: a folder's time is set after everything below it is written.
    std::vector<int> sira(klasorler_.size());
    for (size_t i = 0; i < sira.size(); ++i)
        sira[i] = static_cast<int>(i);
    std::stable_sort(sira.begin(), sira.end(), [&](int a, int b) {
        return klasorler_[static_cast<size_t>(a)].derinlik > klasorler_[static_cast<size_t>(b)].derinlik;
    });
    for (int k : sira)
        if (durdu_ || !klasoruBitir(k)) break;
    return hata_;
}

} // namespace

std::optional<QString> kopyala(const Klasor& kaynakUst, const QString& kaynak, const Klasor& hedefUst,
                               const QString& hedef, int isci, DosyaDurumu* yapilan) {
    for (const Klasor* k : {&kaynakUst, &hedefUst})
        if (!k->acik())
            return QStringLiteral("%1: %2").arg(k->yol(), QString::fromLocal8Bit(std::strerror(k->hata())));
    Kopya kopya(kaynakUst, YolKodu::bayt(kaynak), hedefUst, YolKodu::bayt(hedef));
    struct stat st {};
    auto hata = kopya.calistir(isci, yapilan ? &st : nullptr);
    if (!hata && yapilan) *yapilan = DosyaSistemi::durumdan(st);
    return hata;
}

} // namespace ParalelKopya
