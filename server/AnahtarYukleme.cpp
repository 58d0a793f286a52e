#include "server/AnahtarYukleme.h"

#include "core/Ceviri.h"
#include "core/Gunluk.h"
#include "core/Komut.h"
#include "core/Yol.h"
#include "platform/Paket.h"
#include "platform/Surec.h"
#include "platform/YolKodu.h"
#include "server/Ssh.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace AnahtarYukleme {

namespace {

constexpr Ceviri tr{"Ssh"};

// The folder of the password files, in the state folder: made by mkdir with mode 0700, and used
// only when it is a folder of this user's (never a link planted at its name, nor another user's
// folder), made 0700 if it was not. Gives it open, or -1.
int ozelKlasor() {
    QDir().mkpath(Yol::isKlasoru());
    const QByteArray ad = YolKodu::bayt(parolaKlasoru());
    if (::mkdir(ad.constData(), 0700) != 0 && errno != EEXIST) return -1;
    const int fd = ::open(ad.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    // One of ours that others could enter is closed to them first (its leftovers are removed next).
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Removes the password files that uploads of processes no longer running left behind (a crash or
// a kill between writing and removing): their names begin with their maker's process id.
void kalintilariSil(int klasor) {
    DIR* d = ::fdopendir(::dup(klasor));
    if (!d) return;
    std::vector<std::string> silinecek;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray ad(e->d_name);
        if (!ad.startsWith("ap-")) continue;
        bool sayi = false;
        const pid_t pid = ad.mid(3, ad.indexOf('-', 3) - 3).toInt(&sayi);
        if (!sayi || pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH)) silinecek.emplace_back(e->d_name);
    }
    ::closedir(d);
    for (const std::string& ad : silinecek)
        ::unlinkat(klasor, ad.c_str(), 0);
}

// The password file: owner-only from its creation in the private folder, never following a link
// planted at its name. Gives its path, or empty when it could not be made.
QString parolaDosyasi(const QString& parola) {
    const int klasor = ozelKlasor();
    if (klasor < 0) return {};
    kalintilariSil(klasor);
    const QString ad = QStringLiteral("ap-%1-").arg(::getpid()) + QUuid::createUuid().toString(QUuid::Id128);
    const QByteArray adBayt = ad.toLatin1();
    int fd = ::openat(klasor, adBayt.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        ::close(klasor);
        return {};
    }
    ::fchmod(fd, 0600);
    const QByteArray veri = parola.toUtf8();
    const char* p = veri.constData();
    qsizetype kalan = veri.size();
    bool tamam = true;
    while (kalan > 0) {
        ssize_t n = ::write(fd, p, static_cast<size_t>(kalan));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            tamam = false;
            break;
        }
        p += n;
        kalan -= n;
    }
    ::close(fd);
    if (!tamam) ::unlinkat(klasor, adBayt.constData(), 0);
    ::close(klasor);
    return tamam ? parolaKlasoru() + QLatin1Char('/') + ad : QString();
}

// Runs `program` with `girdi` on its standard input and the environment `ortam`; gives its exit
// status and everything it wrote on standard output and error, or why it could not start.
struct Cikis {
    int kod = -1;
    QByteArray metin;            // standard output and error together
    std::optional<QString> hata; // why it did not start
};
Cikis calistir(const QString& program, const QStringList& argumanlar, const QByteArray& girdiVerisi,
               const QProcessEnvironment& ortam) {
    int girdi[2], cikti[2];
    if (!Surec::boru(girdi)) return {-1, {}, QString::fromLocal8Bit(strerror(errno))};
    if (!Surec::boru(cikti)) {
        const QString hata = QString::fromLocal8Bit(strerror(errno));
        ::close(girdi[0]);
        ::close(girdi[1]);
        return {-1, {}, hata};
    }
    SurecIstegi istek;
    istek.program = program;
    istek.argumanlar = argumanlar;
    istek.girdi = girdi[0];
    istek.cikti = cikti[1];
    istek.hata = cikti[1];
    istek.ortam = ortam.toStringList();

    auto cocuk = std::make_shared<Cocuk>(istek);
    auto bekle = bitisBekleyici(cocuk);
    auto baslatmaHatasi = cocuk->baslat();
    ::close(girdi[0]);
    ::close(cikti[1]);
    if (baslatmaHatasi) {
        Cocuklar::cikar(cocuk.get());
        ::close(girdi[1]);
        ::close(cikti[0]);
        return {-1, {}, *baslatmaHatasi};
    }

    std::thread yazici(boruyaYaz, girdi[1], girdiVerisi);
    QByteArray okunan;
    char tampon[16384];
    for (;;) {
        ssize_t n = ::read(cikti[0], tampon, sizeof tampon);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        okunan.append(tampon, n);
    }
    ::close(cikti[0]);
    const int kod = bekle();
    yazici.join();
    return {kod, okunan, std::nullopt};
}

// The password login's options, shared by ssh and sftp (their port flags differ).
QStringList girisSecenekleri() {
    QString kh = Ssh::bilinenler();
    if (kh.contains(QLatin1Char(' '))) kh = QLatin1Char('"') + kh + QLatin1Char('"');
    return {QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=") + kh,
            QStringLiteral("-o"), QStringLiteral("GlobalKnownHostsFile=/dev/null"),
            QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=yes"),
            QStringLiteral("-o"), QStringLiteral("PreferredAuthentications=password,keyboard-interactive"),
            QStringLiteral("-o"), QStringLiteral("PubkeyAuthentication=no"),
            QStringLiteral("-o"), QStringLiteral("NumberOfPasswordPrompts=1"),
            QStringLiteral("-o"), QStringLiteral("ConnectTimeout=20")};
}

// A path as one argument of an sftp batch command: quoted, its quotes and backslashes escaped.
QString sftpArgumani(const QString& yol) {
    QString s = yol;
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Whether `satirlar` (an authorized_keys file) already authorizes the key of the line `acik`
// ("type base64 [comment]"): a line holds its type followed by its base64, with or without options
// before them and whatever comment after.
bool anahtarVar(const QByteArray& satirlar, const QString& acik) {
    const QStringList a = acik.simplified().split(QLatin1Char(' '));
    if (a.size() < 2) return false;
    for (const QByteArray& satir : satirlar.split('\n')) {
        const QStringList p = QString::fromUtf8(satir).simplified().split(QLatin1Char(' '));
        for (qsizetype i = 0; i + 1 < p.size(); ++i)
            if (p[i] == a[0] && p[i + 1] == a[1]) return true;
    }
    return false;
}

// Reads a private scratch file (missing: nullopt).
std::optional<QByteArray> oku(const QString& yol) {
    QFile f(yol);
    if (!f.exists()) return std::nullopt;
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

// Adds the key line `acik` to the account's ~/.ssh/authorized_keys over SFTP, for an account that
// runs no command: makes ".ssh" (700) when missing, fetches the file to a scratch file of the
// private folder, and when the key is not in it yet puts the old lines plus the key back under a
// temporary name (600) that is renamed over the file (sftp's rename is the atomic posix-rename
// where the server offers it). Every existing line is kept; a file that exists but could not be
// read is never replaced. The password reaches sftp's ssh through `ortam` as for the upload.
bool sftpIleEkle(const SunucuAyari& ayar, const QString& acik, const QString& sftp,
                 const QProcessEnvironment& ortam) {
    const QString onek = parolaKlasoru() + QStringLiteral("/ap-%1-").arg(::getpid()) +
                         QUuid::createUuid().toString(QUuid::Id128);
    const QString eski = onek + QStringLiteral("-eski"), yeni = onek + QStringLiteral("-yeni");
    struct Temizlik {
        QStringList yollar;
        ~Temizlik() {
            for (const QString& y : yollar)
                ::unlink(YolKodu::bayt(y).constData());
        }
    } temizlik{{eski, yeni}};
    // sftp's -b asks ssh for BatchMode, which would refuse to ask for the password: the first value
    // of an option is the one ssh keeps.
    const QStringList argumanlar =
        QStringList{QStringLiteral("-P"), QString::number(ayar.port), QStringLiteral("-o"),
                    QStringLiteral("BatchMode=no")} +
        girisSecenekleri() +
        QStringList{QStringLiteral("-b"), QStringLiteral("-"), QStringLiteral("--"), ayar.adres};
    const QString ak = QStringLiteral(".ssh/authorized_keys");
    // A listing with no echo of its command: a line "authorized_keys" says that the file exists.
    const QString okuma = QStringLiteral("-mkdir .ssh\n-chmod 700 .ssh\n@ls -1a .ssh\n-get ") + ak +
                          QLatin1Char(' ') + sftpArgumani(eski) + QLatin1Char('\n');
    const Cikis okundu = calistir(sftp, argumanlar, okuma.toUtf8(), ortam);
    if (okundu.kod != 0) return false;
    bool varmis = false;
    for (const QByteArray& satir : okundu.metin.split('\n')) {
        const QByteArray t = satir.trimmed();
        if (t == "authorized_keys" || t == ".ssh/authorized_keys") varmis = true;
    }
    QByteArray icerik;
    if (varmis) {
        const std::optional<QByteArray> okunan = oku(eski);
        if (!okunan) return false; // there but unreadable: replacing it would lose its lines
        icerik = *okunan;
    }
    if (anahtarVar(icerik, acik)) return true;
    if (!icerik.isEmpty() && !icerik.endsWith('\n')) icerik.append('\n');
    icerik.append((acik.trimmed() + QLatin1Char('\n')).toUtf8());
    {
        const int fd = ::open(YolKodu::bayt(yeni).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        QFile f;
        const bool yazildi = f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) &&
                             f.write(icerik) == icerik.size() && f.flush();
        f.close();
        if (!yazildi) return false;
    }
    const QString gecici =
        QStringLiteral(".ssh/authorized_keys.ombrel-") + QUuid::createUuid().toString(QUuid::Id128);
    const QString yazma = QStringLiteral("put ") + sftpArgumani(yeni) + QLatin1Char(' ') + gecici +
                          QStringLiteral("\nchmod 600 ") + gecici + QStringLiteral("\nrename ") + gecici +
                          QLatin1Char(' ') + ak + QLatin1Char('\n');
    if (calistir(sftp, argumanlar, yazma.toUtf8(), ortam).kod == 0) return true;
    // The temporary copy is not left behind where the rename failed.
    calistir(sftp, argumanlar, (QStringLiteral("-rm ") + gecici + QLatin1Char('\n')).toUtf8(), ortam);
    return false;
}

} // namespace

QString parolaKlasoru() {
    return Yol::isKlasoru() + QStringLiteral("/ssh-parola");
}

QString uzakKomut(bool storageBox) {
    if (storageBox) return QStringLiteral("install-ssh-key");
    // `$(tail -c 1 f)` is empty exactly when the file's last byte is a line feed (the substitution
    // strips it); an empty or missing file needs no new line either. Run by sh inside single quotes,
    // so that an account whose login shell is csh or fish runs it the same way.
    return QStringLiteral(
        "sh -c 'mkdir -p .ssh && chmod 700 .ssh && "
        "{ [ ! -s .ssh/authorized_keys ] || [ -z \"$(tail -c 1 .ssh/authorized_keys)\" ] || "
        "echo >> .ssh/authorized_keys; } && "
        "cat >> .ssh/authorized_keys && chmod 600 .ssh/authorized_keys'");
}

QStringList argumanlar(const SunucuAyari& ayar) {
    return QStringList{QStringLiteral("-p"), QString::number(ayar.port)} + girisSecenekleri() +
           QStringList{QStringLiteral("--"), ayar.adres, uzakKomut(ayar.storageBox())};
}

QString yardimci() {
    return Paket::calistirilabilir();
}

std::optional<QString> yukle(const SunucuAyari& ayar, const QString& parola, const QString& ssh,
                             const QString& yardimciProgram, const QString& sftp) {
    if (auto hata = Ssh::ayarHatasi(ayar)) return hata;
    if (parola.contains(QLatin1Char('\n')) || parola.contains(QLatin1Char('\r')) || parola.contains(QChar(0)))
        return tr("The password cannot contain a line break.");
    const std::optional<QString> acik = Ssh::acikAnahtar(ayar);
    if (!acik) return tr("There is no key yet.");

    const QString dosya = parolaDosyasi(parola);
    // Without the file the askpass mode could not answer, and this executable would start as the
    // application instead.
    if (dosya.isEmpty())
        return tr("The password could not be handed to ssh: %1 must be a folder of yours.")
            .arg(parolaKlasoru());
    struct Temizlik {
        QString yol;
        ~Temizlik() {
            if (yol.isEmpty()) return;
            ::unlink(YolKodu::bayt(yol).constData());
            // Empty now unless another upload runs: rmdir leaves its file alone.
            ::rmdir(YolKodu::bayt(parolaKlasoru()).constData());
        }
    } temizlik{dosya};

    QProcessEnvironment ortam = QProcessEnvironment::systemEnvironment();
    if (yardimciProgram.isEmpty())
        ortam.remove(QStringLiteral("SSH_ASKPASS"));
    else
        ortam.insert(QStringLiteral("SSH_ASKPASS"), yardimciProgram);
    // "force" has ssh ask the helper with or without a display; the session's own one, if any,
    // stays as it is.
    ortam.insert(QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("force"));
    ortam.insert(QStringLiteral("OMBREL_ASKPASS"), dosya);

    const Cikis c = calistir(ssh, argumanlar(ayar), (acik->trimmed() + QLatin1Char('\n')).toUtf8(), ortam);
    if (c.hata) return *c.hata;
    const int kod = c.kod;

    if (kod != 0) {
        QStringDecoder cozucu(QStringDecoder::Utf8);
        const QString metin = cozucu(c.metin);
        // ssh lists the ways in that the server offered: without a password among them none was
        // ever asked for.
        static const QRegularExpression yollar(QStringLiteral("Permission denied \\(([^)]*)\\)"));
        if (const auto m = yollar.match(metin); m.hasMatch()) {
            const QStringList kabul = m.captured(1).split(QLatin1Char(','));
            if (!kabul.contains(QLatin1String("password")) &&
                !kabul.contains(QLatin1String("keyboard-interactive")))
                return tr("This server takes no password, only keys, so the key cannot be uploaded with a "
                          "password. Add it to the server account's ~/.ssh/authorized_keys another way.");
        }
        if (metin.contains(QLatin1String("Permission denied"))) return tr("The server password is wrong.");
        // sshd's words for an account that runs the SFTP server alone (ForceCommand internal-sftp):
        // the password was right, but no command can add the key.
        if (metin.contains(QLatin1String("This service allows sftp connections only"))) {
            // Such an account can still write its own ~/.ssh/authorized_keys over SFTP.
            if (sftpIleEkle(ayar, *acik, sftp, ortam)) {
                Gunluk::yaz(QStringLiteral("Server: SSH key uploaded over SFTP to ") + ayar.adres);
                return std::nullopt;
            }
            return tr("This server account allows SFTP connections only, so Ombrel cannot add the key to "
                      "it. Add the key to the account's ~/.ssh/authorized_keys another way (for example "
                      "in the provider's web settings), then test the connection.");
        }
        if (metin.trimmed().isEmpty()) return tr("ssh ended with status %1.").arg(kod);
        return metin.trimmed();
    }
    Gunluk::yaz(QStringLiteral("Server: SSH key uploaded to ") + ayar.adres);
    return std::nullopt;
}

} // namespace AnahtarYukleme
