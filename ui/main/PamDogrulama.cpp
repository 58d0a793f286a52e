#include "ui/main/PamDogrulama.h"

#include "app/model/Saat.h"
#include "core/ArkaIs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

PamDogrulama::PamDogrulama(Denetleyici denetle, QWidget* ust, Bekleme bekleme, Saat* saat,
                           QString durumDosyasi)
    : denetle_(std::move(denetle)), ust_(ust), bekleme_(std::move(bekleme)),
      saat_(saat ? saat : &sistemSaati()), durumDosyasi_(std::move(durumDosyasi)) {
    if (!denetle_) denetle_ = &GirisParolasi::denetle;
    if (!bekleme_) bekleme_ = &ParolaBeklemesi::sure;
}

void PamDogrulama::dogrula(const QString& neden, std::function<void(bool)> sonuc) {
    yedekParolasiyla(neden, {}, std::move(sonuc));
}

namespace {

// The parts of the question that its steps change.
struct Soru {
    QDialog* pencere;
    QLineEdit* alan;
    QLabel* hata;
    QWidget* durum;
    QLabel* durumMetni;
    QPushButton* tamam;
    QDialogButtonBox* dugmeler;
};

// The question, not shown yet: what it wants, the field, the error line, the line shown while a
// check runs, Unlock and Cancel. `yedekli`: it takes the backup's password too.
Soru soruKur(QWidget* ust, const QString& neden, bool yedekli) {
    auto* pencere = new QDialog(ust);
    pencere->setObjectName(QStringLiteral("parolaSorusu"));
    pencere->setWindowTitle(QStringLiteral("Dravik Ombrel"));
    pencere->setAttribute(Qt::WA_DeleteOnClose);
    pencere->setWindowModality(Qt::WindowModal);
    pencere->setMinimumWidth(380);
    auto* duzen = new QVBoxLayout(pencere);
    auto* metin = new QLabel(
        yedekli
            ? QObject::tr("Dravik Ombrel wants to %1. Enter the password you log in with, or the backup's "
                          "password.")
                  .arg(neden)
            : QObject::tr("Dravik Ombrel wants to %1. Enter your password to allow this.").arg(neden),
        pencere);
    metin->setObjectName(QStringLiteral("parolaMetni"));
    metin->setWordWrap(true);
    duzen->addWidget(metin);
    auto* alan = new QLineEdit(pencere);
    alan->setObjectName(QStringLiteral("parolaAlani"));
    alan->setEchoMode(QLineEdit::Password);
    alan->setAccessibleName(QObject::tr("Password"));
    duzen->addWidget(alan);
    auto* hata = new QLabel(QObject::tr("Wrong password. Try again."), pencere);
    hata->setObjectName(QStringLiteral("parolaHata"));
    hata->setStyleSheet(QStringLiteral("color: #ff3b30"));
    hata->setWordWrap(true);
    hata->hide();
    duzen->addWidget(hata);
    // While the password is checked (PAM's pause after a wrong one, then the backup opening with it):
    // what happens, with a busy bar, in place of the error line.
    auto* durum = new QWidget(pencere);
    durum->setObjectName(QStringLiteral("parolaDenetleniyor"));
    auto* dd = new QHBoxLayout(durum);
    dd->setContentsMargins(0, 0, 0, 0);
    auto* durumMetni = new QLabel(durum);
    durumMetni->setObjectName(QStringLiteral("parolaDurumu"));
    auto* cubuk = new QProgressBar(durum);
    cubuk->setRange(0, 0);
    cubuk->setTextVisible(false);
    cubuk->setMaximumHeight(8);
    dd->addWidget(durumMetni);
    dd->addWidget(cubuk, 1);
    durum->hide();
    duzen->addWidget(durum);
    auto* dugmeler = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, pencere);
    QPushButton* tamam = dugmeler->button(QDialogButtonBox::Ok);
    tamam->setObjectName(QStringLiteral("parolaTamam"));
    tamam->setText(QObject::tr("Unlock"));
    dugmeler->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("parolaIptal"));
    // Enter means Unlock, also while the field is off (a check or a wait runs) and the focus went on
    // to Cancel: it does nothing then, and never cancels the question.
    tamam->setDefault(true);
    dugmeler->button(QDialogButtonBox::Cancel)->setAutoDefault(false);
    duzen->addWidget(dugmeler);
    return {pencere, alan, hata, durum, durumMetni, tamam, dugmeler};
}

