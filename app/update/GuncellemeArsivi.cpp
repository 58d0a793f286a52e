/*
 * Takes an update archive from the check of its signature to an installed prefix, and puts the old
 * version back when the new one fails. imzaDogrula() judges the archive file, ac() unpacks it with
 * tarDenetle() before the extraction and agacDenetle() after it, surumDenetle() compares the
 * versions, and yerlestir() exchanges the parts of the prefix. A journal beside the prefix records
 * each exchange before it is made; yarimKalaniTamamla() reads it to roll back an interrupted
 * installation or to clean up after a finished one. These functions report failure as an optional
 * text, where no value means success.
 */
#include "app/update/GuncellemeArsivi.h"

#include "app/update/GuncellemeAkisi.h"
#include "core/Json.h"
#include "platform/DosyaSistemi.h"
#include "platform/Takas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPair>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <limits>
#include <memory>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace GuncellemeArsivi {

namespace {

// Absolute paths, so that no search path decides which program runs.
const QString tarProgrami = QStringLiteral("/usr/bin/tar");
const QString gzipProgrami = QStringLiteral("/usr/bin/gzip");
const QString prlimitProgrami = QStringLiteral("/usr/bin/prlimit");
const QString timeoutProgrami = QStringLiteral("/usr/bin/timeout");

// A name of the archive standardized: "./" and empty components dropped, no trailing "/". None when
// it is absolute or holds "..".
std::optional<QString> ad(const QByteArray& ham) {
    // "./a//b/" gives "a/b", and "./" gives an empty name, which stands for the root of the tree.
    // "a/../b" is refused although it would stay inside, because ".." is not resolved here.
    const QString s = QString::fromUtf8(ham);
    if (s.startsWith(QLatin1Char('/'))) return std::nullopt;
    QStringList kalan;
    for (const QString& p : s.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String("..")) return std::nullopt;
        if (p != QLatin1String(".")) kalan << p;
    }
    return kalan.join(QLatin1Char('/'));
}

// A field of a header: its bytes up to the first zero byte.
QByteArray alan(const char* blok, int bas, int boy) {
    const char* p = blok + bas;
    // A tar field that is filled completely has no zero byte at its end, so the search must stop
    // at the field's width.
    return QByteArray(p, static_cast<qsizetype>(::strnlen(p, static_cast<size_t>(boy))));
}

// An octal number field, or the base-256 form of large values (first byte with its high bit set).
std::optional<qint64> sayi(const char* blok, int bas, int boy) {
    // Gives none for a malformed, negative or too large number, and 0 for an empty field. The
    // octal text "00000001750" gives 1000.
    const auto* p = reinterpret_cast<const unsigned char*>(blok + bas);
    if (p[0] & 0x80) {
        qint64 v = 0;
        for (int i = 1; i < boy; ++i) {
            // Tested before each shift: a value above the largest qint64 divided by 256 would
            // overflow when moved up by one byte.
            if (v > (std::numeric_limits<qint64>::max() >> 8)) return std::nullopt;
            v = (v << 8) | p[i];
        }
        // Bit 0x40 of the first byte is the sign of a base-256 number; a negative one is refused.
        return (p[0] & 0x40) ? std::nullopt : std::optional<qint64>(v);
    }
    QByteArray t = alan(blok, bas, boy).trimmed();
    if (t.isEmpty()) return 0;
    bool tamam = false;
    qint64 v = t.toLongLong(&tamam, 8);
    if (!tamam || v < 0) return std::nullopt;
    return v;
}

// The checksum covers the 512 header bytes taken as unsigned, with its own eight bytes (148 to
// 155) counted as spaces, since its value was not known when the sum was made.
bool saglamaTutar(const char* blok) {
    qint64 toplam = 0;
    for (int i = 0; i < 512; ++i)
        toplam += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(blok[i]);
    auto kayitli = sayi(blok, 148, 8);
    return kayitli && *kayitli == toplam;
}

