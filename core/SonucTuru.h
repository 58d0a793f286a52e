#pragma once
// The kind of a run's result, as the disk result "sonuc.json" and the server status
// "sunucu-durum.json" store it in their "tur" key and the window colours its card by it.

#include <QString>
#include <optional>

enum class SonucTuru {
    tamam,  // "tamam": done without remarks
    bilgi,  // "bilgi": nothing went wrong, something to know
    dikkat, // "dikkat": done in part, or something needs the user's eye
    sorun,  // "sorun": failed
};

namespace SonucTurleri {

// The word stored in the files.
QString metin(SonucTuru tur);

// The kind of a stored word; none for any other word (also a different case).
std::optional<SonucTuru> coz(const QString& metin);

// True for the kinds of a run that went well ("tamam" and "bilgi").
bool basarili(SonucTuru tur);

} // namespace SonucTurleri