// Shows the wait after wrong passwords until `serbest` (Saat seconds): the field and the button stay
// off and the error line counts the seconds down, the clock's call waking it, nothing blocking; once
// it is over, the field is back. The function is owned by the dialog: it ends with it, and the calls
// it asked for end too. `yanlis` tells whether a wrong password was typed into this dialog: one
// opened during a wait that earlier dialogs began says only that it waits, and nothing once it is over.
std::shared_ptr<std::function<void()>> beklemeGostergesi(const Soru& soru, Saat* saat,
                                                         std::shared_ptr<double> serbest,
                                                         std::shared_ptr<bool> yanlis) {
    auto bekliyor = std::make_shared<std::function<void()>>();
    *bekliyor = [soru, saat, serbest, yanlis, zayif = std::weak_ptr<std::function<void()>>(bekliyor)] {
        const double kalan = *serbest - saat->simdi();
        if (kalan <= 0) {
            soru.hata->setText(QObject::tr("Wrong password. Try again."));
            soru.hata->setVisible(*yanlis);
            soru.pencere->adjustSize();
            soru.alan->setEnabled(true);
            soru.tamam->setEnabled(true);
            soru.alan->setFocus();
            return;
        }
        soru.alan->setEnabled(false);
        soru.tamam->setEnabled(false);
        const int saniye = static_cast<int>(std::ceil(kalan));
        if (*yanlis)
            soru.hata->setText(
                saniye == 1 ? QObject::tr("Wrong password. Too many wrong tries: try again in 1 second.")
                            : QObject::tr("Wrong password. Too many wrong tries: try again in %1 seconds.")
                                  .arg(saniye));
        else
            soru.hata->setText(
                saniye == 1 ? QObject::tr("Too many wrong tries: try again in 1 second.")
                            : QObject::tr("Too many wrong tries: try again in %1 seconds.").arg(saniye));
        soru.hata->show();
        soru.pencere->adjustSize();
        // Wakes at the next whole second of the count, or at its end.
        const double kesir = kalan - std::floor(kalan);
        saat->sonra(kesir > 0 ? kesir : 1.0, soru.pencere, [zayif] {
            if (auto f = zayif.lock()) (*f)();
        });
    };
    QObject::connect(soru.pencere, &QObject::destroyed, [bekliyor] { *bekliyor = nullptr; });
    return bekliyor;
}

} // namespace

void PamDogrulama::yedekParolasiyla(const QString& neden, std::function<bool(const QString&)> yedek,
                                    std::function<void(bool)> sonuc) {
    const Soru soru = soruKur(ust_ ? ust_.data() : QApplication::activeWindow(), neden, bool(yedek));
    auto* const pencere = soru.pencere;
    auto* const alan = soru.alan;
    auto* const hata = soru.hata;
    auto* const durum = soru.durum;
    auto* const durumMetni = soru.durumMetni;
    auto* const tamam = soru.tamam;
    auto* const dugmeler = soru.dugmeler;

    // The answer is given exactly once: by a right password, or by cancelling.
    auto verildi = std::make_shared<bool>(false);
    auto cevap = [verildi, sonuc](bool deger) {
        if (*verildi) return;
        *verildi = true;
        sonuc(deger);
    };
    QObject::connect(dugmeler, &QDialogButtonBox::rejected, pencere, [pencere, cevap] {
        cevap(false);
        pencere->close();
    });
    QObject::connect(pencere, &QDialog::finished, pencere, [cevap] { cevap(false); });
    // The wait is the one kept in the state folder: an earlier dialog's (or window's) wrong passwords
    // count.
    Saat* const saat = saat_;
    const Bekleme bekleme = bekleme_;
    const QString dosya = durumDosyasi_.isEmpty() ? ParolaBeklemesi::yol() : durumDosyasi_;
    auto serbest = std::make_shared<double>(ParolaBeklemesi::oku(dosya, saat->simdi(), bekleme).serbest);
    auto yanlis = std::make_shared<bool>(false);
    const auto bekliyor = beklemeGostergesi(soru, saat, serbest, yanlis);
    if (*serbest > saat->simdi()) (*bekliyor)();

    // What a check came to: the wrong password is counted, a right one clears the count, in the
    // state folder and off the window's thread. `devam`: PAM refused, the backup's password is next.
    struct Yanit {
        bool dogru = false;
        bool devam = false;
        ParolaBeklemesi::Durum durum;
    };
    auto kaydet = [saat, bekleme, dosya](bool dogru) {
        Yanit y{dogru, false, {}};
        if (dogru)
            ParolaBeklemesi::dogru(dosya);
        else
            y.durum = ParolaBeklemesi::yanlis(dosya, saat->simdi(), bekleme);
        return y;
    };
    const Denetleyici denetle = denetle_;
    QObject::connect(dugmeler, &QDialogButtonBox::accepted, pencere, [=] {
        if (*serbest > saat->simdi()) return;
        tamam->setEnabled(false);
        alan->setEnabled(false);
        hata->hide();
        durumMetni->setText(QObject::tr("Checking the password…"));
        durum->show();
        // The dialog grows with the line that appeared, never cutting its wrapped text.
        pencere->adjustSize();
        const QString parola = alan->text();
        QPointer<QDialog> p(pencere);
        // The answers belong to the application, not the dialog: a try is counted also when the
        // dialog was closed while it ran.
        auto bitir = [=](const Yanit& y) {
            if (!p) return;
            if (y.dogru) {
                cevap(true);
                p->close();
                return;
            }
            *serbest = y.durum.serbest;
            *yanlis = true;
            durum->hide();
            alan->clear();
            alan->setEnabled(true);
            tamam->setEnabled(true);
            hata->show();
            p->adjustSize();
            alan->setFocus();
            if (auto f = *bekliyor) f();
        };
        ArkaIs::calistir(
            qApp,
            [=] {
                const bool dogru = denetle(GirisParolasi::kullanici(), parola);
                return !dogru && yedek ? Yanit{false, true, {}} : kaydet(dogru);
            },
            [=](const Yanit& y) {
                if (!y.devam) return bitir(y);
                if (p) durumMetni->setText(QObject::tr("Opening your backups…"));
                ArkaIs::calistir(
                    qApp, [=] { return kaydet(yedek(parola)); }, bitir);
            });
    });
    pencere->open();
}
