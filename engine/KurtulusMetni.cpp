// The recovery README's text, Kurtulus::okuMetni (engine/Kurtulus.h): what is on the disk, the
// restore with the application and without it, in the user's language and in English.

#include "engine/Kurtulus.h"

#include "core/DiskImaj.h"
#include "core/Kopyalar.h"
#include "core/UygulamaBilgisi.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStringList>
#include <functional>

namespace Kurtulus {

namespace {

// The folder name, below the home folder, where the README has the image opened by hand.
const QString varsayilanImajKlasoru = QStringLiteral("Ombrel");

// The README's name of each backed-up folder ("path → yedekler/<copy>/name") and the command that
// brings it back: this computer's source folders, then the other folders of its copies (sources it
// no longer backs up), then every other computer's folders (backing up into the same image, whatever
// their names), each from the newest of that computer's copies in `kopyalar` that holds it (`kopya`
// when it names none). Each folder comes back into a new folder beside the original, so that nothing
// newer on the computer is overwritten; the reader moves over what is wanted. Another computer's
// folder comes back into the home folder under a name that holds the computer's, its path there
// unknown.
struct KlasorSatirlari {
    QStringList satirlar, geri;
};
KlasorSatirlari klasorSatirlari(const Ayarlar& ayarlar, const QString& kopya,
                                const std::vector<KlasorKopyalari>& kopyalar, bool tr,
                                const std::function<QString(const QString&)>& acik) {
    const QString geriEki = tr ? QStringLiteral(" (geri yüklendi)") : QStringLiteral(" (restored)");
    static const std::map<QString, QString> hic;
    const std::map<QString, QString>& bizimkiler =
        !kopyalar.empty() && kopyalar.front().bu ? kopyalar.front().klasorler : hic;
    KlasorSatirlari r;
    auto ekle = [&](const std::map<QString, QString>& klasorler, const QString& ad, const QString& adi,
                    const QString& yeni) {
        const auto bulunan = klasorler.find(ad);
        const QString enYeni = bulunan != klasorler.end() ? bulunan->second : kopya;
        r.geri << QStringLiteral("   mkdir -p ") + yeni + QStringLiteral(" && cp -a ") +
                      acik(QStringLiteral("yedekler/") + enYeni + QLatin1Char('/') + ad +
                           QStringLiteral("/.")) +
                      QLatin1Char(' ') + yeni;
        r.satirlar << adi + QStringLiteral(" → yedekler/") + enYeni + QLatin1Char('/') + ad;
    };
    QSet<QString> bizim;
    for (const KaynakAdi& k : ayarlar.kaynakAdlari()) {
        bizim << k.ad;
        ekle(bizimkiler, k.ad, k.yol, tirnak(k.yol + geriEki));
    }
    for (const auto& [ad, enYeni] : bizimkiler)
        if (!bizim.contains(ad))
            ekle(bizimkiler, ad,
                 tr ? QStringLiteral("bu bilgisayarın ayarlarında olmayan %1").arg(ad)
                    : QStringLiteral("not in this computer's settings: %1").arg(ad),
                 QStringLiteral("~/") + tirnak(ad + geriEki));
    int adsiz = 0;
    for (const KlasorKopyalari& b : kopyalar) {
        if (b.bu) continue;
        // The computer's name keeps two computers' folders of one name apart in the home folder too.
        QString bilgisayar = b.bilgisayar;
        bilgisayar.replace(QLatin1Char('/'), QLatin1Char('-'));
        if (bilgisayar.isEmpty())
            bilgisayar = (tr ? QStringLiteral("başka bilgisayar") : QStringLiteral("another computer")) +
                         (++adsiz > 1 ? QLatin1Char(' ') + QString::number(adsiz) : QString());
        for (const auto& [ad, enYeni] : b.klasorler)
            ekle(b.klasorler, ad,
                 b.bilgisayar.isEmpty()
                     ? (tr ? QStringLiteral("adı kayıtlı olmayan başka bir bilgisayarın %1 klasörü").arg(ad)
                           : QStringLiteral("%1 of another computer (its name not recorded)").arg(ad))
                     : (tr ? QStringLiteral("%1 bilgisayarının %2 klasörü").arg(b.bilgisayar, ad)
                           : QStringLiteral("%1 of the computer %2").arg(ad, b.bilgisayar)),
                 QStringLiteral("~/") +
                     tirnak(ad + QStringLiteral(" (") + bilgisayar + QStringLiteral(")") + geriEki));
    }
    return r;
}

// The sentence that tells how to use the commands on a computer that mounts the disk elsewhere: every
// command names the disk where this computer mounts it, `birim`, and fscrypt's protector name (in
// --unlock-with) holds that mount point too.
QString baskaYerde(const QString& birim, bool yerinde, bool tr) {
    if (tr)
        return QStringLiteral("Disk o bilgisayarda başka bir yere bağlanıyorsa komutlarda ") + tirnak(birim) +
               QStringLiteral(" yerine diskin orada bağlandığı yeri yaz") +
               (yerinde ? QStringLiteral(" (--unlock-with içinde de).") : QStringLiteral("."));
    return QStringLiteral("On a computer that mounts this disk elsewhere than ") + tirnak(birim) +
           QStringLiteral(", put the disk's mount point there in its place in these commands") +
           (yerinde ? QStringLiteral(" (in --unlock-with too).") : QStringLiteral("."));
}

// The date and time of the dated copy `sonKopya` in the user's words, "—" when there is none.
QString kopyaTarihi(const std::optional<QString>& sonKopya) {
    const std::optional<QDateTime> t = sonKopya ? Kopyalar::tarih(*sonKopya) : std::nullopt;
    if (!t) return QStringLiteral("—");
    const QLocale yerel;
    return yerel.toString(t->date(), QLocale::LongFormat) + QLatin1Char(' ') +
           yerel.toString(t->time(), QLocale::ShortFormat);
}

} // namespace

QString okuMetni(const Ayarlar& ayarlar, const QString& birim, const std::optional<QString>& sonKopya,
                 const std::optional<QString>& imajBirimAdi, bool brewfile, std::optional<ImajTuru> tur,
                 const std::vector<KlasorKopyalari>& kopyalar) {
    const bool tr = turkce();
    const QString diskAdi = QFileInfo(birim).fileName();
    const QString imaj = ayarlar.imajAdi;
    const QString imajYolu = birim + QLatin1Char('/') + imaj;
    if (!tur) tur = Disk::sistemImajOrtami().arac.tur(imajYolu);
    // An fscrypt folder opens where it is; a gocryptfs one at a mount point of the user's choosing.
    const bool yerinde = *tur == ImajTuru::fscrypt;
    const QString arac = yerinde ? QStringLiteral("fscrypt") : QStringLiteral("gocryptfs");
    const QString klasor = imajBirimAdi && !imajBirimAdi->isEmpty() ? *imajBirimAdi : varsayilanImajKlasoru;
    // The image's mount point below the home folder: "~/" stays outside the quotes so the shell expands it.
    auto acik = [&](const QString& alt) {
        if (yerinde) return tirnak(alt.isEmpty() ? imajYolu : imajYolu + QLatin1Char('/') + alt);
        return QStringLiteral("~/") + tirnak(alt.isEmpty() ? klasor : klasor + QLatin1Char('/') + alt);
    };
    const QString kopya =
        sonKopya ? *sonKopya : (tr ? QStringLiteral("<en yeni tarih>") : QStringLiteral("<newest date>"));
    const QString tarih = kopyaTarihi(sonKopya);
    const KlasorSatirlari klasorler = klasorSatirlari(ayarlar, kopya, kopyalar, tr, acik);
    const QString geri = klasorler.geri.join(QLatin1Char('\n'));
    const QString arsiv = dmgAdi();
    const QString dogrula = QStringLiteral("cd ") + tirnak(birim) + QStringLiteral(" && sha256sum -c ") +
                            tirnak(arsiv + QStringLiteral(".sha256"));
    const QString ac =
        QStringLiteral("tar -xzf ") + tirnak(birim + QLatin1Char('/') + arsiv) + QStringLiteral(" -C ~");
    const QString baslat = QStringLiteral("~/") + arsivKlasoru() + QStringLiteral("/bin/dravik-ombrel");
    // fscrypt needs its machine-wide configuration once per computer (made by `fscrypt setup`).
    // The folder has two protectors, the password's and the daily key's: the tool is told which
    // one, or it asks for a number first.
    QString koruyucu;
    if (yerinde)
        if (auto k = Disk::sistemImajOrtami().arac.parolaKoruyucusu(imajYolu))
            koruyucu = QStringLiteral(" --unlock-with=") + tirnak(*k);
    const QString bagla = yerinde
                              ? QStringLiteral("fscrypt unlock ") + acik({}) + koruyucu
                              : QStringLiteral("mkdir -p ") + acik({}) + QStringLiteral(" && gocryptfs ") +
                                    tirnak(imajYolu) + QLatin1Char(' ') + acik({});
    const QString ayir =
        yerinde ? QStringLiteral("fscrypt lock ") + acik({}) : QStringLiteral("fusermount3 -u ") + acik({});
    const QString kurulum = QStringLiteral("fscrypt setup");
    const QString liste = acik(QStringLiteral("meta/programlar.txt"));

    QString r = isaret() + QStringLiteral("\n\n");
    if (tr) {
        QString brew;
        if (brewfile)
            brew = QStringLiteral("\n   Homebrew kuruluysa bir komutla: brew bundle --file ") +
                   acik(QStringLiteral("meta/Brewfile"));
        r +=
            QStringLiteral("BU DİSKTE NE VAR\n- ") + imaj + QStringLiteral(": şifreli yedek imajı (") + arac +
            QStringLiteral("). Parolası bu dosyada yok: parola yöneticinde "
                           "ya da acil durum kartında.\n"
                           "- İmajın içinde tarihli kopyalar: yedekler/<yıl-ay-gün_saat>/. En yenisi: ") +
            kopya + QStringLiteral(" (") + tarih + QStringLiteral(").\n- Yedeklenen klasörler: ") +
            klasorler.satirlar.join(QStringLiteral("; ")) + QStringLiteral(".\n- ") + arsiv +
            QStringLiteral(": yedeği alan Dravik Ombrel ") + UygulamaBilgisi::surum() +
            QStringLiteral(". Doğrulama: ") + dogrula +
            QStringLiteral("\n\nUYGULAMAYLA GERİ YÜKLE\n1. Uygulamayı aç: ") + ac +
            QStringLiteral("\n2. Başlat: ") + baslat +
            QStringLiteral("\n3. Ombrel'te Ayarlar › Genel'de bu diski (") + diskAdi +
            QStringLiteral(") seç, imajın parolasını gir.\n4. Geri Yükle'de kopyayı ve klasörü seç, \"Yerine "
                           "Koy\"a bas.\n\n"
                           "UYGULAMASIZ GERİ YÜKLE (Terminal, ") +
            arac + QStringLiteral(" ile)\n1. ") +
            (yerinde ? QStringLiteral(
                           "Bu bilgisayarda /etc/fscrypt.conf yoksa önce bir kez yönetici olarak:\n   ") +
                           kurulum + QStringLiteral("\n   ")
                     : QString()) +
            bagla + QStringLiteral("\n   Parola sorulur; imaj ") + acik({}) +
            QStringLiteral(" klasöründe açılır. ") + baskaYerde(birim, yerinde, true) +
            QStringLiteral("\n2. Her klasör için (kullanıcı adın farklıysa hedef yolu "
                           "değiştir); kopya, asıl klasörün yanında yeni bir klasöre gelir, bilgisayardaki "
                           "daha yeni dosyalar yerinde kalır:\n") +
            geri + QStringLiteral("\n3. Programlar (isteğe bağlı; hiçbirini kurmamak da olur): liste ") +
            liste + QStringLiteral(".") + brew + QStringLiteral("\n4. ") + ayir +
            QStringLiteral("\n\nBu dosyada ve arşivde sır yoktur.\n\nIN ENGLISH\n");
    }
    // Every command stands on a line of its own, so that a whole line can be pasted into a shell.
    r += QStringLiteral("- ") + imaj + QStringLiteral(": encrypted backup image (") + arac +
         QStringLiteral("; the password is not in this file). Dated "
                        "copies inside: yedekler/<date>/, newest ") +
         kopya + QStringLiteral(".\n- Backed-up folders, each with the newest copy that holds it: ") +
         klasorSatirlari(ayarlar, kopya, kopyalar, false, acik).satirlar.join(QStringLiteral("; ")) +
         QStringLiteral(".\n- Check the app:\n   ") + dogrula +
         QStringLiteral("\n- With the app: unpack and start it\n   ") + ac + QStringLiteral("\n   ") +
         baslat + QStringLiteral("\n  then choose this disk (") + diskAdi +
         QStringLiteral(") in Settings › General and use Restore.\n- Without the app (needs ") + arac +
         QStringLiteral("):\n   ") + bagla +
         QStringLiteral("\n  (asks for the password), then for each folder, into a new folder beside the "
                        "original, so that newer files on this computer stay as they are (move over what "
                        "you want afterwards)\n") +
         geri + QStringLiteral("\n  and at the end\n   ") + ayir +
         QStringLiteral("\n  The program list is in ") + liste +
         QStringLiteral(" (installing them is optional).\n");
    if (yerinde)
        r += QStringLiteral("  A computer without /etc/fscrypt.conf needs this once, as an administrator, "
                            "before the unlock:\n   ") +
             kurulum + QLatin1Char('\n');
    r += QStringLiteral("  ") + baskaYerde(birim, yerinde, false) +
         QStringLiteral("\n  No secrets in this file or in the archive.\n");
    if (auto n = notIcerik(ayarlar)) {
        r += QStringLiteral("\n") +
             (tr ? QStringLiteral("== KENDİ ADIMLARIN ==") : QStringLiteral("== YOUR OWN STEPS ==")) +
             QStringLiteral("\n") + *n;
        if (!n->endsWith(QLatin1Char('\n'))) r += QLatin1Char('\n');
    }
    return r;
}

} // namespace Kurtulus
