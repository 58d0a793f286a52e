#include "ui/settings/ImajOlustur.h"

#include "app/model/Kurulum.h"
#include "app/model/Model.h"
#include "ui/settings/Form.h"
#include "platform/Karsiliklar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <utility>

namespace {

QLabel* kirmizi(QLabel* etiket) {
    QPalette p = etiket->palette();
    p.setColor(QPalette::WindowText, QColor(0xc6, 0x28, 0x28));
    etiket->setPalette(p);
    return etiket;
}

} // namespace

ImajOlustur::ImajOlustur(Model& m, Birim birim, AyarlarOrtami o, QWidget* ust)
    : QDialog(ust), model_(m), birim_(std::move(birim)), ortam_(std::move(o)) {
    setObjectName(QStringLiteral("imajOlustur"));
    setWindowTitle(tr("Create Encrypted Backup"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(480);
    auto* dikey = new QVBoxLayout(this);
    dikey->setContentsMargins(24, 24, 24, 24);
    dikey->setSpacing(14);
    dikey->addWidget(baslikKur());

    aciklama_ = new QLabel;
    aciklama_->setObjectName(QStringLiteral("aciklama"));
    aciklama_->setWordWrap(true);
    dikey->addWidget(aciklama_);

    form_ = new QFormLayout;
    auto* form = form_;
    p1_ = new QLineEdit;
    p1_->setObjectName(QStringLiteral("parola1"));
    p2_ = new QLineEdit;
    p2_->setObjectName(QStringLiteral("parola2"));
    for (QLineEdit* p : {p1_, p2_}) {
        p->setEchoMode(QLineEdit::Password);
        connect(p, &QLineEdit::textChanged, this, &ImajOlustur::durumuCiz);
        // Return in either field presses "Create" when it may run.
        connect(p, &QLineEdit::returnPressed, this, [this] {
            if (olustur_->isEnabled()) olustur();
        });
    }
    p1_->setAccessibleName(tr("Password"));
    p2_->setAccessibleName(tr("Repeat password"));
    form->addRow(tr("Password"), p1_);
    form->addRow(tr("Repeat password"), p2_);
    dikey->addLayout(form);

    dikey->addWidget(uyariKur());

    hataEtiketi_ = kirmizi(new QLabel);
    hataEtiketi_->setObjectName(QStringLiteral("hata"));
    hataEtiketi_->setWordWrap(true);
    hataEtiketi_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dikey->addWidget(hataEtiketi_);

    dikey->addWidget(yoneticiAlaniKur());

    auto* satir = new QHBoxLayout;
    auto* iptal = new QPushButton(tr("Cancel"));
    iptal->setObjectName(QStringLiteral("iptal"));
    iptal->setAutoDefault(false);
    donen_ = new QProgressBar;
    donen_->setObjectName(QStringLiteral("calisiyor"));
    donen_->setRange(0, 0);
    donen_->setFixedSize(48, 10);
    donen_->setTextVisible(false);
    isMetni_ = Form::ikincil(QString(), false);
    isMetni_->setObjectName(QStringLiteral("calisiyorMetni"));
    olustur_ = new QPushButton(tr("Create"));
    olustur_->setObjectName(QStringLiteral("olustur"));
    olustur_->setDefault(true);
    satir->addWidget(iptal);
    satir->addStretch();
    satir->addWidget(isMetni_, 0, Qt::AlignVCenter);
    satir->addWidget(donen_, 0, Qt::AlignVCenter);
    satir->addWidget(olustur_);
    dikey->addLayout(satir);
    connect(iptal, &QPushButton::clicked, this, &QDialog::reject);
    connect(olustur_, &QPushButton::clicked, this, &ImajOlustur::olustur);

    ipucu_ = Form::ikincil(tr("At least 8 characters."), true);
    ipucu_->setObjectName(QStringLiteral("ipucu"));
    dikey->addWidget(ipucu_);

    // The passwords go no further than this sheet once it closes.
    connect(this, &QDialog::finished, this, [this] {
        p1_->clear();
        p2_->clear();
    });

    // What the disk is and needs is read on a worker when the sheet opens, and again when the
    // mount table changes or the user comes back to the window: an administrator's step done
    // meanwhile (in a terminal, from the file manager) shows without closing the sheet.
    QPointer<ImajOlustur> bu(this);
    if (ortam_.baglamaIzle)
        ortam_.baglamaIzle(this, [bu] {
            if (bu) bu->yenidenOku(true);
        });
    durumuCiz();
    diskiOku();
}

bool ImajOlustur::event(QEvent* olay) {
    if (olay->type() == QEvent::WindowActivate) yenidenOku(false);
    return QDialog::event(olay);
}

void ImajOlustur::yenidenOku(bool degisti) {
    // A creation or preparation under way reads the disk itself when it ends; a read under way
    // reads once more after a change of the mount table, which it may have missed.
    if (yaziyor_ || okuyor_) {
        if (okuyor_ && degisti) tekrarOku_ = true;
        return;
    }
    diskiOku();
}

// The sheet's title beside its lock icon.
QWidget* ImajOlustur::baslikKur() {

    auto* baslik = new QWidget;
    auto* by = new QHBoxLayout(baslik);
    by->setContentsMargins(0, 0, 0, 0);
    auto* ikon = new QLabel;
    ikon->setPixmap(Form::simge(QStringLiteral("lock.shield")).pixmap(24, 24));
    Form::simgeAdiKoy(ikon, QStringLiteral("lock.shield"));
    auto* baslikMetni = new QLabel(tr("Create Encrypted Backup"));
    baslikMetni->setObjectName(QStringLiteral("baslik"));
    baslik_ = baslikMetni;
    QFont bf = baslikMetni->font();
    bf.setPointSizeF(bf.pointSizeF() * 1.35);
    bf.setWeight(QFont::DemiBold);
    baslikMetni->setFont(bf);
    by->addWidget(ikon);
    by->addWidget(baslikMetni);
    by->addStretch();
    return baslik;
}

// The warning to keep the password.
QWidget* ImajOlustur::uyariKur() {
    auto* uyari = new QWidget;
    uyari->setObjectName(QStringLiteral("uyari"));
    auto* uy = new QHBoxLayout(uyari);
    uy->setContentsMargins(0, 0, 0, 0);
    auto* uyariIkonu = new QLabel;
    uyariIkonu->setPixmap(Form::simge(QStringLiteral("exclamationmark.triangle")).pixmap(16, 16));
    Form::simgeAdiKoy(uyariIkonu, QStringLiteral("exclamationmark.triangle"));
    auto* uyariMetni = new QLabel(Karsiliklar::metin(
        tr("Write the password down or keep it in a password manager. If this Mac is lost, "
           "only this password opens the backup on another Mac.")));
    uyariMetni->setWordWrap(true);
    QPalette up = uyariMetni->palette();
    up.setColor(QPalette::WindowText, QColor(0xc2, 0x5e, 0x00));
    uyariMetni->setPalette(up);
    uy->addWidget(uyariIkonu, 0, Qt::AlignTop);
    uy->addWidget(uyariMetni, 1);
    return uyari;
}

// What an administrator prepares once, with its buttons, and the choice of gocryptfs instead.
QWidget* ImajOlustur::yoneticiAlaniKur() {
    yoneticiAlani_ = new QWidget;
    yoneticiAlani_->setObjectName(QStringLiteral("yoneticiAlani"));
    auto* ya = new QVBoxLayout(yoneticiAlani_);
    ya->setContentsMargins(0, 0, 0, 0);
    yoneticiMetni_ = new QLabel;
    yoneticiMetni_->setObjectName(QStringLiteral("yoneticiMetni"));
    yoneticiMetni_->setWordWrap(true);
    ya->addWidget(yoneticiMetni_);
    yoneticiKomutlari_ = new QLabel;
    yoneticiKomutlari_->setObjectName(QStringLiteral("yoneticiKomutlari"));
    yoneticiKomutlari_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    yoneticiKomutlari_->setWordWrap(true);
    QFont sabit = yoneticiKomutlari_->font();
    sabit.setFamily(QStringLiteral("monospace"));
    sabit.setPointSizeF(sabit.pointSizeF() * 0.85);
    yoneticiKomutlari_->setFont(sabit);
    ya->addWidget(yoneticiKomutlari_);
    secimMetni_ = Form::ikincil(Kurulum::gocryptfsSecimi(), true);
    secimMetni_->setObjectName(QStringLiteral("secimMetni"));
    secimMetni_->setWordWrap(true);
    ya->addWidget(secimMetni_);
    yoneticiDugmesi_ = new QPushButton(tr("Prepare as Administrator…"));
    yoneticiDugmesi_->setObjectName(QStringLiteral("yoneticiDugmesi"));
    yoneticiDugmesi_->setAutoDefault(false);
    gocryptfsDugmesi_ = new QPushButton(tr("Use gocryptfs Instead"));
    gocryptfsDugmesi_->setObjectName(QStringLiteral("gocryptfsDugmesi"));
    gocryptfsDugmesi_->setAutoDefault(false);
    auto* yd = new QHBoxLayout;
    yd->addWidget(yoneticiDugmesi_);
    yd->addWidget(gocryptfsDugmesi_);
    yd->addStretch();
    ya->addLayout(yd);
    connect(yoneticiDugmesi_, &QPushButton::clicked, this, &ImajOlustur::hazirla);
    connect(gocryptfsDugmesi_, &QPushButton::clicked, this, [this] {
        gocryptfsSecildi_ = true;
        hata_.reset();
        tur_ = Tur::gocryptfs;
        yonetici_.clear();
        durumuCiz();
    });
    return yoneticiAlani_;
}

QString ImajOlustur::secilenAd(const QString& ad) const {
    return gocryptfsSecildi_ ? QStringLiteral("Ombrel.gocryptfs") : ad;
}

void ImajOlustur::diskiOku(bool sonraOlustur) {
    // The first read holds the sheet; a later one leaves what is shown until its answer.
    const bool tutar = tur_ == Tur::okunuyor || sonraOlustur;
    if (tutar) yaziyor_ = true;
    okuyor_ = true;
    durumuCiz();
    const Ayarlar ayarlar = model_.ayarlar();
    const Birim birim = birim_;
    const AyarlarOrtami o = ortam_;
    const bool gocryptfs = gocryptfsSecildi_;
    struct Okunan {
        std::optional<QString> sorun;
        QString ad;           // the image's name on the disk
        QStringList komutlar; // what an administrator does first
        bool var = false;     // an image of that name is there
    };
    arka_.baslat(
        [=] {
            Okunan r;
            // A volume that cannot hold backups needs nothing more read.
            r.sorun = o.birimSorunu(birim);
            if (r.sorun) return r;
            Ayarlar kopya = ayarlar;
            kopya.imajAdi = gocryptfs ? QStringLiteral("Ombrel.gocryptfs") : o.imajAdi(birim, ayarlar);
            r.ad = kopya.imajAdi;
            r.var = o.varMi(birim.yol + QLatin1Char('/') + kopya.imajAdi);
            if (!r.var) r.komutlar = o.yoneticiKomutlari(birim, kopya);
            return r;
        },
        [this, sonraOlustur, tutar](const Okunan& r) {
            // A creation started during a read that did not hold the sheet stays under way.
            if (tutar) yaziyor_ = false;
            okuyor_ = false;
            // The volume's problem shows as the sheet's error; the one it replaces goes with it.
            if (r.sorun || birimSorunu_) hata_ = r.sorun;
            birimSorunu_ = r.sorun;
            if (!r.sorun) {
                imajAdi_ = r.ad;
                yonetici_ = r.komutlar;
                tur_ = r.var                                        ? Tur::mevcut
                       : !r.komutlar.isEmpty()                      ? Tur::hazirlik
                       : r.ad.endsWith(QLatin1String(".gocryptfs")) ? Tur::gocryptfs
                                                                    : Tur::fscrypt;
            }
            durumuCiz();
            if (std::exchange(tekrarOku_, false)) {
                diskiOku(sonraOlustur);
                return;
            }
            if (sonraOlustur && olustur_->isEnabled()) olustur();
        });
}

int ImajOlustur::karakterSayisi(const QString& metin) {
    QTextBoundaryFinder bulucu(QTextBoundaryFinder::Grapheme, metin);
    int sayi = 0;
    while (bulucu.toNextBoundary() > 0)
        ++sayi;
    return sayi;
}

bool ImajOlustur::parolalarUygun(const QString& p1, const QString& p2) {
    return karakterSayisi(p1) >= 8 &&
           p1.normalized(QString::NormalizationForm_C) == p2.normalized(QString::NormalizationForm_C);
}

void ImajOlustur::durumuCiz() {
    const bool katil = tur_ == Tur::mevcut;
    // An existing backup's password is typed once; only a new one is repeated.
    olustur_->setEnabled(!yaziyor_ && !birimSorunu_ &&
                         (katil ? !p1_->text().isEmpty()
                                : (tur_ == Tur::fscrypt || tur_ == Tur::gocryptfs) &&
                                      parolalarUygun(p1_->text(), p2_->text())));
    olustur_->setText(katil ? tr("Join") : tr("Create"));
    const QString baslik = katil ? tr("Join Encrypted Backup") : tr("Create Encrypted Backup");
    baslik_->setText(baslik);
    setWindowTitle(baslik);
    form_->setRowVisible(p2_, !katil);
    donen_->setVisible(yaziyor_);
    isMetni_->setVisible(yaziyor_);
    isMetni_->setText(is_);
    hataEtiketi_->setVisible(hata_.has_value());
    hataEtiketi_->setText(hata_.value_or(QString()));
    aciklama_->setVisible(!birimSorunu_);
    switch (tur_) {
    case Tur::okunuyor:
        aciklama_->setText(tr("Reading “%1”…").arg(birim_.ad));
        break;
    case Tur::fscrypt:
        aciklama_->setText(tr("An encrypted folder, “%1”, is made on “%2”. The disk encrypts it itself "
                              "(fscrypt, AES-256), at the disk's own speed; everything else on the disk "
                              "stays as it is.")
                               .arg(imajAdi_, birim_.ad));
        break;
    case Tur::gocryptfs:
        aciklama_->setText(tr("An encrypted folder, “%1” (gocryptfs, AES-256), is made on “%2”. It grows "
                              "as backups are added; everything else on the disk stays as it is.")
                               .arg(secilenAd(imajAdi_), birim_.ad));
        break;
    case Tur::mevcut:
        aciklama_->setText(tr("“%1” already holds an encrypted backup, “%2”. Type its password to back up "
                              "into it from this computer; the backup stays as it is.")
                               .arg(birim_.ad, imajAdi_));
        break;
    case Tur::hazirlik:
        aciklama_->setText(tr("“%1” can encrypt the backup folder itself, at the disk's own speed, once an "
                              "administrator has prepared it.")
                               .arg(birim_.ad));
        break;
    }
    const bool sorulabilir = ortam_.yoneticiSorulabilir && ortam_.yoneticiSorulabilir();
    yoneticiAlani_->setVisible(tur_ == Tur::hazirlik);
    yoneticiMetni_->setText(
        sorulabilir ? tr("Preparing is done once for this disk: it is unmounted for a moment, its "
                         "encryption is turned on and it is mounted again. The files on it stay as they are.")
                    : tr("This computer cannot ask for an administrator's password, so the disk cannot be "
                         "prepared from here. An administrator can prepare it with these commands:"));
    yoneticiKomutlari_->setVisible(!sorulabilir);
    yoneticiKomutlari_->setText(yonetici_.join(QLatin1Char('\n')));
    yoneticiDugmesi_->setVisible(sorulabilir);
    yoneticiDugmesi_->setEnabled(!yaziyor_);
    gocryptfsDugmesi_->setEnabled(!yaziyor_);
    const int n = karakterSayisi(p1_->text());
    ipucu_->setVisible(!katil && n >= 1 && n <= 7);
    // The width is fixed; the height is what is shown, and fixed too, so that a window manager that
    // maps the sheet at its first size keeps the new one. Measured once the new texts have reached
    // the nested layouts (their requests are posted before this call).
    QMetaObject::invokeMethod(
        this,
        [this] {
            layout()->activate();
            setFixedHeight(layout()->totalHeightForWidth(width()));
        },
        Qt::QueuedConnection);
}

void ImajOlustur::olustur() {
    if (!olustur_->isEnabled()) return;
    yaziyor_ = true;
    // The password's hash takes seconds, on purpose: the bar says what it waits for.
    is_ = tur_ == Tur::mevcut ? tr("Checking the password…") : tr("Creating the encrypted folder…");
    hata_.reset();
    durumuCiz();
    const Ayarlar ayarlar = model_.ayarlar();
    const Birim birim = birim_;
    const QString parola = p1_->text();
    const AyarlarOrtami o = ortam_;
    QPointer<ImajOlustur> bu(this);
    Model* model = &model_;
    const bool gocryptfs = gocryptfsSecildi_;
    auto is = [=] {
        Sonucu s;
        Ayarlar kopya = ayarlar;
        kopya.imajAdi = gocryptfs ? QStringLiteral("Ombrel.gocryptfs") : o.imajAdi(birim, ayarlar);
        s.imajAdi = kopya.imajAdi;
        // An image already there is joined: only a password that opens it is stored.
        const QStringList komutlar = o.varMi(birim.yol + QLatin1Char('/') + kopya.imajAdi)
                                         ? QStringList()
                                         : o.yoneticiKomutlari(birim, kopya);
        if (!komutlar.isEmpty())
            s.yonetici = komutlar;
        else
            s.hata = o.imajKur(birim, kopya, parola);
        return s;
    };
    // The answer belongs to the model, which outlives the sheet.
    ArkaIs::calistir(model, is, [bu, model](const Sonucu& s) {
        // A sheet cancelled meanwhile: the model still learns of the new image (and its name,
        // which tells the kind).
        if (!s.hata && s.yonetici.isEmpty()) {
            if (model->ayarlar().imajAdi != s.imajAdi) {
                Ayarlar a = model->ayarlar();
                a.imajAdi = s.imajAdi;
                model->ayarlarAta(a);
                model->kaydet();
            }
            model->yenile();
        }
        if (bu) bu->bitti(s);
    });
}

void ImajOlustur::hazirla() {
    yaziyor_ = true;
    is_ = tr("Preparing the disk…");
    hata_.reset();
    durumuCiz();
    const Birim birim = birim_;
    const AyarlarOrtami o = ortam_;
    arka_.baslat([=] { return o.yoneticiOlarakHazirla(birim); },
                 [this](const std::optional<QString>& hata) {
                     yaziyor_ = false;
                     hata_ = hata;
                     // What the disk needs now is read again, whatever came of it; with the passwords
                     // already typed, the creation goes on once the disk is ready.
                     diskiOku(!hata);
                 });
}

void ImajOlustur::bitti(const Sonucu& s) {
    yaziyor_ = false;
    hata_ = s.hata;
    yonetici_ = s.yonetici;
    if (!s.yonetici.isEmpty()) tur_ = Tur::hazirlik;
    durumuCiz();
    if (!s.hata && s.yonetici.isEmpty()) accept();
}
