// Folders walked by descriptor: items deeper than the system's whole-path limit are read, listed,
// renamed and reached by a child process, and symbolic links on the way are handled as asked.

#include "platform/DosyaSistemi.h"
#include "platform/Klasor.h"
#include "platform/YolKodu.h"
#include "tests/support/GeciciOrtam.h"

#include <climits>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Creates `derinlik` folders of `ad` below `kok` by descriptor and gives the path below `kok`.
QString derinKlasor(const QString& kok, const QString& ad, int derinlik) {
    int fd = ::open(YolKodu::bayt(kok).constData(), O_RDONLY | O_DIRECTORY);
    QStringList parcalar;
    for (int i = 0; i < derinlik && fd >= 0; ++i) {
        ::mkdirat(fd, YolKodu::bayt(ad).constData(), 0755);
        const int alt = ::openat(fd, YolKodu::bayt(ad).constData(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = alt;
        parcalar << ad;
    }
    if (fd >= 0) ::close(fd);
    return parcalar.join('/');
}

} // namespace

TEST(KlasorTest, ItemsBeyondTheWholePathLimitAreReachedOneFolderAtATime) {
    GeciciOrtam t; // removes what QTemporaryDir cannot: trees past PATH_MAX, names that are not UTF-8
    const QString ad = QString(200, QLatin1Char('d'));
    const QString goreli = derinKlasor(t.kok(), ad, 25);
    const QString derin = t.kok() + '/' + goreli;
    ASSERT_GT(YolKodu::bayt(derin).size(), PATH_MAX);
    struct stat s {};
    ASSERT_NE(::lstat(YolKodu::bayt(derin).constData(), &s), 0) << "the system takes such a path whole";

    Klasor k = Klasor::ac(derin);
    ASSERT_TRUE(k.acik()) << k.hata();
    EXPECT_FALSE(k.durum("a"));
    Klasor yeni = Klasor::ac(derin + "/yeni/alt", true);
    ASSERT_TRUE(yeni.acik()) << yeni.hata();
    EXPECT_TRUE(DosyaSistemi::durum(derin + "/yeni/alt")->klasor);
    EXPECT_FALSE(DosyaSistemi::tasi(derin + "/yeni", derin + "/tasindi"));
    EXPECT_EQ(k.adlar().value_or(QStringList()), QStringList{"tasindi"});
    EXPECT_TRUE(DosyaSistemi::Taban(t.kok()).durum(goreli + "/tasindi/alt"));

    // A child process reaches it by the short path, for as long as the folder is held open.
    const QByteArray cocuk = YolKodu::bayt(k.cocukYolu("tasindi"));
    ASSERT_LT(cocuk.size(), 64);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/usr/bin/touch", "touch", (cocuk + "/dokunuldu").constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int durum = 0;
    ::waitpid(pid, &durum, 0);
    EXPECT_EQ(WEXITSTATUS(durum), 0);
    EXPECT_TRUE(k.alt("tasindi", Klasor::Bag::yasak).durum("dokunuldu"));
}

TEST(KlasorTest, LinksOnTheWayAreFollowedAsAsked) {
    GeciciOrtam t; // removes what QTemporaryDir cannot: trees past PATH_MAX, names that are not UTF-8
    const QByteArray kokB = YolKodu::bayt(t.kok());
    auto kok = [&](const char* alt) { return (kokB + alt); };
    ASSERT_EQ(::mkdir(kok("/taban").constData(), 0755), 0);
    ASSERT_EQ(::mkdir(kok("/taban/ic").constData(), 0755), 0);
    ASSERT_EQ(::mkdir(kok("/dis").constData(), 0755), 0);
    ASSERT_EQ(::symlink("ic", kok("/taban/icBag").constData()), 0);
    ASSERT_EQ(::symlink(kok("/taban/ic").constData(), kok("/taban/mutlakIcBag").constData()), 0);
    ASSERT_EQ(::symlink("../dis", kok("/taban/disBag").constData()), 0);
    ASSERT_EQ(::symlink("yok", kok("/taban/kirik").constData()), 0);
    const Klasor taban = Klasor::ac(t.kok() + "/taban");
    ASSERT_TRUE(taban.acik());
    struct Durum {
        const char* yol;
        Klasor::Bag bag;
        int hata; // 0: opens
    } const durumlar[] = {
        {"ic", Klasor::Bag::yasak, 0},          {"icBag", Klasor::Bag::yasak, ENOTDIR},
        {"icBag", Klasor::Bag::icinde, 0},      {"mutlakIcBag", Klasor::Bag::icinde, 0},
        {"disBag", Klasor::Bag::icinde, EXDEV}, {"disBag", Klasor::Bag::izle, 0},
        {"kirik", Klasor::Bag::izle, ENOENT},   {"yok/alt", Klasor::Bag::izle, ENOENT},
    };
    for (const Durum& d : durumlar) {
        const Klasor k = taban.alt(d.yol, d.bag);
        EXPECT_EQ(k.acik(), d.hata == 0) << d.yol;
        EXPECT_EQ(k.hata(), d.hata) << d.yol;
    }
    // A name that is not UTF-8 is listed and opened as the bytes it has.
    ASSERT_EQ(::mkdir(kok("/taban/ic/caf\xe9").constData(), 0755), 0);
    const Klasor ic = taban.alt("ic", Klasor::Bag::yasak);
    ASSERT_EQ(ic.adlar().value_or(QStringList()).size(), 1);
    const QString ad = ic.adlar()->first();
    EXPECT_EQ(YolKodu::bayt(ad), QByteArray("caf\xe9"));
    EXPECT_TRUE(ic.alt(ad, Klasor::Bag::yasak).acik());
    EXPECT_TRUE(ic.durum(ad)->klasor);
}
