/*
 * Runs the updater end to end and part by part against a throwaway install prefix and a feed on
 * the loopback interface. Whole updates go through the built executable and are judged by exit
 * code, printed stages and a before-and-after snapshot of the prefix. Waiting, crash recovery and
 * logging drive the engine inside the test process, because they need its signals and replaceable
 * steps. The remaining cases call the feed reader, the archive checks and the unpacking directly
 * with hand-made input. The fixture packs a new tree, signs it with a fresh key and publishes it;
 * a table case changes one thing before that run, so tree and fields are reset between cases.
 */
#include "app/update/GuncellemeAkisi.h"
#include "app/update/GuncellemeArsivi.h"
#include "app/update/Guncelleyici.h"
#include "core/Dosya.h"
#include "core/Json.h"
#include "core/Kilit.h"
#include "core/Komut.h"
#include "core/Yol.h"
#include "platform/Paket.h"
#include "platform/Takas.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/Program.h"
#include "tests/support/TestGrubu.h"
#include "tests/support/YerelHttp.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QUrl>
#include <QScopeGuard>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <openssl/evp.h>
#include <sys/stat.h>

namespace {

// An Ed25519 key pair made for the test.
class TestAnahtari {
public:
    // Ed25519 takes no parameters beyond its name. The deleter handed over here frees the key pair
    // together with the object.
    TestAnahtari() : k_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {}
    // n carries the buffer's capacity in and the written length out. The 32 raw bytes become 44
    // base64 characters, the form in which bilgi puts the key into Info.json.
    QString acik() const {
        unsigned char ham[32];
        size_t n = sizeof ham;
        EVP_PKEY_get_raw_public_key(k_.get(), ham, &n);
        return QString::fromLatin1(
            QByteArray(reinterpret_cast<char*>(ham), static_cast<qsizetype>(n)).toBase64());
    }
    // Ed25519 signs a whole message in one call, so no digest is named in the init and the data
    // goes to EVP_DigestSign at once instead of through update steps. The 64-byte signature
    // becomes 88 base64 characters and does not depend on the key object afterwards.
    QString imzala(const QByteArray& veri) const {
        std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> c(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        unsigned char imza[64];
        size_t n = sizeof imza;
        EVP_DigestSignInit(c.get(), nullptr, nullptr, nullptr, k_.get());
        EVP_DigestSign(c.get(), imza, &n, reinterpret_cast<const unsigned char*>(veri.constData()),
                       static_cast<size_t>(veri.size()));
        return QString::fromLatin1(
            QByteArray(reinterpret_cast<char*>(imza), static_cast<qsizetype>(n)).toBase64());
    }

private:
    // Sole owner of the key pair, which makes the class movable but not copyable.
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> k_;
};

// Builds the Info.json of old and new prefixes alike, and also the bytes a test expects to find
// installed. That comparison works because QJsonObject writes its keys in sorted order, so equal
// arguments give equal bytes.
QByteArray bilgi(const QString& surum, const QString& yapi, const QString& anahtar) {
    QJsonObject o{{"CFBundleIdentifier", "com.dravik.ombrel.guncelleme"},
                  {"CFBundleShortVersionString", surum},
                  {"CFBundleVersion", yapi},
                  {"SUFeedURL", ""},
                  {"SUPublicEDKey", anahtar}};
    return QJsonDocument(o).toJson();
}

// Everything below a folder, one line per item: path, kind, mode and content or link target.
QStringList agac(const QString& kok) {
    QStringList r;
    // Hidden lists dot names and System lists broken links and FIFOs, so leftovers of these kinds
    // show up in a snapshot too. Links are listed but not entered, as FollowSymlinks is not given.
    QDirIterator it(kok, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString yol = it.next();
        // lstat describes a link itself, where stat would describe its target.
        struct stat st {};
        ::lstat(QFile::encodeName(yol).constData(), &st);
        // The octal number holds the type bits as well as the permissions: a regular file of mode
        // 0755 appears as 100755, so a change of kind shows even when the permissions stay.
        QString satir = yol.mid(kok.size()) + QStringLiteral(" %1 ").arg(st.st_mode, 0, 8);
        if (S_ISLNK(st.st_mode)) {
            // Qt returns the target as an absolute path. That is no problem while the snapshots
            // compared are of the same root.
            satir += QFile::symLinkTarget(yol);
        } else if (S_ISREG(st.st_mode)) {
            QFile f(yol);
            f.open(QIODevice::ReadOnly);
            // The digest stands for the content, which keeps a failed comparison readable and
            // still shows a single changed byte.
            satir += QString::fromLatin1(
                QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
        }
        r << satir;
    }
    // The iterator promises no order, so two snapshots of one tree are comparable only once
    // sorted.
    r.sort();
    return r;
}

// Reads without text conversion, as archives need. A file that cannot be opened reads as empty, so
// a comparison with expected bytes fails there.
QByteArray okuHam(const QString& yol) {
    QFile f(yol);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Makes a feed of two items: a fixed build 0, which is below the installed build 1, and the offer
// described by the arguments. The order of the arg calls matters, since each fills the lowest
// markers left: the first takes %1 to %3 together, then the length goes to %4 and the signature to
// %5.
QString akisXml(const QString& surum, const QString& gorunen, const QString& url, qint64 uzunluk,
                const QString& imza) {
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <title>Dravik Ombrel</title>
    <item>
      <title>Version 0.9</title>
      <sparkle:version>0</sparkle:version>
      <enclosure url="http://127.0.0.1:1/eski.tar.gz" length="10" sparkle:edSignature="AAAA"/>
    </item>
    <item>
      <title>Version %2</title>
      <sparkle:version>%1</sparkle:version>
      <sparkle:shortVersionString>%2</sparkle:shortVersionString>
      <enclosure url="%3" length="%4" type="application/octet-stream" sparkle:edSignature="%5"/>
    </item>
  </channel>
</rss>
)")
        .arg(surum, gorunen, url)
        .arg(uzunluk)
        .arg(imza);
}

// Whole updates of an installed prefix through runs of the executable.
OMBREL_TEST_GRUBU(GuncellemeTest, "slow");

// An installed prefix (version 1.0, build 1) and a loopback feed offering build 2 as a signed archive
// of a new prefix. Each case changes one thing before the update runs.
class GuncellemeTest : public ::testing::Test {
public: // the cases of a table change the fixture through lambdas
    // Declared first because the paths below are initialised from it, in order of declaration. It
    // is also destroyed last, after the server and the key.
    GeciciOrtam ortam;
    TestAnahtari anahtar;
    YerelHttp sunucu;
    // The parent folder holds nothing but the prefix, so whatever an update leaves beside the
    // prefix is visible to yanindakiler.
    QString kurulum = ortam.yol("kurulum");
    QString onek = kurulum + QStringLiteral("/Dravik Ombrel");
    QString yeniAgac = ortam.yol("yeni");

    // What goes on the feed; a case may change any of it before `calistir`.
    QString surum = QStringLiteral("2");
    // Added to the true size for the length the feed states. With a 5000-byte archive, 7 makes the
    // feed say 5007 and the download looks cut short; -7 makes it say 4993 and the download looks
    // too long.
    qint64 uzunlukFarki = 0;
    // A null string is a value here and publishes the offer without a signature, while nullopt has
    // one computed from the body at publishing time.
    std::optional<QString> imza;  // none: the archive's true signature
    std::optional<QString> adres; // none: the archive on the loopback server
    // paketle replaces the body alone. Other fields a case has set stay until the whole answer is
    // reset.
    YerelHttp::Yanit arsivYaniti;

    // Besides the framework's call before each test, table tests call this again for every case.
    // It writes files over old ones but deletes none, so those tests remove the new tree first. A
    // skip here also skips the test body.
    void SetUp() override {
        if (!sunucu.calisiyor()) GTEST_SKIP() << "no loopback socket";
        ortam.dosya("kurulum/Dravik Ombrel/bin/dravik-ombrel", "#!/bin/sh\necho '1.0 (1)'\n");
        ortam.dosya("kurulum/Dravik Ombrel/share/dravik-ombrel/Info.json", bilgi("1.0", "1", anahtar.acik()));
        // eski.so exists only in the old version and yeni.so only in the new one, so a merge of
        // the two folders can be told from an exchange. The desktop file lies outside the
        // application's own folders and has to survive.
        ortam.dosya("kurulum/Dravik Ombrel/lib/dravik-ombrel/eski.so", "eski");
        ortam.dosya("kurulum/Dravik Ombrel/share/applications/baska.desktop", "not ours");
        QFile::setPermissions(onek + "/bin/dravik-ombrel",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A shell script is enough for the new program: an update starts the new version once, and
        // the script's exit status decides whether it counts as starting.
        ortam.dosya("yeni/bin/dravik-ombrel", "#!/bin/sh\necho '2.0 (2)'\n");
        QFile::setPermissions(yeniAgac + "/bin/dravik-ombrel",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ortam.dosya("yeni/share/dravik-ombrel/Info.json", bilgi("2.0", "2", anahtar.acik()));
        ortam.dosya("yeni/share/dravik-ombrel/CHANGELOG.md", "# Changelog\n\n## [2.0]\n- new\n");
        ortam.dosya("yeni/lib/dravik-ombrel/yeni.so", "yeni");
    }

    // Packs the new tree with tar (extra arguments before the members) and serves it.
    void paketle(const QStringList& ekler = {}, const QStringList& uyeler = {"bin", "lib", "share"}) {
        const QString arsiv = ortam.yol("arsiv.tar.gz");
        QFile::remove(arsiv);
        // The -C comes before the members, so their names are stored relative to the tree, as
        // bin/..., and not with the temporary path in front.
        Sonuc s = komut(QStringLiteral("/usr/bin/tar"),
                        QStringList{"-czf", arsiv, "-C", yeniAgac} + ekler + uyeler);
        // A tar failure marks the test failed but returns from this helper alone; the body then
        // keeps its earlier bytes.
        ASSERT_EQ(s.kod, 0) << s.cikti.toStdString();
        arsivYaniti.govde = okuHam(arsiv);
    }

    // Runs one update in a child process, with the prefix, the feed and the time limit given by
    // environment variables. The exit codes the tests rely on are 0 for installed, 1 for refused
    // or failed, 2 for out of time and 3 for nothing newer.
    ProgramSonucu calistir(const QString& akis, const QString& sure = QStringLiteral("60")) {
        return ombrel({"--guncelleme-dene"},
                      {{"OMBREL_ONEK", onek}, {"OMBREL_FEED", akis}, {"OMBREL_GUNCELLEME_SN", sure}});
    }

    // Publishes archive and feed from the fields as they stand now, then runs the update. Build 2
    // is shown as 2.0, other numbers as themselves.
    ProgramSonucu yayinlaVeCalistir() {
        sunucu.koy("/arsiv.tar.gz", arsivYaniti);
        const QByteArray& g = arsivYaniti.govde;
        // Without a preset signature the body is signed here, after the case has changed it. A
        // case that wants body and signature to disagree must therefore sign first and change the
        // body afterwards.
        sunucu.koy("/akis.xml", {akisXml(surum, surum == "2" ? "2.0" : surum,
                                         adres.value_or(sunucu.adres("/arsiv.tar.gz")),
                                         g.size() + uzunlukFarki, imza.value_or(anahtar.imzala(g)))
                                     .toUtf8()});
        return calistir(sunucu.adres("/akis.xml"));
    }

    // Nothing but the prefix beside it: no preparation folder left behind.
    QStringList yanindakiler() const {
        // Hidden is needed because the update's journal has a name that starts with a dot.
        return QDir(kurulum).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

} // namespace

TEST_F(GuncellemeTest, ANewerVersionReplacesTheApplicationsPartsAndNothingElse) {
    paketle();
    ProgramSonucu r = yayinlaVeCalistir();
    EXPECT_EQ(r.kod, 0) << r.cikti.toStdString() << r.hata.toStdString();
    // The whole output is compared, so a stage that is skipped, repeated or out of order fails as
    // well.
    EXPECT_EQ(QString::fromUtf8(r.cikti),
              "denetleniyor\nbulundu 2.0 (2)\nindiriliyor\naçılıyor\nkuruluyor\nkuruldu\n");
    // Equal bytes show that the information file is the new version's own and was not rewritten on
    // the way.
    EXPECT_EQ(okuHam(onek + "/share/dravik-ombrel/Info.json"), bilgi("2.0", "2", anahtar.acik()));
    EXPECT_TRUE(QFile::exists(onek + "/lib/dravik-ombrel/yeni.so"));
    EXPECT_FALSE(QFile::exists(onek + "/lib/dravik-ombrel/eski.so")); // the old version is gone
    EXPECT_TRUE(QFileInfo(onek + "/bin/dravik-ombrel").isExecutable());
    EXPECT_EQ(okuHam(onek + "/share/applications/baska.desktop"), "not ours"); // not the application's
    EXPECT_EQ(yanindakiler(), QStringList{"Dravik Ombrel"});
}

TEST_F(GuncellemeTest, NoNewerVersionEndsWithThree) {
    paketle();
    const QStringList once = agac(onek);
    // The installed build is 1. The offers are the same number, the same number written with a
    // zero part, and a lower one; none of them is above it.
    for (const char* s : {"1", "1.0", "0.9"}) {
        surum = QString::fromLatin1(s);
        ProgramSonucu r = yayinlaVeCalistir();
        EXPECT_EQ(r.kod, 3) << s << r.cikti.toStdString();
        EXPECT_EQ(QString::fromUtf8(r.cikti), "denetleniyor\ngüncelleme yok\n") << s;
    }
    EXPECT_EQ(agac(onek), once);
    // The archive was on the server in all three rounds, so the count of zero shows that the
    // decision is taken from the feed alone.
    EXPECT_EQ(sunucu.istekSayisi("/arsiv.tar.gz"), 0);
}

// An update run as root takes no setuid bit or open mode from the archive: folders 0755, files
// 0755 or 0644.
TEST_F(GuncellemeTest, AnUpdateTakesNoSetuidBitOrOpenModeFromTheArchive) {
    ortam.dosya("yeni/lib/dravik-ombrel/yardimci", "#!/bin/sh\n");
    ortam.dosya("yeni/lib/dravik-ombrel/acik/veri", "x");
    ::chmod(QFile::encodeName(yeniAgac + "/lib/dravik-ombrel/yardimci").constData(), 06777);
    ::chmod(QFile::encodeName(yeniAgac + "/lib/dravik-ombrel/acik").constData(), 01777);
    ::chmod(QFile::encodeName(yeniAgac + "/lib/dravik-ombrel/acik/veri").constData(), 0666);
    // Packed after the mode changes, because tar records the modes it finds at this moment.
    paketle();
    ProgramSonucu r = yayinlaVeCalistir();
    ASSERT_EQ(r.kod, 0) << r.cikti.toStdString() << r.hata.toStdString();
    // Modes are set, not merely narrowed: 06777 drops to 0755 and 0666 to 0644, but the new
    // program, packed with 0700 for its owner alone, rises to 0755. Whether a file ends at 0755 or
    // 0644 follows from its being executable.
    struct {
        const char* yol;
        mode_t kip;
    } const beklenen[] = {
        {"/lib/dravik-ombrel/yardimci", 0755},    {"/lib/dravik-ombrel/acik", 0755},
        {"/lib/dravik-ombrel/acik/veri", 0644},   {"/bin/dravik-ombrel", 0755},
        {"/share/dravik-ombrel/Info.json", 0644},
    };
    for (const auto& b : beklenen) {
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(onek + b.yol).constData(), &st), 0) << b.yol;
        // The mask keeps the permissions with the setuid, setgid and sticky bits and drops the
        // file type.
        EXPECT_EQ(st.st_mode & 07777, b.kip) << b.yol;
    }
}

namespace {

// The engine of the window application, run to one of `hedef`'s stages (a hung engine fails the
// test after a minute).
Guncelleyici::Asama bekle(Guncelleyici& motor, std::initializer_list<Guncelleyici::Asama> hedef) {
    // The stage may have been reached before this call. Its signal would then not come again, and
    // the loop would run until the timer ends it.
    if (std::find(hedef.begin(), hedef.end(), motor.asama()) != hedef.end()) return motor.asama();
    QEventLoop dongu;
    QTimer emniyet;
    QObject::connect(&emniyet, &QTimer::timeout, &dongu, &QEventLoop::quit);
    // The loop is the context object of the connection, so the lambda, which refers to this
    // function's locals, is disconnected when the loop goes out of scope.
    QObject::connect(&motor, &Guncelleyici::asamaDegisti, &dongu, [&](Guncelleyici::Asama a) {
        if (std::find(hedef.begin(), hedef.end(), a) != hedef.end()) dongu.quit();
    });
    emniyet.start(60000);
    dongu.exec();
    // After a time-out this is whatever stage the engine hangs in, so callers have to compare the
    // result and cannot take the return as success.
    return motor.asama();
}

} // namespace

// When the undo of a failed exchange fails too (or the process ends between two exchanges), nothing
// is deleted: the message names where the parts are, the preparation folder and the journal stay,
// and the next start puts the old version back whole.
TEST_F(GuncellemeTest, AFailedUndoDeletesNothingAndTheNextStartPutsTheOldVersionBack) {
    struct Durum {
        const char* ad;
        bool yeniBaslamaz; // the new version's start check fails, so the exchange is undone
        int cokmeAdimi;    // the exchange that "crashes": made, but reported failed; 0: none
    } const durumlar[] = {
        {"the new version does not start and no undo works", true, 0},
        {"a crash right after the second exchange", false, 2},
    };
    // The engine runs inside this process here, so the settings go into the test's own environment
    // instead of a child's.
    ortam.ayarla("OMBREL_ONEK", onek);
    // One snapshot serves both cases, because SetUp writes the same old prefix again and the
    // recovery at the end of each case has to return to it.
    const QStringList once = agac(onek);
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        QDir(yeniAgac).removeRecursively();
        // Restores the new tree, which the first case leaves with a program that exits with 1.
        SetUp();
        if (d.yeniBaslamaz) {
            ortam.dosya("yeni/bin/dravik-ombrel", "#!/bin/sh\nexit 1\n");
            QFile::setPermissions(yeniAgac + "/bin/dravik-ombrel", QFile::ReadOwner | QFile::ExeOwner);
        }
        paketle();
        sunucu.koy("/arsiv.tar.gz", arsivYaniti);
        const QByteArray& g = arsivYaniti.govde;
        sunucu.koy(
            "/akis.xml",
            {akisXml("2", "2.0", sunucu.adres("/arsiv.tar.gz"), g.size(), anahtar.imzala(g)).toUtf8()});
        ortam.ayarla("OMBREL_FEED", sunucu.adres("/akis.xml"));

        Guncelleyici::Ayar ayar = Guncelleyici::varsayilan();
        ayar.ertele = false;
        int ileri = 0;
        bool coktu = false;
        // Wraps the real exchange; an empty result means success and a text is the reason of a
        // failure. In the first case calls 1 to 3 go through, the new version fails its start
        // check, and call 4, the first of the undo, fails. In the second case call 2 is carried
        // out but reported as failed, and every later call fails.
        ayar.yerlestirme.degistir = [&](const QString& a, const QString& b) -> std::optional<QString> {
            if (coktu) return QStringLiteral("the disk went away");
            ++ileri;
            if (ileri > 3) return QStringLiteral("the disk went away"); // the undo of a failed start
            auto h = Takas::degistir(a, b);
            // The folders have changed places although the caller is told otherwise, so the
            // journal cannot be taken at its word about this step; recovery has to cope with that.
            if (!h && ileri == d.cokmeAdimi) {
                coktu = true; // made, but the process "ends" before it could write so
                return QStringLiteral("killed");
            }
            return h;
        };
        QString hata;
        {
            // The inner block destroys the engine before the recovery, so the next one has only
            // the disk to go by, as after a new start of the program.
            Guncelleyici motor(ayar);
            // Finding an update does not install it. The test answers the signal with kur, and
            // both connections have to exist before denetle starts the work.
            QObject::connect(&motor, &Guncelleyici::bulundu, [&] { motor.kur(); });
            QObject::connect(&motor, &Guncelleyici::basarisiz, [&](const QString& h) { hata = h; });
            motor.denetle();
            ASSERT_EQ(bekle(motor, {Guncelleyici::Asama::kuruldu, Guncelleyici::Asama::basarisiz}),
                      Guncelleyici::Asama::basarisiz);
        }
        EXPECT_TRUE(hata.contains("could not be put back whole")) << hata.toStdString();
        EXPECT_TRUE(hata.contains(onek + "/bin/dravik-ombrel")) << hata.toStdString();
        // Guards the test itself: the prefix must really be changed at this point, or the recovery
        // below would prove nothing.
        EXPECT_NE(agac(onek), once);
        // The old parts wait in the preparation folder beside the journal.
        QStringList yaninda = yanindakiler();
        // The three are the prefix, the preparation folder and the journal.
        ASSERT_EQ(yaninda.size(), 3) << yaninda.join(' ').toStdString();
        EXPECT_TRUE(yaninda.contains(".Dravik Ombrel.guncelleme.json"));
        EXPECT_TRUE(GuncellemeArsivi::yarimKaldi(onek));

        // The next start.
        { Guncelleyici sonraki(Guncelleyici::varsayilan()); }
        // Constructing an engine and dropping it is enough for the recovery; no check was started
        // and no event loop ran.
        EXPECT_EQ(agac(onek), once);
        EXPECT_EQ(yanindakiler(), QStringList{"Dravik Ombrel"});
        EXPECT_TRUE(Dosya::oku(Yol::gunluk()).value_or("").contains("Yarım kalan güncelleme toparlandı"));
    }
}

// The window application's engine logs a failed check; the command line's prints it instead.
TEST_F(GuncellemeTest, TheWindowApplicationsEngineLogsAFailedCheck) {
    sunucu.koy("/akis.xml", {"not a feed"});
    ortam.ayarla("OMBREL_ONEK", onek);
    ortam.ayarla("OMBREL_FEED", sunucu.adres("/akis.xml"));
    // Both engines meet the same bad feed, so the difference in the log comes from their settings.
    for (bool pencere : {false, true}) {
        SCOPED_TRACE(pencere);
        // The log is removed for each round, so a line written in one cannot satisfy the other.
        QFile::remove(Yol::gunluk());
        Guncelleyici motor(pencere ? Guncelleyici::pencereAyari() : Guncelleyici::varsayilan());
        motor.denetle();
        // bosta is waited for too, so a check that ends without an error fails the comparison at
        // once instead of after a minute.
        ASSERT_EQ(bekle(motor, {Guncelleyici::Asama::basarisiz, Guncelleyici::Asama::bosta}),
                  Guncelleyici::Asama::basarisiz);
        // Compared with the flag itself, which checks both directions: the line must be there for
        // the window's settings and absent for the default ones.
        EXPECT_EQ(Dosya::oku(Yol::gunluk())
                      .value_or("")
                      .contains("Güncelleme denetlenemedi: the update feed is not"),
                  pencere);
    }
}

// A new version that hangs in its start check is taken as not starting after the limit, and the old
// one comes back.
TEST_F(GuncellemeTest, ANewVersionThatHangsIsUndoneAfterTheLimit) {
    // exec turns the shell into the sleeper, so ending the started process leaves no sleeping
    // child behind.
    ortam.dosya("yeni/bin/dravik-ombrel", "#!/bin/sh\nexec sleep 600\n");
    QFile::setPermissions(yeniAgac + "/bin/dravik-ombrel", QFile::ReadOwner | QFile::ExeOwner);
    const QStringList once = agac(onek);
    GuncellemeArsivi::Yerlestirme y;
    // One second instead of the default keeps the test short; the same number returns in the
    // message checked below.
    y.baslamaSuresiSn = 1;
    // Calls the exchange directly, with no feed or archive. The returned text is the reason of the
    // failure; an empty result would mean the new version is in place.
    const auto h = GuncellemeArsivi::yerlestir(yeniAgac, onek, sistemCalistiricisi(), y);
    ASSERT_TRUE(h.has_value());
    EXPECT_TRUE(h->contains("did not answer within 1 s; the old one is back")) << h->toStdString();
    EXPECT_EQ(agac(onek), once);
    // The old version is back, so no journal may remain, or the next start would take the update
    // for an unfinished one.
    EXPECT_FALSE(QFileInfo::exists(GuncellemeArsivi::gunlukYolu(onek)));
}

// Every refused update ends with 1 and leaves the installed prefix exactly as it was.
TEST_F(GuncellemeTest, ARefusedUpdateLeavesThePrefixByteForByte) {
    // The cases with outside names aim at this path or at one of the same name beside the prefix.
    // Neither exists beforehand, so a file at either place can come only from unpacking.
    const QString disari = ortam.yol("disari");
    struct Durum {
        const char* ad;
        std::function<void(GuncellemeTest&)> hazirla;
        const char* neden; // a piece of the "HATA" line
    };
    const std::vector<Durum> durumlar = {
        {"signed by another key",
         [](GuncellemeTest& t) {
             t.paketle();
             // A well-formed signature over the right bytes, made by a key pair other than the one
             // named in Info.json.
             t.imza = TestAnahtari().imzala(t.arsivYaniti.govde);
         },
         "signature does not match"},
        {"unsigned", [](GuncellemeTest& t) { t.paketle(), t.imza = QString(); }, "not signed"},
        {"one byte changed after signing",
         [](GuncellemeTest& t) {
             t.paketle();
             // Signed before the change. Flipping one bit leaves the length as it was, so the
             // length check cannot be what refuses this archive.
             t.imza = t.anahtar.imzala(t.arsivYaniti.govde);
             t.arsivYaniti.govde[t.arsivYaniti.govde.size() / 2] ^= 1;
         },
         "signature does not match"},
        {"download cut short by the server",
         [](GuncellemeTest& t) {
             t.paketle();
             // Set before the body is shortened. For a 1000-byte archive this stays 1000 while 900
             // bytes are left to serve, and the feed says 900 + 100 = 1000. The signature is over
             // the full archive, so the early end of the transfer is the one fault.
             t.arsivYaniti.uzunluk = t.arsivYaniti.govde.size();
             t.imza = t.anahtar.imzala(t.arsivYaniti.govde);
             t.arsivYaniti.govde.chop(100);
             t.uzunlukFarki = 100;
         },
         ""},
        {"shorter than the feed says", [](GuncellemeTest& t) { t.paketle(), t.uzunlukFarki = 7; },
         "cut short"},
        {"longer than the feed says", [](GuncellemeTest& t) { t.paketle(), t.uzunlukFarki = -7; }, "longer"},
        {"not gzip", [](GuncellemeTest& t) { t.arsivYaniti.govde = "just some bytes"; }, "not a gzip"},
        {"name with ..",
         [&](GuncellemeTest& t) {
             t.ortam.dosya("yeni/x", "out");
             // -P keeps tar from stripping leading slashes and .. from names, which it would do by
             // default. The transform renames the member x while packing and uses commas as
             // separators because the paths contain slashes.
             t.paketle({"-P", "--transform", "s,^x$,../../disari,"}, {"bin", "lib", "share", "x"});
         },
         "outside its folder"},
        {"absolute name",
         [&](GuncellemeTest& t) {
             t.ortam.dosya("yeni/x", "out");
             // disari is an absolute path, so the stored name starts with a slash.
             t.paketle({"-P", "--transform", "s,^x$," + disari + ","}, {"bin", "lib", "share", "x"});
         },
         "outside its folder"},
        {"long name with .. (GNU)",
         [](GuncellemeTest& t) {
             // The folder of 100 letters pushes the name past the 100 bytes of the header's name
             // field, so GNU format stores it in an entry of its own. Of the five .. that follow,
             // three undo share, dravik-ombrel and the long folder, and two leave the tree.
             t.ortam.dosya("yeni/share/dravik-ombrel/" + QString(100, 'a') + "/x", "out");
             t.paketle({"-P", "--format=gnu", "--transform", "s,/x$,/../../../../../disari,"});
         },
         "outside its folder"},
        {"long name with .. (pax)",
         [](GuncellemeTest& t) {
             // The same name as in the case before, but carried in a pax extended header, which
             // the checker has to read by other code.
             t.ortam.dosya("yeni/share/dravik-ombrel/" + QString(100, 'a') + "/x", "out");
             t.paketle({"-P", "--format=pax", "--transform", "s,/x$,/../../../../../disari,"});
         },
         "outside its folder"},
        {"link leaving the folder",
         [](GuncellemeTest& t) {
             // A link's target counts from the folder the link lies in. From share/dravik-ombrel
             // two .. reach the root of the tree and the third leaves it.
             QFile::link("../../../disari", t.yeniAgac + "/share/dravik-ombrel/l");
             t.paketle();
         },
         "link leaving"},
        {"link to an absolute path",
         [&](GuncellemeTest& t) {
             QFile::link(disari, t.yeniAgac + "/share/dravik-ombrel/l");
             t.paketle();
         },
         "link leaving"},
        {"entry below a link of the archive",
         [](GuncellemeTest& t) {
             // The link itself is allowed, as its target stays inside. The transform then stores
             // alt/f under the name l/f, so unpacking would write through the link, and that is
             // what gets refused.
             QFile::link("alt", t.yeniAgac + "/share/dravik-ombrel/l");
             t.ortam.dosya("yeni/share/dravik-ombrel/alt/f", "f");
             t.paketle({"--transform", "s,dravik-ombrel/alt/f$,dravik-ombrel/l/f,"});
         },
         "below one of its links"},
        {"a FIFO",
         [](GuncellemeTest& t) {
             ::mkfifo(QFile::encodeName(t.yeniAgac + "/share/dravik-ombrel/fifo").constData(), 0600);
             t.paketle();
         },
         "kind it may not hold"},
        {"no executable",
         [](GuncellemeTest& t) {
             t.paketle({}, {"lib", "share"});
         },
         "no executable"},
        {"another application",
         [](GuncellemeTest& t) {
             // Starts from valid information for build 2 and changes the identifier, so the
             // version checks have nothing to object to.
             QJsonObject o = QJsonDocument::fromJson(bilgi("2.0", "2", "")).object();
             o["CFBundleIdentifier"] = "org.example.other";
             t.ortam.dosya("yeni/share/dravik-ombrel/Info.json", QJsonDocument(o).toJson());
             t.paketle();
         },
         "another application"},
        {"an older release offered under a newer number",
         [](GuncellemeTest& t) {
             // The archive is correctly signed and the feed says 2, but the information inside
             // says build 0. Only a look into the unpacked tree can tell the two apart.
             t.ortam.dosya("yeni/share/dravik-ombrel/Info.json", bilgi("0.5", "0", t.anahtar.acik()));
             t.paketle();
         },
         "version 0, not the 2 the feed offers"},
        {"a part that is a link",
         [](GuncellemeTest& t) {
             // The link's target lies inside the tree, so the general link check lets it pass. The
             // refusal comes from the rule that an exchanged part must not be a link itself.
             QDir(t.yeniAgac + "/lib").rename("dravik-ombrel", "gercek");
             QFile::link("gercek", t.yeniAgac + "/lib/dravik-ombrel");
             t.paketle();
         },
         "lib/dravik-ombrel is a link"},
        {"a part's folder that is a link to another part's",
         [](GuncellemeTest& t) {
             // With lib pointing at share, the path lib/dravik-ombrel would lead to the folder of
             // another part, and one folder would be exchanged in two roles.
             QDir(t.yeniAgac + "/lib").removeRecursively();
             QFile::link("share", t.yeniAgac + "/lib");
             t.paketle();
         },
         "the update's lib is a link"},
        {"the download at a local file",
         [](GuncellemeTest& t) {
             t.paketle();
             // The file is the archive just packed, with the right length and signature, so the
             // address scheme is the sole reason to refuse it.
             t.adres = QUrl::fromLocalFile(t.ortam.yol("arsiv.tar.gz")).toString();
         },
         "points the download at file, not at http"},
        {"a feed length beyond any update",
         [](GuncellemeTest& t) { t.paketle(), t.uzunlukFarki = Guncelleyici::enUzunArsiv; },
         "more than an update may have"},
        {"the new version does not start",
         [](GuncellemeTest& t) {
             // Unlike the cases refused by a check of the archive, this one gets as far as the
             // exchange. The unchanged prefix below therefore shows that the undo worked.
             t.ortam.dosya("yeni/bin/dravik-ombrel", "#!/bin/sh\nexit 1\n");
             QFile::setPermissions(t.yeniAgac + "/bin/dravik-ombrel", QFile::ReadOwner | QFile::ExeOwner);
             t.paketle();
         },
         "does not start"},
    };
    const QStringList once = agac(onek);
    // Two empty snapshots would compare equal and let every case pass.
    ASSERT_FALSE(once.isEmpty());
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        // Each case starts from the untouched new tree.
        QDir(yeniAgac).removeRecursively();
        SetUp();
        // These fields are what the cases change. surum stays at 2 throughout and needs no reset.
        uzunlukFarki = 0;
        imza.reset();
        adres.reset();
        arsivYaniti = {};
        d.hazirla(*this);
        ProgramSonucu r = yayinlaVeCalistir();
        const QString cikti = QString::fromUtf8(r.cikti);
        EXPECT_EQ(r.kod, 1) << cikti.toStdString() << r.hata.toStdString();
        // Every case must get past the feed, so a refusal for a broken feed cannot pass for the
        // refusal that is meant.
        EXPECT_TRUE(cikti.startsWith("denetleniyor\nbulundu 2.0 (2)\n")) << cikti.toStdString();
        EXPECT_TRUE(cikti.contains("HATA ")) << cikti.toStdString();
        EXPECT_TRUE(cikti.contains(QString::fromUtf8(d.neden))) << cikti.toStdString();
        // Bars the word for a finished installation and not the stage before it, since the case
        // whose new version fails to start does begin installing.
        EXPECT_FALSE(cikti.contains("kuruldu"));
        EXPECT_EQ(agac(onek), once);
        // The preparation folder has to be gone after a refusal as well as after a success.
        EXPECT_EQ(yanindakiler(), QStringList{"Dravik Ombrel"});
        EXPECT_FALSE(QFileInfo::exists(disari));
        EXPECT_FALSE(QFileInfo::exists(kurulum + "/disari"));
    }
}

TEST_F(GuncellemeTest, AFeedThatIsNotAFeedEndsWithOne) {
    const QStringList once = agac(onek);
    struct Durum {
        const char* ad;
        // The answer's body, its HTTP status and its length field.
        YerelHttp::Yanit yanit;
    } const durumlar[] = {
        {"not XML", {"this is not xml <", 200, -1}},
        {"XML but no RSS", {"<html><body>hi</body></html>", 200, -1}},
        {"HTTP error", {"gone", 404, -1}},
    };
    for (const auto& d : durumlar) {
        sunucu.koy("/akis.xml", d.yanit);
        ProgramSonucu r = calistir(sunucu.adres("/akis.xml"));
        EXPECT_EQ(r.kod, 1) << d.ad;
        EXPECT_TRUE(QString::fromUtf8(r.cikti).startsWith("denetleniyor\nHATA "))
            << d.ad << r.cikti.toStdString();
    }
    // A feed that cannot be reached at all.
    ProgramSonucu r = calistir(QStringLiteral("http://127.0.0.1:1/akis.xml"));
    // Nothing is expected to listen on port 1, so the connection is refused at once. That counts
    // as a failure with code 1, not as running out of time with code 2.
    EXPECT_EQ(r.kod, 1);
    EXPECT_EQ(agac(onek), once);
}

TEST_F(GuncellemeTest, AStalledServerEndsWithTwo) {
    SessizSunucu sessiz;
    if (!sessiz.calisiyor()) GTEST_SKIP() << "no loopback socket";
    const QStringList once = agac(onek);
    // The feed stalls; then the feed answers but the archive stalls.
    ProgramSonucu r = calistir(sessiz.adres("/akis.xml"), QStringLiteral("0.5"));
    EXPECT_EQ(r.kod, 2) << r.cikti.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.cikti), "denetleniyor\nHATA zaman aşımı\n");

