// The engine's commands through the built executable.

#include "tests/support/GeciciOrtam.h"
#include "tests/support/Program.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Runs the program with Qt's offscreen platform, so that no display is needed.
ProgramSonucu calistir(const QStringList& argumanlar) {
    ProgramIstegi istek;
    istek.argumanlar = argumanlar;
    istek.ortam.insert("QT_QPA_PLATFORM", QStringLiteral("offscreen"));
    return programCalistir(istek);
}

// The source root is joined in at compile time, so the path does not depend on the working
// directory.
QString fikstur(const char* ad) {
    return QStringLiteral(OMBREL_KAYNAK_KOKU "/tests/data/rsync/") + QLatin1String(ad);
}

} // namespace

TEST(KomutlarMotorTest, ErrorClassificationNamesVanishedFilesOrReportsARealError) {
    GeciciOrtam o;
    // Each row gives the error file, the exit code and the exact output bytes. An empty or missing
    // file names nothing vanished and so counts as a real error. The literals break after \xa7
    // because a hex escape takes in every hex digit that follows, here the "e" of "ek".
    struct Durum {
        QString dosya;
        int kod;
        QByteArray cikti;
    } const durumlar[] = {
        {o.dosya("iki.err",
                 "file has vanished: \"a\"\nfile has vanished: \"b\"\n"
                 "rsync warning: some files vanished before they could be transferred (code 24)\n"),
         0, "kaybolan 2: a | b\n"},
        {fikstur("kaybolan-24.err"), 0,
         "kaybolan 2: /tmp/ombrel-fx/v/kaynak/z | /tmp/ombrel-fx/v/kaynak/zklasor/\xc3\xbc y\n"},
        {fikstur("kaynak-yok-23.err"), 1,
         "ger\xc3\xa7"
         "ek hata\n"},
        {fikstur("izin-23.err"), 1,
         "ger\xc3\xa7"
         "ek hata\n"},
        {o.dosya("bos.err", ""), 1,
         "ger\xc3\xa7"
         "ek hata\n"},
        {o.yol("yok.err"), 1,
         "ger\xc3\xa7"
         "ek hata\n"},
        // A name that is not UTF-8 does not hide the vanished file.
        {o.dosya("bayt.err", "file has vanished: \"/k/ad\xff\"\n"), 0, "kaybolan 1: /k/ad\xef\xbf\xbd\n"},
    };
    for (const Durum& d : durumlar) {
        ProgramSonucu s = calistir({"--hata-sinifla", d.dosya});
        EXPECT_EQ(s.kod, d.kod) << d.dosya.toStdString();
        EXPECT_EQ(s.cikti, d.cikti) << d.dosya.toStdString();
    }
    // Without a file argument the exit code is 64, which keeps wrong usage apart from the 1 of a
    // real error.
    ProgramSonucu s = calistir({"--hata-sinifla"});
    EXPECT_EQ(s.kod, 64);
    EXPECT_EQ(s.hata, "missing argument\n");
}

// A FIFO nobody writes to would block the checksum forever (first the open, then the reads).
TEST(KomutlarMotorTest, ChecksumRefusesWhatIsNotARegularFile) {
    GeciciOrtam o;
    const QString fifo = o.yol("boru");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ProgramIstegi istek;
    istek.argumanlar = {"--ozet", fifo};
    istek.zamanAsimiMs = 30000; // a bound for a hang, not a measure
    // The exact message matters as well as the code: it shows that the command itself refused the
    // FIFO, rather than being ended by the time limit.
    ProgramSonucu s = programCalistir(istek);
    EXPECT_EQ(s.kod, 1);
    EXPECT_EQ(s.hata, ("open " + fifo + ": not a regular file\n").toUtf8());
    EXPECT_TRUE(s.cikti.isEmpty());

    // A regular file still works, so the refusal above is about the file's kind. The expected line
    // is the well-known SHA-256 digest of the three bytes "abc" in lowercase hex; a newline at the
    // end of the file would change it.
    const QString dosya = o.dosya("abc", "abc");
    s = calistir({"--ozet", dosya});
    EXPECT_EQ(s.kod, 0);
    EXPECT_EQ(s.cikti, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n");
}
