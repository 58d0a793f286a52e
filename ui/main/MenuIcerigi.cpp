/*
 * Builds the tray panel once, as a fixed-width popup column of rows, and afterwards only changes
 * texts, colours, visibility and enabled states. The constructor lays out the rows and ties each
 * button to a command; guncelle() then takes a plain state, asks the static text and warning
 * functions what to show, and fits the height to the rows left visible. Nothing of the state is
 * kept between calls, so a caller must pass a whole state each time.
 */
#include "ui/main/MenuIcerigi.h"

#include "core/Bayt.h"
#include "ui/main/Bicim.h"
#include "ui/main/DurumSatiri.h"
#include "ui/main/Simge.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// A row of a small symbol and a caption text, in one colour.
QWidget* simgeliSatir(QWidget* ust, const QString& ad, QLabel** simge, QLabel** metin) {
    auto* w = new QWidget(ust);
    w->setObjectName(ad);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    // Both labels go back through the out parameters, because callers fill and recolour them
    // later, while the returned row is what they show or hide.
    l->setSpacing(6);
    *simge = new QLabel(w);
    *metin = new QLabel(w);
    (*metin)->setWordWrap(true);
    QFont f = (*metin)->font();
    f.setPointSizeF(f.pointSizeF() * 0.9);
    (*metin)->setFont(f);
    // Top alignment keeps the symbol beside the first line when the text wraps.
    l->addWidget(*simge, 0, Qt::AlignTop);
    l->addWidget(*metin, 1);
    return w;
}

void renkVer(QLabel* etiket, const QString& renk) {
    // An empty colour clears the label's own style sheet, which brings back the inherited text
    // colour.
    etiket->setStyleSheet(renk.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(renk));
}

const QString kirmizi = QStringLiteral("#c01c28");
const QString turuncu = QStringLiteral("#c64600");
const QString yesil = QStringLiteral("#26a269");
// A style sheet palette role, not a fixed colour, so secondary text follows the theme. It works
// only where style sheets are parsed, as in renkVer().
const QString ikincil = QStringLiteral("palette(placeholder-text)");

QPushButton* dugme(QWidget* ust, const QString& ad, const QString& metin, bool duz) {
    auto* b = new QPushButton(metin, ust);
    b->setObjectName(ad);
    b->setAccessibleName(metin);
    b->setFlat(duz);
    // Flat buttons read as links: no frame padding, so a row of three fits the panel's width.
    if (duz) b->setStyleSheet(QStringLiteral("QPushButton { padding: 2px 4px; border: none; }"));
    return b;
}

} // namespace

// Qt::Popup makes the panel a top-level window that closes on a click outside it, even when it has
// a parent.
MenuIcerigi::MenuIcerigi(MenuEylemleri eylemler, QWidget* ust)
    : QFrame(ust, Qt::Popup), eylemler_(std::move(eylemler)) {
    setObjectName(QStringLiteral("menuIcerigi"));
    setAccessibleName(tr("Dravik Ombrel"));
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(300);
    auto* dikey = new QVBoxLayout(this);
    dikey->setContentsMargins(14, 14, 14, 14);
    dikey->setSpacing(12);

    dikey->addLayout(baslikKur());

    // These labels need no member: their text and colour are set once, and guncelle() only shows
    // or hides the row around them.
    QLabel* simge;
    QLabel* metin;
    bekleyen_ = simgeliSatir(this, QStringLiteral("bekleyen"), &simge, &metin);
    simge->setPixmap(QIcon::fromTheme(QStringLiteral("document-open-recent-symbolic")).pixmap(14, 14));
    metin->setText(tr("Backup postponed: waiting for you"));
    renkVer(metin, turuncu);
    dikey->addWidget(bekleyen_);

    dikey->addWidget(ilerlemeKur());

    uyari_ = simgeliSatir(this, QStringLiteral("uyari"), &uyariSimgesi_, &uyariMetni_);
    uyariMetni_->setObjectName(QStringLiteral("uyariMetni"));
    dikey->addWidget(uyari_);

    auto* cizgi = new QFrame(this);
    cizgi->setFrameShape(QFrame::HLine);
    cizgi->setFrameShadow(QFrame::Sunken);
    dikey->addWidget(cizgi);

    auto* satir1 = new QHBoxLayout;
    yedekle_ = dugme(this, QStringLiteral("simdiYedekle"), tr("Back Up Now"), false);
    yedekle_->setIcon(QIcon::fromTheme(QStringLiteral("media-playback-start-symbolic")));
    cikar_ = dugme(this, QStringLiteral("diskiCikar"), tr("Eject Disk"), false);
    cikar_->setIcon(QIcon::fromTheme(QStringLiteral("media-eject-symbolic")));
    satir1->addWidget(yedekle_);
    satir1->addWidget(cikar_);
    dikey->addLayout(satir1);

    auto* satir2 = new QHBoxLayout;
    auto* ac = dugme(this, QStringLiteral("anaPencereyiAc"), tr("Open Dravik Ombrel"), true);
    auto* ayar = dugme(this, QStringLiteral("ayarlar"), tr("Settings…"), true);
    satir2->addWidget(ac);
    satir2->addStretch(1);
    satir2->addWidget(ayar);
    dikey->addLayout(satir2);

    auto* satir3 = new QHBoxLayout;
    auto* hakkinda = dugme(this, QStringLiteral("hakkinda"), tr("About"), true);
    guncelleme_ = dugme(this, QStringLiteral("guncellemeDenetle"), tr("Check for Updates…"), true);
    auto* cik = dugme(this, QStringLiteral("cik"), tr("Quit"), true);
    // The smaller font, with the tight spacing below, lets three captions share the 300-pixel
    // width less its 14-pixel margins.
    for (QPushButton* b : {hakkinda, guncelleme_, cik}) {
        QFont f = b->font();
        f.setPointSizeF(f.pointSizeF() * 0.9);
        b->setFont(f);
    }
    satir3->setSpacing(2);
    satir3->addWidget(hakkinda);
    satir3->addWidget(guncelleme_);
    satir3->addStretch(1);
    satir3->addWidget(cik);
    dikey->addLayout(satir3);

    // Every command closes the panel first, as a menu does, then runs.
    auto bagla = [this](QPushButton* b, const std::function<void()>& eylem) {
        // The lambda holds its own copy of the command, so it does not depend on the reference
        // passed to bagla. A command left empty is allowed; its button then only closes the panel.
        connect(b, &QPushButton::clicked, this, [this, eylem] {
            hide();
            if (eylem) eylem();
        });
    };
    bagla(yedekle_, eylemler_.simdiYedekle);
    bagla(cikar_, eylemler_.diskiCikar);
    bagla(ac, eylemler_.anaPencereyiAc);
    bagla(ayar, eylemler_.ayarlar);
    bagla(hakkinda, eylemler_.hakkinda);
    bagla(guncelleme_, eylemler_.guncellemeDenetle);
    bagla(cik, eylemler_.cik);
    // Draws the default state at once, so that the panel has texts, visibility and a size before
    // the first real state arrives. It must come last, since it touches the widgets created above.
    guncelle(MenuDurumu{});
}

