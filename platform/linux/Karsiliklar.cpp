#include "platform/Karsiliklar.h"

#include <QRegularExpression>
#include <utility>
#include <vector>

namespace Karsiliklar {

namespace {

struct Karsilik {
    const char* mac;
    const char* burada;
};

// Sentences first: their counterparts say something else, not the same with other names. Then the
// names, longer ones before the shorter ones they contain.
constexpr Karsilik tablo[] = {
    {"macOS did not allow Ombrel to read them.",
     "Their permissions or their owner do not let Ombrel read them."},
    {"Turn on Full Disk Access for Dravik Ombrel in System Settings, then back up again.",
     "Check the permissions and the owner of these files (Properties in Files, or ls -l) so that your "
     "user can read them, then back up again."},
    {"System Settings › General › Login Items", "Startup Applications"},
    {"Allow in the Background", "Startup Applications"},
    {"this Mac", "this computer"},
    {"This Mac", "This computer"},
    {"a new Mac", "a new computer"},
    {"another Mac", "another computer"},
    {"The Mac", "This computer"},
    {"the Mac", "this computer"},
    {"Mac", "this computer"},
    {"macOS", "Linux"},
    {"System Settings", "Settings"},
    {"Finder", "Files"},
    {"Keychain", "keyring"},
    {"Login Items", "Startup Applications"},
    {"Touch ID", "your password"},
    {"the Dock", "the task bar"},
    {"Dock", "task bar"},
};

const std::vector<std::pair<QRegularExpression, QString>>& kurallar() {
    static const std::vector<std::pair<QRegularExpression, QString>> k = [] {
        std::vector<std::pair<QRegularExpression, QString>> r;
        for (const Karsilik& s : tablo) {
            // Whole words only: "Mac" never touches "MacBook" or "Machine", "Dock" never "Docker".
            const QString kalip = QStringLiteral("(?<![\\w])") +
                                  QRegularExpression::escape(QString::fromUtf8(s.mac)) +
                                  QStringLiteral("(?![\\w])");
            r.emplace_back(QRegularExpression(kalip, QRegularExpression::UseUnicodePropertiesOption),
                           QString::fromUtf8(s.burada));
        }
        return r;
    }();
    return k;
}

} // namespace

QString metin(const QString& metin) {
    QString r = metin;
    for (const auto& [kalip, burada] : kurallar()) {
        if (!r.contains(kalip)) continue;
        // A replacement holds no backslash or "\\1", so it is taken literally.
        r.replace(kalip, burada);
    }
    return r;
}

} // namespace Karsiliklar
