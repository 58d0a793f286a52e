// How long the window's main thread stops answering in the three views that hold the most: one
// line per case, "stall <case> <ms> ms", the longest gap of its event loop (goal: under 16 ms, one
// frame, each).
//
//   soru-100000          the backup question with 100,000 deleted files: the page appears, the
//                        table is scrolled to its end, the grid is shown and scrolled to its end
//                        (their thumbnails made), every file is marked;
//   diskler-yavas-blkid  the General tab lists the disks again while reading a volume's identity
//                        (blkid) takes 2 s;
//   geri-yukle-100000    the Restore browser's tree opens a folder of 100,000 entries of a dated
//                        copy and is scrolled to its end.
//
// Usage: durgunluk_bench [work folder]

#include "bench/Durgunluk.h"
#include "bench/Olcer.h"
#include "app/model/Model.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"
#include "engine/Ozet.h"
#include "platform/fake/SahteBirimler.h"
#include "ui/main/DugumModeli.h"
#include "ui/main/Kucukresim.h"
#include "ui/main/SilinenModeli.h"
#include "ui/main/SoruSayfasi.h"
#include "ui/settings/GenelAyarlar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

constexpr int adet = 100000;

// Turns the event loop until `kosul` holds; false after two minutes.
bool bekle(const std::function<bool()>& kosul) {
    QElapsedTimer t;
    t.start();
    while (!kosul()) {
        if (t.elapsed() > 120000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void yazdir(const char* durum, const std::optional<double>& ms) {
    if (ms)
        std::printf("stall %s %.1f ms\n", durum, *ms);
    else
        std::printf("stall %s did not finish\n", durum);
    std::fflush(stdout);
}

// The question page: a dated copy holding the deleted files, and the summary listing them.
std::optional<double> soru(const QString& kopya) {
    Olcer::bosDosyalar(Yol::yedekler() + QLatin1Char('/') + kopya + QStringLiteral("/Belgeler/sil"), adet,
                       "dosya ");
    Ozet o;
    for (int i = 0; i < adet; ++i)
        o.silinen.push_back({i, QStringLiteral("Belgeler/sil/dosya %1.txt").arg(i), 1000, 1.7e9 + i * 60});
    o.silinenBayt = 1000.0 * adet;
    o.sonYedek = kopya;
    if (o.yaz()) return std::nullopt;

    ModelOrtami mo;
    mo.zamanlayici = false;
    mo.tamDisk = [] { return true; };
    Model m(mo);
    m.isleriBekle();

    // The page opens over the main window, which has read the system's fonts by then: that is done
    // once per process, not by the page.
    (void)QFontMetrics(QApplication::font()).maxWidth();
    Durgunluk d;
    d.baslat();
    m.yenile();
    if (!bekle([&] { return m.ozet().has_value(); })) return std::nullopt;
    m.soruAcikAta(true);
    SoruSayfasi sayfa(m);
    sayfa.show();
    auto* tablo = sayfa.findChild<QTableView*>(QStringLiteral("silinenTablosu"));
    auto* izgara = sayfa.findChild<QListView*>(QStringLiteral("kucukResimler"));
    auto* silinen = sayfa.findChild<SilinenModeli*>();
    const auto resimler = sayfa.findChildren<Kucukresim*>();
    if (!tablo || !izgara || !silinen || resimler.size() != 2) return std::nullopt;
    // Every thumbnail of the last row is made.
    const auto sonuHazir = [&] {
        const auto yol = silinen->yedekYolu(adet - 1);
        return yol && std::all_of(resimler.begin(), resimler.end(), [&](Kucukresim* k) {
                   (void)k->simge(yol);
                   return k->hazirMi(*yol);
               });
    };
    if (!bekle([&] { return tablo->isVisible(); })) return std::nullopt;
    tablo->scrollToBottom();
    if (!bekle([&] {
            tablo->viewport()->repaint();
            return sonuHazir();
        }))
        return std::nullopt;
    sayfa.izgaraAta(true);
    // The grid lays its cells out over several turns: scrolled again until its last cell shows.
    const QModelIndex son = izgara->model()->index(adet - 1, 1);
    if (!bekle([&] {
            izgara->scrollToBottom();
            izgara->viewport()->repaint();
            return izgara->verticalScrollBar()->value() == izgara->verticalScrollBar()->maximum() &&
                   izgara->viewport()->rect().intersects(izgara->visualRect(son));
        }))
        return std::nullopt;
    sayfa.findChild<QPushButton*>(QStringLiteral("hepsiniIsaretle"))->click();
    if (!bekle([&] { return sayfa.isaretAdet() == adet; })) return std::nullopt;
    QCoreApplication::processEvents();
    return d.bitir();
}

// Forwards to the fake volumes, with a two-second identity read.
class YavasBirimler final : public Birimler {
public:
    SahteBirimler s;
    std::vector<Baglama> baglamalar() override { return s.baglamalar(); }
    std::vector<BlokAygit> aygitlar() override { return s.aygitlar(); }
    BirimKimligi kimlik(const QString& dugum) override {
        QThread::msleep(2000);
        return s.kimlik(dugum);
    }
    std::optional<UsbKimligi> usbAygittan(const QString& ad) override { return s.usbAygittan(ad); }
    std::vector<UsbKimligi> usbAygitlari() override { return s.usbAygitlari(); }
    bool bagla(const QString& ad) override { return s.bagla(ad); }
    bool ayir(const QString& ad) override { return s.ayir(ad); }
    bool kapat(const QString& butunDisk) override { return s.kapat(butunDisk); }
    void esitle() override { s.esitle(); }
};

// The General tab's disk list with one external volume whose identity takes 2 s to read.
std::optional<double> diskler(const QString& birimYolu) {
    QDir().mkpath(birimYolu);
    YavasBirimler b;
    b.s.diskEkle(QStringLiteral("sdb"), {QStringLiteral("sdb1")});
    b.s.kimlikler.insert(QStringLiteral("/dev/sdb1"), {QStringLiteral("1234-ABCD"), QStringLiteral("Yedek")});
    b.s.baglar.push_back(
        {QStringLiteral("/dev/sdb1"), birimYolu, QStringLiteral("ext4"), QStringLiteral("/"), false, 8, 17});
    ModelOrtami mo;
    mo.zamanlayici = false;
    mo.tamDisk = [] { return true; };
    Model m(mo);
    m.isleriBekle();
    AyarlarOrtami ao;
    ao.birimler = [&b] { return Kurulum::disBirimler(b); };
    ao.baglamaIzle = [](QObject*, std::function<void()>) {};
    ao.ajanKurulu = [] { return true; };
    ao.ajanDurumu = [] { return AjanDurumu::etkin; };
    GenelAyarlar sekme(m, sistemAyarlarOrtami(ao));
    if (!bekle([&] { return !sekme.birimlerOkunuyor() && !sekme.ajanSoruluyor(); })) return std::nullopt;

    Durgunluk d;
    d.baslat();
    sekme.show();
    if (!bekle([&] { return sekme.isVisible(); })) return std::nullopt;
    sekme.birimleriYenile();
    if (!bekle([&] { return !sekme.birimlerOkunuyor(); })) return std::nullopt;
    QCoreApplication::processEvents();
    return d.bitir();
}

// The browser's tree on a copy whose folder "Buyuk" holds 100,000 files.
std::optional<double> geriYukle(const QString& kopya) {
    Olcer::bosDosyalar(Yol::yedekler() + QLatin1Char('/') + kopya + QStringLiteral("/Buyuk"), adet, "belge ");
    Durgunluk d;
    d.baslat();
    DugumModeli model;
    QTreeView agac;
    agac.setModel(&model);
    agac.resize(800, 600);
    agac.show();
    model.kopyaAta(kopya);
    if (!bekle([&] { return model.kokHazir(); })) return std::nullopt;
    const QModelIndex buyuk = model.bul(QStringLiteral("Buyuk"));
    if (!buyuk.isValid()) return std::nullopt;
    agac.expand(buyuk);
    if (!bekle([&] { return model.dugum(buyuk)->okundu() && model.rowCount(buyuk) == adet; }))
        return std::nullopt;
    agac.scrollToBottom();
    if (!bekle([&] {
            agac.viewport()->repaint();
            return agac.verticalScrollBar()->value() == agac.verticalScrollBar()->maximum();
        }))
        return std::nullopt;
    QCoreApplication::processEvents();
    return d.bitir();
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("OMBREL_BILDIRIM_YOK", "1", 1);
    QApplication uygulama(argc, argv);
    QTemporaryDir gecici(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/durgunluk-XXXXXX")
                                  : QDir::tempPath() + QStringLiteral("/durgunluk-XXXXXX"));
    if (!gecici.isValid()) {
        std::fprintf(stderr, "no work folder\n");
        return 1;
    }
    Olcer::ozelDurum(gecici.path());
    const QString kopya = Kopyalar::yeniAd(QDateTime::currentDateTime().addDays(-1));

    yazdir("soru-100000", soru(kopya));
    yazdir("diskler-yavas-blkid", diskler(gecici.path() + QStringLiteral("/birim")));
    yazdir("geri-yukle-100000", geriYukle(kopya));
    return 0;
}
