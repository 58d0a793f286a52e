/*
 * Reduces the state of the disk, its cable and the current run to one row of symbol, texts and
 * button. turet() decides from a Girdi alone what to show and returns it as a Gorunus; yenile()
 * fills the first from the model and copies the second into the widgets. The constructor makes the
 * widgets before its first call of yenile(), which uses them all. A click on the button goes
 * straight to the model, and the row changes when the model signals.
 */
#include "ui/main/DurumSatiri.h"

#include "app/model/Model.h"
#include "ui/main/Simge.h"
#include "ui/main/SimgeliEtiket.h"
#include "ui/main/Yazi.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdint>

using Durum = Disk::DiskBaglantisi::Durum;

QString DurumSatiri::hizMetni(double bitSaniye) {
    // The cast drops the fraction: 1.5e9 becomes "1 Gb/s", and 999999999, just below the limit,
    // "999 Mb/s".
    if (bitSaniye >= 1e9) return QString::number(std::int64_t(bitSaniye / 1e9)) + QStringLiteral(" Gb/s");
    return QString::number(std::int64_t(bitSaniye / 1e6)) + QStringLiteral(" Mb/s");
}

DurumSatiri::Satir DurumSatiri::diskSimgesi(bool diskBagli, Durum baglanti) {
    // A mounted volume decides before the connection state is looked at. The text of the returned
    // Satir stays empty, as callers need only the symbol and the colour.
    if (diskBagli) return {QString(), QStringLiteral("externaldrive.fill.badge.checkmark"), Renk::Rol::yesil};
    if (baglanti == Durum::yok)
        return {QString(), QStringLiteral("externaldrive.badge.xmark"), Renk::Rol::ikincil};
    return {QString(), QStringLiteral("externaldrive.badge.checkmark"), Renk::Rol::ikincil};
}

DurumSatiri::Gorunus DurumSatiri::turet(const Girdi& g) {
    Gorunus s;
    const Durum b = g.baglanti.durum;
    const Satir disk = diskSimgesi(g.a.diskBagli, b);
    s.diskSimgesi = disk.simge;
    s.diskRengi = disk.renk;

    // A mounted disk is named whether or not `kurulu` is set. Without one, `kurulu` separates a
    // known disk, missing in state yok or ejected in state cikarilmis, from no disk chosen at all.
    if (g.a.diskBagli && g.a.imajVar)
        s.baslik = g.a.diskAdi;
    else if (g.a.diskBagli)
        s.baslik = tr("%1: no encrypted backup yet").arg(g.a.diskAdi);
    else if (g.kurulu && b == Durum::yok)
        s.baslik = tr("Backup disk not connected");
    else if (g.kurulu)
        s.baslik = tr("Backup disk ejected");
    else
        s.baslik = tr("No backup disk chosen");

    s.sonYedek = g.a.sonYedek.isEmpty() ? tr("No backup yet") : tr("Last backup: %1").arg(g.a.sonYedek);

    const QString uyari = QStringLiteral("exclamationmark.triangle.fill");
    // The first match wins, so the warnings against unplugging come before the connection states:
    // while `mesgul` is set the line warns even if the state is already cikarilmis. A server run
    // falls through to those states, and a mounted disk then gets the ordinary advice to eject
    // first. With `kurulu` unset and the state yok nothing matches, and the line stays empty.
    if (g.mesgul)
        s.cikarma = Satir{tr("Ejecting the disk: do not unplug it"), uyari, Renk::Rol::kirmizi};
    else if (g.a.calisiyor && !g.sunucuCalisiyor)
        s.cikarma = Satir{tr("Backup in progress: do not unplug the disk"), uyari, Renk::Rol::kirmizi};
    else if (b == Durum::bagli)
        s.cikarma =
            Satir{tr("Eject the disk before unplugging it"), QStringLiteral("eject"), Renk::Rol::turuncu};
    else if (b == Durum::cikarilmis || b == Durum::kabloVar)
        s.cikarma = Satir{tr("Disk ejected; the cable is still plugged in. You can unplug it safely."),
                          QStringLiteral("checkmark.shield.fill"), Renk::Rol::yesil};
    else if (g.kurulu)
        s.cikarma =
            Satir{tr("Cable not connected"), QStringLiteral("cable.connector.slash"), Renk::Rol::ikincil};

    // An unknown speed leaves the link line empty, which hides it.
    if (g.usbHiz) {
        const double v = *g.usbHiz;
        // 480 Mb/s is the top rate of USB 2, so the limit itself still counts as slow; 5e9 gives
        // "Connected at 5 Gb/s".
        if (v <= 480000000.0)
            s.baglanti = Satir{
                tr("Slow connection (%1): USB 2 cable or port; backups take much longer.").arg(hizMetni(v)),
                QStringLiteral("tortoise.fill"), Renk::Rol::turuncu};
        else
            s.baglanti = Satir{tr("Connected at %1").arg(hizMetni(v)), QStringLiteral("bolt.horizontal.fill"),
                               Renk::Rol::ikincil};
    }

    // Offered in the state cikarilmis alone, not for kabloVar, and not during a run of either
    // kind. `mesgul` leaves the button in place but disables it.
    s.yenidenBagla = b == Durum::cikarilmis && !g.a.calisiyor;
    s.yenidenBaglaEtkin = s.yenidenBagla && !g.mesgul;
    return s;
}

