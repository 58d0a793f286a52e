/*
 * Lays out one row per permission, each given its action from Eylemler, above a single status
 * line. The screen does not look up the permissions itself: its owner hands an IzinDurumu to
 * guncelle(), which sets the rows and the status line from it. The functions arkaPlanEylemi() and
 * bildirimEylemi() hold the order of steps for two such actions and do their outside work through
 * the functions they are given, so they need no widget.
 */
#include "shell/IzinEkrani.h"

#include "app/lifecycle/Ikon.h"
#include "shell/IzinSatiri.h"
#include "platform/Karsiliklar.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMetaObject>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

QFrame* ayrac(QWidget* ust) {
    auto* f = new QFrame(ust);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Plain);
    f->setStyleSheet(QStringLiteral("color: palette(mid); margin-left: 56px;"));
    f->setFixedHeight(1);
    return f;
}

// A row that centres `w` and lets it grow to its maximum width, or shrink with the window: a
// wrapping text keeps its height for the width it gets.
QHBoxLayout* ortala(QWidget* w) {
    auto* l = new QHBoxLayout;
    l->setContentsMargins(0, 0, 0, 0);
    l->addStretch(0);
    l->addWidget(w, 1);
    l->addStretch(0);
    return l;
}

} // namespace

// kurulu, kur and mesaj may be empty, and an empty kurulu counts as not installed. ayarlariAc must
// be set: both paths end by calling it without a test, and calling an empty std::function throws.
void IzinEkrani::arkaPlanEylemi(const Ajan& ajan) {
    if (ajan.kurulu && ajan.kurulu()) {
        ajan.ayarlariAc();
        return;
    }
    if (ajan.kur) {
        // A failed installation does not stop the flow: its message is passed on when mesaj is
        // set, and the settings open all the same, as they do after a success.
        if (auto hata = ajan.kur(); hata && ajan.mesaj) ajan.mesaj(*hata);
    }
    ajan.ayarlariAc();
}

// iste receives a callback rather than returning the answer. The callback holds its own copy of
// ayarlariAc, since it may run after this function has returned and the reference is gone. A
// granted permission opens nothing; a refusal queues ayarlariAc on the application object.
void IzinEkrani::bildirimEylemi(const std::function<void(const std::function<void(bool)>&)>& iste,
                                const std::function<void()>& ayarlariAc) {
    iste([ayarlariAc](bool izin) {
        if (izin) return;
        // The answer may come on any thread: the settings open from the main thread.
        QMetaObject::invokeMethod(QCoreApplication::instance(), ayarlariAc, Qt::QueuedConnection);
    });
}