// The head: the disk's symbol beside the name, the last backup and the server's line.
QHBoxLayout* MenuIcerigi::baslikKur() {
    auto* baslik = new QHBoxLayout;
    baslik->setSpacing(10);
    diskSimgesi_ = new QLabel(this);
    diskSimgesi_->setObjectName(QStringLiteral("diskSimgesi"));
    baslik->addWidget(diskSimgesi_, 0, Qt::AlignVCenter);
    auto* sutun = new QVBoxLayout;
    sutun->setSpacing(2);
    auto* ad = new QLabel(tr("Dravik Ombrel"), this);
    QFont kalin = ad->font();
    kalin.setBold(true);
    ad->setFont(kalin);
    sutun->addWidget(ad);
    sonYedek_ = new QLabel(this);
    sonYedek_->setObjectName(QStringLiteral("sonYedek"));
    sunucu_ = new QLabel(this);
    sunucu_->setObjectName(QStringLiteral("sunucuSatiri"));
    for (QLabel* k : {sonYedek_, sunucu_}) {
        QFont f = k->font();
        f.setPointSizeF(f.pointSizeF() * 0.9);
        k->setFont(f);
        k->setWordWrap(true);
        sutun->addWidget(k);
    }
    // The stretch gives the text column all the width the symbol leaves, which the wrapping labels
    // need.
    baslik->addLayout(sutun, 1);
    return baslik;
}

// The running backup's bar and its text.
QWidget* MenuIcerigi::ilerlemeKur() {
    ilerlemeKutusu_ = new QWidget(this);
    ilerlemeKutusu_->setObjectName(QStringLiteral("ilerlemeKutusu"));
    auto* il = new QVBoxLayout(ilerlemeKutusu_);
    il->setContentsMargins(0, 0, 0, 0);
    il->setSpacing(4);
    ilerleme_ = new QProgressBar(ilerlemeKutusu_);
    ilerleme_->setObjectName(QStringLiteral("ilerleme"));
    // Thousandths instead of percent let the bar move in steps of 0.1%.
    ilerleme_->setRange(0, 1000);
    ilerleme_->setTextVisible(false);
    ilerlemeMetni_ = new QLabel(ilerlemeKutusu_);
    ilerlemeMetni_->setObjectName(QStringLiteral("ilerlemeMetni"));
    QFont es = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font brings its own size, so the size is taken from the label's font to
    // match the other small lines.
    es.setPointSizeF(ilerlemeMetni_->font().pointSizeF() * 0.9);
    ilerlemeMetni_->setFont(es);
    renkVer(ilerlemeMetni_, ikincil);
    il->addWidget(ilerleme_);
    il->addWidget(ilerlemeMetni_);
    return ilerlemeKutusu_;
}

QString MenuIcerigi::goreli(const QDateTime& tarih, const QDateTime& simdi) {
    // Milliseconds are divided as doubles, so the fraction of a second is kept.
    return Bicim::goreli(double(tarih.toMSecsSinceEpoch()) / 1000.0,
                         double(simdi.toMSecsSinceEpoch()) / 1000.0);
}

