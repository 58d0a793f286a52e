/*
 * Turns the model's backup history, disk fill and last run into the texts of four cards and keeps
 * them current. metinler() and saglik() are static and get the time as an argument, so the wording
 * is worked out apart from the widgets. yenile() gathers their input from the model and writes the
 * result into the labels. It runs once at the end of the constructor, then on the model's signals
 * and once a minute.
 */
#include "ui/main/DurumKartlari.h"

#include "app/model/Model.h"
#include "core/Bayt.h"
#include "ui/main/Bicim.h"
#include "ui/main/DiskCubugu.h"
#include "ui/main/Kart.h"
#include "ui/main/Yazi.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QTimer>

namespace {

// Seconds since 1970, with the milliseconds kept as a fraction: 1500 ms become 1.5.
double simdiSaniye() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// The same unit and origin as simdiSaniye(), so that the difference of the two is an age in
// seconds.
double saniye(const QDateTime& t) {
    return double(t.toMSecsSinceEpoch()) / 1000.0;
}

QLabel* satir(QWidget* ust, const char* ad, Yazi::Stil stil, bool kalin, Renk::Rol rol) {
    auto* e = new QLabel(ust);
    e->setObjectName(QLatin1String(ad));
    // Characters such as "<" in a text stay literal instead of being read as markup.
    e->setTextFormat(Qt::PlainText);
    e->setWordWrap(true);
    e->setFont(Yazi::yazi(ust->font(), stil, kalin));
    QPalette p = e->palette();
    p.setColor(QPalette::WindowText, Renk::renk(rol, ust->palette()));
    e->setPalette(p);
    return e;
}

void renkVer(QLabel* e, Renk::Rol rol) {
    QPalette p = e->palette();
    // Worked out from the parent's palette, because the label's own already carries the colour set
    // before.
    p.setColor(QPalette::WindowText, Renk::renk(rol, e->parentWidget()->palette()));
    e->setPalette(p);
    e->setProperty("renk", int(rol));
}

} // namespace

std::optional<KopyaBilgisi> DurumKartlari::son(const std::vector<KopyaBilgisi>& gecmis) {
    // back() on an empty vector is undefined, so the empty history is caught first.
    if (gecmis.empty()) return std::nullopt;
    return gecmis.back();
}

// The first test that holds decides. A copy half a day old is "Up to date", but after a failed run
// it is "The last attempt failed"; at 8 days the failure no longer counts and the answer is "Back
// up soon".
DurumKartlari::Saglik DurumKartlari::saglik(const std::optional<KopyaBilgisi>& son, double simdi,
                                            std::optional<Yedekleme::KosuSonucu> sonKosu) {
    if (!son) return {Renk::Rol::ikincil, tr("No backup yet")};
    // 129600 seconds are 1.5 days, which is "A few days old". A copy dated after `simdi` has a
    // negative age and passes the tests for a fresh one.
    const double gun = (simdi - saniye(son->tarih())) / 86400.0;
    // An empty optional compares unequal to any value, so an unknown outcome does not count as a
    // failure.
    const bool basarisiz = sonKosu == Yedekleme::KosuSonucu::hata;
    if (basarisiz && gun <= 7) return {Renk::Rol::turuncu, tr("The last attempt failed")};
    if (gun <= 1) return {Renk::Rol::yesil, tr("Up to date")};
    if (gun <= 7) return {Renk::Rol::turuncu, tr("A few days old")};
    return {Renk::Rol::kirmizi, tr("Back up soon")};
}

DurumKartlari::Metinler DurumKartlari::metinler(const std::vector<KopyaBilgisi>& gecmis,
                                                const std::optional<DiskDolulugu>& disk, double simdi,
                                                std::optional<Yedekleme::KosuSonucu> sonKosu) {
    Metinler m;
    const auto s = son(gecmis);
    m.sonYedek = s ? Bicim::goreli(saniye(s->tarih()), simdi) : Bicim::yok;
    const Saglik sg = saglik(s, simdi, sonKosu);
    m.saglik = sg.metin;
    m.saglikRengi = sg.renk;
    m.sayi = QString::number(gecmis.size());
    // The first entry is taken as the oldest. With no history the text stays empty.
    if (!gecmis.empty()) m.beri = tr("since %1").arg(Bicim::tarih(saniye(gecmis.front().tarih())));
    // The size can be missing even when there is a copy; both cases show the same placeholder.
    m.boyut = s && s->toplamBoyut ? Bayt::metin(*s->toplamBoyut) : Bicim::yok;
    if (s && s->dosyaSayisi) m.dosyalar = tr("%1 files").arg(QLocale().toString(*s->dosyaSayisi));
    // A disk reported with a total of 0 is treated like an absent one, so the bar is not shown
    // without a scale.
    m.diskVar = disk && disk->toplam > 0;
    m.disk = m.diskVar ? tr("%1 free of %2").arg(Bayt::metin(disk->bos), Bayt::metin(disk->toplam))
                       : tr("Not connected");
    return m;
}

