#include "server/Restic.h"

#include "core/Deneme.h"
#include "core/Komut.h"
#include "core/Yol.h"
#include "platform/Paket.h"
#include "platform/Surec.h"
#include "server/DepoParola.h"
#include "server/Iz.h"
#include "server/Ssh.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace Restic {

namespace {

using Saat = std::chrono::steady_clock;

constexpr auto yoklamaAraligi = std::chrono::milliseconds(200);
constexpr auto kesmeSuresi = std::chrono::seconds(15);      // SIGINT's grace before SIGTERM
constexpr auto sonlandirmaSuresi = std::chrono::seconds(5); // SIGTERM's grace before SIGKILL

// The variable that carries the known-hosts path to the ssh that restic starts.
const QString bilinenlerDegiskeni = QStringLiteral("OMBREL_SSH_BILINENLER");

// Quotes an element that holds a space, so that restic's command splitting keeps it whole.
QString sshMetni(const QStringList& elemanlar) {
    QStringList p;
    for (const QString& e : elemanlar)
        p << (e.contains(QLatin1Char(' ')) ? QLatin1Char('"') + e + QLatin1Char('"') : e);
    return p.join(QLatin1Char(' '));
}

// One field in the comma-separated-values manner, as restic reads every "-o" value.
QString csvAlani(QString s) {
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

bool guvenliMetin(const QString& s) {
    for (QChar c : s)
        if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c == QLatin1Char('\'') ||
            c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString ceviri(const char* metin) {
    return QCoreApplication::translate("Restic", metin);
}

// Reads what the descriptor holds now; false at end of file or on an error other than "try again".
bool oku(int fd, QByteArray& hedef, bool bloklamadan) {
    char tampon[65536];
    for (;;) {
        ssize_t n = ::read(fd, tampon, sizeof tampon);
        if (n > 0) {
            hedef.append(tampon, n);
            if (!bloklamadan) return true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return true;
        return false;
    }
}

// restic's words for an SFTP connection whose ssh has ended after it was made: the end of one of its
// error lines ("Save(<data/c2a9ae6dd9>) returned error, retrying after 552ms: Write: connection
// lost"). A path inside a line, such as an unreadable file's name, is followed by the error about it,
// so it never ends a line. `tamamSatirlar`: only lines already ended by a line feed count (output
// still arriving may hold the first part of a longer one).
bool baglantiKoptu(const QByteArray& hataCiktisi, bool tamamSatirlar) {
    QList<QByteArray> satirlar = hataCiktisi.split('\n');
    if (tamamSatirlar) satirlar.removeLast();
    return std::any_of(satirlar.begin(), satirlar.end(),
                       [](const QByteArray& satir) { return satir.trimmed().endsWith(": connection lost"); });
}

// restic's words for an upload the server refused for want of space: a retry line of a saved file
// ("Save(<data/f5e7222fc9>) returned error, retrying after 437ms: Write: sftp: \"Failure\"
// (SSH_FX_FAILURE)"; OpenSSH's SFTP server sends its generic failure for a full disk or quota) or
// one naming the full disk. restic retries each for minutes while reading on, so the run would
// look nearly done until it gave up. Only whole lines of restic's own that begin with "Save(<",
// which never hold a file's name.
bool yazmaReddedildi(const QByteArray& hataCiktisi) {
    QList<QByteArray> satirlar = hataCiktisi.split('\n');
    satirlar.removeLast();
    return std::any_of(satirlar.begin(), satirlar.end(), [](const QByteArray& ham) {
        const QByteArray satir = ham.trimmed();
        if (!satir.startsWith("Save(<") || !satir.contains(") returned error, retrying after ")) return false;
        return satir.endsWith("(SSH_FX_FAILURE)") || satir.contains("no space left on device") ||
               satir.contains("disk quota exceeded");
    });
}

// The program restic runs for the password: our own executable, or in test mode a non-empty
// OMBREL_PAROLA_PROGRAMI (a test process is not the application).
QString parolaProgrami() {
    if (auto p = Deneme::ayar(QStringLiteral("OMBREL_PAROLA_PROGRAMI")); p && !p->isEmpty()) return *p;
    return Paket::calistirilabilir();
}

} // namespace

QString surum() {
    return QStringLiteral("0.19.1");
}

std::optional<QString> yol() {
    if (auto y = Deneme::ayar(QStringLiteral("OMBREL_RESTIC")); y && !y->isEmpty()) return *y;
    const QString sistem = QStringLiteral("/usr/bin/restic");
    const QFileInfo f(sistem);
    if (f.isFile() && f.isExecutable()) return sistem;
    return std::nullopt;
}

QString onbellek() {
    return Yol::durum() + QStringLiteral("/restic-onbellek");
}

std::optional<ProgramSurumu> surumCoz(const QString& metin) {
    static const QRegularExpression bicim(QStringLiteral("restic (\\d+)\\.(\\d+)\\.(\\d+)"));
    const auto m = bicim.match(metin);
    if (!m.hasMatch()) return std::nullopt;
    return ProgramSurumu{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
}

std::optional<ProgramSurumu> surumu(const QString& program) {
    static std::mutex kilit;
    static QHash<QString, std::optional<ProgramSurumu>> bilinen;
    {
        std::lock_guard l(kilit);
        if (auto it = bilinen.constFind(program); it != bilinen.constEnd()) return *it;
    }
    const Sonuc s = komut(program, {QStringLiteral("version")});
    const std::optional<ProgramSurumu> r = s.kod == 0 ? surumCoz(s.cikti) : std::nullopt;
    std::lock_guard l(kilit);
    bilinen.insert(program, r);
    return r;
}

std::optional<QString> sftpKomutu() {
    if (auto k = Deneme::ayar(QStringLiteral("OMBREL_SFTP_KOMUT")); k && !k->isEmpty()) return *k;
    return std::nullopt;
}

QStringList sshSecenekleri(const SunucuAyari& ayar) {
    QStringList o = Ssh::secenekler(ayar);
    // ssh splits the value of UserKnownHostsFile at blanks, and restic's splitting of the transport
    // removes the quotes that would keep a path with blanks whole (state folders of test builds have
    // them). The path therefore reaches ssh through a variable that ssh expands after splitting.
    for (QString& e : o)
        if (e.startsWith(QLatin1String("UserKnownHostsFile=")))
            e = QStringLiteral("UserKnownHostsFile=${") + bilinenlerDegiskeni + QLatin1Char('}');
    return o;
}

QStringList secenekler(const SunucuAyari& ayar, const QString& parolaProgrami,
                       const std::optional<ProgramSurumu>& surum) {
    const QString depo = ayar.depo();
    const QString parolaKomutu =
        QLatin1Char('"') + parolaProgrami + QStringLiteral("\" --depo-parolasi \"") + depo + QLatin1Char('"');
    QString tasima;
    if (auto k = sftpKomutu()) {
        tasima = QStringLiteral("sftp.command=") + *k;
    } else if (surum && *surum >= ProgramSurumu{0, 16, 0}) {
        tasima = csvAlani(QStringLiteral("sftp.args=") + sshMetni(sshSecenekleri(ayar)));
    } else {
        // Before 0.16 restic knows no sftp.args: the whole ssh command, ending as restic's own does.
        QStringList komutu{QStringLiteral("/usr/bin/ssh")};
        komutu << sshSecenekleri(ayar) << ayar.adres << QStringLiteral("-s") << QStringLiteral("sftp");
        tasima = csvAlani(QStringLiteral("sftp.command=") + sshMetni(komutu));
    }
    return {QStringLiteral("-r"),
            depo,
            QStringLiteral("--password-command"),
            parolaKomutu,
            QStringLiteral("--cache-dir"),
            onbellek(),
            QStringLiteral("-o"),
            QStringLiteral("sftp.connections=4"),
            QStringLiteral("-o"),
            tasima};
}

QStringList secenekler(const SunucuAyari& ayar) {
    const auto program = yol();
    return secenekler(ayar, parolaProgrami(), program ? surumu(*program) : std::nullopt);
}

int kodDuzelt(int kod, const QString& tumCikti, const std::optional<ProgramSurumu>& surum) {
    if (kod != 1) return kod;
    // Only restic's own words: a file that could not be read may be named like one of them.
    const QString cikti = kendiSozleri(tumCikti);
    const ProgramSurumu s = surum.value_or(ProgramSurumu{0, 14, 0});
    if (s < ProgramSurumu{0, 17, 0}) {
        if (cikti.contains(QLatin1String("Is there a repository at the following location?"))) return 10;
        if (cikti.contains(QLatin1String("repository is already locked"))) return 11;
    }
    if (s < ProgramSurumu{0, 17, 1} && cikti.contains(QLatin1String("wrong password or no key found")))
        return 12;
    return kod;
}

// The request that starts restic on the given descriptors: our own environment without restic's
// own password and repository variables, and the hosts file ssh checks.
SurecIstegi resticIstegi(const QString& program, const QStringList& argumanlar, int bos, const int cikti[2],
                         const int hata[2]) {
    QProcessEnvironment ortam = QProcessEnvironment::systemEnvironment();
    for (const char* ad : {"RESTIC_PASSWORD", "RESTIC_PASSWORD_FILE", "RESTIC_PASSWORD_COMMAND",
                           "RESTIC_REPOSITORY", "RESTIC_REPOSITORY_FILE"})
        ortam.remove(QString::fromLatin1(ad));
    ortam.insert(bilinenlerDegiskeni, Ssh::bilinenler());

    SurecIstegi istek;
    istek.program = program;
    istek.argumanlar = argumanlar;
    istek.girdi = bos;
    istek.cikti = cikti[1];
    istek.hata = hata[1];
    istek.ortam = ortam.toStringList();
    // restic leads a process group of its own. A stop meant for the agent goes to the agent's whole
    // group (SIGTERM, then SIGCONT); restic up to 0.16 dies of a SIGTERM and leaves its repository
    // lock behind, so it must hear of the stop only as the SIGINT that dur makes us send.
    istek.yeniGrup = true;
    // When this process dies (killed outright, say), restic hears of it as the same SIGINT, removes
    // its lock and ends, rather than uploading on with no one to stop it or record its result.
    istek.olumSinyali = SIGINT;
    // restic also holds the reading ends of its output pipes: were we the only reader, our death would
    // end its next write with EPIPE, which makes a Go program die of SIGPIPE at once, lock and all,
    // before it could act on the SIGINT. Its own reading ends keep the writes going until it is done.
    istek.ekler = {cikti[0], hata[0]};
    return istek;
}

// How a stop reaches restic: SIGINT first, SIGTERM once kesmeSuresi has passed without an end,
// SIGKILL once sonlandirmaSuresi more has passed. Each call takes at most the next step.
struct Kesinti {
    std::optional<Saat::time_point> kesildi, sonlandirildi;
    bool olduruldu = false;

    void ilerle(Cocuk& cocuk) {
        const auto simdi = Saat::now();
        if (!kesildi) {
            cocuk.sinyal(SIGINT);
            kesildi = simdi;
        } else if (!sonlandirildi && simdi - *kesildi >= kesmeSuresi) {
            cocuk.sinyal(SIGTERM);
            sonlandirildi = simdi;
        } else if (sonlandirildi && !olduruldu && simdi - *sonlandirildi >= sonlandirmaSuresi) {
            cocuk.sinyal(SIGKILL);
            olduruldu = true;
        }
    }
};

Sonuc yurut(const QString& program, const QStringList& argumanlar, const SatirIslemi& satir,
            const DurTesti& dur) {
    int bos = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int cikti[2] = {-1, -1}, hata[2] = {-1, -1};
    if (bos < 0 || !Surec::boru(cikti) || !Surec::boru(hata)) {
        const QString neden = QString::fromLocal8Bit(strerror(errno));
        for (int fd : {bos, cikti[0], cikti[1], hata[0], hata[1]})
            if (fd >= 0) ::close(fd);
        return {127, neden};
    }
    const SurecIstegi istek = resticIstegi(program, argumanlar, bos, cikti, hata);

    auto cocuk = std::make_shared<Cocuk>(istek);
    auto bekle = bitisBekleyici(cocuk);
    const auto baslatmaHatasi = cocuk->baslat();
    ::close(bos);
    ::close(cikti[1]);
    ::close(hata[1]);
    if (baslatmaHatasi) {
        Cocuklar::cikar(cocuk.get());
        ::close(cikti[0]);
        ::close(hata[0]);
        return {127, *baslatmaHatasi};
    }

    QByteArray satirTamponu, ciktiToplam, hataToplam;
    auto satirlariVer = [&] {
        qsizetype lf;
        while ((lf = satirTamponu.indexOf('\n')) >= 0) {
            satir(QString::fromUtf8(satirTamponu.constData(), lf));
            satirTamponu.remove(0, lf + 1);
        }
    };
    auto ciktiOku = [&](bool bloklamadan) {
        bool acik = oku(cikti[0], satir ? satirTamponu : ciktiToplam, bloklamadan);
        if (satir) satirlariVer();
        return acik;
    };

    Kesinti kesinti;
    auto sonSoru = Saat::now() - yoklamaAraligi;
    // restic's SFTP transport never connects again once its ssh is gone: it retries every request
    // for minutes, each failing at once. The first sign of it ends the run as a stop does; so does
    // the first upload a full server refused.
    bool koptu = false;
    auto durSor = [&] {
        if ((!dur && !koptu) || Saat::now() - sonSoru < yoklamaAraligi) return;
        sonSoru = Saat::now();
        if (!koptu && !dur()) return;
        kesinti.ilerle(*cocuk);
    };

    bool ciktiAcik = true, hataAcik = true;
    for (;;) {
        durSor();
        if (cocuk->bitti()) break;
        if (!ciktiAcik && !hataAcik) {
            cocuk->bekle(static_cast<int>(yoklamaAraligi.count()));
            continue;
        }
        pollfd fds[2];
        nfds_t n = 0;
        if (ciktiAcik) fds[n++] = {cikti[0], POLLIN, 0};
        if (hataAcik) fds[n++] = {hata[0], POLLIN, 0};
        const int r = ::poll(fds, n, static_cast<int>(yoklamaAraligi.count()));
        if (r <= 0) continue;
        for (nfds_t i = 0; i < n; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            if (fds[i].fd == cikti[0])
                ciktiAcik = ciktiOku(false);
            else {
                hataAcik = oku(hata[0], hataToplam, false);
                koptu = koptu || baglantiKoptu(hataToplam, true) || yazmaReddedildi(hataToplam);
            }
        }
    }
    const int kod = bekle();
    // What restic wrote before it ended is in the pipes now; a descendant that still holds them
    // open (ssh) is not waited for.
    ::fcntl(cikti[0], F_SETFL, O_NONBLOCK);
    ::fcntl(hata[0], F_SETFL, O_NONBLOCK);
    if (ciktiAcik) ciktiOku(true);
    if (hataAcik) oku(hata[0], hataToplam, true);
    ::close(cikti[0]);
    ::close(hata[0]);
    if (satir && !satirTamponu.isEmpty()) satir(QString::fromUtf8(satirTamponu));

    Sonuc s;
    s.kod = kod;
    if (!satir) s.cikti = QString::fromUtf8(ciktiToplam);
    if (!hataToplam.isEmpty()) s.cikti += QLatin1Char('\n') + QString::fromUtf8(hataToplam);
    return s;
}

Sonuc calistir(const SunucuAyari& ayar, const QStringList& argumanlar, const SatirIslemi& satir,
               const DurTesti& dur) {
    const auto program = yol();
    if (!program) return {127, QStringLiteral("restic missing in the app bundle")};
    if (auto neden = Ssh::ayarHatasi(ayar)) return {2, *neden};
    const QString kendi = parolaProgrami();
    if (!guvenliMetin(kendi))
        return {2, QStringLiteral(
                       "The program's own path must not contain quotes, backslashes or control characters.")};
    const auto surum = surumu(*program);
    qCDebug(izServer) << "restic starts:" << argumanlar;
    // Without a reader of its own, restic's standard output is read and let go: it names snapshots'
    // folders and restored items, none of which may pass for restic's word about a fault.
    const SatirIslemi birak = [](const QString&) {};
    Sonuc s = yurut(*program, secenekler(ayar, kendi, surum) + argumanlar, satir ? satir : birak, dur);
    s.kod = kodDuzelt(s.kod, s.cikti, surum);
    qCDebug(izServer) << "restic" << argumanlar.value(0) << "ended with exit status" << s.kod;
    return s;
}

namespace {

JsonSonuc jsonCalistir(const std::function<Sonuc(const SatirIslemi&)>& calis) {
    QStringList satirlar;
    const Sonuc s = calis([&](const QString& t) { satirlar << t; });
    return {s.kod, satirlar.join(QLatin1Char('\n')), s.cikti.trimmed()};
}

} // namespace

JsonSonuc json(const SunucuAyari& ayar, const QStringList& argumanlar) {
    return jsonCalistir([&](const SatirIslemi& s) {
        return calistir(ayar, argumanlar + QStringList{QStringLiteral("--json")}, s);
    });
}

JsonSonuc json(const QString& program, const QStringList& argumanlar) {
    return jsonCalistir([&](const SatirIslemi& s) {
        Sonuc r = yurut(program, argumanlar + QStringList{QStringLiteral("--json")}, s);
        r.kod = kodDuzelt(r.kod, r.cikti, surumu(program));
        return r;
    });
}

QString kendiSozleri(const QString& cikti) {
    static const QRegularExpression ogeSatiri(QStringLiteral("^(error: [A-Za-z]+ /|ignoring error for /)"));
    QStringList kalan;
    for (const QString& satir : cikti.split(QLatin1Char('\n'))) {
        const QString t = satir.trimmed();
        if (ogeSatiri.match(t).hasMatch()) continue;
        if (t.startsWith(QLatin1Char('{'))) {
            const QJsonObject o = QJsonDocument::fromJson(t.toUtf8()).object();
            if (o.value(QStringLiteral("message_type")).toString() == QLatin1String("error") &&
                o.contains(QStringLiteral("item")))
                continue;
        }
        kalan << satir;
    }
    return kalan.join(QLatin1Char('\n'));
}

QString anlam(int kod, const QString& tumCikti) {
    switch (kod) {
    case 3:
        return ceviri("Some files could not be read; everything else was backed up.");
    case 10:
        return ceviri("There is no backup repository at this address yet.");
    case 11:
        return ceviri("The repository is locked by another program. If another backup is running, wait until "
                      "it is done.");
    case 12:
        return ceviri("The repository password is wrong.");
    case 127:
        return ceviri("The backup program is missing from the app. Install Dravik Ombrel again.");
    default:
        break;
    }
    const QString cikti = kendiSozleri(tumCikti);
    // The password mode found no password for this repository, and says why (no keyring service, a
    // locked keyring, no item); restic passes its error output on.
    if (cikti.contains(DepoParola::yokIletisi(ParolaDepoDurumu::yok)))
        return ceviri("No keyring service answers, so the repository password cannot be read. Start the "
                      "desktop's keyring (GNOME Keyring, or KWallet with its Secret Service) and try again.");
    if (cikti.contains(DepoParola::yokIletisi(ParolaDepoDurumu::kilitli)))
        return ceviri("The keyring is locked, so the repository password cannot be read. Unlock it (log in "
                      "to the desktop again, or open Passwords and Keys) and try again.");
    if (cikti.contains(DepoParola::yokIletisi()))
        return ceviri("The repository password is missing from the keyring. Enter it again in Settings "
                      "\u203a Server.");
    struct Satir {
        std::initializer_list<const char*> metinler;
        const char* mesaj;
    };
    static const Satir tablo[] = {
        // ssh's words for a server of which no identity was ever confirmed, before its "Host key
        // verification failed", which alone means a changed identity.
        {{"host key is known for"},
         "This server's identity is not trusted yet. Check the server in Settings \u203a Server and trust "
         "its identity; backups start after that."},
        {{"Host key verification failed", "REMOTE HOST IDENTIFICATION HAS CHANGED"},
         "The server's identity has changed. Backups are stopped until you check it in Settings \u203a "
         "Server."},
        {{"SSH_FX_FAILURE", "SSH_FX_PERMISSION_DENIED"},
         "Ombrel cannot write to this folder on the server. Use a folder in your home folder on the server, "
         "for example "
         "\u201combrel\u201d."},
        {{"Permission denied"},
         "The server did not accept the key. Upload the key to the server again in Settings \u203a Server."},
        {{"Could not resolve hostname"}, "The server could not be reached. Ombrel tries again later."},
        {{"Connection refused", "timed out", "Network is unreachable"},
         "The server could not be reached. Ombrel tries again later."},
        // Go's own text for EDQUOT is in lower case.
        {{"no space left", "Disk quota exceeded", "disk quota exceeded"}, "The server is full."},
        // No snapshot of that id: a listing or restore of a snapshot thinned away meanwhile.
        {{"no matching ID found", "no snapshot found"}, "This backup is no longer on the server."},
        // An established connection that broke off (the network gone, the server restarted): ssh
        // or the SFTP layer ends and restic names the broken transport, or the ssh that ended.
        {{"closed by remote host", "Connection reset", "Broken pipe", "Timeout, server",
          "ssh command exited"},
         "The connection to the server was lost."},
    };
    for (const Satir& s : tablo)
        for (const char* m : s.metinler)
            if (cikti.contains(QLatin1String(m), Qt::CaseSensitive)) return ceviri(s.mesaj);
    if (baglantiKoptu(cikti.toUtf8(), false)) return ceviri("The connection to the server was lost.");
    return ceviri("The server backup failed.");
}

} // namespace Restic