    paketle();
    // Length and signature are true, so nothing but the stalled download can end this run.
    sunucu.koy("/akis.xml", {akisXml("2", "2.0", sessiz.adres("/arsiv.tar.gz"), arsivYaniti.govde.size(),
                                     anahtar.imzala(arsivYaniti.govde))
                                 .toUtf8()});
    // The limit is longer than in the first run, because here the feed has to be fetched and read
    // before the download stalls.
    r = calistir(sunucu.adres("/akis.xml"), QStringLiteral("1"));
    EXPECT_EQ(r.kod, 2) << r.cikti.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.cikti), "denetleniyor\nbulundu 2.0 (2)\nindiriliyor\nHATA zaman aşımı\n");
    EXPECT_EQ(agac(onek), once);
    EXPECT_EQ(yanindakiler(), QStringList{"Dravik Ombrel"});
}

TEST_F(GuncellemeTest, ATestRunWithoutATestFeedDoesNotUpdate) {
    ProgramSonucu r = ombrel({"--guncelleme-dene"}, {{"OMBREL_ONEK", onek}, {"OMBREL_FEED", std::nullopt}});
    EXPECT_EQ(r.kod, 1);
    // The error is the first line, so the run ends before it announces a check of the feed.
    EXPECT_TRUE(r.cikti.startsWith("HATA ")) << r.cikti.toStdString();
}

