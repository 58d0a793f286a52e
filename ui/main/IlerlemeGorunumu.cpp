/*
 * Turns the model's state into one of two displays: the progress area or the result card. The two
 * connected model signals lead to yenile(), which picks the display with kartGoster() and fills it
 * through the static functions, whose results depend on their arguments alone. The turning symbol
 * runs beside that: yenile() starts and stops donme_, and each tick calls dondur(), which paints
 * the turned symbol over the headline's icon. aci_ carries the angle from tick to tick.
 */
#include "ui/main/IlerlemeGorunumu.h"

#include "app/model/Model.h"
#include "core/Bayt.h"
#include "ui/main/Bicim.h"
#include "ui/main/Bilgi.h"
#include "ui/main/Simge.h"
#include "ui/main/SimgeliEtiket.h"
#include "ui/main/SonucKarti.h"
#include "ui/main/Yazi.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QTransform>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using Yedekleme::Asama;

// A stage at work returns its title at once; bosta and bilinmeyen leave the switch and are titled
// by the last result. In esitleme the pause is tested first, so a pause during the folder pass
// still reads as paused. When no result matches either, the disk's connection decides the text.
QString IlerlemeGorunumu::baslik(const Anlik& a) {
    switch (a.asama) {
    case Asama::basliyor:
        return tr("Starting…");
    case Asama::prova:
        return tr("Checking what changed…");
    case Asama::soru:
        return tr("Waiting for your answer");
    case Asama::once:
        return tr("Running the command before the backup…");
    case Asama::esitleme:
        if (a.duraklatildi) return tr("Paused");
        return a.klasorGecisi ? tr("Finishing the backup: setting the times of its folders…")
                              : tr("Backing up");
    case Asama::budama:
        return tr("Thinning out old backups…");
    case Asama::sikistirma:
        return tr("Compacting the backup…");
    case Asama::kurtulus:
        return tr("Writing the recovery files to the disk…");
    case Asama::cikariliyor:
        return tr("Ejecting the disk…");
    case Asama::bosta:
    case Asama::bilinmeyen: // titled as idle, drawn as busy
        break;
    }
    using Yedekleme::KosuSonucu;
    if (a.sonuc == KosuSonucu::bitti) return tr("Last backup completed");
    if (a.sonuc == KosuSonucu::hata) return tr("Last backup failed");
    if (a.sonuc == KosuSonucu::durduruldu) return tr("Stopped: the next backup continues where it stopped");
    return a.diskBagli ? tr("Ready") : tr("Connect the backup disk to back up");
}

// The tests go from the present to the past: a stage at work outranks the last result, so a new
// run after a failure shows the working symbol and not the warning. A stopped run has no symbol of
// its own and gets the dashed circle, as when there is no result.
QString IlerlemeGorunumu::simge(const Anlik& a) {
    if (a.asama == Asama::esitleme)
        return a.duraklatildi ? QStringLiteral("pause.circle.fill")
                              : QStringLiteral("arrow.triangle.2.circlepath.circle.fill");
    if (a.asama != Asama::bosta) return QStringLiteral("hourglass.circle.fill");
    if (a.sonuc == Yedekleme::KosuSonucu::hata) return QStringLiteral("exclamationmark.triangle.fill");
    if (a.sonuc == Yedekleme::KosuSonucu::bitti) return QStringLiteral("checkmark.circle.fill");
    return QStringLiteral("circle.dashed");
}

// Tests in the same order as simge(), so symbol and colour agree. A pause does not change this
// colour; the orange of a paused bar is chosen in yenile().
Renk::Rol IlerlemeGorunumu::renk(const Anlik& a) {
    if (a.asama != Asama::bosta) return Renk::Rol::vurgu;
    if (a.sonuc == Yedekleme::KosuSonucu::hata) return Renk::Rol::kirmizi;
    if (a.sonuc == Yedekleme::KosuSonucu::bitti) return Renk::Rol::yesil;
    return Renk::Rol::ikincil;
}

bool IlerlemeGorunumu::kartGoster(const Anlik& a, const std::optional<YedekSonucu>& sonuc) {
    return a.asama == Asama::bosta && sonuc.has_value();
}

