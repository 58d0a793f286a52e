#pragma once
// The update feed: an appcast (RSS 2.0 with the Sparkle namespace) whose items each offer one
// version of the application as a signed archive of the install prefix.
//
//   <item>
//     <sparkle:version>57</sparkle:version>                     the build, compared with ours
//     <sparkle:shortVersionString>1.2</sparkle:shortVersionString>  shown to the user
//     <enclosure url="https://…/Dravik-Ombrel-linux-x86_64.tar.gz" length="123456"
//                sparkle:edSignature="<base64 Ed25519 signature of the archive>"/>
//   </item>
//
// The two versions may also stand as attributes of the enclosure.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>
#include <variant>
#include <vector>

struct GuncellemeOgesi {
    QString surum;        // the build ("sparkle:version")
    QString gorunenSurum; // the version shown ("sparkle:shortVersionString"; the build when missing)
    QUrl adres;           // the archive
    qint64 uzunluk = -1;  // its length in bytes as the feed gives it; -1 when missing
    QString imza;         // base64 Ed25519 signature of the archive; empty when missing

    bool operator==(const GuncellemeOgesi&) const = default;
};

namespace GuncellemeAkisi {

// The items of the feed, in feed order; items without an enclosure or a version are left out. Gives
// the error's description when the text is not well-formed XML or not an RSS feed.
std::variant<std::vector<GuncellemeOgesi>, QString> oku(const QByteArray& xml);

// Compares two version texts piece by piece (runs of digits as numbers, other runs as text):
// negative when a < b, 0 when equal, positive when a > b. "1.10" > "1.9", "2" == "2.0".
int karsilastir(const QString& a, const QString& b);

// The item of the highest version above `calisan`, or none.
std::optional<GuncellemeOgesi> enYeni(const std::vector<GuncellemeOgesi>& ogeler, const QString& calisan);

} // namespace GuncellemeAkisi