// Absent parts count as zero and leading zeros as nothing. A text suffix ranks below the bare
// version, so 1.0beta is older than 1.0. Digits inside a suffix compare as a number, so b2 comes
// before b10. The 30-digit pair does not fit a 64-bit integer and must still be told apart by its
// last digit.
TEST(GuncellemeAkisiTest, VersionsCompareByTheirNumbers) {
    struct {
        const char *a, *b;
        int sonuc;
    } const durumlar[] = {
        {"2", "1", 1},
        {"1.10", "1.9", 1},
        {"2", "2.0", 0},
        {"1.0", "1.0.1", -1},
        {"10", "9", 1},
        {"007", "7", 0},
        {"1.0", "1.0beta", 1},
        {"1.0b2", "1.0b10", -1},
        {"123456789012345678901234567890", "123456789012345678901234567891", -1},
    };
    for (const auto& d : durumlar) {
        EXPECT_EQ(GuncellemeAkisi::karsilastir(d.a, d.b), d.sonuc) << d.a << " " << d.b;
        // The swapped call must give the opposite sign, which catches a rule that looks at one
        // side alone.
        EXPECT_EQ(GuncellemeAkisi::karsilastir(d.b, d.a), -d.sonuc) << d.b << " " << d.a;
    }
}

TEST(GuncellemeAkisiTest, TheNewestItemAboveTheRunningBuildIsChosen) {
    // Each item covers one way of writing an offer: the version as an element or as an attribute
    // of the enclosure, no display version, no signature, a length that is not a number. Build 9
    // is the highest but has no enclosure, and build 5 stands in the middle, so neither the
    // highest number nor the last place decides.
    const QByteArray xml =
        R"(<rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
      <item><sparkle:version>3</sparkle:version><enclosure url="http://h/3" length="30" sparkle:edSignature="c"/></item>
      <item><enclosure url="http://h/5" length="50" sparkle:version="5" sparkle:shortVersionString="1.5"/></item>
      <item><sparkle:version>4</sparkle:version><enclosure url="http://h/4" length="x"/></item>
      <item><sparkle:version>9</sparkle:version></item>
    </channel></rss>)";
    auto r = GuncellemeAkisi::oku(xml);
    // The reader returns either the items or a text with the reason. The check must stop the test,
    // because std::get throws when the other alternative is held.
    ASSERT_TRUE(std::holds_alternative<std::vector<GuncellemeOgesi>>(r));
    const auto& ogeler = std::get<std::vector<GuncellemeOgesi>>(r);
    ASSERT_EQ(ogeler.size(), 3u); // the item without an enclosure is left out
    // Without a display version, the build number stands in for it.
    EXPECT_EQ(ogeler[0], (GuncellemeOgesi{"3", "3", QUrl("http://h/3"), 30, "c"}));
    EXPECT_EQ(ogeler[1], (GuncellemeOgesi{"5", "1.5", QUrl("http://h/5"), 50, ""}));
    // An unreadable length becomes -1, and the item is kept.
    EXPECT_EQ(ogeler[2].uzunluk, -1);
    EXPECT_EQ(GuncellemeAkisi::enYeni(ogeler, "4")->surum, "5");
    EXPECT_EQ(GuncellemeAkisi::enYeni(ogeler, "2")->surum, "5");
    // The newest item must be strictly above the running build, so an equal one is no update.
    EXPECT_EQ(GuncellemeAkisi::enYeni(ogeler, "5"), std::nullopt);

    for (const char* bozuk : {"", "not xml", "<rss><channel><item>", "<feed/>"})
        EXPECT_TRUE(std::holds_alternative<QString>(GuncellemeAkisi::oku(bozuk))) << bozuk;
}

