/*
 * Checks a login password in one PAM transaction under the service name "dravik-ombrel". PAM calls
 * konusma() back during authentication, and the password reaches it through the data pointer in
 * pam_conv, so that buffer must stay alive and unchanged until pam_end().
 */
#include "platform/SahipDogrulama.h"

#include <QByteArray>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <security/pam_appl.h>
#include <unistd.h>

namespace GirisParolasi {

namespace {

// Answers every hidden prompt with the password and every other message with nothing.
int konusma(int n, const struct pam_message** iletiler, struct pam_response** cevaplar, void* veri) {
    if (n <= 0 || n > PAM_MAX_NUM_MSG) return PAM_CONV_ERR;
    // PAM takes over this array and the strings in it and releases them with free(), so they must
    // not come from new. Zeroed entries mean "no answer".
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

bool denetle(const QString& kullanici, const QString& parola) {
    QByteArray p = parola.toUtf8();
    const QByteArray k = kullanici.toLocal8Bit();
    const pam_conv c{&konusma, p.data()};
    pam_handle_t* h = nullptr;
    int r = ::pam_start("dravik-ombrel", k.constData(), &c, &h);
    if (r == PAM_SUCCESS) r = ::pam_authenticate(h, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    // A correct password is not enough: this step can still refuse the account, for example an
    // expired one.
    if (r == PAM_SUCCESS) r = ::pam_acct_mgmt(h, PAM_SILENT);
    if (h) ::pam_end(h, r);
    // The password does not stay in this process's memory longer than needed.
    std::memset(p.data(), 0, size_t(p.size()));
    return r == PAM_SUCCESS;
}

QString kullanici() {
    const passwd* p = ::getpwuid(::getuid());
    return p ? QString::fromLocal8Bit(p->pw_name) : QString();
}

} // namespace GirisParolasi
