#include "ui/settings/AyarlarOrtami.h"

#include "app/agent/Kaldirma.h"
#include "app/model/Kurulum.h"
#include "app/model/Model.h"
#include "app/agent/KurulumAjan.h"
#include "core/Disk.h"
#include "core/Gunluk.h"
#include "core/Komut.h"
#include "core/Yol.h"
#include "platform/BaglamaBekcisi.h"
#include "platform/Paket.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <atomic>
#include <memory>
#include <unistd.h>

namespace {

// A mount-table watcher that lives as long as its owner (its parent) and tells of each change on
// the owner's thread, and once when it begins to follow the table. Changes that come while one
// call waits are told by that call, so a burst of mounts never piles calls up on a busy thread.
// The watcher ends before the object does, so no call comes after.
class BaglamaIzleyici : public QObject {
public:
    BaglamaIzleyici(QObject* sahip, std::function<void()> degisti) : QObject(sahip) {
        BaglamaBekcisi::Ayar a;
        a.degisti = [this, degisti = std::move(degisti)] {
            if (bekliyor_.exchange(true)) return;
            QMetaObject::invokeMethod(
                this,
                [this, degisti] {
                    bekliyor_ = false;
                    degisti();
                },
                Qt::QueuedConnection);
        };
        // The owner read the volumes before the watch was open; a mount in between is told by one
        // call once the table is followed.
        a.acildi = [bildir = a.degisti](bool izleniyor) {
            if (izleniyor) bildir();
        };
        bekci_ = std::make_unique<BaglamaBekcisi>(std::move(a));
    }
    ~BaglamaIzleyici() override { bekci_.reset(); }

private:
    std::atomic<bool> bekliyor_{false};
    std::unique_ptr<BaglamaBekcisi> bekci_;
};

void baglamalariIzle(QObject* sahip, std::function<void()> degisti) {
    new BaglamaIzleyici(sahip, std::move(degisti));
}

// A non-native dialog: it alone lets several folders be chosen at once.
std::optional<QStringList> dosyaPaneli(const PanelIstegi& p) {
    QFileDialog d(QApplication::activeWindow());
    d.setOption(QFileDialog::DontUseNativeDialog, true);
    d.setFileMode(p.klasor ? QFileDialog::Directory
                           : (p.coklu ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile));
    if (p.klasor) d.setOption(QFileDialog::ShowDirsOnly, true);
    // Titled with its prompt, not the toolkit's "Find Directory"; in the home folder unless told,
    // not in whatever folder the program was started from.
    if (!p.dugme.isEmpty()) {
        d.setLabelText(QFileDialog::Accept, p.dugme);
        d.setWindowTitle(p.dugme);
    }
    d.setDirectory(p.baslangic.isEmpty() ? QDir::homePath() : p.baslangic);
    if (!p.filtreler.isEmpty()) d.setNameFilters(p.filtreler);
    if (p.gizliDosyalar) d.setFilter(d.filter() | QDir::Hidden);
    if (p.klasor && p.coklu) {
        for (auto* liste : d.findChildren<QListView*>(QStringLiteral("listView")))
            liste->setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (auto* agac : d.findChildren<QTreeView*>())
            agac->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList secilen = d.selectedFiles();
    if (secilen.isEmpty()) return std::nullopt;
    return secilen;
}

int uyariKutusu(const UyariIstegi& u) {
    QMessageBox kutu(QApplication::activeWindow());
    kutu.setWindowTitle(QStringLiteral("Dravik Ombrel"));
    kutu.setIcon(u.yikici >= 0 ? QMessageBox::Warning : QMessageBox::Information);
    kutu.setText(u.mesaj);
    kutu.setInformativeText(u.bilgi);
    QList<QAbstractButton*> dugmeler;
    for (int i = 0; i < u.dugmeler.size(); ++i) {
        const auto rol = i == u.yikici  ? QMessageBox::DestructiveRole
                         : i == u.iptal ? QMessageBox::RejectRole
                                        : QMessageBox::AcceptRole;
        QPushButton* d = kutu.addButton(u.dugmeler[i], rol);
        dugmeler << d;
        if (i == 0) kutu.setDefaultButton(d);
        if (i == u.iptal) kutu.setEscapeButton(d);
    }
    kutu.exec();
    return static_cast<int>(dugmeler.indexOf(kutu.clickedButton()));
}

} // namespace

AyarlarOrtami sistemAyarlarOrtami(AyarlarOrtami o) {
    if (!o.birimler) o.birimler = [] { return Kurulum::disBirimler(); };
    if (!o.baglamaIzle) o.baglamaIzle = baglamalariIzle;
    if (!o.varMi)
        o.varMi = [](const QString& yol) {
            const QFileInfo bilgi(yol);
            return bilgi.exists() || bilgi.isSymLink();
        };
    if (!o.ajanKurulu) o.ajanKurulu = [] { return Kurulum::ajanKurulu(); };
    if (!o.ajanDurumu) o.ajanDurumu = [] { return Kurulum::ajanDurumu(); };
    if (!o.ajanDogrudan) o.ajanDogrudan = [] { return Kurulum::ajanDogrudan(); };
    if (!o.ajaniKur) o.ajaniKur = [] { return Kurulum::ajaniKur(); };
    if (!o.tamDiskAyari) o.tamDiskAyari = [] { Izinler::tamDiskAyari(); };
    if (!o.arkaPlanAyari) o.arkaPlanAyari = [] { Izinler::arkaPlanAyari(); };
    if (!o.bildirimAyari) o.bildirimAyari = [] { Izinler::bildirimAyari(); };
    if (!o.bildirimIste)
        o.bildirimIste = [](std::function<void(bool)> sonuc) { Izinler::bildirimIste(sonuc); };
    if (!o.klasorAc) o.klasorAc = [](const QString& yol) { Masaustu::ac(yol); };
    if (!o.durumKlasoru) o.durumKlasoru = [] { return Yol::durum(); };
    // From the window application the program itself goes too.
    if (!o.kaldir) o.kaldir = [] { return Kaldirma::kaldir(true); };
    if (!o.cik) o.cik = [] { QApplication::quit(); };
    if (!o.birimSorunu) o.birimSorunu = [](const Birim& b) { return Disk::birimSorunu(b.yol); };
    if (!o.imajAdi)
        o.imajAdi = [varMi = o.varMi](const Birim& b, const Ayarlar& a) {
            if (a.imajAdi != Ayarlar().imajAdi || varMi(b.yol + QLatin1Char('/') + a.imajAdi))
                return a.imajAdi;
            return Kurulum::varsayilanImajAdi(b.yol);
        };
    if (!o.yoneticiKomutlari)
        o.yoneticiKomutlari = [](const Birim& b, const Ayarlar& a) {
            return Kurulum::yoneticiKomutSatirlari(b.yol, a.imajAdi, ::geteuid() == 0);
        };
    if (!o.yoneticiOlarakHazirla)
        o.yoneticiOlarakHazirla = [](const Birim& b) -> std::optional<QString> {
            const auto hata =
                Kurulum::yoneticiOlarakHazirla(b.yol, sistemCalistiricisi(), Paket::calistirilabilir());
            if (!hata) return std::nullopt;
            // The program's own words go to the log; the window says what they mean.
            Gunluk::yaz(QStringLiteral("ERROR: preparing the volume failed (%1): %2")
                            .arg(hata->adim.isEmpty() ? QStringLiteral("not run") : hata->adim, hata->metin));
            return Kurulum::hazirlikMetni(*hata);
        };
    if (!o.yoneticiSorulabilir)
        o.yoneticiSorulabilir = [] { return Kurulum::yoneticiSorulabilir(Paket::calistirilabilir()); };
    if (!o.imajKur)
        o.imajKur = [](const Birim& b, const Ayarlar& a, const QString& p) -> std::optional<QString> {
            const std::optional<QString> hata = Kurulum::imajKur(b.yol, a, p);
            if (!hata) return std::nullopt;
            return Kurulum::penceredeHata(*hata, b.yol);
        };
    if (!o.panel) o.panel = dosyaPaneli;
    if (!o.uyari) o.uyari = uyariKutusu;
    if (!o.programBul) o.programBul = [] { return Model::programlariBul(); };
    if (!o.programSecili)
        o.programSecili = [](const Ayarlar& a, const std::optional<std::vector<Program>>& b) {
            return Model::seciliProgramlar(a, b);
        };
    if (!o.gunluk) o.gunluk = [](const QString& metin) { Gunluk::yaz(metin); };
    return o;
}
