/*
 * Turns the signals of the update engine into one dialog whose labels, bar and buttons are reused
 * from one stage to the next. A stage or an outcome goes through goster(), which sets the texts
 * and shows the bar and the window; the handler then hides the bar for an outcome and picks the
 * buttons with dugmeler(). The flag kullanici_ decides whether a check reports its stages:
 * denetle() sets it from its caller, and a found update or a press on the install button turns it
 * on.
 */
#include "shell/GuncellemePenceresi.h"

#include "core/Bayt.h"
#include "core/UygulamaBilgisi.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

GuncellemePenceresi::GuncellemePenceresi(Guncelleyici& guncelleyici, QWidget* ust)
    : QDialog(ust), guncelleyici_(guncelleyici) {
    setObjectName(QStringLiteral("guncelleme"));
    setWindowTitle(tr("Software Update"));
    setMinimumWidth(440);
    auto* dikey = new QVBoxLayout(this);
    dikey->setContentsMargins(20, 20, 20, 20);
    dikey->setSpacing(10);
    baslik_ = new QLabel(this);
    baslik_->setObjectName(QStringLiteral("guncellemeBaslik"));
    QFont f = baslik_->font();
    f.setBold(true);
    baslik_->setFont(f);
    baslik_->setWordWrap(true);
    metin_ = new QLabel(this);
    metin_->setObjectName(QStringLiteral("guncellemeMetin"));
    metin_->setWordWrap(true);
    metin_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ilerleme_ = new QProgressBar(this);
    ilerleme_->setObjectName(QStringLiteral("guncellemeIlerleme"));
    dikey->addWidget(baslik_);
    dikey->addWidget(metin_);
    dikey->addWidget(ilerleme_);
    auto* alt = new QHBoxLayout;
    alt->addStretch(1);
    // The stretch added before keeps the buttons at the right edge, in the order of the calls
    // below. All four live as long as the dialog; dugmeler() only changes which of them are seen.
    auto dugme = [this, alt](const QString& ad, const QString& metin) {
        auto* b = new QPushButton(metin, this);
        b->setObjectName(ad);
        b->setAccessibleName(metin);
        alt->addWidget(b);
        return b;
    };
    sonra_ = dugme(QStringLiteral("guncellemeSonra"), tr("Remind Me Later"));
    kur_ = dugme(QStringLiteral("guncellemeKur"), tr("Install Update"));
    yenidenBaslat_ = dugme(QStringLiteral("guncellemeYenidenBaslat"), tr("Relaunch"));
    tamam_ = dugme(QStringLiteral("guncellemeTamam"), tr("OK"));
    dikey->addLayout(alt);

    // Both buttons only hide the dialog and tell the engine nothing. While the user follows an
    // update, its next stage shows the dialog again.
    connect(sonra_, &QPushButton::clicked, this, &QDialog::hide);
    connect(tamam_, &QPushButton::clicked, this, &QDialog::hide);
    connect(kur_, &QPushButton::clicked, this, [this] {
        // Set before kur(), so that a stage reported from inside that call already passes the test
        // in asamaGoster().
        kullanici_ = true;
        guncelleyici_.kur();
    });
    connect(yenidenBaslat_, &QPushButton::clicked, this, [this] {
        hide();
        emit yenidenBaslat();
    });

    connect(&guncelleyici_, &Guncelleyici::asamaDegisti, this, &GuncellemePenceresi::asamaGoster);
    connect(&guncelleyici_, &Guncelleyici::ilerleme, this, &GuncellemePenceresi::ilerlemeGoster);
    connect(&guncelleyici_, &Guncelleyici::bulundu, this, &GuncellemePenceresi::bulunduGoster);
    connect(&guncelleyici_, &Guncelleyici::guncellemeYok, this, &GuncellemePenceresi::guncelGoster);
    connect(&guncelleyici_, &Guncelleyici::ertelendi, this, &GuncellemePenceresi::ertelendiGoster);
    connect(&guncelleyici_, &Guncelleyici::kuruldu, this, &GuncellemePenceresi::kurulduGoster);
    connect(&guncelleyici_, &Guncelleyici::basarisiz, this, &GuncellemePenceresi::hataGoster);
}

