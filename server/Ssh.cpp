#include "server/Ssh.h"

#include "core/Ceviri.h"
#include "core/Dosya.h"
#include "core/Gunluk.h"
#include "core/Komut.h"
#include "server/AnahtarYukleme.h"
#include "server/Restic.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sys/stat.h>

namespace Ssh {

namespace {

const QString sshKeygen = QStringLiteral("/usr/bin/ssh-keygen");
const QString sshKeyscan = QStringLiteral("/usr/bin/ssh-keyscan");
const QString sshProgrami = QStringLiteral("/usr/bin/ssh");
const QString sftpProgrami = QStringLiteral("/usr/bin/sftp");

constexpr Ceviri tr{"Ssh"};

void klasoruOlustur() {
    const QString k = SunucuAyari::sshKlasoru();
    if (QFileInfo(k).isDir()) return; // an existing folder keeps its permissions
    QDir().mkpath(k);
    ::chmod(QFile::encodeName(k).constData(), 0700);
}

bool kontrolKarakteri(QChar c) {
    return c.category() == QChar::Other_Control || c.unicode() == 0x7f;
}

// Characters that cannot stand in an address or server folder: blanks of any kind, quotes,
// backslashes, control characters.
bool tehlikeli(const QString& metin) {
    for (QChar c : metin) {
        if (c.isSpace() || kontrolKarakteri(c) || c == QLatin1Char('"') || c == QLatin1Char('\'') ||
            c == QLatin1Char('\\') || c == QLatin1Char('`'))
            return true;
    }
    return false;
}

// A path may hold blanks (they are quoted where needed) but no quotes, no backslashes (restic's
// splitting of its transport command reads one as a word break) and no control characters.
bool yolTehlikeli(const QString& metin) {
    for (QChar c : metin)
        if (kontrolKarakteri(c) || c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('\\'))
            return true;
    return false;
}

// A host as ssh takes it: a name or IPv4 address (letters, digits, "-", ".", "_"), or an IPv6
// address, bare or in brackets (hex digits, ":", "." and a "%" zone).
bool hostAdiGibi(const QString& host) {
    for (QChar c : host)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('.') ||
              c == QLatin1Char('_') || c == QLatin1Char(':') || c == QLatin1Char('[') ||
              c == QLatin1Char(']') || c == QLatin1Char('%')))
            return false;
    return true;
}

QString kirp(const QString& metin) {
    return metin.trimmed();
}

const QStringList anahtarTurleri = {
    QStringLiteral("ssh-ed25519"),
    QStringLiteral("ecdsa-sha2-nistp256"),
    QStringLiteral("ecdsa-sha2-nistp384"),
    QStringLiteral("ecdsa-sha2-nistp521"),
    QStringLiteral("ssh-rsa"),
};

