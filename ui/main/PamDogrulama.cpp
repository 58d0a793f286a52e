#include "ui/main/PamDogrulama.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

PamDogrulama::PamDogrulama(Denetleyici denetle, QWidget* ust) : denetle_(std::move(denetle)), ust_(ust) {
    if (!denetle_) denetle_ = &GirisParolasi::denetle;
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
    const Denetleyici denetle = denetle_;
    QObject::connect(dugmeler, &QDialogButtonBox::accepted, pencere, [=] {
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
                },
                Qt::QueuedConnection);
        });
    });
    pencere->open();
}
