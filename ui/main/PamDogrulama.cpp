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
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <security/pam_appl.h>
#include <unistd.h>

namespace {

// Answers every hidden prompt with the password and every other message with nothing.
int konusma(int n, const struct pam_message** iletiler, struct pam_response** cevaplar, void* veri) {
    if (n <= 0 || n > PAM_MAX_NUM_MSG) return PAM_CONV_ERR;
    auto* r = static_cast<pam_response*>(std::calloc(size_t(n), sizeof(pam_response)));
    if (!r) return PAM_BUF_ERR;
    const char* parola = static_cast<const char*>(veri);
    for (int i = 0; i < n; ++i)
        if (iletiler[i]->msg_style == PAM_PROMPT_ECHO_OFF || iletiler[i]->msg_style == PAM_PROMPT_ECHO_ON)
            r[i].resp = ::strdup(parola);
    *cevaplar = r;
    return PAM_SUCCESS;
}

} // namespace

PamDogrulama::PamDogrulama(Denetleyici denetle, QWidget* ust) : denetle_(std::move(denetle)), ust_(ust) {
    if (!denetle_) denetle_ = &PamDogrulama::pamDenetle;
}

QString PamDogrulama::kullanici() {
    const passwd* p = ::getpwuid(::getuid());
    return p ? QString::fromLocal8Bit(p->pw_name) : QString();
}

bool PamDogrulama::pamDenetle(const QString& kullanici, const QString& parola) {
    QByteArray p = parola.toUtf8();
    const QByteArray k = kullanici.toLocal8Bit();
    const pam_conv c{&konusma, p.data()};
    pam_handle_t* h = nullptr;
    int r = ::pam_start("dravik-ombrel", k.constData(), &c, &h);
    if (r == PAM_SUCCESS) r = ::pam_authenticate(h, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    if (r == PAM_SUCCESS) r = ::pam_acct_mgmt(h, PAM_SILENT);
    if (h) ::pam_end(h, r);
    // The password does not stay in this process's memory longer than needed.
    std::memset(p.data(), 0, size_t(p.size()));
    return r == PAM_SUCCESS;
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
            bool dogru = denetle(kullanici(), parola);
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