// The window's engine waits for a running backup (the real lock) before the exchange, says so once
// in the log, and installs at the first look after the lock went.
TEST_F(GuncellemeTest, AnInstallationWaitsForTheRunningBackup) {
    paketle();
    sunucu.koy("/arsiv.tar.gz", arsivYaniti);
    const QByteArray& g = arsivYaniti.govde;
    sunucu.koy("/akis.xml",
               {akisXml("2", "2.0", sunucu.adres("/arsiv.tar.gz"), g.size(), anahtar.imzala(g)).toUtf8()});
    ortam.ayarla("OMBREL_ONEK", onek);
    ortam.ayarla("OMBREL_FEED", sunucu.adres("/akis.xml"));
    ASSERT_TRUE(Kilit::al());
    // Releases the lock if an assertion leaves the test early; later tests in this process would
    // otherwise find it taken.
    auto kilitBirak = qScopeGuard([] { Kilit::birak(); });
    const QStringList once = agac(onek);

    Guncelleyici::Ayar ayar = Guncelleyici::varsayilan();
    // With an hour between the engine's own looks, the explicit ertelemeyiDenetle calls are the
    // ones that count and the test does not depend on timing.
    ayar.ertelemeAraligiMs = 3600 * 1000; // the test looks itself
    ayar.hatalarGunluge = true;
    Guncelleyici motor(ayar);
    std::vector<std::pair<qint64, qint64>> ilerleme;
    QObject::connect(&motor, &Guncelleyici::ilerleme, [&](qint64 a, qint64 t) {
        ilerleme.push_back({a, t});
    });
    QObject::connect(&motor, &Guncelleyici::bulundu, [&] { motor.kur(); });
    QString hata;
    QObject::connect(&motor, &Guncelleyici::basarisiz, [&](const QString& h) { hata = h; });
    // The lambda hides the helper of the same name, hence the :: to reach it.
    auto bekle = [&](std::initializer_list<Guncelleyici::Asama> hedef) { return ::bekle(motor, hedef); };
    const auto gunluk = [&] {
        return Dosya::oku(Yol::gunluk()).value_or(QString()).count("Güncelleme 2.0: yedek bitince kurulacak");
    };

    EXPECT_TRUE(motor.denetlenebilir());
    motor.denetle();
    // A second check cannot be started while one is under way.
    EXPECT_FALSE(motor.denetlenebilir());
    ASSERT_EQ(bekle({Guncelleyici::Asama::bekliyor, Guncelleyici::Asama::basarisiz}),
              Guncelleyici::Asama::bekliyor)
        << hata.toStdString();
    EXPECT_EQ(gunluk(), 1);
    ASSERT_FALSE(ilerleme.empty());
    // The last progress report must reach the full size, with received and total both equal to the
    // archive's length.
    EXPECT_EQ(ilerleme.back().first, g.size());
    EXPECT_EQ(ilerleme.back().second, g.size());
    // The archive is already downloaded, yet no part of the prefix may change while the lock is
    // held.
    EXPECT_EQ(agac(onek), once);

    motor.ertelemeyiDenetle(); // the backup still runs
    EXPECT_EQ(motor.asama(), Guncelleyici::Asama::bekliyor);
    EXPECT_EQ(agac(onek), once);

    // Dismissed before the release by hand, so the guard does not release the lock a second time
    // at the end.
    kilitBirak.dismiss();
    Kilit::birak();
    motor.ertelemeyiDenetle();
    EXPECT_EQ(bekle({Guncelleyici::Asama::kuruldu, Guncelleyici::Asama::basarisiz}),
              Guncelleyici::Asama::kuruldu)
        << hata.toStdString();
    EXPECT_EQ(okuHam(onek + "/share/dravik-ombrel/Info.json"), bilgi("2.0", "2", anahtar.acik()));
    // Still one line after two more looks: the wait is logged when it begins and not at every
    // look.
    EXPECT_EQ(gunluk(), 1);
    EXPECT_EQ(yanindakiler(), QStringList{"Dravik Ombrel"});
    EXPECT_FALSE(Dosya::oku(Yol::gunluk()).value_or("").contains("denetlenemedi"));

    // Now current: no update is not logged; a failed check is.
    motor.denetle();
    // The prefix now holds build 2, the same as the feed offers, so the check returns to bosta
    // without an error.
    EXPECT_EQ(bekle({Guncelleyici::Asama::bosta, Guncelleyici::Asama::basarisiz}),
              Guncelleyici::Asama::bosta);
    EXPECT_FALSE(Dosya::oku(Yol::gunluk()).value_or("").contains("denetlenemedi"));
    sunucu.koy("/akis.xml", {"not a feed"});
    // The engine stands at bosta here, which is also one of the awaited stages. denetle has to
    // move it on before it returns, or bekle would report the old stage at once.
    motor.denetle();
    EXPECT_EQ(bekle({Guncelleyici::Asama::bosta, Guncelleyici::Asama::basarisiz}),
              Guncelleyici::Asama::basarisiz);
    EXPECT_EQ(Dosya::oku(Yol::gunluk()).value_or("").count("Güncelleme denetlenemedi: "), 1);
}

