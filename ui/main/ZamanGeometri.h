#pragma once
// The arithmetic of the timeline of dated copies, apart from any widget: the time range the axis
// covers, the copies drawn, the visible span under a zoom factor, the axis marks, the bars' heights
// and colours, and which copy a pointer position means. Times are seconds since 1970 (UTC), spans
// seconds. Pure.

#include "app/model/Bolum.h"
#include "core/KopyaBilgisi.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace ZamanGeometri {

// The lower and upper ends of the axis.
struct Aralik {
    double alt = 0;
    double ust = 0;
    double genislik() const { return ust - alt; }
    bool operator==(const Aralik&) const = default;
};

// The visible span of a scale at zoom factor 1 (its period is `BolumBilgisi::sure`).
double tabanGorunur(Olcek olcek, const Aralik& aralik);

// The newest and oldest copy moments: 1970-01-01 for both without copies.
double enYeni(const std::vector<KopyaBilgisi>& bilgiler);
double enEski(const std::vector<KopyaBilgisi>& bilgiler);

// The axis: at most 40 periods back from the newest copy (every copy for `tumu`), at least one
// period, with margins of 4 % of a period on both sides.
Aralik aralik(const std::vector<KopyaBilgisi>& bilgiler, Olcek olcek);

// The positions in `bilgiler` of the copies at or after the lower end, in their order.
std::vector<int> gosterilen(const std::vector<KopyaBilgisi>& bilgiler, const Aralik& aralik);

// The zoom factor's bounds; the visible span: the base span divided by `carpan`, at least 1800 s and
// at most the whole range.
constexpr double enAzCarpan = 0.05;
constexpr double enCokCarpan = 200;
double carpanSinirla(double carpan);
double gorunur(Olcek olcek, const Aralik& aralik, double carpan);

// The step between axis marks: a calendar unit and a count of it.
struct Adim {
    enum class Birim { saat, gun, ay } birim = Birim::gun;
    int sayi = 1;
    bool operator==(const Adim&) const = default;
};
Adim eksenAdimi(double gorunur, bool kucuk);
// The mark moments within [alt, ust]: the first calendar boundary of the step's unit at or after
// `alt` (local time), then every `sayi` units.
std::vector<QDateTime> isaretler(double alt, double ust, const Adim& adim);
// The label of a mark: hour and minute up to 2 days of visible span, day and month up to 62 days,
// month and two-digit year beyond.
QString etiket(const QDateTime& an, double gorunur);

// The largest number of changed bytes among the copies (at least 1; 1 when none has statistics).
double enBuyuk(const std::vector<KopyaBilgisi>& bilgiler);
// The bar's height on a value axis from 0 to 1.2: 0.18 without statistics, up to 1.0 for the
// largest change, on a logarithmic scale.
double boy(const KopyaBilgisi& bilgi, double enBuyuk);
constexpr double yEnCok = 1.2;

enum class CubukRengi { vurgulu, istatistiksiz, vurgu };
CubukRengi renk(const KopyaBilgisi& bilgi, const QSet<QString>& vurgulu);
// 1 for the selected or hovered copy, 0.55 for the others.
double opaklik(const KopyaBilgisi& bilgi, const std::optional<QString>& secili,
               const std::optional<QString>& uzerinde);

// The shown copy meant by the pointer: the one nearest in time to `an` (the moment under the
// pointer; ties to the earlier in the list), when its bar lies less than 24 units from `x`.
// `konum` gives the x position of a moment, or none when it has none.
constexpr double dokunmaPayi = 24;
std::optional<int> enYakin(const std::vector<KopyaBilgisi>& bilgiler, const std::vector<int>& gosterilen,
                           double an, double x, const std::function<std::optional<double>(double)>& konum);

// The balloon's left edge for a bar at `x` in a view `genislik` wide, the balloon `balon` wide:
// 10 units to the side with more room, never outside the view.
double balonSolu(double x, double genislik, double balon);

} // namespace ZamanGeometri
