#pragma once
// A second local user made for one test (another person on the same computer, e.g. one who can
// write a shared disk's top folder): added with useradd under a fresh name, without a home folder
// or a login, and removed when the object ends (a key it added to a volume goes with the volume's
// unmount). Needs root; `neden()` tells why it cannot be made (callers GTEST_SKIP).

#include "core/Komut.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>

class DenemeKullanici {
public:
    DenemeKullanici();
    ~DenemeKullanici();
    DenemeKullanici(const DenemeKullanici&) = delete;
    DenemeKullanici& operator=(const DenemeKullanici&) = delete;

    // Why the user could not be made (not root, no useradd), or none.
    const std::optional<QString>& neden() const { return neden_; }
    QString ad() const { return ad_; }
    uid_t uid() const { return uid_; }
    gid_t gid() const { return gid_; }

    // Runs the shell text `betik` as this user (setpriv, no other group, HOME in /tmp), with `girdi`
    // on standard input and the variables `ortam` ("NAME=value") set.
    Sonuc calistir(const QString& betik, const QStringList& ortam = {}, const QString& girdi = {}) const;

private:
    QString ad_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    std::optional<QString> neden_;
};