// The records "<length> <key>=<value>\n" of a pax extended header; none when one is malformed, so
// that nothing tar would read is skipped here.
std::optional<QHash<QByteArray, QByteArray>> paxKayitlari(const QByteArray& veri) {
    QHash<QByteArray, QByteArray> r;
    qsizetype i = 0;
    while (i < veri.size()) {
        const qsizetype bosluk = veri.indexOf(' ', i);
        if (bosluk < 0) return std::nullopt;
        bool tamam = false;
        const qsizetype uzunluk = veri.mid(i, bosluk - i).toLongLong(&tamam);
        // The length counts the whole record, itself and the newline included. In "9 uid=42\n" the
        // space is at 1 and the length is 9, so the record's text is the 6 bytes from 2 on,
        // "uid=42", and the next record starts at 9. A length that leaves no room for text, runs
        // past the data or does not end on a newline is malformed.
        if (!tamam || uzunluk <= bosluk - i + 1 || i + uzunluk > veri.size() ||
            veri.at(i + uzunluk - 1) != '\n')
            return std::nullopt;
        const QByteArray kayit = veri.mid(bosluk + 1, i + uzunluk - bosluk - 2);
        const qsizetype esit = kayit.indexOf('=');
        if (esit <= 0) return std::nullopt;
        // A key given twice keeps its last value. Empty data gives an empty table, not none.
        r.insert(kayit.left(esit), kayit.mid(esit + 1));
        i += uzunluk;
    }
    return r;
}

// What the first pass of tarDenetle() keeps of an entry for the second: its standardized name, the
// type byte of its header and the link target.
struct Girdi {
    QString ad;
    char tur;
    QByteArray hedef; // a link's target, raw
};

