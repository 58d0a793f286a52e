#include "ui/main/PamDogrulama.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

PamDogrulama::PamDogrulama(Denetleyici denetle, QWidget* ust, Bekleme bekleme)
    : denetle_(std::move(denetle)), ust_(ust), bekleme_(std::move(bekleme)) {
    if (!denetle_) denetle_ = &GirisParolasi::denetle;
    if (!bekleme_) bekleme_ = &PamDogrulama::beklemeSuresi;
}

std::chrono::milliseconds PamDogrulama::beklemeSuresi(int yanlis) {
    using namespace std::chrono_literals;
    if (yanlis < 3) return 0ms;
    const std::chrono::milliseconds en = 5min;
    std::chrono::milliseconds s = 5s;
    for (int i = 3; i < yanlis && s < en; ++i)
        s *= 2;
    return std::min(s, en);
}

void PamDogrulama::dogrula(const QString& neden, std::function<void(bool)> sonuc) {
    yedekParolasiyla(neden, {}, std::move(sonuc));
}

void PamDogrulama::yedekParolasiyla(const QString& neden, std::function<bool(const QString&)> yedek,
                                    std::function<void(bool)> sonuc) {
    auto* pencere = new QDialog(ust_ ? ust_.data() : QApplication::activeWindow());
    pencere->setObjectName(QStringLiteral("parolaSorusu"));
    pencere->setWindowTitle(QStringLiteral("Dravik Ombrel"));
    pencere->setAttribute(Qt::WA_DeleteOnClose);
    pencere->setWindowModality(Qt::WindowModal);
    pencere->setMinimumWidth(380);
    auto* duzen = new QVBoxLayout(pencere);
    auto* metin = new QLabel(
        yedek ? QObject::tr("Dravik Ombrel wants to %1. Enter the password you log in with, or the backup's "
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
    // While a wait after wrong passwords runs, the field and the button stay off and the error line
    // counts the seconds down; a timer of the dialog's wakes it, nothing blocks.
    const std::shared_ptr<Sayac> sayac = sayac_;
    auto bekliyor = std::make_shared<std::function<void()>>();
    *bekliyor = [=, zayif = std::weak_ptr<std::function<void()>>(bekliyor)] {
        using namespace std::chrono;
        const auto kalan = duration_cast<milliseconds>(sayac->serbest - steady_clock::now());
        if (kalan <= milliseconds(0)) {
            hata->setText(QObject::tr("Wrong password. Try again."));
            alan->setEnabled(true);
            tamam->setEnabled(true);
            alan->setFocus();
            return;
        }
        alan->setEnabled(false);
        tamam->setEnabled(false);
        const int saniye = static_cast<int>(duration_cast<seconds>(kalan + milliseconds(999)).count());
        hata->setText(
            saniye == 1
                ? QObject::tr("Wrong password. Too many wrong tries: try again in 1 second.")
                : QObject::tr("Wrong password. Too many wrong tries: try again in %1 seconds.").arg(saniye));
        hata->show();
        pencere->adjustSize();
        // Wakes at the next whole second of the count, or at its end.
        const milliseconds kesir = kalan % 1000;
        const milliseconds adim = kesir > milliseconds(0) ? kesir : milliseconds(1000);
        QTimer::singleShot(adim, pencere, [zayif] {
            if (auto f = zayif.lock()) (*f)();
        });
    };
    // The function is owned by the dialog: it ends with it, and the timers it set end too.
    QObject::connect(pencere, &QObject::destroyed, [bekliyor] { *bekliyor = nullptr; });
    if (sayac->serbest > std::chrono::steady_clock::now()) (*bekliyor)();

    const Denetleyici denetle = denetle_;
    const Bekleme bekleme = bekleme_;
    QObject::connect(dugmeler, &QDialogButtonBox::accepted, pencere, [=] {
        if (sayac->serbest > std::chrono::steady_clock::now()) return;
        tamam->setEnabled(false);
        alan->setEnabled(false);
        hata->hide();
        durumMetni->setText(QObject::tr("Checking the password…"));
        durum->show();
        // The dialog grows with the line that appeared, never cutting its wrapped text.
        pencere->adjustSize();
        const QString parola = alan->text();
        QPointer<QDialog> p(pencere);
        // Shows what the worker does next, on the dialog's thread.
        auto goster = [p, durumMetni](const QString& t) {
            QMetaObject::invokeMethod(
                qApp,
                [p, durumMetni, t] {
                    if (p) durumMetni->setText(t);
                },
                Qt::QueuedConnection);
        };
        (void)QtConcurrent::run([=] {
            bool dogru = denetle(GirisParolasi::kullanici(), parola);
            if (!dogru && yedek) {
                goster(QObject::tr("Opening your backups…"));
                dogru = yedek(parola);
            }
            QMetaObject::invokeMethod(
                qApp,
                [=] {
                    if (dogru) {
                        *sayac = {};
                    } else {
                        ++sayac->yanlis;
                        sayac->serbest = std::chrono::steady_clock::now() + bekleme(sayac->yanlis);
                    }
                    if (!p) return;
                    if (dogru) {
                        cevap(true);
                        p->close();
                        return;
                    }
                    durum->hide();
                    alan->clear();
                    alan->setEnabled(true);
                    tamam->setEnabled(true);
                    hata->show();
                    p->adjustSize();
                    alan->setFocus();
                    if (auto f = *bekliyor) f();
                },
                Qt::QueuedConnection);
        });
    });
    pencere->open();
}
