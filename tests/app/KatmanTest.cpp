// The layering of the sources: links point downward only, and operating-system checks live in
// platform/ alone.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct Ihlal {
    QString dosya, satir;
};

// The lines of the sources below `klasor` that match `yasak`.
std::vector<Ihlal> tara(const QString& klasor, const QRegularExpression& yasak) {
    std::vector<Ihlal> r;
    const QString kok = QStringLiteral(OMBREL_KAYNAK_KOKU) + "/" + klasor;
    QDirIterator it(kok, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QString yol = it.next();
        QFile f(yol);
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& s : f.readAll().split('\n'))
            if (yasak.match(QString::fromUtf8(s)).hasMatch()) r.push_back({yol, QString::fromUtf8(s)});
    }
    return r;
}

} // namespace

TEST(KatmanTest, LowerLibrariesIncludeNoHigherOne) {
    struct Kural {
        const char* klasor;
        const char* yasak;
    } const kurallar[] = {
        {"platform", R"(#include\s+"(core|engine|server|app|ui|shell)/)"},
        {"core",
         R"(#include\s+"(engine|server|app|ui|shell)/|#include\s+<Qt(Widgets|Gui|Network)|#include\s+<Q(Widget|Application|DBus))"},
        {"engine", R"(#include\s+"(server|app|ui|shell)/|#include\s+<QtWidgets|#include\s+<QWidget)"},
        {"server", R"(#include\s+"(engine|app|ui|shell)/|#include\s+<QtWidgets|#include\s+<QWidget)"},
        // app/ holds no Widgets; the window application's shell above ui/ is shell/.
        {"app",
         R"(#include\s+"(ui|shell)/|#include\s+<QtWidgets|#include\s+<Q(Widget|Application|MainWindow|Dialog|Label|MessageBox|SystemTrayIcon)\b)"},
        // The updater is a library of its own below the rest of app/.
        {"app/update", R"(#include\s+"app/(model|cli|agent|lifecycle)/)"},
        {"ui", R"(#include\s+"shell/)"},
    };
    for (const Kural& k : kurallar)
        for (const Ihlal& i :
             tara(QString::fromUtf8(k.klasor), QRegularExpression(QString::fromUtf8(k.yasak))))
            ADD_FAILURE() << i.dosya.toStdString() << ": " << i.satir.toStdString();
}

// The windows show the data types of server/ and engine/ (a snapshot, a status, a stage) but reach
// their logic only through app/ (the model and its requests), where it runs off the main thread.
TEST(KatmanTest, WindowsCallServerAndEngineOnlyThroughApp) {
    const QRegularExpression baslik(
        QStringLiteral(R"(#include\s+"(server/(?!(Snapshot|SunucuOge|SunucuDurum|SunucuIlerleme)\.h")|)") +
        R"(engine/(?!(Asama|YedekSonucu|Ozet|Program|Karar)\.h")))");
    const QRegularExpression cagri(
        QStringLiteral(R"(\b(Ssh|DepoParola|Sunucu|Restic|SunucuYedek|AnahtarYukleme|)") +
        R"(Programlar|Yedekleme|YedeklemeCalistir|Kurtulus|OnceKomut))" + "::[a-z]\\w*\\s*\\(");
    for (const QRegularExpression* yasak : {&baslik, &cagri})
        for (const Ihlal& i : tara(QStringLiteral("ui"), *yasak))
            ADD_FAILURE() << i.dosya.toStdString() << ": " << i.satir.toStdString();
}

TEST(KatmanTest, OperatingSystemChecksOnlyInPlatform) {
    // Spelled in pieces so that this file does not match itself.
    QRegularExpression yasak(QStringLiteral("Q_") + "OS_|__" + "linux__|__" + "APPLE__");
    for (const char* k : {"core", "engine", "server", "app", "ui", "shell"})
        for (const Ihlal& i : tara(QString::fromUtf8(k), yasak))
            ADD_FAILURE() << i.dosya.toStdString() << ": " << i.satir.toStdString();
}

// The calls that reach the kernel or the system's services directly (pipes, a socket's peer, the
// kernel's process files, the buses, the login check) live in platform/, behind its interfaces.
TEST(KatmanTest, SystemCallsOnlyInPlatform) {
    // Spelled in pieces so that this file does not match itself.
    QRegularExpression yasak(QStringLiteral("\\bpipe") + "2\\b|SO_PEER" + "CRED|/pr" + "oc/|<QD" +
                             "Bus|security/" + "pam");
    for (const char* k : {"core", "engine", "server", "app", "ui", "shell"})
        for (const Ihlal& i : tara(QString::fromUtf8(k), yasak))
            ADD_FAILURE() << i.dosya.toStdString() << ": " << i.satir.toStdString();
}
