// Names that a file system holds but that text carries badly, through a real backup (loop volume,
// gocryptfs image, rsync) and the command line: bytes that are not UTF-8, a path that passes the
// system's whole-path limit inside the image, a name of the full 255 bytes, and a line break.

#include "core/Dosya.h"
#include "core/Json.h"
#include "core/Kopyalar.h"
#include "core/Yol.h"
#include "platform/DosyaSistemi.h"
#include "platform/Klasor.h"
#include "platform/YolKodu.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/Program.h"
#include "tests/support/TestDepo.h"
#include "tests/support/DerinDosya.h"
#include "tests/support/TestGrubu.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Writes a file at any depth and with any bytes in its name, creating its folders one at a time.
void yaz(const QString& yol, const QByteArray& veri) {
    DerinDosya::yaz(yol, veri);
}

// The contents of a file at any depth, or "<missing>".
QByteArray icerik(const QString& yol) {
    return DerinDosya::oku(yol);
}

// A name as the command line's JSON writes it: each byte that is not UTF-8 as the text "\xNN".
QString jsonAdi(const QString& ad) {
    QString r;
    for (qsizetype i = 0; i < ad.size(); ++i) {
        const int bayt = YolKodu::kacisBayti(ad, i);
        r += bayt >= 0 ? QStringLiteral("\\x%1").arg(bayt, 2, 16, QLatin1Char('0')) : QString(ad.at(i));
    }
    return r;
}

// The name that jsonAdi() wrote, as the program carries it (a test's own inverse: real names here hold
// no "\x" of their own).
QString gercekAd(const QString& json) {
    QByteArray b;
    const QByteArray u = json.toUtf8();
    for (qsizetype i = 0; i < u.size(); ++i) {
        if (u[i] == '\\' && i + 3 < u.size() && u[i + 1] == 'x') {
            b.append(static_cast<char>(u.mid(i + 2, 2).toInt(nullptr, 16)));
            i += 3;
        } else {
            b.append(u[i]);
        }
    }
    return YolKodu::metin(b);
}

// The command's JSON, which a strict reader takes: no lone surrogate escaped in it.
QJsonValue jsonCikti(const ProgramSonucu& s) {
    EXPECT_FALSE(s.cikti.toLower().contains("\\udc")) << s.cikti.toStdString();
    const QJsonDocument d = QJsonDocument::fromJson(s.cikti);
    return d.isArray() ? QJsonValue(d.array()) : QJsonValue(d.object());
}

class ZorAdlarTest : public ::testing::Test {
protected:
    GeciciOrtam ortam;
    QString kaynak = ortam.yol("ev/Belgeler");
    std::unique_ptr<TestDepo> depo;
};
OMBREL_TEST_GRUBU(ZorAdlarTest, "root");

} // namespace

TEST_F(ZorAdlarTest, EveryNameIsListedRestoredAndSavedElsewhereExactly) {
    // Folders of 200 bytes until the item's path on this computer is just under PATH_MAX: inside the
    // image, below the longer mount path, it passes the limit, and so does its kept name here.
    QString derin = "Belgeler";
    while (YolKodu::bayt(ortam.yol("ev/" + derin)).size() + 201 + 8 < PATH_MAX - 8)
        derin += "/" + QString(200, QLatin1Char('a' + derin.size() % 26));
    derin += "/q1.pdf";
    struct Durum {
        const char* ne;
        QString rel; // below the backed-up folder's parent: "Belgeler/..."
    } const durumlar[] = {
        {"bytes that are not UTF-8", "Belgeler/" + YolKodu::metin("D\xfcz/caf\xe9 \xff.txt")},
        {"a path deeper than the whole-path limit in the image", derin},
        {"a name of 254 bytes", "Belgeler/" + QString(125, QChar(0x015F)) + ".pdf"},
        {"a line break in the name", "Belgeler/iki\nsat\xc4\xb1r.txt"},
    };
    for (const Durum& d : durumlar)
        yaz(ortam.yol("ev/" + d.rel), "ilk\n");
    Ayarlar a;
    a.kaynaklar = {kaynak};
    a.otomatikCikar = false;
    depo = std::make_unique<TestDepo>(ortam, a);
    TEST_DEPOSU_YOKSA_ATLA(*depo);

    ProgramSonucu s = ombrel({"--yedekle"});
    ASSERT_EQ(s.kod, 0) << Dosya::oku(Yol::gunluk()).value_or("no log").toStdString();
    for (const Durum& d : durumlar)
        yaz(ortam.yol("ev/" + d.rel), "ikinci\n");
    s = ombrel({"--ac"});
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString();
    const QString kopya = Kopyalar::son().value_or(QString());
    ASSERT_FALSE(kopya.isEmpty());
    ASSERT_GT(YolKodu::bayt(Yol::yedekler() + "/" + kopya + "/" + derin).size(), PATH_MAX);
    const QString secilen = ortam.yol("secilen");
    QDir().mkpath(secilen);

    for (const Durum& d : durumlar) {
        const QString hedef = ortam.yol("ev/" + d.rel);
        s = ombrel({"--surumler", d.rel});
        const QJsonArray surumler = jsonCikti(s).toArray();
        ASSERT_EQ(surumler.size(), 1) << d.ne << ": " << s.cikti.toStdString();
        EXPECT_EQ(surumler[0].toObject().value("kopya").toString(), kopya) << d.ne;

        s = ombrel({"--yerine-koy", kopya, d.rel});
        ASSERT_EQ(s.kod, 0) << d.ne << ": " << s.hata.toStdString();
        const QJsonObject kayit = jsonCikti(s).toObject();
        EXPECT_EQ(kayit.value("hedef").toString(), jsonAdi(hedef)) << d.ne;
        EXPECT_EQ(icerik(hedef), "ilk\n") << d.ne;
        const QString damgali = gercekAd(kayit.value("damgali").toString());
        EXPECT_EQ(icerik(damgali), "ikinci\n") << d.ne;
        EXPECT_LE(YolKodu::bayt(damgali.section('/', -1)).size(), 255) << d.ne;

        s = ombrel({"--farkli-kaydet", kopya, d.rel, secilen});
        ASSERT_EQ(s.kod, 0) << d.ne << ": " << s.hata.toStdString();
        const QString kaydedilen = secilen + "/" + d.rel.section('/', -1);
        EXPECT_EQ(s.cikti, YolKodu::bayt(kaydedilen) + "\n") << d.ne;
        EXPECT_EQ(icerik(kaydedilen), "ilk\n") << d.ne;
    }
    EXPECT_EQ(ombrel({"--kapat"}).kod, 0);

    // Every entry of the log stays on its line; the names come back from their escaped form.
    const QByteArray gunluk = icerik(Yol::gunluk());
    const QRegularExpression satir(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )");
    for (const QByteArray& l : gunluk.trimmed().split('\n'))
        EXPECT_TRUE(satir.match(QString::fromUtf8(l)).hasMatch()) << l.toStdString();
    EXPECT_TRUE(gunluk.contains("Restored Belgeler/iki\\nsat\xc4\xb1r.txt from ")) << gunluk.toStdString();
    EXPECT_TRUE(gunluk.contains("Restored Belgeler/D\\xfcz/caf\\xe9 \\xff.txt from "))
        << gunluk.toStdString();
}

