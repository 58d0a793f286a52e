#pragma once
// A test store used by an ordinary user, as on a desktop: uid 65534 owns the test's home, state
// folder and sources and the volume with the store, finds the volume by its UUID link as udev gives
// it, and runs the built executable himself. Made after the store and the sources; needs root.
// When it ends, his attachment is let go and a UUID link it made is removed.

#include "tests/support/GeciciOrtam.h"
#include "tests/support/Program.h"
#include "tests/support/TestDepo.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>

class KullaniciDeposu {
public:
    static constexpr uid_t uid = 65534;
    static constexpr gid_t gid = 65534;

    KullaniciDeposu(GeciciOrtam& ortam, TestDepo& depo);
    ~KullaniciDeposu();
    KullaniciDeposu(const KullaniciDeposu&) = delete;
    KullaniciDeposu& operator=(const KullaniciDeposu&) = delete;

    // Why the user cannot use the store here (for GTEST_SKIP), or none.
    const std::optional<QString>& neden() const { return neden_; }

    // The built executable with `argumanlar`, run as the user, with the variables `ortam` set.
    ProgramSonucu ombrel(const QStringList& argumanlar,
                         const QHash<QString, std::optional<QString>>& ortam = {}) const;
    // Any program as the user.
    ProgramSonucu calistir(const QString& program, const QStringList& argumanlar) const;
    // Gives the user what root made below the test's folder since (new sources, scripts).
    void sahiplen(const QString& yol) const;
    // The dated copies as the user lists them (`--ac`, `--kopyalar`, `--kapat`), or the failure's text.
    QStringList kopyalar() const;
    // What the user reads at `yol` (in a copy: with the store attached), or "<missing>".
    QByteArray oku(const QString& yol) const;

private:
    GeciciOrtam& ortam_;
    QString bag_;
    bool bagYapildi_ = false;
    std::optional<QString> neden_;
};