DurumSatiri::DurumSatiri(Model& m, QWidget* ust) : QWidget(ust), model_(m) {
    setObjectName(QStringLiteral("durumSatiri"));
    auto* d = new QHBoxLayout(this);
    d->setContentsMargins(0, 4, 0, 4);
    d->setSpacing(14);
    simge_ = new QLabel(this);
    simge_->setObjectName(QStringLiteral("diskSimgesi"));
    // Wider than the 32-pixel symbol set in yenile(); the fixed width keeps the texts in place
    // when the symbol changes.
    simge_->setFixedWidth(48);
    simge_->setAlignment(Qt::AlignCenter);
    d->addWidget(simge_);

    auto* satirlar = new QVBoxLayout;
    satirlar->setSpacing(3);
    baslik_ = new QLabel(this);
    baslik_->setObjectName(QStringLiteral("diskBasligi"));
    baslik_->setFont(Yazi::yazi(font(), Yazi::Stil::baslik));
    baslik_->setWordWrap(true);
    // The title can contain the disk's name, which must show as it is, even with "<" in it.
    baslik_->setTextFormat(Qt::PlainText);
    sonYedek_ = new QLabel(this);
    sonYedek_->setObjectName(QStringLiteral("sonYedek"));
    sonYedek_->setWordWrap(true);
    sonYedek_->setTextFormat(Qt::PlainText);
    cikarma_ = new SimgeliEtiket(this, Yazi::Stil::aciklama);
    cikarma_->setObjectName(QStringLiteral("cikarmaSatiri"));
    baglanti_ = new SimgeliEtiket(this, Yazi::Stil::altyazi);
    baglanti_->setObjectName(QStringLiteral("baglantiSatiri"));
    satirlar->addWidget(baslik_);
    satirlar->addWidget(sonYedek_);
    satirlar->addWidget(cikarma_);
    satirlar->addWidget(baglanti_);
    // The texts take the spare width; the symbol and the button get no stretch.
    d->addLayout(satirlar, 1);

    yenidenBagla_ =
        new QPushButton(Simge::ikon(QStringLiteral("arrow.clockwise"), palette()), tr("Reconnect"), this);
    yenidenBagla_->setObjectName(QStringLiteral("yenidenBagla"));
    yenidenBagla_->setToolTip(tr("Mount the ejected disk again without unplugging the cable"));
    d->addWidget(yenidenBagla_, 0, Qt::AlignVCenter);
    connect(yenidenBagla_, &QPushButton::clicked, this, [this] { model_.yenidenBagla(); });

    // The braced list needs pointers of one type, so a signal with other parameters has to be
    // connected separately.
    for (auto sinyal : {&Model::aDegisti, &Model::ayarlarDegisti, &Model::baglantiDegisti,
                        &Model::mesgulDegisti, &Model::usbHizDegisti, &Model::sunucuIlerlemeDegisti})
        connect(&model_, sinyal, this, &DurumSatiri::yenile);
    yenile();
}

void DurumSatiri::yenile() {
    // Filled by position in the order of Girdi's fields. `kurulu` and `mesgul` are both bool, so
    // swapping them would still compile. A server run counts as under way while it has progress to
    // report.
    const Gorunus g = turet({model_.a(), model_.kurulu(), model_.baglanti(), model_.mesgul(), model_.usbHiz(),
                             model_.sunucuIlerleme().has_value()});
    Simge::goster(simge_, g.diskSimgesi, Renk::renk(g.diskRengi, palette()), 32);
    baslik_->setText(g.baslik);
    sonYedek_->setText(g.sonYedek);
    QPalette p = sonYedek_->palette();
    // Set again on each refresh, so the dimmed colour follows the widget's palette of that moment.
    p.setColor(QPalette::WindowText, Renk::renk(Renk::Rol::ikincil, palette()));
    sonYedek_->setPalette(p);
    // The text is replaced only when there is a new one; a hidden line is not touched further.
    cikarma_->setVisible(g.cikarma.has_value());
    if (g.cikarma) cikarma_->ayarla(g.cikarma->metin, g.cikarma->simge, g.cikarma->renk);
    baglanti_->setVisible(g.baglanti.has_value());
    if (g.baglanti) baglanti_->ayarla(g.baglanti->metin, g.baglanti->simge, g.baglanti->renk);
    yenidenBagla_->setVisible(g.yenidenBagla);
    yenidenBagla_->setEnabled(g.yenidenBaglaEtkin);
}
