/*
 * Lets a test steer what a Model sees outside itself. SetUp() points `o` at the fixture's doubles
 * and adds lambdas that read its fields when called, so assigning a field changes the next answer.
 * kur() makes the model from `o`, and tik() moves it on; the model must end before the fixture
 * does.
 */
#include "tests/support/ModelDuzenegi.h"

#include "core/Ayarlar.h"

#include <QDir>
#include <QSettings>

void ModelDuzenegi::SetUp() {
    QDir().mkpath(ortam.durum());
    QDir().mkpath(birim);
    o.saat = &saat;
    o.anlik.birimler = &birimler;
    o.anlik.imajDurumu = [this] { return imaj; };
    o.anlik.doluYer = [this](const QString&) { return dolu; };
    o.anlik.calisanPid = [this] { return pid; };
    o.anlik.durdurulmus = [this](pid_t) { return durdu; };
    o.anlik.simdi = [this] { return saat.simdi(); };
    o.bildirimIzni = &bildirimIzni;
    o.ajanSorgusu = &ajanSorgusu;
    o.tamDisk = [this] { return tamDisk.load(); };
    o.calistirici = &calistirici;
    o.bildir = [this](const QString& m) {
        std::lock_guard<std::mutex> k(bildirimKilidi);
        bildirimler << m;
    };
    o.varsayilanlar = [this] {
        return std::make_unique<QSettings>(ortam.yol("varsayilanlar.conf"), QSettings::IniFormat);
    };
    calistirici.cevaplar.insert(QStringLiteral("/usr/bin/du"), {0, QStringLiteral("2048\t/x\n")});
    ayarlariYaz();
}

void ModelDuzenegi::ayarlariYaz(bool kurulu) {
    Ayarlar a;
    if (kurulu) {
        a.diskUUID = diskKimligi;
        a.kaynaklar = {ortam.yol("ev/Belgeler")};
    }
    // A failed ASSERT leaves only this function, so the caller still runs on.
    ASSERT_FALSE(a.kaydet());
}

void ModelDuzenegi::diskTak() {
    // Assigned in place: a second call adds no duplicate mount, and the pointer held in `o` stays
    // valid.
    birimler = SahteBirimler();
    birimler.diskEkle(QStringLiteral("sdb"), {QStringLiteral("sdb1")});
    birimler.kimlikler.insert(QStringLiteral("/dev/sdb1"), {diskKimligi, QStringLiteral("Yedek")});
    birimler.baglar.push_back(
        {QStringLiteral("/dev/sdb1"), birim, QStringLiteral("ext4"), QStringLiteral("/"), false, 8, 17});
}

void ModelDuzenegi::yaz(const QString& ad, const QByteArray& icerik) const {
    ortam.dosya("durum/" + ad, icerik);
}

void ModelDuzenegi::ozetYaz(double aktarilacakBayt) const {
    // Cast to a whole number because QByteArray::number would write the double 5e9 as "5e+09";
    // this way it becomes 5000000000.
    yaz("is/ozet.json", R"({"silinen":[],"silinenKlasor":[],"silinenBayt":0,"yeni":1,"degisen":0,
        "aktarilacakBayt":)" +
                            QByteArray::number(qint64(aktarilacakBayt)) +
                            R"(,"oge":1,"enCok":[],"esik":false,"elle":false})");
}

std::unique_ptr<Model> ModelDuzenegi::kur() {
    auto m = std::make_unique<Model>(o);
    m->isleriBekle();
    return m;
}

void ModelDuzenegi::tik(Model& m, int kez) {
    for (int i = 0; i < kez; ++i) {
        // The clock moves before the wait, and each step's jobs end before the next: three ticks
        // add 4.5 in all.
        saat.ilerle(1.5);
        m.isleriBekle();
    }
}
