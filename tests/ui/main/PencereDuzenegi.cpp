/*
 * Puts a window test into a chosen state: hooks in `o` record what the model asks for, while the
 * helpers set the fake volumes and engine values and write the state files. Tests arrange disk,
 * stage and history first, then call `kur`, so the model starts from them.
 */
#include "tests/ui/main/PencereDuzenegi.h"

#include "core/Ayarlar.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

Sonuc PencereDuzenegi::Ajan::baslat() {
    std::lock_guard<std::mutex> k(kilit_);
    // Removal succeeds only for a marker that exists, so each one is recorded once; a second start
    // with no new marker adds nothing.
    for (const QString& ad :
         {QStringLiteral("simdi"), QStringLiteral("yeniden-sor"), QStringLiteral("sunucu-simdi")})
        if (QFile::remove(Yol::durum() + QLatin1Char('/') + ad)) alinanlar_ << ad;
    return {0, QString()};
}

QStringList PencereDuzenegi::Ajan::alinanlar() const {
    std::lock_guard<std::mutex> k(kilit_);
    return alinanlar_;
}

void PencereDuzenegi::SetUp() {
    ModelDuzenegi::SetUp();
    o.ajan = &ajan;
    o.acilis.ilkAcilis = [] { return false; };
    o.acilis.acik = [] { return false; };
    o.acilis.izinli = [] { return true; };
    o.acilis.ac = [this]() -> std::optional<QString> {
        acilisCagrilari << true;
        return std::nullopt;
    };
    o.acilis.kapat = [this] { acilisCagrilari << false; };
    o.elleCikar = [this] {
        ++cikarmalar;
        return std::pair<int, QString>{0, QStringLiteral("The disk was ejected. You can unplug it now.")};
    };
    o.yenidenBagla = [this](const QString&) {
        ++yenidenBaglamalar;
        return true;
    };
}

void PencereDuzenegi::diskTak(bool imajli) {
    ModelDuzenegi::diskTak();
    if (imajli) ortam.dosya("medya/Yedek/Ombrel.gocryptfs/gocryptfs.conf", "{}");
}

void PencereDuzenegi::diskCikarilmis() {
    // Starting from an empty set drops a volume mounted earlier, leaving only the bare device.
    birimler = SahteBirimler();
    birimler.diskEkle(QStringLiteral("sdb"), {QStringLiteral("sdb1")});
    birimler.kimlikler.insert(QStringLiteral("/dev/sdb1"), {diskKimligi, QStringLiteral("Yedek")});
}

void PencereDuzenegi::kopyalama(double toplam, double biten) {
    pid = 4242;
    imaj = Disk::Baglanti::yazma;
    // Used space is the 1000 baseline written below plus `biten`: 500 done gives 1500, a
    // difference of 500.
    dolu = 1000 + biten;
    asama("esitleme\t1700000000\t4242\n");
    yaz("is/baslangic", "1000\n");
    ozetYaz(toplam);
}

void PencereDuzenegi::asama(const QByteArray& satir) {
    // A pid already set is kept; the pid inside `satir` is not parsed, so the caller must make
    // them agree.
    if (!pid) pid = 4242;
    yaz("asama", satir);
}

void PencereDuzenegi::bosta(const QByteArray& sonuc) {
    pid.reset();
    yaz("asama", "bosta\t1700000000\t" + sonuc + "\n");
}

void PencereDuzenegi::sonucYaz(const YedekSonucu& s) {
    s.yaz();
}

void PencereDuzenegi::gecmisYaz(const std::vector<KopyaBilgisi>& gecmis) {
    QJsonArray dizi;
    for (const KopyaBilgisi& k : gecmis)
        dizi.append(k.toJson());
    // A failed assertion leaves only this function; the calling test runs on.
    ASSERT_FALSE(Kopyalar::gecmisYolu().isEmpty());
    const QString yol = Kopyalar::gecmisYolu();
    QDir().mkpath(QFileInfo(yol).path());
    QFile f(yol);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(dizi).toJson());
}

KopyaBilgisi PencereDuzenegi::kopya(double gunOnce) {
    KopyaBilgisi k;
    // Counts back from the test clock, fractions included: 0.5 days is 43200 seconds.
    k.ad = Kopyalar::yeniAd(QDateTime::fromSecsSinceEpoch(qint64(saat.simdi() - gunOnce * 86400)));
    return k;
}

std::unique_ptr<Model> PencereDuzenegi::kur(bool olc) {
    auto m = ModelDuzenegi::kur();
    if (olc) {
        saat.ilerle(0.3);
        m->isleriBekle();
    }
    return m;
}

QWidget* PencereDuzenegi::acikPencere(const char* ad) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(ad) && w->isVisible()) return w;
    return nullptr;
}
