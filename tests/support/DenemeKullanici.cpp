/*
 * Makes a throwaway system user and runs shell scripts under its ids. The constructor either fills
 * `ad_`, `uid_` and `gid_` or leaves a reason in `neden_`. A non-empty `ad_` means that there is a
 * user to remove, which is what the destructor goes by.
 */
#include "tests/support/DenemeKullanici.h"
#include "tests/support/TestGrubu.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <pwd.h>
#include <unistd.h>

namespace {

const QString useradd = QStringLiteral("/usr/sbin/useradd");
const QString userdel = QStringLiteral("/usr/sbin/userdel");

} // namespace

DenemeKullanici::DenemeKullanici() {
    if (::geteuid() != 0) {
        neden_ = QStringLiteral("making a second user needs root");
        return;
    }
    if (!QFileInfo(useradd).isExecutable() || !QFileInfo(userdel).isExecutable()) {
        neden_ = QStringLiteral("useradd/userdel are not installed");
        return;
    }
    gercekIsDenetimi("a second user");
    // A fresh name: tests running side by side each make their own.
    ad_ = QStringLiteral("ombt%1").arg(QRandomGenerator::system()->generate() % 100000000u, 8, 10,
                                       QLatin1Char('0'));
    Sonuc s = komut(useradd, {QStringLiteral("-M"), QStringLiteral("-N"), QStringLiteral("-s"),
                              QStringLiteral("/usr/sbin/nologin"), QStringLiteral("--"), ad_});
    // getpwnam answers from storage that later lookups reuse, so only the two ids are copied out,
    // at once.
    const passwd* p = s.kod == 0 ? ::getpwnam(ad_.toLocal8Bit().constData()) : nullptr;
    if (!p) {
        // This also covers a useradd that ended with 0 but whose user cannot be looked up; the
        // text then shows code 0.
        neden_ = QStringLiteral("useradd failed (%1): %2").arg(s.kod).arg(s.cikti.trimmed());
        // Without this the destructor would run userdel for a user that was never made.
        ad_.clear();
        return;
    }
    uid_ = p->pw_uid;
    gid_ = p->pw_gid;
}

DenemeKullanici::~DenemeKullanici() {
    if (ad_.isEmpty()) return;
    komut(userdel, {QStringLiteral("--"), ad_});
}

// Call it only when `neden()` is empty: until the user is made both ids are 0, which is root. env
// takes its assignments in order, so a "HOME=..." in `ortam` wins over /tmp.
Sonuc DenemeKullanici::calistir(const QString& betik, const QStringList& ortam, const QString& girdi) const {
    QStringList a{QStringLiteral("--reuid=%1").arg(uid_), QStringLiteral("--regid=%1").arg(gid_),
                  QStringLiteral("--clear-groups"),       QStringLiteral("--"),
                  QStringLiteral("/usr/bin/env"),         QStringLiteral("HOME=/tmp")};
    a << ortam << QStringLiteral("/bin/sh") << QStringLiteral("-c") << betik;
    return komut(QStringLiteral("/usr/bin/setpriv"), a, girdi);
}