// A known-hosts line "<hosts> <type> <base64 key>" whose key blob really is a key of that type. When
// `host` is given, the hosts field must name exactly that host (as ssh-keyscan writes it).
bool anahtarSatiri(const QString& satir, const std::optional<QString>& host) {
    const QStringList alanlar = satir.split(QLatin1Char(' '));
    if (alanlar.size() != 3) return false;
    const QString& hostlar = alanlar[0];
    if (hostlar.isEmpty() || hostlar.startsWith(QLatin1Char('@')) || hostlar.startsWith(QLatin1Char('-')) ||
        tehlikeli(hostlar))
        return false;
    if (host && hostlar.compare(*host, Qt::CaseInsensitive) != 0) return false;
    if (!anahtarTurleri.contains(alanlar[1])) return false;
    auto cozum =
        QByteArray::fromBase64Encoding(alanlar[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!cozum || alanlar[2].isEmpty()) return false;
    const QByteArray blob = *cozum;
    const QByteArray tur = alanlar[1].toLatin1();
    if (blob.size() < 4 + tur.size()) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(blob.constData());
    const quint32 uzunluk =
        (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
    return uzunluk == quint32(tur.size()) && blob.mid(4, tur.size()) == tur;
}

// Like atomikYaz, but the file is readable by its owner only from its first moment.
bool sahibeOzelYaz(const QString& yol, const QByteArray& veri) {
    QSaveFile f(yol);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (f.write(veri) != veri.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

} // namespace

QString kendiAnahtari() {
    return SunucuAyari::sshKlasoru() + QStringLiteral("/dravik-ombrel_ed25519");
}
QString bilinenler() {
    return SunucuAyari::sshKlasoru() + QStringLiteral("/dravik-ombrel_known_hosts");
}
bool sunucuOnayli() {
    return QFileInfo::exists(bilinenler());
}

std::optional<QString> ayarHatasi(const SunucuAyari& ayar) {
    const QString& adres = ayar.adres;
    const qsizetype et = adres.indexOf(QLatin1Char('@'));
    if (et <= 0 || et != adres.lastIndexOf(QLatin1Char('@')) || et == adres.size() - 1)
        return tr("The server address must have the form user@host.");
    const QString kul = adres.left(et);
    const QString host = adres.mid(et + 1);
    if (kul.startsWith(QLatin1Char('-')) || host.startsWith(QLatin1Char('-')))
        return tr("The user and host of the server address must not start with “-”.");
    if (tehlikeli(adres))
        return tr("The server address must not contain blanks, quotes, backslashes or control characters.");
    if (!hostAdiGibi(host)) return tr("The address holds characters a host name cannot.");
    if (ayar.port < 1 || ayar.port > 65535) return tr("The server port must be a number from 1 to 65535.");
    if (ayar.depoYolu.startsWith(QLatin1Char('-')) || tehlikeli(ayar.depoYolu))
        return tr(
            "The folder on the server must not start with “-” nor contain blanks, quotes, backslashes or "
            "control characters.");
    if (yolTehlikeli(ayar.anahtarYolu()) || yolTehlikeli(bilinenler()))
        return tr("The path of the SSH key or of the known-hosts file must not contain quotes, backslashes "
                  "or control characters.");
    return std::nullopt;
}

std::optional<QString> anahtarOlustur() {
    klasoruOlustur();
    const QString anahtar = kendiAnahtari();
    if (QFileInfo::exists(anahtar) || QFileInfo(anahtar).isSymLink()) return std::nullopt;
    const QString yorum = QStringLiteral("dravik-ombrel@") + SunucuAyari{}.hostAdi();
    Sonuc s =
        komut(sshKeygen,
              {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
               QString(), QStringLiteral("-C"), yorum, QStringLiteral("-f"), anahtar},
              QString());
    if (s.kod != 0) return kirp(s.cikti);
    return std::nullopt;
}

std::optional<QString> acikAnahtar(const SunucuAyari& ayar) {
    const QString anahtar = ayar.anahtarYolu();
    if (auto metin = Dosya::oku(anahtar + QStringLiteral(".pub")); metin && !kirp(*metin).isEmpty())
        return *metin;
    Sonuc s = komut(sshKeygen,
                    {QStringLiteral("-y"), QStringLiteral("-P"), QString(), QStringLiteral("-f"), anahtar},
                    QString(), std::nullopt, QStringLiteral("/dev/null"));
    if (s.kod == 0 && !kirp(s.cikti).isEmpty()) return kirp(s.cikti);
    return std::nullopt;
}

std::optional<QString> anahtarUygun(const QString& yol) {
    QFile f(yol);
    if (QFileInfo(yol).isDir() || !f.open(QIODevice::ReadOnly)) return tr("The key file cannot be read.");
    f.close();
    if (yol.endsWith(QLatin1String(".pub")))
        return tr("This is the public key. Choose the file without “.pub”.");
    if (yolTehlikeli(yol))
        return tr("The path of the key must not contain quotes, backslashes or control characters.");
    Sonuc s =
        komut(sshKeygen, {QStringLiteral("-y"), QStringLiteral("-P"), QString(), QStringLiteral("-f"), yol},
              QString());
    if (s.kod == 0) return std::nullopt;
    if (s.cikti.contains(QLatin1String("bad permissions")) || s.cikti.contains(QLatin1String("UNPROTECTED")))
        return tr("This key file can be read by other users. Make it readable by you only (chmod 600).");
    if (s.cikti.contains(QLatin1String("passphrase")) || s.cikti.contains(QLatin1String("incorrect")))
        return tr(
            "This key has a passphrase. Ombrel backs up at night without asking, so it needs a key without "
            "a passphrase.");
    return tr("This file is not an SSH private key.");
}

namespace {

// How ssh-keyscan and the known-hosts file name the server of `ayar`: "host", or "[host]:port" for
// a port other than 22.
QString hostIsareti(const SunucuAyari& ayar) {
    const QString host = ayar.sunucu();
    return ayar.port == 22 ? host : QStringLiteral("[%1]:%2").arg(host).arg(ayar.port);
}

// ssh-keygen's fingerprint line of the one key line `satir`, read from standard input.
std::optional<QString> parmakIzi(const QString& satir) {
    Sonuc p = komut(sshKeygen, {QStringLiteral("-l"), QStringLiteral("-f"), QStringLiteral("-")},
                    satir + QLatin1Char('\n'), std::nullopt, QStringLiteral("/dev/null"));
    const QStringList satirlar = p.cikti.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (p.kod != 0 || satirlar.size() != 1) return std::nullopt;
    return satirlar.first().trimmed();
}

} // namespace

std::optional<SunucuAnahtari> onayliAnahtar(const SunucuAyari& ayar) {
    if (ayarHatasi(ayar)) return std::nullopt;
    const QString isaret = hostIsareti(ayar);
    const std::optional<QString> metin = Dosya::oku(bilinenler());
    if (!metin) return std::nullopt;
    for (const QString& satir : metin->split(QLatin1Char('\n'))) {
        const QString t = satir.trimmed();
        if (!anahtarSatiri(t, isaret)) continue;
        if (auto iz = parmakIzi(t)) return SunucuAnahtari{t, *iz};
    }
    return std::nullopt;
}

bool ayniAnahtar(const SunucuAnahtari& a, const SunucuAnahtari& b) {
    return a.satirlar.section(QLatin1Char(' '), 1, 2) == b.satirlar.section(QLatin1Char(' '), 1, 2);
}

std::optional<SunucuAnahtari> sunucuAnahtari(const SunucuAyari& ayar) {
    if (ayarHatasi(ayar)) return std::nullopt;
    const QString host = ayar.sunucu();
    const QString isaret = hostIsareti(ayar);
    // Standard output only: ssh-keyscan's errors go to standard error and must never pass for keys.
    Sonuc s =
        komut(sshKeyscan,
              {QStringLiteral("-p"), QString::number(ayar.port), QStringLiteral("-T"), QStringLiteral("10"),
               QStringLiteral("-t"), QStringLiteral("ed25519,ecdsa,rsa"), QStringLiteral("--"), host},
              QString(), std::nullopt, QStringLiteral("/dev/null"));
    QStringList gecerli;
    for (const QString& satir : s.cikti.split(QLatin1Char('\n'))) {
        const QString t = satir.trimmed();
        if (anahtarSatiri(t, isaret)) gecerli << t;
    }
    if (gecerli.isEmpty()) return std::nullopt;
    QString secilen = gecerli.first();
    for (const QString& g : gecerli)
        if (g.section(QLatin1Char(' '), 1, 1) == QLatin1String("ssh-ed25519")) {
            secilen = g;
            break;
        }
    // The fingerprint of exactly the chosen key, read from standard input: no scratch file to race on.
    const std::optional<QString> iz = parmakIzi(secilen);
    if (!iz) return std::nullopt;
    return SunucuAnahtari{secilen, *iz};
}

std::optional<QString> sunucuyuOnayla(const QString& satirlar) {
    const QStringList dolu = satirlar.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (dolu.size() != 1 || !anahtarSatiri(dolu.first().trimmed(), std::nullopt))
        return tr("The server identity is not one well-formed host key; nothing was saved.");
    klasoruOlustur();
    const QString yol = bilinenler();
    if (!sahibeOzelYaz(yol, (dolu.first().trimmed() + QLatin1Char('\n')).toUtf8()))
        return tr("The server identity could not be saved to %1.").arg(yol);
    Gunluk::yaz(QStringLiteral("Server identity saved: ") + yol);
    return std::nullopt;
}

QStringList secenekler(const SunucuAyari& ayar) {
    QString kh = bilinenler();
    // ssh splits option values at blanks; a quoted path stays one file.
    if (kh.contains(QLatin1Char(' '))) kh = QLatin1Char('"') + kh + QLatin1Char('"');
    return {QStringLiteral("-p"), QString::number(ayar.port), QStringLiteral("-i"), ayar.anahtarYolu(),
            QStringLiteral("-o"), QStringLiteral("IdentitiesOnly=yes"), QStringLiteral("-o"),
            QStringLiteral("BatchMode=yes"), QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=") + kh,
            QStringLiteral("-o"), QStringLiteral("GlobalKnownHostsFile=/dev/null"), QStringLiteral("-o"),
            QStringLiteral("StrictHostKeyChecking=yes"),
            // A keep-alive after 15 s of silence, and the connection ends when three more intervals
            // pass unanswered: a silent drop of the network is found within 60 s, not after the
            // minutes TCP takes to give up.
            QStringLiteral("-o"), QStringLiteral("ServerAliveInterval=15"), QStringLiteral("-o"),
            QStringLiteral("ServerAliveCountMax=3"), QStringLiteral("-o"),
            QStringLiteral("ConnectTimeout=20")};
}

Sonuc calistir(const SunucuAyari& ayar, const QString& uzakKomut, const std::optional<QString>& girdi) {
    if (auto hata = ayarHatasi(ayar)) return {127, *hata};
    QStringList argumanlar = secenekler(ayar);
    argumanlar << QStringLiteral("--") << ayar.adres << uzakKomut;
    return komut(sshProgrami, argumanlar, girdi.value_or(QString()));
}

std::optional<QString> dene(const SunucuAyari& ayar) {
    if (auto hata = ayarHatasi(ayar)) return hata;
    if (Restic::sftpKomutu()) return std::nullopt; // the test transport has no SSH to test
    QStringList argumanlar = secenekler(ayar);
    argumanlar[0] = QStringLiteral("-P");
    argumanlar << QStringLiteral("-b") << QStringLiteral("-") << QStringLiteral("--") << ayar.adres;
    Sonuc s = komut(sftpProgrami, argumanlar, QStringLiteral("pwd\n"));
    if (s.kod == 0) return std::nullopt;
    // ssh ends with 255 on any failure, so the message comes from its output alone.
    return Restic::anlam(255, s.cikti);
}

std::optional<QString> anahtarYukle(const SunucuAyari& ayar, const QString& parola) {
    return AnahtarYukleme::yukle(ayar, parola, sshProgrami, AnahtarYukleme::yardimci(), sftpProgrami);
}

} // namespace Ssh
