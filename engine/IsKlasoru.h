#pragma once
// The run's work folder, Yol::isKlasoru(): where the stages keep their files while a run goes on,
// and the records in it that the window reads.

#include <QString>
#include <optional>

namespace Yedekleme {

// The work folder and the summary's path in it.
QString isK();
QString ozetYolu();

// The used bytes of the image's file system when the copy began, "baslangic" in the work folder:
// written atomically as a whole number and a line feed (a failure is ignored), read back trimmed;
// none when missing or not a number.
void baslangicYaz(double bayt);
std::optional<double> baslangicOku();

} // namespace Yedekleme