// Long names and link targets of both tar formats are read whole, and an archive of the usual kinds
// of entries passes.
TEST(GuncellemeArsiviTest, TheCheckReadsLongNamesOfBothFormats) {
    GeciciOrtam ortam;
    // 221 characters with the folders before them, more than twice the 100 bytes a plain header
    // has for a name.
    const QString uzun = "share/dravik-ombrel/" + QString(120, 'u') + "/" + QString(80, 'v');
    ortam.dosya("agac/" + uzun + "/dosya", "x");
    ortam.dosya("agac/bin/dravik-ombrel", "#!/bin/sh\n");
    // The target leads back into the link's own folder and so stays inside the tree, but it is
    // written with a .., and that is enough for the refusal expected below.
    QFile::link("../" + QString(80, 'v') + "/dosya", ortam.yol("agac/" + uzun + "/bag"));
    // 120 characters do not fit the 100-byte link field, so this target too needs a long form. The
    // link dangles, which the check allows.
    QFile::link(QString(120, 'w'), ortam.yol("agac/share/dravik-ombrel/uzun-hedef"));
    // A second name for the same file makes tar write a hard link entry, one of the usual kinds
    // that must pass.
    ASSERT_EQ(::link(QFile::encodeName(ortam.yol("agac/bin/dravik-ombrel")).constData(),
                     QFile::encodeName(ortam.yol("agac/bin/sert")).constData()),
              0);
    for (const char* bicim : {"gnu", "pax", "ustar", "v7"}) {
        SCOPED_TRACE(bicim);
        const QString tar = ortam.yol(QStringLiteral("a-%1.tar").arg(bicim));
        Sonuc s = komut("/usr/bin/tar",
                        {"-cf", tar, QStringLiteral("--format=%1").arg(bicim), "-C", ortam.yol("agac"), "."});
        if (s.kod != 0) {
            // ustar and v7 cannot hold every long name: tar itself refuses.
            EXPECT_TRUE(QString(bicim) == "ustar" || QString(bicim) == "v7") << s.cikti.toStdString();
            continue;
        }
        const auto h = GuncellemeArsivi::tarDenetle(tar);
        // The link with ".." in its target is refused in every format that could store it.
        ASSERT_TRUE(h.has_value());
        EXPECT_TRUE(h->contains("link leaving")) << h->toStdString();
        // The message ends with the entry's name. A name cut off at the header's field would not
        // reach this last component.
        EXPECT_TRUE(h->endsWith("/bag")) << h->toStdString(); // the whole long name was read
    }
    QFile::remove(ortam.yol("agac/" + uzun + "/bag"));
    // Only the two formats that can hold every name in this tree; with the .. link gone, nothing
    // in it is left to refuse.
    for (const char* bicim : {"gnu", "pax"}) {
        SCOPED_TRACE(bicim);
        const QString tar = ortam.yol(QStringLiteral("b-%1.tar").arg(bicim));
        ASSERT_EQ(komut("/usr/bin/tar",
                        {"-cf", tar, QStringLiteral("--format=%1").arg(bicim), "-C", ortam.yol("agac"), "."})
                      .kod,
                  0);
        EXPECT_EQ(GuncellemeArsivi::tarDenetle(tar), std::nullopt);
        // Cut inside an entry's data: refused, not read past.
        QFile f(tar);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // 1636 bytes are three whole blocks of 512 and 100 bytes of a fourth, so the archive ends
        // in the middle of a block. ReadWrite opens the file without emptying it first.
        ASSERT_TRUE(f.resize(1536 + 100));
        f.close();
        EXPECT_TRUE(GuncellemeArsivi::tarDenetle(tar).has_value());
    }
}

