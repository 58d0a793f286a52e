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
    QDir().mkpath(ortam.durum());
    QDir().mkpath(birim);
    o.saat = &saat;
    o.ajan = &ajan;
    o.anlik.birimler = &birimler;
    o.anlik.imajDurumu = [this] { return imaj; };
    o.anlik.doluYer = [this](const QString&) { return dolu; };
    o.anlik.calisanPid = [this] { return pid; };
    o.anlik.durdurulmus = [this](pid_t) { return durdu; };
    o.anlik.simdi = [this] { return saat.simdi(); };
    o.bildirimIzni = &bildirim;
    o.ajanSorgusu = &sorgu;
    o.tamDisk = [this] { return tamDisk.load(); };
    o.calistirici = &calistirici;
    o.bildir = [](const QString&) {};
    o.varsayilanlar = [this] {
        return std::make_unique<QSettings>(ortam.yol("varsayilanlar.conf"), QSettings::IniFormat);
    };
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
    calistirici.cevaplar.insert(QStringLiteral("/usr/bin/du"), {0, QStringLiteral("2048\t/x\n")});
    kurulumYaz();
}

void PencereDuzenegi::kurulumYaz(bool kurulu) {
    Ayarlar a;
    if (kurulu) {
        a.diskUUID = QStringLiteral("1111-2222");
        a.kaynaklar = {ortam.yol("ev/Belgeler")};
    }
    ASSERT_FALSE(a.kaydet());
}

void PencereDuzenegi::diskTak(bool imajli) {
    birimler = SahteBirimler();
    birimler.diskEkle(QStringLiteral("sdb"), {QStringLiteral("sdb1")});
    birimler.kimlikler.insert(QStringLiteral("/dev/sdb1"),
                              {QStringLiteral("1111-2222"), QStringLiteral("Yedek")});
    birimler.baglar.push_back(
        {QStringLiteral("/dev/sdb1"), birim, QStringLiteral("ext4"), QStringLiteral("/"), false, 8, 17});
    if (imajli) ortam.dosya("medya/Yedek/Ombrel.gocryptfs/gocryptfs.conf", "{}");
}

void PencereDuzenegi::diskCikarilmis() {
    birimler = SahteBirimler();
    birimler.diskEkle(QStringLiteral("sdb"), {QStringLiteral("sdb1")});
    birimler.kimlikler.insert(QStringLiteral("/dev/sdb1"),
                              {QStringLiteral("1111-2222"), QStringLiteral("Yedek")});
}

void PencereDuzenegi::kopyalama(double toplam, double biten) {
    pid = 4242;
    imaj = Disk::Baglanti::yazma;
    dolu = 1000 + biten;
    asama("esitleme\t1700000000\t4242\n");
    yaz("is/baslangic", "1000\n");
    yaz("is/ozet.json", R"({"silinen":[],"silinenKlasor":[],"silinenBayt":0,"yeni":1,"degisen":0,
        "aktarilacakBayt":)" +
                            QByteArray::number(qint64(toplam)) +
                            R"(,"oge":1,"enCok":[],"esik":false,"elle":false})");
}

void PencereDuzenegi::asama(const QByteArray& satir) {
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
    ASSERT_FALSE(Kopyalar::gecmisYolu().isEmpty());
    const QString yol = Kopyalar::gecmisYolu();
    QDir().mkpath(QFileInfo(yol).path());
    QFile f(yol);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(dizi).toJson());
}

KopyaBilgisi PencereDuzenegi::kopya(double gunOnce) {
    KopyaBilgisi k;
    k.ad = Kopyalar::yeniAd(QDateTime::fromSecsSinceEpoch(qint64(saat.simdi() - gunOnce * 86400)));
    return k;
}

void PencereDuzenegi::yaz(const QString& ad, const QByteArray& icerik) const {
    ortam.dosya("durum/" + ad, icerik);
}

std::unique_ptr<Model> PencereDuzenegi::kur(bool olc) {
    auto m = std::make_unique<Model>(o);
    m->isleriBekle();
    if (olc) {
        saat.ilerle(0.3);
        m->isleriBekle();
    }
    return m;
}

void PencereDuzenegi::tik(Model& m, int kez) {
    for (int i = 0; i < kez; ++i) {
        saat.ilerle(1.5);
        m.isleriBekle();
    }
}

QWidget* PencereDuzenegi::acikPencere(const char* ad) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(ad) && w->isVisible()) return w;
    return nullptr;
}