IzinEkrani::IzinEkrani(Eylemler eylemler, QWidget* ust) : QScrollArea(ust) {
    setObjectName(QStringLiteral("izinEkrani"));
    setWindowTitle(tr("Dravik Ombrel"));
    // The content follows the viewport's width, so the wrapping texts below break anew as the
    // window changes.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMinimumSize(820, 560);

    auto* icerik = new QWidget;
    icerik->setObjectName(QStringLiteral("izinIcerik"));
    auto* dikey = new QVBoxLayout(icerik);
    dikey->setContentsMargins(40, 40, 40, 40);
    dikey->setSpacing(22);
    dikey->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    auto* ikon = new QLabel(icerik);
    ikon->setPixmap(
        QPixmap::fromImage(Ikon::ciz(192)).scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ikon->setAlignment(Qt::AlignCenter);
    dikey->addWidget(ikon, 0, Qt::AlignHCenter);

    auto* baslik = new QLabel(tr("Dravik Ombrel needs a few permissions"), icerik);
    baslik->setObjectName(QStringLiteral("izinBaslik"));
    QFont bf = baslik->font();
    bf.setPointSizeF(bf.pointSizeF() * 1.6);
    bf.setWeight(QFont::DemiBold);
    baslik->setFont(bf);
    baslik->setAlignment(Qt::AlignCenter);
    auto* alt =
        new QLabel(Karsiliklar::metin(tr("macOS lets you decide what an app may access. Ombrel works only "
                                         "when all of these are on; it checks them by itself and continues "
                                         "as soon as you turn them on.")),
                   icerik);
    alt->setWordWrap(true);
    alt->setAlignment(Qt::AlignCenter);
    alt->setMaximumWidth(520);
    alt->setStyleSheet(QStringLiteral("color: palette(placeholder-text);"));
    auto* ust6 = new QVBoxLayout;
    ust6->setSpacing(6);
    ust6->addWidget(baslik, 0, Qt::AlignHCenter);
    ust6->addLayout(ortala(alt));
    dikey->addLayout(ust6);

    auto* kutu = new QFrame(icerik);
    kutu->setObjectName(QStringLiteral("izinSatirlari"));
    kutu->setMaximumWidth(620);
    // The selector names this frame alone; a plain background rule would reach the rows and labels
    // inside it too. It must match the object name set above.
    kutu->setStyleSheet(
        QStringLiteral("#izinSatirlari { background: palette(alternate-base); border-radius: 12px; }"));
    auto* satirlar = new QVBoxLayout(kutu);
    satirlar->setContentsMargins(0, 0, 0, 0);
    satirlar->setSpacing(0);
    tamDisk_ = new IzinSatiri(
        QStringLiteral("tamDisk"), QStringLiteral("drive-harddisk-symbolic"), tr("Full Disk Access"),
        tr("To read every file you choose to back up (including Documents and Desktop) and to "
           "write to the backup "
           "disk."),
        tr("Linux keeps no list of programs for this: Ombrel reads what your user may read. Check the "
           "permissions and the owner of the folders you back up."),
        tr("Open Settings"), eylemler.tamDisk, kutu);
    bildirim_ =
        new IzinSatiri(QStringLiteral("bildirim"),
                       QStringLiteral("preferences-system-notifications-symbolic"), tr("Notifications"),
                       tr("So you know when a backup starts and ends, and when you can safely unplug the "
                          "disk."),
                       std::nullopt, tr("Allow"), eylemler.bildirim, kutu);
    arkaPlan_ =
        new IzinSatiri(QStringLiteral("arkaPlan"), QStringLiteral("drive-removable-media-symbolic"),
                       tr("Run in the background"),
                       tr("So Ombrel can ask you whenever the backup disk is connected, even if this window "
                          "is closed."),
                       Karsiliklar::metin(tr("Under “Allow in the Background”, turn on Dravik Ombrel.")),
                       tr("Turn On"), eylemler.arkaPlan, kutu);
    satirlar->addWidget(tamDisk_);
    satirlar->addWidget(ayrac(kutu));
    satirlar->addWidget(bildirim_);
    satirlar->addWidget(ayrac(kutu));
    satirlar->addWidget(arkaPlan_);
    dikey->addLayout(ortala(kutu));

    auto* durumSatiri = new QWidget(icerik);
    auto* dl = new QHBoxLayout(durumSatiri);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(6);
    durumSimgesi_ = new QLabel(durumSatiri);
    durum_ = new QLabel(durumSatiri);
    durum_->setObjectName(QStringLiteral("izinDurumu"));
    dl->addWidget(durumSimgesi_);
    dl->addWidget(durum_);
    dikey->addWidget(durumSatiri, 0, Qt::AlignHCenter);

    auto* dip = new QLabel(
        Karsiliklar::metin(
            tr("Your files never leave this Mac and the backup disk. Ombrel is free and has no ads.")),
        icerik);
    QFont df = dip->font();
    df.setPointSizeF(df.pointSizeF() * 0.85);
    dip->setFont(df);
    dip->setStyleSheet(QStringLiteral("color: palette(placeholder-text);"));
    dikey->addWidget(dip, 0, Qt::AlignHCenter);
    // The content was created without a parent; the scroll area takes ownership here. The call
    // comes after the layout is in place, as QScrollArea requires.
    setWidget(icerik);
    // Uses the default state, so the rows and the status line are filled before the first real one
    // arrives. It needs all three rows and both status labels to exist.
    guncelle(IzinDurumu{});
}

// Sets everything from izin and nothing from earlier calls, so it can be repeated, and a
// permission withdrawn later is reflected too.
void IzinEkrani::guncelle(const IzinDurumu& izin) {
    tamDisk_->tamamYap(izin.tamDisk);
    // A missing service matters only while the permission is absent: with both flags false the row
    // gets the reason through yokYap(), while a granted permission goes to tamamYap() whether or
    // not a service is running.
    if (!izin.bildirim && !izin.bildirimServisi)
        bildirim_->yokYap(tr("No notification service is running: Ombrel shows its messages in its window"));
    else
        bildirim_->tamamYap(izin.bildirim);
    arkaPlan_->tamamYap(izin.arkaPlan);
    if (izin.hepsi()) {
        // Where the icon theme lacks this name the pixmap is empty, and the text beside it alone
        // tells the state.
        durumSimgesi_->setPixmap(QIcon::fromTheme(QStringLiteral("emblem-ok-symbolic")).pixmap(16, 16));
        durum_->setText(tr("All set"));
        durum_->setStyleSheet(QStringLiteral("color: #26a269;"));
    } else {
        durumSimgesi_->setPixmap(
            QIcon::fromTheme(QStringLiteral("appointment-soon-symbolic")).pixmap(16, 16));
        durum_->setText(tr("Waiting for the permissions…"));
        durum_->setStyleSheet(QStringLiteral("color: palette(placeholder-text);"));
    }
}