DurumKartlari::DurumKartlari(Model& m, QWidget* ust) : QWidget(ust), model_(m) {
    setObjectName(QStringLiteral("durumKartlari"));
    auto* izgara = new QGridLayout(this);
    izgara->setContentsMargins(0, 6, 0, 6);
    izgara->setHorizontalSpacing(18);
    izgara->setVerticalSpacing(10);

    auto* k1 = new Kart(tr("Last backup"), QStringLiteral("clock.badge.checkmark"), this);
    k1->setObjectName(QStringLiteral("sonYedekKarti"));
    sonYedek_ = satir(k1, "sonYedekDegeri", Yazi::Stil::baslik2, true, Renk::Rol::birincil);
    saglik_ = satir(k1, "saglik", Yazi::Stil::aciklama, false, Renk::Rol::ikincil);
    k1->ekle(sonYedek_);
    k1->ekle(saglik_);

    auto* k2 = new Kart(tr("Backups"), QStringLiteral("square.stack.3d.up"), this);
    k2->setObjectName(QStringLiteral("yedekSayisiKarti"));
    sayi_ = satir(k2, "yedekSayisi", Yazi::Stil::baslik2, true, Renk::Rol::birincil);
    beri_ = satir(k2, "yedekBeri", Yazi::Stil::aciklama, false, Renk::Rol::ikincil);
    k2->ekle(sayi_);
    k2->ekle(beri_);

    auto* k3 = new Kart(tr("Backed up"), QStringLiteral("doc.on.doc"), this);
    k3->setObjectName(QStringLiteral("boyutKarti"));
    boyut_ = satir(k3, "yedekBoyutu", Yazi::Stil::baslik2, true, Renk::Rol::birincil);
    dosyalar_ = satir(k3, "dosyaSayisi", Yazi::Stil::aciklama, false, Renk::Rol::ikincil);
    k3->ekle(boyut_);
    k3->ekle(dosyalar_);

    auto* k4 = new Kart(tr("Backup disk"), QStringLiteral("externaldrive"), this);
    k4->setObjectName(QStringLiteral("diskKarti"));
    cubuk_ = new DiskCubugu(k4);
    disk_ = satir(k4, "diskDolulugu", Yazi::Stil::aciklama, false, Renk::Rol::ikincil);
    // The disk card holds two faces at once: the bar with its text, and this line. yenile() shows
    // one and hides the other.
    bagliDegil_ = satir(k4, "diskBagliDegil", Yazi::Stil::baslik3, false, Renk::Rol::ikincil);
    bagliDegil_->setText(tr("Not connected"));
    k4->ekle(cubuk_);
    k4->ekle(disk_);
    k4->ekle(bagliDegil_);

    int sutun = 0;
    for (Kart* k : {k1, k2, k3, k4}) {
        izgara->addWidget(k, 0, sutun, Qt::AlignTop);
        // Equal stretch shares the spare width evenly. The column number is raised only here,
        // after both calls have used it.
        izgara->setColumnStretch(sutun++, 1);
    }

    connect(&model_, &Model::gecmisDegisti, this, &DurumKartlari::yenile);
    connect(&model_, &Model::diskDegisti, this, &DurumKartlari::yenile);
    // How the last run ended changes the health line.
    connect(&model_, &Model::aDegisti, this, &DurumKartlari::yenile);
    // The age of the last copy moves with the clock.
    dakika_ = new QTimer(this);
    dakika_->setInterval(60 * 1000);
    connect(dakika_, &QTimer::timeout, this, &DurumKartlari::yenile);
    dakika_->start();
    // Fills the cards at once, without waiting for a signal or the first minute to pass.
    yenile();
}

void DurumKartlari::yenile() {
    const Metinler t = metinler(model_.gecmis(), model_.disk(), simdiSaniye(), model_.a().sonuc);
    sonYedek_->setText(t.sonYedek);
    saglik_->setText(t.saglik);
    renkVer(saglik_, t.saglikRengi);
    sayi_->setText(t.sayi);
    beri_->setText(t.beri);
    beri_->setVisible(!t.beri.isEmpty());
    boyut_->setText(t.boyut);
    dosyalar_->setText(t.dosyalar);
    dosyalar_->setVisible(!t.dosyalar.isEmpty());
    cubuk_->setVisible(t.diskVar);
    disk_->setVisible(t.diskVar);
    bagliDegil_->setVisible(!t.diskVar);
    // diskVar is true only when the model's disk had a value as the texts were made; the
    // dereference below relies on that.
    if (t.diskVar) {
        cubuk_->ata(*model_.disk());
        disk_->setText(t.disk);
    }
}
