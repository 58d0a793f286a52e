#pragma once
// Names as the file system stores them (any bytes but "/" and NUL) carried in QString without loss.
// Qt's own conversion turns bytes that are not UTF-8 into U+FFFD, so such a name could be listed but
// never opened again. Here every byte that is not part of a valid UTF-8 sequence becomes one of the
// code units U+DC80..U+DCFF (a lone low surrogate, never valid text), and back: bayt(metin(b)) == b for
// every byte string. Every path that crosses between the system and QString goes through this pair:
// directory listings, status reads, opens, renames, argument vectors, the command line.

#include <QByteArray>
#include <QString>

namespace YolKodu {

// The bytes of a name or path as text: valid UTF-8 decoded, every other byte escaped.
QString metin(const QByteArray& bayt);
QString metin(const char* bayt);

// The bytes of a text made by metin(): UTF-8, escaped bytes restored. A lone surrogate outside
// U+DC80..U+DCFF (which metin never makes) is encoded as Qt encodes it.
QByteArray bayt(const QString& metin);

// The byte escaped at position `i` of a text made by metin(), or -1 when the code unit there is text
// (a lone U+DC80..U+DCFF is an escaped byte; the low half of a surrogate pair is not).
int kacisBayti(const QString& metin, qsizetype i);

// The longest name "<head of govde><son>" whose encoding fits in `sinir` bytes: `son` (e.g. a kept
// name's " (replaced ...).ext") stays whole and `govde` is cut at the end, never inside a character
// (an escaped byte is one byte). When `son` alone is too long it is cut the same way.
QString sigdir(const QString& govde, const QString& son, int sinir = 255);

// A path for a sentence: `metin` whole when its encoding fits in `sinir` bytes, else its head and its
// tail around "…" (U+2026, three bytes) in at most `sinir` bytes, the head taking the larger half, so
// that both the top folders and the file's name stay readable. It is cut only between characters as a
// reader sees them (a letter with its accents, an emoji sequence, an escaped byte): never inside one.
// The full path belongs wherever it is kept or listed; this form is only for display.
QString ortadanKisalt(const QString& metin, int sinir);

} // namespace YolKodu