// The real program, run from a copy of an install prefix, updates that prefix and the new version
// answers from it.
TEST_F(GuncellemeTest, TheProgramUpdatesThePrefixItRunsFrom) {
    const QString gercek = ortam.yol("gercek/Dravik Ombrel");
    QDir().mkpath(gercek + "/bin");
    ASSERT_TRUE(QFile::copy(ombrelYolu(), gercek + "/bin/dravik-ombrel"));
    // The same binary serves as old and new version; the number it answers with comes from this
    // file beside it. The old prefix has no lib part, so the update also brings a part with no old
    // counterpart.
    ortam.dosya("gercek/Dravik Ombrel/share/dravik-ombrel/Info.json", bilgi("1.0", "1", anahtar.acik()));
    // Clears the script SetUp put there, because QFile::copy does not overwrite an existing file.
    QDir(yeniAgac + "/bin").removeRecursively();
    QDir().mkpath(yeniAgac + "/bin");
    ASSERT_TRUE(QFile::copy(ombrelYolu(), yeniAgac + "/bin/dravik-ombrel"));
    paketle();

    sunucu.koy("/arsiv.tar.gz", arsivYaniti);
    const QByteArray& g = arsivYaniti.govde;
    sunucu.koy("/akis.xml",
               {akisXml("2", "2.0", sunucu.adres("/arsiv.tar.gz"), g.size(), anahtar.imzala(g)).toUtf8()});
    ProgramIstegi istek;
    istek.program = gercek + "/bin/dravik-ombrel";
    istek.argumanlar = {"--guncelleme-dene"};
    // With OMBREL_ONEK removed, the program has to find its prefix from its own location.
    istek.ortam = {{"OMBREL_ONEK", std::nullopt}, {"OMBREL_FEED", sunucu.adres("/akis.xml")}};
    ProgramSonucu r = programCalistir(istek);
    EXPECT_EQ(r.kod, 0) << r.cikti.toStdString() << r.hata.toStdString();
    EXPECT_TRUE(r.cikti.endsWith("kuruluyor\nkuruldu\n")) << r.cikti.toStdString();

    istek.argumanlar = {"--surum"};
    r = programCalistir(istek);
    // The binary is the same before and after, so this answer shows that the new information file
    // lies where the program reads it.
    EXPECT_EQ(r.cikti, "2.0 (2)\n");
    EXPECT_EQ(QDir(ortam.yol("gercek")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Dravik Ombrel"});

    // Run again: the same version now, nothing to do.
    istek.argumanlar = {"--guncelleme-dene"};
    r = programCalistir(istek);
    EXPECT_EQ(r.kod, 3) << r.cikti.toStdString();
}

// Updates are on for a copy that runs from an install prefix, and a test run only from a test feed;
// the feed override counts only in test mode.
TEST(GuncelleyiciTest, UpdatesAreOnForAPrefixAndATestRunOnlyWithATestFeed) {
    struct {
        const char* ad;
        bool deneme;
        bool bilgiVar;
        std::optional<QString> feed;
        bool etkin;
        QString akis; // "-": the bundle information's feed
    } const durumlar[] = {
        {"test run, no feed", true, true, std::nullopt, false, "-"},
        {"test run, test feed", true, true, "http://127.0.0.1:9/a.xml", true, "http://127.0.0.1:9/a.xml"},
        {"test run, empty test feed", true, true, "", true, ""},
        {"test run, no prefix", true, false, "http://127.0.0.1:9/a.xml", false, "http://127.0.0.1:9/a.xml"},
        {"real run, the feed override ignored", false, true, "http://127.0.0.1:9/a.xml", true, "-"},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.ad);
        GeciciOrtam ortam;
        ortam.dosya("onek/share/dravik-ombrel/Info.json",
                    QJsonDocument(QJsonObject{{"CFBundleIdentifier", "com.dravik.ombrel.deneme"},
                                              {"SUFeedURL", "https://example.org/appcast.xml"},
                                              {"SUPublicEDKey", "a2V5"}})
                        .toJson());
        // No folder named bos is made, so the program finds no information file there and updates
        // stay off whatever the feed.
        ortam.ayarla("OMBREL_ONEK", ortam.yol(d.bilgiVar ? "onek" : "bos"));
        // An unset variable and an empty one differ: in a test run with a prefix, only the unset
        // one turns updates off.
        ortam.ayarla("OMBREL_FEED", d.feed);
        // Outside test mode the prefix is the one the running program lies in (the build's).
        if (!d.deneme) ortam.ayarla("OMBREL_DURUM", std::nullopt);
        EXPECT_EQ(Guncelleyici::etkin(), d.etkin);
        // Outside test mode the expected value is read from the build's own information, since the
        // prefix prepared above does not apply there.
        const QString bilgideki = d.deneme ? QStringLiteral("https://example.org/appcast.xml")
                                           : Paket::deger("SUFeedURL").value_or("");
        EXPECT_EQ(Guncelleyici::varsayilan().akis, d.akis == "-" ? bilgideki : d.akis);
    }
}

namespace {

// One ustar header block (and its data, padded) as tar writes it.
QByteArray tarGirdisi(const QByteArray& ad, char tur, const QByteArray& hedef = {},
                      const QByteArray& veri = {}) {
    // The block starts out as zeros, so each field written below is already ended by a zero byte
    // and unused fields stay empty.
    QByteArray b(512, '\0');
    // Copies at a fixed offset without checking the field's width; the caller has to keep the
    // value within it.
    auto yaz = [&](int bas, const QByteArray& v) { std::memcpy(b.data() + bas, v.constData(), v.size()); };
    yaz(0, ad.left(100));
    yaz(100, "0000644");
    yaz(108, "0000000");
    yaz(116, "0000000");
    // Sizes are octal text of eleven digits: the ten bytes of "#!/bin/sh\n" give 00000000012.
    yaz(124, QByteArray::number(veri.size(), 8).rightJustified(11, '0'));
    yaz(136, "00000000000");
    b[156] = tur;
    yaz(157, hedef.left(100));
    // The literal is split because \000 would be read as a single character. The length of 8 is
    // given because the text contains a zero byte.
    yaz(257, QByteArray("ustar\0"
                        "00",
                        8));
    // The checksum is taken over the whole block with its own field counted as blanks, so it has
    // to come after every other field.
    yaz(148, "        ");
    int toplam = 0;
    for (char c : b)
        toplam += static_cast<unsigned char>(c);
    // Six octal digits, a zero byte and a blank: a sum of 5000 is written as 011610.
    yaz(148, QByteArray::number(toplam, 8).rightJustified(6, '0') + '\0' + ' ');
    // Data is filled up to whole blocks: 10 bytes get 502 zeros, while 0 or 512 bytes get none.
    QByteArray dolgu(((veri.size() + 511) / 512) * 512 - veri.size(), '\0');
    return b + veri + dolgu;
}

} // namespace

TEST(GuncellemeArsiviTest, EveryEntryIsCheckedBeforeAnythingIsUnpacked) {
    GeciciOrtam ortam;
    // Two zero blocks mark the end of an archive.
    const QByteArray son(1024, '\0');
    // One header block and one block of data, 1024 bytes in all. Cut to 600, it keeps the header
    // and 88 bytes of the second block.
    const QByteArray dosya = tarGirdisi("bin/dravik-ombrel", '0', {}, "#!/bin/sh\n");
    // A pax record starts with its own length, counting the digits, the blank and the line end:
    // "16 path=../../x\n" is exactly 16 bytes. The record that claims 99 is therefore malformed.
    // The other records are correct, so their cases are refused for what they say and not for how
    // they are written.
    struct {
        const char* ad;
        QByteArray arsiv;
        std::optional<QString> neden; // a piece of the refusal; none: accepted
    } const durumlar[] = {
        {"plain", dosya + tarGirdisi("./share/", '5') + son, std::nullopt},
        {"hard link inside", dosya + tarGirdisi("bin/b", '1', "./bin/dravik-ombrel") + son, std::nullopt},
        {"hard link leaving", dosya + tarGirdisi("bin/b", '1', "../x") + son, "link leaving"},
        {"hard link to an absolute path", dosya + tarGirdisi("bin/b", '1', "/etc/passwd") + son,
         "link leaving"},
        {"hard link to a link of the archive", tarGirdisi("l", '2', "bin") + tarGirdisi("h", '1', "l") + son,
         "link leaving"},
        {"name with .. inside", tarGirdisi("bin/../../x", '0') + son, "outside its folder"},
        {"empty link target", tarGirdisi("l", '2', "") + son, "link leaving"},
        {"character device", tarGirdisi("dev", '3') + son, "kind it may not hold"},
        {"global extended header", tarGirdisi("pax_global_header", 'g', {}, "20 comment=hello\n") + son,
         "kind it may not hold"},
        {"pax path leaving",
         tarGirdisi("PaxHeaders/x", 'x', {}, "16 path=../../x\n") + tarGirdisi("x", '0') + son,
         "outside its folder"},
        {"pax link target leaving",
         tarGirdisi("PaxHeaders/l", 'x', {}, "20 linkpath=../../x\n") + tarGirdisi("l", '2', "ok") + son,
         "link leaving"},
        {"malformed extended header",
         tarGirdisi("PaxHeaders/x", 'x', {}, "99 path=../../x\n") + tarGirdisi("x", '0') + son,
         "damaged header"},
        {"damaged checksum",
         [&] {
             QByteArray a = dosya + son;
             // Changes a letter of the name and leaves the stored checksum as it was, so the two
             // no longer agree.
             a[10] = 'X';
             return a;
         }(),
         "damaged header"},
        {"cut inside the data", dosya.left(600), "cut short"},
        {"without end blocks", dosya, std::nullopt},
        // What GNU tar reads otherwise than a merging reader: only the last of two headers counts.
        {"two extended headers before one entry",
         tarGirdisi("PaxHeaders/l", 'x', {}, "15 linkpath=ok\n") +
             tarGirdisi("PaxHeaders/l", 'x', {}, "24 linkpath=/etc/passwd\n") + tarGirdisi("l", '2', "ok") +
             son,
         "two extended headers"},
        {"two long names before one entry",
         tarGirdisi("././@LongLink", 'L', {}, "a") + tarGirdisi("././@LongLink", 'L', {}, "../x") +
             tarGirdisi("x", '0') + son,
         "two extended headers"},
        {"a sparse file's real name",
         tarGirdisi("PaxHeaders/x", 'x', {}, "27 GNU.sparse.name=../../x\n") + tarGirdisi("x", '0') + son,
         "may not hold: GNU.sparse.name"},
        {"a size of its own",
         tarGirdisi("PaxHeaders/x", 'x', {}, "12 size=512\n") + tarGirdisi("x", '0') + son,
         "may not hold: size"},
        {"plain times and owners",
         tarGirdisi("PaxHeaders/x", 'x', {}, "20 mtime=1700000000\n12 uid=1000\n") + tarGirdisi("x", '0') +
             son,
         std::nullopt},
        {"an extended header at the end", dosya + tarGirdisi("PaxHeaders/x", 'x', {}, "12 path=abc\n") + son,
         "ends with an extended header"},
        {"a size far beyond the archive (base-256)",
         [&] {
             QByteArray a = tarGirdisi("x", '0');
             // The high bit of the first size byte marks a binary number in place of octal text.
             // Bytes 128 to 135 then hold 0x7f and seven times 0xff, which is 2^63 - 1. Rounding
             // that up to whole blocks would overflow a signed 64-bit count, so it has to be
             // compared with the archive's length first.
             a[124] = static_cast<char>(0x80);
             for (int i = 125; i < 136; ++i)
                 a[i] = static_cast<char>(i < 128 ? 0 : 0xff);
             a[128] = 0x7f; // the largest size a signed 64-bit count holds
             // The size was changed after the header was made, so the checksum is computed again.
             // Otherwise the case would be refused as a damaged header and not reach the size
             // check.
             std::memcpy(a.data() + 148, "        ", 8);
             int toplam = 0;
             for (int i = 0; i < 512; ++i)
                 toplam += static_cast<unsigned char>(a[i]);
             const QByteArray t = QByteArray::number(toplam, 8).rightJustified(6, '0') + '\0' + ' ';
             std::memcpy(a.data() + 148, t.constData(), 8);
             return a + son;
         }(),
         "size beyond its own length"},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.ad);
        const QString yol = ortam.dosya("a.tar", d.arsiv);
        const auto h = GuncellemeArsivi::tarDenetle(yol);
        if (!d.neden) {
            EXPECT_EQ(h, std::nullopt) << h.value_or("").toStdString();
        } else {
            ASSERT_TRUE(h.has_value());
            EXPECT_TRUE(h->contains(*d.neden)) << h->toStdString();
        }
    }
}