// Example: 400 of 1000 bytes done at a speed of 50 leave 600 / 50 = 12 for Bicim::sure. The max
// holds the rest at 0 when more bytes are done than the total foresaw. Without a positive speed
// nothing is divided, and speed and time left both show Bicim::yok.
IlerlemeGorunumu::Rakamlar IlerlemeGorunumu::rakamlar(const Anlik& a) {
    Rakamlar r;
    r.kopyalanan = Bayt::metin(a.bitenBayt) + QStringLiteral(" / ") + Bayt::metin(a.toplamBayt);
    if (a.hiz > 0) {
        r.hiz = Bicim::hiz(a.hiz);
        r.kalan = QStringLiteral("~") + Bicim::sure(std::max(0.0, a.toplamBayt - a.bitenBayt) / a.hiz);
    } else {
        r.hiz = Bicim::yok;
        r.kalan = Bicim::yok;
    }
    return r;
}

IlerlemeGorunumu::IlerlemeGorunumu(Model& m, QWidget* ust) : QWidget(ust), model_(m) {
    setObjectName(QStringLiteral("ilerlemeGorunumu"));
    auto* d = new QVBoxLayout(this);
    d->setContentsMargins(0, 0, 0, 0);

    ilerleme_ = new QWidget(this);
    ilerleme_->setObjectName(QStringLiteral("ilerleme"));
    auto* id = new QVBoxLayout(ilerleme_);
    id->setContentsMargins(0, 4, 0, 4);
    id->setSpacing(10);
    baslik_ = new SimgeliEtiket(ilerleme_, Yazi::Stil::baslik3, true);
    baslik_->setObjectName(QStringLiteral("ilerlemeBasligi"));
    // Found by its object name inside the headline. dondur() uses the pointer without a test, so
    // the headline must keep a QLabel child called "simge".
    baslikSimgesi_ = baslik_->findChild<QLabel*>(QStringLiteral("simge"));
    id->addWidget(baslik_);

    cubuk_ = new QProgressBar(ilerleme_);
    cubuk_->setObjectName(QStringLiteral("ilerlemeCubugu"));
    // One step is a tenth of a percent. yenile() multiplies the ratio by the same 1000, so the two
    // numbers must change together.
    cubuk_->setRange(0, 1000);
    cubuk_->setTextVisible(false);
    cubuk_->setAccessibleName(tr("Progress"));
    id->addWidget(cubuk_);
    belirsiz_ = new QProgressBar(ilerleme_);
    belirsiz_->setObjectName(QStringLiteral("belirsizCubuk"));
    // A range from 0 to 0 puts a QProgressBar in its busy mode, which needs no value.
    belirsiz_->setRange(0, 0);
    belirsiz_->setTextVisible(false);
    id->addWidget(belirsiz_);

    rakamlar_ = new QWidget(ilerleme_);
    rakamlar_->setObjectName(QStringLiteral("rakamlar"));
    auto* izgara = new QGridLayout(rakamlar_);
    izgara->setContentsMargins(0, 0, 0, 0);
    izgara->setHorizontalSpacing(28);
    izgara->setVerticalSpacing(4);
    kopyalanan_ = new Bilgi(tr("Copied"), QString(), rakamlar_);
    kopyalanan_->setObjectName(QStringLiteral("kopyalanan"));
    hiz_ = new Bilgi(tr("Speed"), QString(), rakamlar_);
    hiz_->setObjectName(QStringLiteral("hiz"));
    kalan_ = new Bilgi(tr("Time left"), QString(), rakamlar_);
    kalan_->setObjectName(QStringLiteral("kalanSure"));
    izgara->addWidget(kopyalanan_, 0, 0, Qt::AlignLeft);
    izgara->addWidget(hiz_, 0, 1, Qt::AlignLeft);
    izgara->addWidget(kalan_, 0, 2, Qt::AlignLeft);
    // The empty fourth column takes the spare width, which keeps the three figures together at the
    // left.
    izgara->setColumnStretch(3, 1);
    id->addWidget(rakamlar_);

    not_ = new QLabel(
        tr("Only new and changed files are copied; unchanged files are shared with the previous backup."),
        ilerleme_);
    not_->setObjectName(QStringLiteral("paylasimNotu"));
    not_->setWordWrap(true);
    not_->setFont(Yazi::yazi(font(), Yazi::Stil::altyazi));
    QPalette p = not_->palette();
    p.setColor(QPalette::WindowText, Renk::renk(Renk::Rol::ikincil, palette()));
    not_->setPalette(p);
    id->addWidget(not_);
    d->addWidget(ilerleme_);

    // The turning symbol: a quarter turn a second, drawn only while it is visible.
    donme_ = new QTimer(this);
    // The interval and the 4.5 degree step in dondur() set the speed together: 20 ticks of 4.5
    // make 90 degrees.
    donme_->setInterval(50);
    connect(donme_, &QTimer::timeout, this, &IlerlemeGorunumu::dondur);

    connect(&model_, &Model::aDegisti, this, &IlerlemeGorunumu::yenile);
    connect(&model_, &Model::sonucDegisti, this, &IlerlemeGorunumu::yenile);
    // Must come last, as it uses the widgets and the timer made above. It gives the view its first
    // content without waiting for a signal.
    yenile();
}

