#pragma once
// The four setup sheets of the server settings, in the order the tab offers them.

#include <QString>
#include <optional>

enum class SunucuSayfasi {
    kimlik,  // "kimlik": check and trust the server's identity
    anahtar, // "anahtar": upload the SSH key with the server's password
    yeni,    // "yeni": create a new repository
    bagla,   // "bagla": connect to an existing repository
};

namespace SunucuSayfalari {

// The word of a sheet, and the sheet of a word (none for any other word).
QString metin(SunucuSayfasi sayfa);
std::optional<SunucuSayfasi> coz(const QString& metin);

} // namespace SunucuSayfalari