// The unpacked tree as it lies on the disk: anything but files, folders and links that stay inside
// is refused; the modes are masked.
TEST(GuncellemeArsiviTest, TheUnpackedTreeIsCheckedOnTheDisk) {
    // Each case adds one item to the same small tree. The link to alt/../.. shows that a target is
    // followed step by step: alt/.. is the root of the tree, and the second .. leaves it.
    struct Durum {
        const char* ad;
        std::function<void(const QString& kok, GeciciOrtam& o)> hazirla;
        std::optional<QString> neden;
    };
    const std::vector<Durum> durumlar = {
        {"files, folders and a link inside",
         [](const QString& k, GeciciOrtam&) { QFile::link("alt/f", k + "/l"); }, std::nullopt},
        {"a FIFO",
         [](const QString& k, GeciciOrtam&) { ::mkfifo(QFile::encodeName(k + "/fifo").constData(), 0600); },
         "kind it may not hold"},
        {"an absolute link", [](const QString& k, GeciciOrtam&) { QFile::link("/etc", k + "/lib"); },
         "link leaving"},
        {"a link up and out", [](const QString& k, GeciciOrtam&) { QFile::link("alt/../..", k + "/l"); },
         "link leaving"},
        {"a file linked to one outside",
         [](const QString& k, GeciciOrtam& o) {
             // Lies beside the tree in the same temporary folder, as a hard link cannot cross file
             // systems. Inside the tree the file has one name but a link count of 2, which gives
             // the outside name away.
             const QString disari = o.dosya("disari", "outside");
             ::link(QFile::encodeName(disari).constData(), QFile::encodeName(k + "/sert").constData());
         },
         "linked to one outside"},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        GeciciOrtam o;
        const QString kok = o.yol("agac");
        o.dosya("agac/alt/f", "f");
        o.dosya("agac/alt/calisir", "#!/bin/sh\n");
        ::chmod(QFile::encodeName(kok + "/alt/calisir").constData(), 04777);
        ::chmod(QFile::encodeName(kok + "/alt").constData(), 0777);
        d.hazirla(kok, o);
        const auto h = GuncellemeArsivi::agacDenetle(kok);
        if (!d.neden) {
            ASSERT_EQ(h, std::nullopt) << h->toStdString();
            struct stat st {};
            ::lstat(QFile::encodeName(kok + "/alt/calisir").constData(), &st);
            // 04777 loses the setuid bit and the write permission of group and others but stays
            // executable; the plain file f ends at 0644.
            EXPECT_EQ(st.st_mode & 07777, 0755u);
            ::lstat(QFile::encodeName(kok + "/alt").constData(), &st);
            EXPECT_EQ(st.st_mode & 07777, 0755u);
            ::lstat(QFile::encodeName(kok + "/alt/f").constData(), &st);
            EXPECT_EQ(st.st_mode & 07777, 0644u);
        } else {
            ASSERT_TRUE(h.has_value());
            EXPECT_TRUE(h->contains(*d.neden)) << h->toStdString();
            // A refused tree is left as it was found.
            struct stat st {};
            ::lstat(QFile::encodeName(kok + "/alt/calisir").constData(), &st);
            // The mode is still 04777, so the modes are not touched in a tree that ends up
            // refused.
            EXPECT_EQ(st.st_mode & 07777, 04777u);
        }
    }
}

