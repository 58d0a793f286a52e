/*
 * Takes a downloaded update to an installed version in separate steps: imzaDogrula checks the
 * file, ac decompresses, checks and unpacks it, and yerlestir swaps the result into the install
 * prefix. No step checks that an earlier one ran, so the caller keeps this order and stops at the
 * first failure. An empty optional means success and a text is the reason. The steps share no
 * state in memory; they meet only in the paths they are given. The small header readers serve
 * tarDenetle, which turns their empty results into refusals.
 */
#include "app/GuncellemeArsivi.h"

#include "core/Json.h"
#include "platform/DosyaSistemi.h"
#include "platform/Takas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <openssl/evp.h>
#include <QScopeGuard>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace GuncellemeArsivi {

namespace {

const QString tarProgrami = QStringLiteral("/usr/bin/tar");
const QString gzipProgrami = QStringLiteral("/usr/bin/gzip");

// A name of the archive standardized: "./" and empty components dropped, no trailing "/". None when
// it is absolute or holds "..".
std::optional<QString> ad(const QByteArray& ham) {
    const QString s = QString::fromUtf8(ham);
    if (s.startsWith(QLatin1Char('/'))) return std::nullopt;
    QStringList kalan;
    for (const QString& p : s.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Refused even where it would stay inside, as in "a/../b". In contrast "./a//b/" becomes
        // "a/b", and "./" becomes an empty name, which the caller has to judge.
        if (p == QLatin1String("..")) return std::nullopt;
        if (p != QLatin1String(".")) kalan << p;
    }
    return kalan.join(QLatin1Char('/'));
}

// A field of a header: its bytes up to the first zero byte.
QByteArray alan(const char* blok, int bas, int boy) {
    const char* p = blok + bas;
    // A value that fills its field has no zero byte, so the search is bounded by the field's
    // width.
    return QByteArray(p, static_cast<qsizetype>(::strnlen(p, static_cast<size_t>(boy))));
}

// An octal number field, or the base-256 form of large values (first byte with its high bit set).
std::optional<qint64> sayi(const char* blok, int bas, int boy) {
    const auto* p = reinterpret_cast<const unsigned char*>(blok + bas);
    if (p[0] & 0x80) {
        qint64 v = 0;
        for (int i = 1; i < boy; ++i) {
            // Checked before each shift: above this bound, eight more bits would overflow the
            // 64-bit value.
            if (v > (std::numeric_limits<qint64>::max() >> 8)) return std::nullopt;
            v = (v << 8) | p[i];
        }
        // The next bit marks a negative number in this form, which no field read here may hold.
        return (p[0] & 0x40) ? std::nullopt : std::optional<qint64>(v);
    }
    QByteArray t = alan(blok, bas, boy).trimmed();
    // A blank field counts as 0 and not as damage; "0000644" gives 420.
    if (t.isEmpty()) return 0;
    bool tamam = false;
    qint64 v = t.toLongLong(&tamam, 8);
    if (!tamam || v < 0) return std::nullopt;
    return v;
}

// The sum covers all 512 bytes as unsigned values, with the checksum's own eight bytes (148 to
// 155) counted as blanks, since the sum is formed before it is written there. Those blanks alone
// add 8 * 32 = 256.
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
        // The length counts the whole record: its own digits, the blank and the line feed. In "12
        // path=a/b\n" the blank is at 2, so the record's text is the 12 - 2 - 2 = 8 bytes
        // "path=a/b". A length that leaves no room for text, runs past the data or does not end on
        // a line feed is refused; this also keeps the loop moving forward.
        if (!tamam || uzunluk <= bosluk - i + 1 || i + uzunluk > veri.size() ||
            veri.at(i + uzunluk - 1) != '\n')
            return std::nullopt;
        const QByteArray kayit = veri.mid(bosluk + 1, i + uzunluk - bosluk - 2);
        const qsizetype esit = kayit.indexOf('=');
        if (esit <= 0) return std::nullopt;
        // A key given twice keeps its last value.
        r.insert(kayit.left(esit), kayit.mid(esit + 1));
        i += uzunluk;
    }
    return r;
}

struct Girdi {
    QString ad;
    char tur;
    QByteArray hedef; // a link's target, raw
};

