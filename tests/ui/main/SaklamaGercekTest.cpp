// Thinning after two real backups made minutes apart within one hour, with files deleted between
// them: the Restore page still shows the deleted files in the older copy. Needs root for the loop
// volume; runs offscreen.

#include "ui/main/GeriYukleGorunumu.h"

#include "core/Dosya.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/Program.h"
#include "tests/support/TestDepo.h"
#include "tests/ui/main/YedekliDepo.h"
#include "tests/support/TestGrubu.h"
#include "ui/main/DugumModeli.h"

#include <QDateTime>
#include <QFile>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

// A real store on a loop volume and backup runs of the executable.
OMBREL_TEST_GRUBU(SaklamaGercekTest, "root");
TEST(SaklamaGercekTest, RestorePageFindsFilesDeletedBetweenTwoBackupsOfOneHour) {
    GeciciOrtam ortam;
    for (const char* ad : {"kalan.txt", "silinen.txt", "alt/giden.txt"})
        ortam.dosya(QStringLiteral("ev/Belgeler/") + QLatin1String(ad), QByteArray(ad) + "\n");
    Ayarlar a;
    a.kaynaklar = {ortam.yol("ev/Belgeler")};
    a.otomatikCikar = false;
    a.seyrelt = true;
    TestDepo depo(ortam, a);
    TEST_DEPOSU_YOKSA_ATLA(depo);

    const qint64 ilk = (QDateTime::currentSecsSinceEpoch() / 3600 - 2) * 3600 + 600;
    ASSERT_EQ(ombrel({"--yedekle"}, {{"OMBREL_SAAT", QString::number(ilk)}}).kod, 0)
        << Dosya::oku(Yol::gunluk())->toStdString();
    QFile::remove(ortam.yol("ev/Belgeler/silinen.txt"));
    QFile::remove(ortam.yol("ev/Belgeler/alt/giden.txt"));
    ASSERT_EQ(ombrel({"--yedekle"}, {{"OMBREL_SAAT", QString::number(ilk + 240)},
                                     {"OMBREL_CEVAP", QStringLiteral("yedekle")}})
                  .kod,
              0)
        << Dosya::oku(Yol::gunluk())->toStdString();

    ASSERT_EQ(ombrel({"--ac"}).kod, 0);
    auto m = testModeli();
    m->kopyalarYenile();
    m->isleriBekle();
    ASSERT_EQ(m->kopyalar().size(), 2) << m->kopyalar().join(' ').toStdString();
    GeriYukleGorunumu sayfa(*m);
    sayfa.resize(1100, 700);
    sayfa.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sayfa));
    DugumModeli* model = sayfa.agacModeli();

    // The older copy, one step back from the newest, lists the deleted files.
    sayfa.kaydir(-1);
    const QString eski = m->kopyalar().front();
    ASSERT_EQ(sayfa.kopya(), eski);
    ASSERT_TRUE(bekle([&] { return model->kopya() == eski && model->kokHazir(); }));
    auto* agac = sayfa.findChild<QTreeView*>(QStringLiteral("agac"));
    ASSERT_NE(agac, nullptr);
    const auto cocuklar = [&](const QString& id) {
        const QModelIndex i = model->bul(id);
        EXPECT_TRUE(i.isValid()) << id.toStdString();
        agac->expand(i);
        EXPECT_TRUE(bekle([&] { return model->dugum(i)->okundu(); })) << id.toStdString();
        QStringList r;
        for (int k = 0; k < model->rowCount(i); ++k)
            r << model->index(k, 0, i).data(Qt::AccessibleTextRole).toString();
        return r;
    };
    const QStringList belgeler = cocuklar(QStringLiteral("Belgeler"));
    EXPECT_TRUE(belgeler.contains(QStringLiteral("silinen.txt"))) << belgeler.join(' ').toStdString();
    EXPECT_TRUE(cocuklar(QStringLiteral("Belgeler/alt")).contains(QStringLiteral("giden.txt")));

    m.reset();
    ombrel({"--kapat"});
}