// A symbolic link's target that stays inside the tree whatever links it passes: relative, not empty,
// without "..".
bool icerdeKalanBag(const QByteArray& hedef) {
    const QString h = QString::fromUtf8(hedef);
    // Whole components are compared, so "a..b" is allowed while "a/../b" is not.
    return !h.isEmpty() && !h.startsWith(QLatin1Char('/')) &&
           !h.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

bool altindaMi(const QString& ad, const QSet<QString>& baglar) {
    // True when a proper ancestor of `ad` is a symbolic link of the archive.
    for (qsizetype i = ad.indexOf(QLatin1Char('/')); i >= 0; i = ad.indexOf(QLatin1Char('/'), i + 1))
        if (baglar.contains(ad.left(i))) return true;
    return false;
}

// These deleters let unique_ptr release the OpenSSL objects on each return path of imzaDogrula().
struct AnahtarSil {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BaglamSil {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

} // namespace

// Both texts are base64: the key must decode to 32 raw bytes and the signature to 64. Every
// failure, an unreadable file included, gives a text, so a caller may go on only when there is no
// value.
std::optional<QString> imzaDogrula(const QString& dosya, const QString& imza, const QString& anahtar) {
    if (anahtar.trimmed().isEmpty()) return QStringLiteral("no update key is configured");
    if (imza.trimmed().isEmpty()) return QStringLiteral("the update is not signed");
    const QByteArray hamAnahtar =
        QByteArray::fromBase64(anahtar.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray hamImza =
        QByteArray::fromBase64(imza.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // A base64 error makes fromBase64() give an empty array, so the length tests here also catch
    // text that does not decode.
    if (hamAnahtar.size() != 32) return QStringLiteral("the update key is not an Ed25519 public key");
    if (hamImza.size() != 64) return QStringLiteral("the update's signature is not an Ed25519 signature");
    std::unique_ptr<EVP_PKEY, AnahtarSil> k(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(hamAnahtar.constData()), 32));
    if (!k) return QStringLiteral("the update key is not an Ed25519 public key");
    QFile f(dosya);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("the update cannot be read: ") + f.errorString();
    // Ed25519 signs the message whole: the file is mapped, not read in pieces.
    const qint64 boy = f.size();
    // An empty file cannot be mapped, so it gets a pointer to an empty string instead. The mapping
    // belongs to `f`, which must stay open until the verification is done.
    const uchar* veri = boy > 0 ? f.map(0, boy) : reinterpret_cast<const uchar*>("");
    if (!veri) return QStringLiteral("the update cannot be read: ") + f.errorString();
    std::unique_ptr<EVP_MD_CTX, BaglamSil> c(EVP_MD_CTX_new());
    // The digest argument stays null because Ed25519 does its own hashing. OpenSSL gives 1 for a
    // match only; 0 and negative results both count as a failure, so the comparison must stay with
    // 1.
    const bool dogru = c && EVP_DigestVerifyInit(c.get(), nullptr, nullptr, nullptr, k.get()) == 1 &&
                       EVP_DigestVerify(c.get(), reinterpret_cast<const unsigned char*>(hamImza.constData()),
                                        64, veri, static_cast<size_t>(boy)) == 1;
    if (!dogru) return QStringLiteral("the update's signature does not match the update key");
    return std::nullopt;
}

// Walks the uncompressed archive header by header without writing anything. The first pass judges
// each entry by itself and collects it; the second judges the entries against all symbolic links,
// because a link may come later in the archive than the names below it.
std::optional<QString> tarDenetle(const QString& tar) {
    QFile f(tar);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("the archive cannot be read: ") + f.errorString();
    // The extended header fields tar may read here; any other could make tar see what this check
    // does not (a sparse map, a size of its own, a name in another field).
    static const QSet<QByteArray> paxAlanlari = {"path", "linkpath", "mtime", "atime", "ctime",
                                                 "uid",  "gid",      "uname", "gname"};
    std::vector<Girdi> girdiler;
    // Long names and pax fields stand in headers of their own before the entry they describe. They
    // wait here until that entry's header is read, and are cleared then, so they cannot pass to
    // the one after it.
    std::optional<QByteArray> uzunAd, uzunHedef;
    std::optional<QHash<QByteArray, QByteArray>> pax;
    const qint64 toplamBoy = f.size();
    char blok[512];
    bool son = false;
    while (!son) {
        const qint64 n = f.read(blok, 512);
        if (n == 0) break; // an archive without its end blocks ends here too
        if (n != 512) return QStringLiteral("the archive is cut short");
        if (std::all_of(blok, blok + 512, [](char c) { return c == 0; })) {
            son = true;
            break;
        }
        if (!saglamaTutar(blok)) return QStringLiteral("the archive has a damaged header");
        const char tur = blok[156];
        // Types 'L' and 'K' carry a long name and a long link target, 'x' a pax header. A global
        // pax header ('g') is not among them and ends in the default case below, refused.
        const bool ust = tur == 'L' || tur == 'K' || tur == 'x';
        const auto boy = sayi(blok, 124, 12);
        if (!boy) return QStringLiteral("the archive has a damaged header");
        // Checked before the padding is computed: no sum below can overflow.
        if (*boy > toplamBoy - f.pos())
            return QStringLiteral("the archive gives an entry a size beyond its own length");
        // Data fills whole blocks of 512 bytes: 1000 bytes give 1511 / 512 = 2 blocks, that is
        // 1024, and 0 stays 0.
        const qint64 dolgulu = (*boy + 511) / 512 * 512;
        auto veriOku = [&]() -> std::optional<QByteArray> {
            // The data of an extended header is read into memory, so it is limited to 1 MiB. The
            // size in the header is the file's own claim.
            if (*boy > 1 << 20) return std::nullopt;
            QByteArray v = f.read(dolgulu);
            if (v.size() != dolgulu) return std::nullopt;
            return v.left(*boy);
        };
        if (ust) {
            // tar keeps only the last of two such headers before one entry; refused, never merged.
            if ((tur == 'x' && pax) || (tur == 'L' && uzunAd) || (tur == 'K' && uzunHedef))
                return QStringLiteral("the archive has two extended headers for one entry");
            auto v = veriOku();
            if (!v) return QStringLiteral("the archive has a damaged header");
            if (tur == 'L') uzunAd = alan(v->constData(), 0, static_cast<int>(v->size()));
            if (tur == 'K') uzunHedef = alan(v->constData(), 0, static_cast<int>(v->size()));
            if (tur == 'x') {
                pax = paxKayitlari(*v);
                if (!pax) return QStringLiteral("the archive has a damaged header");
                for (auto it = pax->cbegin(); it != pax->cend(); ++it)
                    if (!paxAlanlari.contains(it.key()))
                        return QStringLiteral("the archive has an extended header field it may not hold: ") +
                               QString::fromUtf8(it.key());
            }
            // The data and its padding have been read, so the file already stands at the next
            // header.
            continue;
        }
        QByteArray ham = alan(blok, 0, 100);
        // The prefix field exists only with this exact magic; the older GNU format ends "ustar"
        // differently and uses the bytes from 345 on for other things. The prefix "usr/share" with
        // the name "x" gives "usr/share/x".
        if (std::memcmp(blok + 257, "ustar\0", 6) == 0) {
            const QByteArray onEk = alan(blok, 345, 155);
            if (!onEk.isEmpty()) ham = onEk + '/' + ham;
        }
        // The order sets the precedence: a pax path beats a long name, which beats the header's
        // own fields. The link target below follows the same order, and the name judged must be
        // the one tar will use.
        if (uzunAd) ham = *uzunAd;
        if (pax && pax->contains("path")) ham = pax->value("path");
        QByteArray hedef = alan(blok, 157, 100);
        if (uzunHedef) hedef = *uzunHedef;
        if (pax && pax->contains("linkpath")) hedef = pax->value("linkpath");
        uzunAd.reset();
        uzunHedef.reset();
        pax.reset();

        const QString goster = QString::fromUtf8(ham);
        auto standart = ad(ham);
        if (!standart) return QStringLiteral("the archive holds an entry outside its folder: ") + goster;
        // Regular files ('0', a zero byte, '7'), directories ('5') and both kinds of link pass.
        // Devices, pipes and sparse files fall to the default case.
        switch (tur) {
        case '0':
        case '\0':
        case '7':
        case '5':
            break;
        case '2': {
            if (!icerdeKalanBag(hedef))
                return QStringLiteral("the archive holds a link leaving its folder: ") + goster;
            break;
        }
        // A hard link's target is a name counted from the root of the archive, not from the link's
        // folder, so it is judged like an entry's name.
        case '1':
            if (!ad(hedef)) return QStringLiteral("the archive holds a link leaving its folder: ") + goster;
            break;
        default:
            return QStringLiteral("the archive holds an entry of a kind it may not hold: ") + goster;
        }
        // Only a directory may stand for the root itself, as the entry "./" does.
        if (standart->isEmpty() && tur != '5')
            return QStringLiteral("the archive holds an entry without a name");
        girdiler.push_back({*standart, tur, hedef});
        // Seeking past the end of a file can succeed, so the end is compared explicitly. Otherwise
        // a cut archive would look as if it ended properly.
        if (f.pos() + dolgulu > toplamBoy || !f.seek(f.pos() + dolgulu))
            return QStringLiteral("the archive is cut short");
    }
    if (pax || uzunAd || uzunHedef) return QStringLiteral("the archive ends with an extended header");
    QSet<QString> baglar;
    for (const auto& g : girdiler)
        if (g.tur == '2') baglar.insert(g.ad);
    for (const auto& g : girdiler) {
        if (altindaMi(g.ad, baglar))
            return QStringLiteral("the archive holds an entry below one of its links: ") + g.ad;
        if (g.tur == '1') {
            // ad() has a value here, as the first pass refused the hard links for which it had
            // none.
            const QString h = *ad(g.hedef);
            // A hard link to a symbolic link is refused too: it would be a second name of that
            // link, one that `baglar` does not know.
            if (altindaMi(h, baglar) || baglar.contains(h))
                return QStringLiteral("the archive holds a link leaving its folder: ") + g.ad;
        }
    }
    return std::nullopt;
}

// Judges what tar really wrote, independently of tarDenetle(). Expects `kok` to be a folder; its
// own mode is left as it is, since only the entries below it are collected.
std::optional<QString> agacDenetle(const QString& kok) {
    // First the whole tree is read and judged, then the modes are set: nothing is changed in a
    // tree that is refused, nor through a name that leads outside.
    struct Oge {
        QByteArray yol;
        mode_t kip;
    };
    std::vector<Oge> ogeler;
    // The names counted here must equal the link count of the file system. A file with st_nlink 2
    // but a single name in the tree has its other name outside, and a change of its mode would
    // reach there too.
    QHash<QPair<dev_t, ino_t>, nlink_t> baglantilar; // files by inode: names seen inside the tree
    QHash<QPair<dev_t, ino_t>, nlink_t> toplam;
    // A std::function, because the lambda has to call itself. `yol` is the raw path for system
    // calls, `goreli` the path shown in messages.
    std::function<std::optional<QString>(const QByteArray&, const QString&)> gez =
        [&](const QByteArray& yol, const QString& goreli) -> std::optional<QString> {
        DIR* d = ::opendir(yol.constData());
        if (!d) return QStringLiteral("the unpacked update cannot be read: ") + goreli;
        auto kapat = qScopeGuard([d] { ::closedir(d); });
        while (dirent* g = ::readdir(d)) {
            const QByteArray ad(g->d_name);
            if (ad == "." || ad == "..") continue;
            const QByteArray alt = yol + '/' + ad;
            const QString altGoreli =
                goreli.isEmpty() ? QFile::decodeName(ad) : goreli + '/' + QFile::decodeName(ad);
            struct stat st {};
            // lstat() does not follow links, so a link is judged as a link and the walk never
            // descends through one.
            if (::lstat(alt.constData(), &st) != 0)
                return QStringLiteral("the unpacked update cannot be read: ") + altGoreli;
            if (S_ISLNK(st.st_mode)) {
                QByteArray hedef(4096, '\0');
                const ssize_t n =
                    ::readlink(alt.constData(), hedef.data(), static_cast<size_t>(hedef.size()));
                // readlink() cuts a long target without a word. A result that fills the buffer may
                // be cut, so it is refused instead of judged in part.
                if (n < 0 || n >= hedef.size() || !icerdeKalanBag(hedef.left(n)))
                    return QStringLiteral("the unpacked update holds a link leaving its folder: ") +
                           altGoreli;
            } else if (S_ISDIR(st.st_mode)) {
                ogeler.push_back({alt, st.st_mode});
                if (auto h = gez(alt, altGoreli)) return h;
            } else if (S_ISREG(st.st_mode)) {
                ogeler.push_back({alt, st.st_mode});
                const QPair<dev_t, ino_t> k(st.st_dev, st.st_ino);
                baglantilar[k] += 1;
                toplam[k] = st.st_nlink;
            } else {
                return QStringLiteral("the unpacked update holds an entry of a kind it may not hold: ") +
                       altGoreli;
            }
        }
        return std::nullopt;
    };
    if (auto h = gez(QFile::encodeName(kok), QString())) return h;
    for (auto it = toplam.cbegin(); it != toplam.cend(); ++it)
        if (it.value() != baglantilar.value(it.key()))
            return QStringLiteral("the unpacked update holds a file linked to one outside it");
    for (const Oge& o : ogeler) {
        // Folders and files with any execute bit get 0755, others 0644: 04775 becomes 0755 and
        // 0600 becomes 0644. Comparing with 07777 makes setuid, setgid and sticky bits count as a
        // difference, so they are dropped. Symbolic links are not in the list, as chmod() would
        // follow them.
        const mode_t kip = S_ISDIR(o.kip) || (o.kip & 0111) ? 0755 : 0644;
        if ((o.kip & 07777) != kip && ::chmod(o.yol.constData(), kip) != 0)
            return QStringLiteral("the unpacked update's modes cannot be set: ") + QFile::decodeName(o.yol);
    }
    return std::nullopt;
}

qint64 acilmaSiniri(qint64 indirilen) {
    // Divides instead of multiplying, so the test itself cannot overflow. A small download still
    // gets at least acilmaTabani.
    if (indirilen > std::numeric_limits<qint64>::max() / acilmaKati)
        return std::numeric_limits<qint64>::max();
    return std::max(indirilen * acilmaKati, acilmaTabani);
}

std::optional<QString> ac(const QString& arsiv, const QString& hedef, Calistirici& calistirici,
                          qint64 enCok) {
    // The uncompressed archive lies beside `hedef`, not in it, and the guard below removes it on
    // each way out. A failure after the folder is created leaves there what was already unpacked.
    const QString tar = hedef + QStringLiteral(".tar");
    QFile::remove(tar);
    auto temizle = qScopeGuard([&] { QFile::remove(tar); });
    // The file size limit stops gzip at the bound (a write past it fails), before the disk fills.
    Sonuc s = calistirici.calistir(prlimitProgrami,
                                   {QStringLiteral("--fsize=%1").arg(enCok), QStringLiteral("--"),
                                    gzipProgrami, QStringLiteral("-dc"), QStringLiteral("--"), arsiv},
                                   std::nullopt, tar, QStringLiteral("/dev/null"));
    // Asked before the exit status: gzip also fails when it hits the limit, and would then be
    // reported as reading a bad file. An archive of exactly `enCok` bytes is refused as well,
    // since it looks the same as one stopped there.
    if (QFileInfo(tar).size() >= enCok)
        return QStringLiteral("the update unpacks to more than %1 bytes").arg(enCok);
    if (s.kod != 0) return QStringLiteral("the archive is not a gzip file");
    // Must come before tar runs: once tar has written through a link or an outside name, it is too
    // late to refuse.
    if (auto h = tarDenetle(tar)) return h;
    if (!QDir().mkpath(hedef)) return QStringLiteral("cannot create ") + hedef;
    // Owner and exact modes from the archive are not taken over; agacDenetle() sets the final
    // modes.
    s = calistirici.calistir(tarProgrami, {QStringLiteral("-x"), QStringLiteral("--no-same-owner"),
                                           QStringLiteral("--no-same-permissions"), QStringLiteral("-f"), tar,
                                           QStringLiteral("-C"), hedef});
    if (s.kod != 0) return QStringLiteral("the archive cannot be unpacked: ") + s.cikti.trimmed();
    return agacDenetle(hedef);
}

std::optional<QString> surumDenetle(const QString& yeni, const QString& beklenen, const QString& calisan) {
    const auto bilgi = jsonDegerOku(yeni + QStringLiteral("/share/dravik-ombrel/Info.json"));
    const QString surum =
        bilgi && bilgi->isObject()
            ? bilgi->toObject().value(QStringLiteral("CFBundleVersion")).toString().trimmed()
            : QString();
    // toString() gives an empty string for a value that is not a JSON string, so a version written
    // as a number also counts as missing.
    if (surum.isEmpty()) return QStringLiteral("the update's Info.json names no version");
    // Compared as versions, not as text: "57" and "57.0" agree. The feed's claim is checked
    // against the content, so an archive offered under a higher number than its own is refused.
    if (GuncellemeAkisi::karsilastir(surum, beklenen) != 0)
        return QStringLiteral("the update is version %1, not the %2 the feed offers").arg(surum, beklenen);
    if (GuncellemeAkisi::karsilastir(surum, calisan) <= 0)
        return QStringLiteral("the update's version %1 is not above the running %2").arg(surum, calisan);
    return std::nullopt;
}

// The paths below a prefix that belong to the application. Only these are exchanged, in this
// order; whatever else shares the prefix stays untouched.
const QStringList& parcalar() {
    static const QStringList p = {QStringLiteral("bin/dravik-ombrel"), QStringLiteral("lib/dravik-ombrel"),
                                  QStringLiteral("share/dravik-ombrel")};
    return p;
}

namespace {

// One step of an exchange as the journal keeps it: `a` exchanged with `b`, or moved to `b`, with the
// inode that stood at `a` before, by which a step made just before a crash is recognized.
struct Adim {
    QString a, b;
    bool takas = false; // exchanged; else moved from a to b
    qint64 aDugum = 0;
    bool yapildi = false;
};

struct Kayit {
    QString hazirlik; // the preparation folder, removed with the journal
    std::vector<Adim> adimlar;
    bool tamam = false; // the new version started: only the clean-up is left
};

// Gives 0 when nothing stands at the path, and geriAl() takes 0 as "not known". A link gives its
// own inode, not its target's.
qint64 dugum(const QString& yol) {
    struct stat st {};
    if (::lstat(QFile::encodeName(yol).constData(), &st) != 0) return 0;
    return static_cast<qint64>(st.st_ino);
}

std::optional<QString> kayitYaz(const QString& onek, const Kayit& k) {
    QJsonArray adimlar;
    for (const Adim& a : k.adimlar)
        adimlar.append(QJsonObject{{QStringLiteral("a"), a.a},
                                   {QStringLiteral("b"), a.b},
                                   {QStringLiteral("takas"), a.takas},
                                   {QStringLiteral("aDugum"), QString::number(a.aDugum)},
                                   {QStringLiteral("yapildi"), a.yapildi}});
    return jsonDegerYaz(QJsonObject{{QStringLiteral("hazirlik"), k.hazirlik},
                                    {QStringLiteral("adimlar"), adimlar},
                                    {QStringLiteral("tamam"), k.tamam}},
                        gunlukYolu(onek));
}

std::optional<Kayit> kayitOku(const QString& onek) {
    const auto v = jsonDegerOku(gunlukYolu(onek));
    if (!v || !v->isObject()) return std::nullopt;
    const QJsonObject o = v->toObject();
    Kayit k;
    k.hazirlik = o.value(QStringLiteral("hazirlik")).toString();
    // A missing or mistyped field falls back to its default, so a journal without "tamam" counts
    // as unfinished.
    k.tamam = o.value(QStringLiteral("tamam")).toBool();
    for (const QJsonValue& a : o.value(QStringLiteral("adimlar")).toArray()) {
        const QJsonObject x = a.toObject();
        k.adimlar.push_back({x.value(QStringLiteral("a")).toString(), x.value(QStringLiteral("b")).toString(),
                             x.value(QStringLiteral("takas")).toBool(),
                             x.value(QStringLiteral("aDugum")).toString().toLongLong(),
                             x.value(QStringLiteral("yapildi")).toBool()});
    }
    return k;
}

// The functions given in `y` replace the real exchange and move when set. Both the installation
// and its undoing go through these two helpers, so they use the same operations.
std::function<std::optional<QString>(const QString&, const QString&)> degistirici(const Yerlestirme& y) {
    return y.degistir ? y.degistir : Takas::degistir;
}
std::function<std::optional<QString>(const QString&, const QString&)> tasiyici(const Yerlestirme& y) {
    return y.tasi ? y.tasi : DosyaSistemi::tasi;
}

// Undoes the steps made, last first; a step the journal has not marked made counts when the disk
// shows it (the item that stood at `a` now stands at `b`). Marks each undone step in the journal.
// Gives, for each step that could not be undone, where its two sides lie now.
QStringList geriAl(const QString& onek, Kayit& k, const Yerlestirme& y) {
    QStringList kalan;
    for (auto it = k.adimlar.rbegin(); it != k.adimlar.rend(); ++it) {
        // The journal is written before a step and again after it. A crash in between leaves the
        // step unmarked, and only the inode tells whether it happened: if `b` now holds what stood
        // at `a`, it did. This relies on the exchange and the move keeping the inode.
        const bool yapildi = it->yapildi || (it->aDugum != 0 && dugum(it->b) == it->aDugum);
        if (!yapildi) {
            it->yapildi = false;
            continue;
        }
        // An exchange is undone by the same exchange, a move by moving back from `b` to `a`. A
        // failure does not stop the loop, so the remaining parts are still restored.
        const auto h = it->takas ? degistirici(y)(it->a, it->b) : tasiyici(y)(it->b, it->a);
        if (h) {
            it->yapildi = true;
            kalan << QStringLiteral("%1 is at %2%3 (%4)")
                         .arg(QFileInfo(it->takas ? it->a : it->b).fileName(), it->b,
                              it->takas ? QStringLiteral(", the old one at ") + it->a : QString(), *h);
        } else {
            it->yapildi = false;
        }
        (void)kayitYaz(onek, k);
    }
    return kalan;
}

} // namespace

// The prefix "/opt/app" gives "/opt/.app.guncelleme.json". The journal lies outside the prefix, so
// no exchange moves it. `onek` must not end in "/", as QFileInfo would then give an empty file
// name.
QString gunlukYolu(const QString& onek) {
    const QFileInfo b(onek);
    return b.absolutePath() + QStringLiteral("/.") + b.fileName() + QStringLiteral(".guncelleme.json");
}

bool yarimKaldi(const QString& onek) {
    const auto k = kayitOku(onek);
    return k && !k->tamam;
}

// Without the journal there is no record to undo from, so this may be called only when all steps
// are undone or the clean-up is over.
void kaydiKapat(const QString& onek) {
    QFile::remove(gunlukYolu(onek));
}

// Checks first, then moves: each return before the part loop leaves the installed version as it
// was. On success the old parts lie in `yeni` and the journal stays, marked finished, until
// yarimKalaniTamamla() removes both.
std::optional<QString> yerlestir(const QString& yeni, const QString& onek, Calistirici& calistirici,
                                 const Yerlestirme& y) {
    // What the new prefix must hold before anything moves.
    const QString yeniExe = yeni + QStringLiteral("/bin/dravik-ombrel");
    const auto exe = DosyaSistemi::durum(yeniExe);
    if (!exe || exe->klasor || exe->bag || !QFileInfo(yeniExe).isExecutable())
        return QStringLiteral("the update holds no executable bin/dravik-ombrel");
    const auto bilgi = jsonDegerOku(yeni + QStringLiteral("/share/dravik-ombrel/Info.json"));
    if (!bilgi || !bilgi->isObject())
        return QStringLiteral("the update holds no share/dravik-ombrel/Info.json");
    const auto eski = jsonDegerOku(onek + QStringLiteral("/share/dravik-ombrel/Info.json"));
    const QString kimlik = QStringLiteral("CFBundleIdentifier");
    // Compared only when the installed Info.json can be read, so a first installation or a damaged
    // one is not blocked.
    if (eski && eski->isObject() && eski->toObject().value(kimlik) != bilgi->toObject().value(kimlik))
        return QStringLiteral("the update is for another application: ") +
               bilgi->toObject().value(kimlik).toString();
    if (yarimKaldi(onek)) return QStringLiteral("an earlier update of this installation is not finished");
    // A link among a part's components ("lib" a link to "share") would move something else than the
    // part: on either side, none is followed.
    for (const QString& p : parcalar()) {
        const QStringList adlar = p.split(QLatin1Char('/'));
        // For "lib/dravik-ombrel" this looks at "lib" and then at the whole path, in the new tree
        // and in the prefix. The `y` below is a file state and hides the parameter of that name.
        for (qsizetype i = 1; i <= adlar.size(); ++i) {
            const QString c = adlar.mid(0, i).join(QLatin1Char('/'));
            const auto y = DosyaSistemi::durum(yeni + QLatin1Char('/') + c);
            if (y && y->bag) return QStringLiteral("the update's %1 is a link, not the part itself").arg(c);
            const auto o = DosyaSistemi::durum(onek + QLatin1Char('/') + c);
            if (o && o->bag) return QStringLiteral("the installed %1 is a link, not the part itself").arg(c);
        }
    }

    // Each step is undone in reverse order when a later one fails. A part the new version lacks
    // moves out into `yeni`, one only the new version has moves in.
    Kayit k;
    k.hazirlik = QFileInfo(yeni).absolutePath();
    // Written with no steps yet: if the journal cannot be written, this shows before anything has
    // moved. It also names the preparation folder for the later clean-up.
    if (auto h = kayitYaz(onek, k)) return QStringLiteral("cannot write the update's journal: ") + *h;
    // The journal is removed only when every step was undone. Otherwise it stays, as
    // yarimKalaniTamamla() needs it to try again.
    auto geriDon = [&](const QString& neden) {
        const QStringList kalan = geriAl(onek, k, y);
        if (kalan.isEmpty()) {
            kaydiKapat(onek);
            return neden + QStringLiteral("; the old one is back");
        }
        return neden + QStringLiteral("; the old version could not be put back whole: ") +
               kalan.join(QStringLiteral("; ")) +
               QStringLiteral(". Nothing was deleted; the next start tries again.");
    };
    for (const QString& p : parcalar()) {
        const QString yp = yeni + QLatin1Char('/') + p, o = onek + QLatin1Char('/') + p;
        const bool yVar = DosyaSistemi::durum(yp).has_value(), oVar = DosyaSistemi::durum(o).has_value();
        if (!yVar && !oVar) continue;
        Adim a;
        // `a` is a side that exists: the new part when there is one, else the installed part. With
        // both present they are exchanged; a new part alone moves into the prefix, an old one
        // alone moves out to `yeni`.
        a.takas = yVar && oVar;
        a.a = yVar ? yp : o;
        a.b = yVar ? o : yp;
        // Must be taken before the step, while the item still stands at `a`.
        a.aDugum = dugum(a.a);
        if (!a.takas) QDir().mkpath(QFileInfo(a.b).absolutePath());
        k.adimlar.push_back(a);
        // The step goes into the journal before it is made, so a crash cannot leave a change that
        // no record names. If writing fails, the step is taken out again, since it was never made.
        if (auto h = kayitYaz(onek, k)) {
            k.adimlar.pop_back();
            return geriDon(QStringLiteral("cannot write the update's journal: ") + *h);
        }
        const auto h = a.takas ? degistirici(y)(a.a, a.b) : tasiyici(y)(a.a, a.b);
        if (h) return geriDon(QStringLiteral("cannot put %1 in place: %2").arg(p, *h));
        k.adimlar.back().yapildi = true;
        (void)kayitYaz(onek, k);
    }
    // The old version stays in `yeni` until the new one has started; one that does not answer within
    // the limit counts as not starting.
    Sonuc s = calistirici.calistir(timeoutProgrami,
                                   {QStringLiteral("--kill-after=5"), QString::number(y.baslamaSuresiSn),
                                    onek + QStringLiteral("/bin/dravik-ombrel"), QStringLiteral("--surum")});
    // timeout exits with 124 when the limit passes; 128 + 9 is the status of a process ended by
    // SIGKILL, here after 5 more seconds without a reaction.
    if (s.kod == 124 || s.kod == 128 + 9)
        return geriDon(QStringLiteral("the new version did not answer within %1 s").arg(y.baslamaSuresiSn));
    if (s.kod != 0) return geriDon(QStringLiteral("the new version does not start (status %1)").arg(s.kod));
    // From here on yarimKaldi() gives false, and the next yarimKalaniTamamla() deletes the old
    // version instead of putting it back.
    k.tamam = true;
    (void)kayitYaz(onek, k);
    return std::nullopt;
}

// Without a journal there is nothing to do, and the result is success. `yapildi` may be null; it
// becomes true as soon as a readable journal is found, even when the undoing then fails.
std::optional<QString> yarimKalaniTamamla(const QString& onek, bool* yapildi, const Yerlestirme& y) {
    if (yapildi) *yapildi = false;
    auto k = kayitOku(onek);
    if (!k) {
        // A journal that cannot be read is kept for a person to look at, never acted on.
        if (QFileInfo::exists(gunlukYolu(onek)))
            return QStringLiteral("the update's journal cannot be read: ") + gunlukYolu(onek);
        return std::nullopt;
    }
    if (yapildi) *yapildi = true;
    if (!k->tamam) {
        // On failure the journal and the preparation folder both stay, as that folder may still
        // hold parts of the old version.
        const QStringList kalan = geriAl(onek, *k, y);
        if (!kalan.isEmpty())
            return QStringLiteral("the old version could not be put back whole: ") +
                   kalan.join(QStringLiteral("; "));
    }
    // Only a preparation folder beside the prefix, as the updater names them, is removed.
    const QFileInfo b(onek), h(k->hazirlik);
    // The path comes from a file, and what it names is deleted whole, so it must fit the expected
    // pattern. For the prefix "/opt/app" only a folder in "/opt" whose name starts with
    // ".app.guncelleme-" qualifies.
    if (!k->hazirlik.isEmpty() && h.absolutePath() == b.absolutePath() &&
        h.fileName().startsWith(QStringLiteral(".") + b.fileName() + QStringLiteral(".guncelleme-")))
        QDir(k->hazirlik).removeRecursively();
    // Comes after the removal: a crash while deleting leaves the journal, and the next call
    // finishes the clean-up.
    kaydiKapat(onek);
    return std::nullopt;
}

} // namespace GuncellemeArsivi
