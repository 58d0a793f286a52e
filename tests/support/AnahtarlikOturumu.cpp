#include "tests/support/AnahtarlikOturumu.h"

#include "core/Deneme.h"
#include "core/Komut.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const QString dbusDaemon = QStringLiteral("/usr/bin/dbus-daemon");
const QString keyringDaemon = QStringLiteral("/usr/bin/gnome-keyring-daemon");
const QByteArray keyringParolasi = "anahtarlik-parolasi";

} // namespace

AnahtarlikOturumu::AnahtarlikOturumu() : dizin_(QDir::tempPath() + QStringLiteral("/ombrel-anahtar-XXXXXX")) {
    baslat();
}

void AnahtarlikOturumu::ortamAyarla(const char* ad, const QByteArray& deger) {
    eski_.emplace_back(ad,
                       qEnvironmentVariableIsSet(ad) ? std::optional<QByteArray>(qgetenv(ad)) : std::nullopt);
    qputenv(ad, deger);
}

void AnahtarlikOturumu::baslat() {
    for (const QString& p : {dbusDaemon, keyringDaemon, QStringLiteral("/usr/bin/secret-tool")})
        if (!QFileInfo(p).isExecutable()) {
            hata_ = p + QStringLiteral(" is not installed");
            return;
        }
    if (!dizin_.isValid()) {
        hata_ = QStringLiteral("no temporary folder");
        return;
    }
    const QString calisma = dizin_.path() + QStringLiteral("/run");
    QDir().mkpath(calisma);
    ::chmod(QFile::encodeName(calisma).constData(), 0700);

    // A session bus that starts no service on demand: the standard one would start a second keyring
    // daemon (without our password) for the first call that comes before ours owns its name, and the
    // two race for it; that one, when it wins, never makes the default collection and outlives us.
    const QString ayar = dizin_.path() + QStringLiteral("/bus.conf");
    {
        QFile f(ayar);
        if (!f.open(QIODevice::WriteOnly)) {
            hata_ = QStringLiteral("cannot write ") + ayar;
            return;
        }
        f.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig>\n"
                "  <type>session</type>\n"
                "  <listen>unix:dir=" +
                QFile::encodeName(calisma) +
                "</listen>\n"
                "  <auth>EXTERNAL</auth>\n"
                "  <policy context=\"default\">\n"
                "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                "    <allow eavesdrop=\"true\"/>\n"
                "    <allow own=\"*\"/>\n"
                "  </policy>\n"
                "</busconfig>\n");
    }
    Sonuc s = komut(dbusDaemon,
                    {QStringLiteral("--config-file=") + ayar, QStringLiteral("--fork"),
                     QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")},
                    QString(), std::nullopt, QStringLiteral("/dev/null"));
    QStringList satirlar = s.cikti.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (s.kod != 0 || satirlar.size() < 2) {
        hata_ = QStringLiteral("dbus-daemon did not start: ") + s.cikti.trimmed();
        return;
    }
    adres_ = satirlar[0].trimmed();
    dbusPid_ = satirlar[1].trimmed().toInt();

    // The keyring keeps its files below XDG_DATA_HOME and its socket below XDG_RUNTIME_DIR: both are
    // ours while the session lives.
    ortamAyarla("DBUS_SESSION_BUS_ADDRESS", adres_.toUtf8());
    ortamAyarla("XDG_RUNTIME_DIR", QFile::encodeName(calisma));
    ortamAyarla("XDG_DATA_HOME", QFile::encodeName(dizin_.path() + QStringLiteral("/data")));
    Deneme::testIcinSifirla();

    int boru[2];
    if (::pipe2(boru, O_CLOEXEC) != 0) {
        hata_ = QStringLiteral("no pipe");
        return;
    }
    int bos = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    SurecIstegi istek;
    istek.program = keyringDaemon;
    istek.argumanlar = {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                        QStringLiteral("--components=secrets")};
    istek.girdi = boru[0];
    istek.cikti = bos;
    istek.hata = bos;
    anahtarlik_ = std::make_shared<Cocuk>(istek);
    std::optional<QString> baslamadi = anahtarlik_->baslat();
    ::close(boru[0]);
    ::close(bos);
    if (!baslamadi) {
        (void)!::write(boru[1], keyringParolasi.constData(), static_cast<size_t>(keyringParolasi.size()));
    }
    ::close(boru[1]);
    if (baslamadi) {
        hata_ = QStringLiteral("gnome-keyring-daemon did not start: ") + *baslamadi;
        anahtarlik_.reset();
        return;
    }

    // Ready once the Secret Service owns its name on our bus and its default collection exists: the
    // daemon takes the name before it has made and unlocked the login collection, and a store in
    // between fails at once (seen on a loaded machine).
    const QString baglantiAdi = QStringLiteral("ombrel-anahtarlik-%1").arg(dbusPid_);
    bool adVar = false, hazir = false;
    {
        QDBusConnection bag = QDBusConnection::connectToBus(adres_, baglantiAdi);
        QDBusMessage okuma = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
            QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
        okuma << QStringLiteral("default");
        // Up to 30 s, a bound for a loaded machine.
        const QDeadlineTimer son(30000);
        while (!hazir && !son.hasExpired()) {
            if (!adVar)
                adVar = bag.isConnected() &&
                        bag.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
            if (adVar) {
                const QDBusReply<QDBusObjectPath> takma = bag.call(okuma);
                hazir = takma.isValid() && takma.value().path() != QLatin1String("/");
            }
            if (hazir || anahtarlik_->bitti()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    QDBusConnection::disconnectFromBus(baglantiAdi);
    if (!adVar)
        hata_ = QStringLiteral("the Secret Service did not appear on the private bus");
    else if (!hazir)
        hata_ = QStringLiteral("the keyring's default collection did not appear on the private bus");
}

AnahtarlikOturumu::~AnahtarlikOturumu() {
    if (anahtarlik_) {
        anahtarlik_->sinyal(SIGTERM);
        if (!anahtarlik_->bekle(3000)) {
            anahtarlik_->sinyal(SIGKILL);
            anahtarlik_->bekle();
        }
    }
    if (dbusPid_ > 0) ::kill(dbusPid_, SIGTERM);
    for (auto it = eski_.rbegin(); it != eski_.rend(); ++it) {
        if (it->second)
            qputenv(it->first.constData(), *it->second);
        else
            qunsetenv(it->first.constData());
    }
    Deneme::testIcinSifirla();
}
