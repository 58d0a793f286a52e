// The agent seam on the platform's agent service: the test-mode guard, installing and removing
// through the service, and one run started by the service manager or, without one, directly.

#include "app/AjanDenetimi.h"

#include "core/Yol.h"
#include "platform/fake/KayitAjanServisi.h"
#include "tests/support/GeciciOrtam.h"

#include <QFile>
#include <QRegularExpression>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(AjanDenetimiTest, TestRunsKeepOffTheAgentUnlessAskedUnderAnotherIdentifier) {
    GeciciOrtam ortam;
    KayitAjanServisi servis;
    ServisAjanDenetimi ajan(servis);
    // In test mode, and this build has the product's own identifier.
    ASSERT_EQ(Yol::kimlik(), QStringLiteral("com.dravik.ombrel"));
    EXPECT_FALSE(ajan.dokunulur());
    ortam.ayarla("OMBREL_AJAN_DENE", QStringLiteral("1"));
    EXPECT_FALSE(ajan.dokunulur());
    // Outside test mode always.
    ortam.ayarla("OMBREL_DURUM", std::nullopt);
    EXPECT_TRUE(ajan.dokunulur());
    EXPECT_FALSE(ajan.hazir());
    ajan.hazirOldu();
    EXPECT_TRUE(ajan.hazir());
}

TEST(AjanDenetimiTest, InstallRemoveAndStartGoThroughTheServiceManager) {
    GeciciOrtam ortam;
    KayitAjanServisi servis;
    ServisAjanDenetimi ajan(servis);
    const QString etiket = Yol::ajanEtiketi();
    EXPECT_FALSE(ajan.kurulu());
    EXPECT_EQ(ajan.kur(), std::nullopt);
    EXPECT_TRUE(ajan.kurulu());
    EXPECT_EQ(ajan.baslat().kod, 0);
    ajan.kaldir();
    EXPECT_FALSE(ajan.kurulu());
    EXPECT_EQ(servis.cagrilar.filter(QRegularExpression("^(yukle|baslat|bosalt) ")),
              (QStringList{"yukle " + etiket, "baslat " + etiket, "bosalt " + etiket}));

    // A job the manager cannot start is not installed; a failed load gives its words.
    servis.isler[etiket] = AjanIsi{etiket, true, false};
    EXPECT_FALSE(ajan.kurulu());
    servis.isler.clear();
    servis.yuklemeSonucu = {1, QStringLiteral("  Failed to reload.\n")};
    EXPECT_EQ(ajan.kur(), QStringLiteral("Failed to reload."));
    // The installer, when given, decides instead.
    ajan.kurucu = [] { return std::optional<QString>(QStringLiteral("unit files not written")); };
    EXPECT_EQ(ajan.kur(), QStringLiteral("unit files not written"));
}

TEST(AjanDenetimiTest, WithoutAManagerOneRunStartsDetachedInItsOwnSession) {
    GeciciOrtam ortam;
    KayitAjanServisi servis;
    servis.yonetici = false;
    ServisAjanDenetimi ajan(servis);
    // The run tells through a FIFO what it was given and which session it is in; reading it waits
    // for the run.
    const QString fifo = ortam.yol("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ajan.program = ortam.dosya("ajan.sh", "#!/bin/sh\necho \"$1 $$ $(ps -o sid= -p $$)\" > \"$0.fifo\"\n");
    QFile::rename(fifo, ajan.program + ".fifo");
    QFile::setPermissions(ajan.program,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(ajan.baslat().kod, 0);
    QFile f(ajan.program + ".fifo");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList alanlar = QString::fromUtf8(f.readAll()).simplified().split(' ');
    ASSERT_EQ(alanlar.size(), 3);
    EXPECT_EQ(alanlar[0], QStringLiteral("--ajan"));
    EXPECT_EQ(alanlar[1], alanlar[2]) << "not the leader of a session of its own";
    EXPECT_FALSE(servis.cagrilar.filter(QStringLiteral("baslat")).size());

    // A program that cannot start says why.
    ajan.program = ortam.yol("yok");
    const Sonuc s = ajan.baslat();
    EXPECT_EQ(s.kod, 127);
    EXPECT_FALSE(s.cikti.isEmpty());
}