// For "a/b/c" the names "a" and "a/b" are looked up, but not "a/b/c" itself, so a link does not
// count as lying below itself.
bool altindaMi(const QString& ad, const QSet<QString>& baglar) {
    // True when a proper ancestor of `ad` is a symbolic link of the archive.
    for (qsizetype i = ad.indexOf(QLatin1Char('/')); i >= 0; i = ad.indexOf(QLatin1Char('/'), i + 1))
        if (baglar.contains(ad.left(i))) return true;
    return false;
}

// These deleters let unique_ptr free the OpenSSL objects on every return path.
struct AnahtarSil {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BaglamSil {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

} // namespace

std::optional<QString> imzaDogrula(const QString& dosya, const QString& imza, const QString& anahtar) {
    if (anahtar.trimmed().isEmpty()) return QStringLiteral("no update key is configured");
    if (imza.trimmed().isEmpty()) return QStringLiteral("the update is not signed");
    // Malformed base64 decodes to an empty array here, so the size checks below refuse it too.
    const QByteArray hamAnahtar =
        QByteArray::fromBase64(anahtar.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray hamImza =
        QByteArray::fromBase64(imza.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (hamAnahtar.size() != 32) return QStringLiteral("the update key is not an Ed25519 public key");
    if (hamImza.size() != 64) return QStringLiteral("the update's signature is not an Ed25519 signature");
    std::unique_ptr<EVP_PKEY, AnahtarSil> k(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(hamAnahtar.constData()), 32));
    if (!k) return QStringLiteral("the update key is not an Ed25519 public key");
    QFile f(dosya);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("the update cannot be read: ") + f.errorString();
    // Ed25519 signs the message whole: the file is mapped, not read in pieces.
    const qint64 boy = f.size();
    // An empty file cannot be mapped, so it gets a valid pointer to no bytes; a null pointer then
    // means only that mapping failed.
    const uchar* veri = boy > 0 ? f.map(0, boy) : reinterpret_cast<const uchar*>("");
    if (!veri) return QStringLiteral("the update cannot be read: ") + f.errorString();
    std::unique_ptr<EVP_MD_CTX, BaglamSil> c(EVP_MD_CTX_new());
    // The digest argument stays null because Ed25519 does its own hashing. Only a result of
    // exactly 1 is a match; OpenSSL reports a mismatch or an error with other values.
    const bool dogru = c && EVP_DigestVerifyInit(c.get(), nullptr, nullptr, nullptr, k.get()) == 1 &&
                       EVP_DigestVerify(c.get(), reinterpret_cast<const unsigned char*>(hamImza.constData()),
                                        64, veri, static_cast<size_t>(boy)) == 1;
    if (!dogru) return QStringLiteral("the update's signature does not match the update key");
    return std::nullopt;
}

// Works in two passes. The loop reads header after header, skips the contents of ordinary entries
// and judges each name and type by itself; what depends on other entries, namely paths that run
// through a symbolic link, is judged once all of them are collected.
std::optional<QString> tarDenetle(const QString& tar) {
    QFile f(tar);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("the archive cannot be read: ") + f.errorString();
    std::vector<Girdi> girdiler;
    // Long names and extended records come in entries of their own ahead of the entry they
    // describe, so they are held here across rounds of the loop until that entry arrives.
    QByteArray uzunAd, uzunHedef;
    QHash<QByteArray, QByteArray> pax;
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
        const bool ust = tur == 'L' || tur == 'K' || tur == 'x';
        auto boy = sayi(blok, 124, 12);
        // A size of the extended header stands for the entry's own, as tar reads it.
        if (!ust && pax.contains("size")) {
            bool tamam = false;
            const qint64 b = pax.value("size").toLongLong(&tamam);
            boy = tamam && b >= 0 ? std::optional<qint64>(b) : std::nullopt;
        }
        if (!boy) return QStringLiteral("the archive has a damaged header");
        // Contents are padded to whole blocks: 0 stays 0, 1 and 512 give 512, 513 gives 1024.
        const qint64 dolgulu = (*boy + 511) / 512 * 512;
        auto veriOku = [&]() -> std::optional<QByteArray> {
            // Bounds the memory a header can claim to 1 MiB. The padding is read along with the
            // data, so that the file stands at the next header afterwards.
            if (*boy > 1 << 20) return std::nullopt;
            QByteArray v = f.read(dolgulu);
            if (v.size() != dolgulu) return std::nullopt;
            return v.left(*boy);
        };
        if (ust) {
            auto v = veriOku();
            if (!v) return QStringLiteral("the archive has a damaged header");
            if (tur == 'L') uzunAd = alan(v->constData(), 0, static_cast<int>(v->size()));
            if (tur == 'K') uzunHedef = alan(v->constData(), 0, static_cast<int>(v->size()));
            if (tur == 'x') {
                auto k = paxKayitlari(*v);
                if (!k) return QStringLiteral("the archive has a damaged header");
                pax.insert(*k);
            }
            continue;
        }
        QByteArray ham = alan(blok, 0, 100);
        // The prefix field is joined only under this exact magic, as the older GNU format uses
        // those bytes for other things.
        if (std::memcmp(blok + 257, "ustar\0", 6) == 0) {
            const QByteArray onEk = alan(blok, 345, 155);
            if (!onEk.isEmpty()) ham = onEk + '/' + ham;
        }
        // Later sources win: the header's name, then the long name, then the extended record.
        if (!uzunAd.isEmpty()) ham = uzunAd;
        if (pax.contains("path")) ham = pax.value("path");
        QByteArray hedef = alan(blok, 157, 100);
        if (!uzunHedef.isEmpty()) hedef = uzunHedef;
        if (pax.contains("linkpath")) hedef = pax.value("linkpath");
        // Cleared after one use, or the next entry would inherit this one's name, link target or
        // size.
        uzunAd.clear();
        uzunHedef.clear();
        pax.clear();

        const QString goster = QString::fromUtf8(ham);
        auto standart = ad(ham);
        if (!standart) return QStringLiteral("the archive holds an entry outside its folder: ") + goster;
        switch (tur) {
        case '0':
        case '\0':
        case '7':
        case '5':
            break;
        case '2': {
            const QString h = QString::fromUtf8(hedef);
            // Any ".." is refused, even one that would resolve inside the folder, so the target
            // need not be resolved.
            if (h.isEmpty() || h.startsWith(QLatin1Char('/')) ||
                h.split(QLatin1Char('/')).contains(QStringLiteral("..")))
                return QStringLiteral("the archive holds a link leaving its folder: ") + goster;
            break;
        }
        case '1':
            // A hard link's target is a name counted from the archive's root, so it follows the
            // same rule as an entry's name.
            if (!ad(hedef)) return QStringLiteral("the archive holds a link leaving its folder: ") + goster;
            break;
        default:
            return QStringLiteral("the archive holds an entry of a kind it may not hold: ") + goster;
        }
        // Only a folder may have the empty name: it is the root "./" itself.
        if (standart->isEmpty() && tur != '5')
            return QStringLiteral("the archive holds an entry without a name");
        girdiler.push_back({*standart, tur, hedef});
        // The size is compared first because seeking beyond the end of a file can succeed.
        if (f.pos() + dolgulu > f.size() || !f.seek(f.pos() + dolgulu))
            return QStringLiteral("the archive is cut short");
    }
    // All symbolic links are gathered before the check, so the order of entries does not matter: a
    // link listed after the entries below it is still found.
    QSet<QString> baglar;
    for (const auto& g : girdiler)
        if (g.tur == '2') baglar.insert(g.ad);
    for (const auto& g : girdiler) {
        if (altindaMi(g.ad, baglar))
            return QStringLiteral("the archive holds an entry below one of its links: ") + g.ad;
        if (g.tur == '1') {
            // The value is present, as the loop above has already refused hard links whose target
            // gives none.
            const QString h = *ad(g.hedef);
            if (altindaMi(h, baglar) || baglar.contains(h))
                return QStringLiteral("the archive holds a link leaving its folder: ") + g.ad;
        }
    }
    return std::nullopt;
}

std::optional<QString> ac(const QString& arsiv, const QString& hedef, Calistirici& calistirici) {
    const QString tar = hedef + QStringLiteral(".tar");
    // The decompressed copy lies beside the folder ("x/yeni" gives "x/yeni.tar"). A leftover is
    // removed first, and the guard removes the new one on every return.
    QFile::remove(tar);
    auto temizle = qScopeGuard([&] { QFile::remove(tar); });
    Sonuc s = calistirici.calistir(gzipProgrami, {QStringLiteral("-dc"), QStringLiteral("--"), arsiv},
                                   std::nullopt, tar, QStringLiteral("/dev/null"));
    if (s.kod != 0) return QStringLiteral("the archive is not a gzip file");
    // The check runs on the very file tar unpacks below, and before the folder is created, so a
    // refused archive leaves no folder behind.
    if (auto h = tarDenetle(tar)) return h;
    if (!QDir().mkpath(hedef)) return QStringLiteral("cannot create ") + hedef;
    s = calistirici.calistir(tarProgrami, {QStringLiteral("-x"), QStringLiteral("--no-same-owner"),
                                           QStringLiteral("-f"), tar, QStringLiteral("-C"), hedef});
    if (s.kod != 0) return QStringLiteral("the archive cannot be unpacked: ") + s.cikti.trimmed();
    return std::nullopt;
}

const QStringList& parcalar() {
    static const QStringList p = {QStringLiteral("bin/dravik-ombrel"), QStringLiteral("lib/dravik-ombrel"),
                                  QStringLiteral("share/dravik-ombrel")};
    return p;
}

std::optional<QString> yerlestir(const QString& yeni, const QString& onek, Calistirici& calistirici) {
    // What the new prefix must hold before anything moves.
    const QString yeniExe = yeni + QStringLiteral("/bin/dravik-ombrel");
    const auto exe = DosyaSistemi::durum(yeniExe);
    if (!exe || exe->klasor || exe->bag || !QFileInfo(yeniExe).isExecutable())
        return QStringLiteral("the update holds no executable bin/dravik-ombrel");
    const auto bilgi = jsonDegerOku(yeni + QStringLiteral("/share/dravik-ombrel/Info.json"));
    if (!bilgi || !bilgi->isObject())
        return QStringLiteral("the update holds no share/dravik-ombrel/Info.json");
    // When the installed Info.json is missing or is not an object, there is nothing to compare
    // with and the identifier check is skipped.
    const auto eski = jsonDegerOku(onek + QStringLiteral("/share/dravik-ombrel/Info.json"));
    const QString kimlik = QStringLiteral("CFBundleIdentifier");
    if (eski && eski->isObject() && eski->toObject().value(kimlik) != bilgi->toObject().value(kimlik))
        return QStringLiteral("the update is for another application: ") +
               bilgi->toObject().value(kimlik).toString();

    // Each step is undone in reverse order when a later one fails. A part the new version lacks
    // moves out into `yeni`, one only the new version has moves in.
    struct Adim {
        QString a, b;
        bool takas; // exchanged; else moved from a to b
    };
    std::vector<Adim> yapilan;
    auto geriAl = [&] {
        // An exchange is undone by the same exchange again, a move by moving from b back to a.
        // Only steps that succeeded are recorded, so the failed one is not touched.
        for (auto it = yapilan.rbegin(); it != yapilan.rend(); ++it) {
            if (it->takas)
                Takas::degistir(it->a, it->b);
            else
                DosyaSistemi::tasi(it->b, it->a);
        }
    };
    for (const QString& p : parcalar()) {
        const QString y = yeni + QLatin1Char('/') + p, o = onek + QLatin1Char('/') + p;
        // Presence on each side picks the step: both exchange, one moves across, none does
        // nothing. If only the old prefix has "lib/dravik-ombrel", it moves out into `yeni`, and
        // an undo brings it back.
        const bool yVar = DosyaSistemi::durum(y).has_value(), oVar = DosyaSistemi::durum(o).has_value();
        std::optional<QString> h;
        if (yVar && oVar) {
            h = Takas::degistir(y, o);
            if (!h) yapilan.push_back({y, o, true});
        } else if (yVar || oVar) {
            const QString kaynak = yVar ? y : o, varis = yVar ? o : y;
            // The receiving side may lack the parent folder, such as "lib", and a move needs it.
            QDir().mkpath(QFileInfo(varis).absolutePath());
            h = DosyaSistemi::tasi(kaynak, varis);
            if (!h) yapilan.push_back({kaynak, varis, false});
        }
        if (h) {
            geriAl();
            return QStringLiteral("cannot put %1 in place: %2").arg(p, *h);
        }
    }
    // The old version stays in `yeni` until the new one has started.
    Sonuc s = calistirici.calistir(onek + QStringLiteral("/bin/dravik-ombrel"), {QStringLiteral("--surum")});
    // The start is tried from the final place, with all parts already in position; any status but
    // 0 restores the old ones.
    if (s.kod != 0) {
        geriAl();
        return QStringLiteral("the new version does not start (status %1); the old one is back").arg(s.kod);
    }
    return std::nullopt;
}

} // namespace GuncellemeArsivi