// A step of the update: shown while the user follows it.
void GuncellemePenceresi::asamaGoster(Guncelleyici::Asama a) {
    using A = Guncelleyici::Asama;
    if (!kullanici_) return;
    // A range of 0 to 0 makes the bar a busy indicator, for stages without a known amount;
    // ilerlemeGoster() replaces it once the download's size is known.
    ilerleme_->setRange(0, 0);
    switch (a) {
    case A::denetleniyor:
        goster(tr("Checking for updates…"), {});
        sonra_->setText(tr("Hide"));
        dugmeler({sonra_});
        break;
    case A::indiriliyor:
        goster(tr("Downloading update…"), {});
        sonra_->setText(tr("Hide"));
        dugmeler({sonra_});
        break;
    case A::aciliyor:
        goster(tr("Extracting update…"), {});
        dugmeler({});
        break;
    case A::kuruluyor:
        goster(tr("Installing update…"), {});
        dugmeler({});
        break;
    default:
        break;
    }
}

// The download's progress, in bytes; `toplam` 0 while unknown.
void GuncellemePenceresi::ilerlemeGoster(qint64 alinan, qint64 toplam) {
    // The download stage passed an empty text to goster(), which hid this label.
    metin_->show();
    if (toplam > 0) {
        ilerleme_->setRange(0, 1000);
        // Thousandths fit an int even when the byte counts do not, and multiplying first keeps the
        // integer division from giving 0: 5242880 of 20971520 bytes gives 250, a quarter of the
        // bar.
        ilerleme_->setValue(static_cast<int>(alinan * 1000 / toplam));
        metin_->setText(
            tr("%1 of %2")
                .arg(Bayt::metin(static_cast<double>(alinan)), Bayt::metin(static_cast<double>(toplam))));
    } else {
        metin_->setText(Bayt::metin(static_cast<double>(alinan)));
    }
}

// An update was found: ask before installing it.
void GuncellemePenceresi::bulunduGoster(const GuncellemeOgesi& oge) {
    kullanici_ = true; // from here on every step is shown
    goster(tr("A new version of Dravik Ombrel is available!"),
           tr("Dravik Ombrel %1 is now available—you have %2. Would you like to install it now?")
               .arg(oge.gorunenSurum, UygulamaBilgisi::surum()));
    // Must follow goster(), which shows the bar again on every call.
    ilerleme_->hide();
    sonra_->setText(tr("Remind Me Later"));
    dugmeler({sonra_, kur_});
    kur_->setDefault(true);
}

// No newer version.
void GuncellemePenceresi::guncelGoster() {
    if (!kullanici_) return;
    goster(tr("You’re up to date!"),
           tr("Dravik Ombrel %1 is currently the newest version available.").arg(UygulamaBilgisi::surum()));
    ilerleme_->hide();
    dugmeler({tamam_});
}

// The install waits for the running backup.
void GuncellemePenceresi::ertelendiGoster(const GuncellemeOgesi&) {
    goster(tr("The update is ready."),
           tr("It will be installed as soon as the running backup has finished."));
    ilerleme_->hide();
    dugmeler({tamam_});
}

// Installed: offer the relaunch.
void GuncellemePenceresi::kurulduGoster(const GuncellemeOgesi& oge) {
    goster(tr("Dravik Ombrel %1 is installed.").arg(oge.gorunenSurum),
           tr("Relaunch Dravik Ombrel to use the new version."));
    ilerleme_->hide();
    sonra_->setText(tr("Later"));
    dugmeler({sonra_, yenidenBaslat_});
    yenidenBaslat_->setDefault(true);
}

// The update failed, with its reason.
void GuncellemePenceresi::hataGoster(const QString& neden) {
    if (!kullanici_) return;
    goster(tr("Update Error!"), tr("The update could not be completed: %1").arg(neden));
    ilerleme_->hide();
    dugmeler({tamam_});
}

// An empty text hides its label so that it leaves no gap in the layout, and show() with raise()
// brings back a dialog the user had hidden.
void GuncellemePenceresi::goster(const QString& baslik, const QString& metin) {
    baslik_->setText(baslik);
    metin_->setText(metin);
    metin_->setVisible(!metin.isEmpty());
    ilerleme_->show();
    show();
    raise();
}

// Sets all four buttons, not just the listed ones, so nothing stays over from the stage before:
// {sonra_, kur_} shows these two and hides tamam_ and yenidenBaslat_.
void GuncellemePenceresi::dugmeler(std::initializer_list<QPushButton*> gorunenler) {
    for (QPushButton* b : {sonra_, kur_, tamam_, yenidenBaslat_})
        b->setVisible(std::find(gorunenler.begin(), gorunenler.end(), b) != gorunenler.end());
}

void GuncellemePenceresi::denetle(bool kullanici) {
    kullanici_ = kullanici;
    // While the engine cannot take a new check, a user's request brings back the hidden dialog
    // with what it last showed; a request of the program's own shows nothing.
    if (!guncelleyici_.denetlenebilir()) {
        if (kullanici && isHidden()) show();
        return;
    }
    guncelleyici_.denetle();
}
