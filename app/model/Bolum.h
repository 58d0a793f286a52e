#pragma once
// The two choices of the main window that the model keeps: the sidebar section and the timeline's
// scale, each stored and named by its word.

#include <QString>
#include <optional>

enum class Bolum { genel, geriYukle, sunucu, kopyalar, gunluk };
enum class Olcek { gun, hafta, ay, yil, tumu };

namespace Bolumler {

QString metin(Bolum bolum);
QString metin(Olcek olcek);
// The value named by a word, exactly as metin gives it; none for any other text.
std::optional<Bolum> bolumCoz(const QString& metin);
std::optional<Olcek> olcekCoz(const QString& metin);

} // namespace Bolumler