QString MenuIcerigi::sonYedekMetni(const MenuDurumu& d, const QDateTime& simdi) {
    if (!d.sonYedek) return tr("No backup yet");
    return tr("Last backup: %1").arg(goreli(*d.sonYedek, simdi));
}

QString MenuIcerigi::sunucuMetni(const MenuDurumu& d, const QDateTime& simdi) {
    // The order decides the text: no settings give an empty line, a running backup hides the last
    // date, and only then does a missing or known success count. A failure changes just the
    // colour, in guncelle().
    if (!d.sunucuTanimli) return {};
    if (d.sunucuCalisiyor) return tr("Server: backing up…");
    if (!d.sunucuSonBasari) return tr("Server: no backup yet");
    return tr("Server: %1").arg(goreli(*d.sunucuSonBasari, simdi));
}

QString MenuIcerigi::ilerlemeMetni(const MenuDurumu& d) {
    QString m = Bayt::metin(d.bitenBayt) + QStringLiteral(" / ") + Bayt::metin(d.toplamBayt);
    // A rate of 0 means unknown, so the separator and the rate are left out and only "done /
    // total" remains.
    if (d.hiz > 0) m += QStringLiteral(" \u00B7 ") + Bayt::metin(d.hiz) + QStringLiteral("/s");
    return m;
}

MenuIcerigi::Uyari MenuIcerigi::uyariSec(const MenuDurumu& d) {
    // calisiyor covers disk and server runs, so server progress is taken out of it. A server run
    // with the disk connected thus gives cikar, and without the disk yok; a disk run gives
    // yedekleniyor. mesgul gives yedekleniyor in every case, because the disk is in use then too.
    if ((d.calisiyor && !d.sunucuCalisiyor) || d.mesgul) return Uyari::yedekleniyor;
    if (d.diskBagli) return Uyari::cikar;
    return Uyari::yok;
}

void MenuIcerigi::guncelle(const MenuDurumu& d, const QDateTime& simdi) {
    // The panel knows only whether the volume is mounted: away, the disk is drawn crossed out.
    const DurumSatiri::Satir disk = DurumSatiri::diskSimgesi(d.diskBagli, Disk::DiskBaglantisi::Durum::yok);
    Simge::goster(diskSimgesi_, disk.simge, Renk::renk(disk.renk, palette()), 26);
    diskSimgesi_->setToolTip(d.diskBagli ? tr("The backup disk is connected")
                                         : tr("The backup disk is not connected"));
    diskSimgesi_->setAccessibleName(diskSimgesi_->toolTip());
    sonYedek_->setText(sonYedekMetni(d, simdi));
    renkVer(sonYedek_, ikincil);
    sunucu_->setVisible(d.sunucuTanimli);
    sunucu_->setText(sunucuMetni(d, simdi));
    renkVer(sunucu_, d.sunucuSorun ? kirmizi : ikincil);
    bekleyen_->setVisible(d.bekleyen);

    ilerlemeKutusu_->setVisible(d.esitleme);
    // The clamp keeps the value within the bar's range, and rounding picks the nearest step:
    // 0.4567 gives 457, and 1.2 gives 1000.
    ilerleme_->setValue(static_cast<int>(std::lround(std::clamp(d.oran, 0.0, 1.0) * 1000)));
    // The empty sheet on resuming removes the orange and returns the bar to its normal look.
    ilerleme_->setStyleSheet(
        d.duraklatildi ? QStringLiteral("QProgressBar::chunk { background: %1; }").arg(turuncu) : QString());
    ilerleme_->setProperty("duraklatildi", d.duraklatildi);
    ilerlemeMetni_->setText(ilerlemeMetni(d));

    const Uyari u = uyariSec(d);
    // For yok the row is hidden, so its old symbol and text may stay; the other two cases set
    // symbol, text and colour together.
    uyari_->setVisible(u != Uyari::yok);
    if (u == Uyari::yedekleniyor) {
        uyariSimgesi_->setPixmap(QIcon::fromTheme(QStringLiteral("dialog-warning-symbolic")).pixmap(14, 14));
        uyariMetni_->setText(tr("Backup in progress: do not unplug the disk"));
        renkVer(uyariMetni_, kirmizi);
    } else if (u == Uyari::cikar) {
        uyariSimgesi_->setPixmap(QIcon::fromTheme(QStringLiteral("media-eject-symbolic")).pixmap(14, 14));
        uyariMetni_->setText(tr("Eject the disk before unplugging it"));
        renkVer(uyariMetni_, turuncu);
    }

    // The tray menu enables its two matching actions by the same conditions in
    // MenuSimgesi::guncelle(); a change here belongs there too. A server run also disables both
    // buttons, as calisiyor includes it.
    yedekle_->setEnabled(d.imajVar && !d.calisiyor);
    cikar_->setEnabled(d.diskBagli && !d.calisiyor && !d.mesgul);
    guncelleme_->setEnabled(d.guncellemeEtkin);
    // The width is fixed, so this only refits the height after rows appear or vanish.
    // MenuSimgesi::paneliAc() relies on it when it places the panel.
    adjustSize();
}