bool IlerlemeGorunumu::donuyor() const {
    return donme_->isActive();
}

void IlerlemeGorunumu::yenile() {
    const Anlik& a = model_.a();
    if (kartGoster(a, model_.sonuc())) {
        ilerleme_->hide();
        donme_->stop();
        // A refresh with an equal result keeps the card that is on show; only a different result
        // builds a new one.
        if (!kart_ || kart_->sonuc() != *model_.sonuc()) {
            delete kart_.data();
            kart_ = new SonucKarti(*model_.sonuc(), this);
            layout()->addWidget(kart_);
        }
        return;
    }
    // Deleting null does nothing, so this needs no test. The QPointer reads null afterwards, so
    // kart() reports no card and the next result builds one.
    delete kart_.data();
    ilerleme_->show();

    const Renk::Rol rol = renk(a);
    baslik_->ayarla(baslik(a), simge(a), rol);
    const bool kopya = a.asama == Asama::esitleme;
    cubuk_->setVisible(kopya);
    rakamlar_->setVisible(kopya);
    not_->setVisible(kopya);
    // When idle without a result both bars are hidden and the headline stands alone.
    belirsiz_->setVisible(!kopya && a.asama != Asama::bosta);
    if (kopya) {
        // Adding 0.5 before the cut rounds to the nearest step: a ratio of 0.4567 gives 457.2 and
        // is set as 457.
        cubuk_->setValue(int(model_.oran() * 1000.0 + 0.5));
        const Renk::Rol cubukRengi = a.duraklatildi ? Renk::Rol::turuncu : Renk::Rol::vurgu;
        QPalette p = cubuk_->palette();
        p.setColor(QPalette::Highlight, Renk::renk(cubukRengi, palette()));
        cubuk_->setPalette(p);
        cubuk_->setProperty("renk", Renk::renk(cubukRengi, palette()).name());
        const Rakamlar r = rakamlar(a);
        kopyalanan_->degerAta(r.kopyalanan);
        hiz_->degerAta(r.hiz);
        kalan_->degerAta(r.kalan);
    }
    if (kopya && !a.duraklatildi) {
        // Starting a running QTimer again restarts its interval, so refreshes less than 50 ms
        // apart would hold the ticks back.
        if (!donme_->isActive()) donme_->start();
    } else if (donme_->isActive()) {
        donme_->stop();
        // dondur() left a turned picture in the label, so the angle goes back to 0 and the
        // headline is asked to draw its symbol again.
        aci_ = 0;
        baslik_->yenidenCiz();
    }
}

void IlerlemeGorunumu::dondur() {
    // The timer goes on while the view is hidden; leaving here saves the painting and keeps the
    // angle for the next showing.
    if (!isVisible()) return;
    // The angle stays below 360: the 79th tick from 0 gives 355.5 and the 80th is back at 0.
    aci_ = std::fmod(aci_ + 4.5, 360.0);
    const QColor renk = Renk::renk(Renk::Rol::vurgu, palette());
    const int boy = baslikSimgesi_->height();
    const qreal olcek = devicePixelRatioF();
    const QPixmap kaynak = Simge::resim(simge(model_.a()), renk, boy, olcek);
    QPixmap p(kaynak.size());
    p.fill(Qt::transparent);
    QPainter r(&p);
    r.setRenderHint(QPainter::SmoothPixmapTransform);
    // A painter turns about its origin, so the origin moves to the middle of the picture for the
    // turn and back before the drawing.
    r.translate(p.width() / 2.0, p.height() / 2.0);
    r.rotate(aci_);
    r.translate(-p.width() / 2.0, -p.height() / 2.0);
    r.drawPixmap(0, 0, kaynak);
    r.end();
    p.setDevicePixelRatio(olcek);
    baslikSimgesi_->setPixmap(p);
}