TEST_F(ZorAdlarTest, ADeletedNameThatIsNotUtf8IsAskedAboutWithItsBytes) {
    const QString ad = YolKodu::metin("caf\xe9 \xff.txt");
    yaz(kaynak + "/" + ad, "ilk\n");
    yaz(kaynak + "/kalan.txt", "kalir\n");
    Ayarlar a;
    a.kaynaklar = {kaynak};
    a.otomatikCikar = false;
    depo = std::make_unique<TestDepo>(ortam, a);
    TEST_DEPOSU_YOKSA_ATLA(*depo);
    ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << Dosya::oku(Yol::gunluk()).value_or("no log").toStdString();

    ASSERT_EQ(::unlink(YolKodu::bayt(kaynak + "/" + ad).constData()), 0);
    const ProgramSonucu s = ombrel({"--yedekle"}, {{"OMBREL_CEVAP", QStringLiteral("iptal")}});
    EXPECT_EQ(s.kod, 0);
    const auto ozet = jsonDegerOku(Yol::isKlasoru() + "/ozet.json");
    ASSERT_TRUE(ozet) << Dosya::oku(Yol::gunluk()).value_or("no log").toStdString();
    const QJsonArray silinen = ozet->toObject().value("silinen").toArray();
    ASSERT_EQ(silinen.size(), 1) << Dosya::oku(Yol::gunluk()).value_or("no log").toStdString();
    EXPECT_EQ(YolKodu::bayt(silinen[0].toObject().value("yol").toString()), "Belgeler/caf\xe9 \xff.txt");
    EXPECT_EQ(silinen[0].toObject().value("boy").toDouble(), 4);
}

TEST_F(ZorAdlarTest, AFilePastThePathLimitHereIsLinkedToTheLastCopyNotCopiedAgain) {
    // Folders of 200 bytes below the backed-up folder until the file's whole path on this computer
    // passes PATH_MAX, while its path below the folder stays short enough for rsync.
    QString klasor = kaynak;
    while (YolKodu::bayt(klasor).size() + 201 < PATH_MAX - 40)
        klasor += "/" + QString(200, QLatin1Char('a' + klasor.size() % 26));
    const QString dosya = klasor + "/" + QString(PATH_MAX + 10 - YolKodu::bayt(klasor).size() - 1, 'w');
    ASSERT_GE(YolKodu::bayt(dosya).size(), PATH_MAX);
    ASSERT_TRUE(DerinDosya::yaz(dosya, "ilk\n"));
    const QString rel = "Belgeler" + dosya.mid(kaynak.size());
    Ayarlar a;
    a.kaynaklar = {kaynak};
    a.otomatikCikar = false;
    depo = std::make_unique<TestDepo>(ortam, a);
    TEST_DEPOSU_YOKSA_ATLA(*depo);

    std::vector<quint64> inodlar;
    for (int i = 0; i < 3; ++i) {
        const qint64 bas = QFileInfo(Yol::gunluk()).size();
        ASSERT_EQ(ombrel({"--yedekle"}).kod, 0) << Dosya::oku(Yol::gunluk()).value_or("no log").toStdString();
        const QString gunluk = QString::fromUtf8(icerik(Yol::gunluk()).mid(bas));
        ASSERT_EQ(ombrel({"--ac"}).kod, 0);
        const QString kopya = Kopyalar::son().value_or(QString());
        const std::optional<DosyaDurumu> d = DosyaSistemi::durum(Yol::yedekler() + "/" + kopya + "/" + rel);
        ASSERT_TRUE(d) << i;
        inodlar.push_back(d->dugum);
        EXPECT_EQ(ombrel({"--kapat"}).kod, 0);
        // The first copy carries the file; each later one links the same file and copies nothing.
        if (i == 0) continue;
        EXPECT_TRUE(gunluk.contains("in 0 new or changed files")) << i << ": " << gunluk.toStdString();
        EXPECT_TRUE(gunluk.contains("Long paths: 1 of 1 files linked unchanged"))
            << i << ": " << gunluk.toStdString();
        EXPECT_EQ(inodlar[size_t(i)], inodlar[0]) << i;
    }
}