// An archive that decompresses beyond its bound stops at the bound, and nothing is unpacked.
TEST(GuncellemeArsiviTest, UnpackingStopsAtTheBound) {
    GeciciOrtam o;
    const QString agac = o.yol("agac");
    QDir().mkpath(agac + "/bin");
    {
        QFile f(agac + "/bin/dravik-ombrel");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(8 << 20)); // zeros compress to almost nothing
    }
    const QString arsiv = o.yol("bomba.tar.gz");
    ASSERT_EQ(komut("/usr/bin/tar", {"-czf", arsiv, "-C", agac, "bin"}).kod, 0);
    // Makes sure the archive itself is far below the bound, so the refusal must come from the
    // unpacked size.
    ASSERT_LT(QFileInfo(arsiv).size(), 100 * 1024);
    const QString hedef = o.yol("hazirlik/yeni");
    // Only the parent folder is made; the target is left to ac.
    QDir().mkpath(o.yol("hazirlik"));
    const auto h = GuncellemeArsivi::ac(arsiv, hedef, sistemCalistiricisi(), 1 << 20);
    ASSERT_TRUE(h.has_value());
    EXPECT_TRUE(h->contains("unpacks to more than 1048576 bytes")) << h->toStdString();
    // Neither the target nor the uncompressed tar beside it may remain, and the second call below
    // can use the same target.
    EXPECT_FALSE(QFileInfo::exists(hedef));
    EXPECT_FALSE(QFileInfo::exists(hedef + ".tar"));
    // Within the bound the same archive unpacks.
    EXPECT_EQ(GuncellemeArsivi::ac(arsiv, hedef, sistemCalistiricisi(), 16 << 20), std::nullopt);
    EXPECT_EQ(QFileInfo(hedef + "/bin/dravik-ombrel").size(), 8 << 20);
    // The stated bound: twenty times the download, and never below 256 MB.
    EXPECT_EQ(GuncellemeArsivi::acilmaSiniri(1000), 256LL << 20);
    // 1000 bytes times twenty is far below the floor, so 256 MB applies; 100 MB gives 2000 MB. The
    // two rules meet at a download of 12.8 MB.
    EXPECT_EQ(GuncellemeArsivi::acilmaSiniri(100LL << 20), 2000LL << 20);
}

// The unpacked version is the one the feed offered and above the running build.
TEST(GuncellemeArsiviTest, TheUnpackedVersionIsTheOfferedOneAndNewer) {
    // The build found in the tree is compared by its numbers, so 2.0 passes for an offered 2. The
    // disagreement with the feed is reported before the comparison with the running build: 0
    // against an offered 2 and a running 1 breaks both rules and names the feed.
    struct {
        const char* icinde;
        const char* akista;
        const char* calisan;
        std::optional<QString> neden;
    } const durumlar[] = {
        {"2", "2", "1", std::nullopt},
        {"2.0", "2", "1", std::nullopt},
        {"1", "99", "1", "not the 99 the feed offers"},
        {"0", "2", "1", "not the 2 the feed offers"},
        {"1", "1", "1", "not above the running 1"},
        {"", "2", "1", "names no version"},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.icinde);
        GeciciOrtam o;
        // The display version is a meaningless x, so the accepted cases show that the build number
        // alone is judged.
        o.dosya("yeni/share/dravik-ombrel/Info.json", bilgi("x", d.icinde, ""));
        const auto h = GuncellemeArsivi::surumDenetle(o.yol("yeni"), d.akista, d.calisan);
        if (!d.neden) {
            EXPECT_EQ(h, std::nullopt) << h->toStdString();
        } else {
            ASSERT_TRUE(h.has_value());
            EXPECT_TRUE(h->contains(*d.neden)) << h->toStdString();
        }
    }
}
