/*
 * Fixed tables that map sections and timeline scales to their order, labels, symbols and periods.
 * The two lists set the order, while the switches answer for one value at a time. A new section or
 * scale therefore has to be added to its list and to each switch over its type.
 */
#include "ui/main/BolumBilgisi.h"

#include "core/Ceviri.h"

namespace BolumBilgisi {

namespace {

constexpr Ceviri tr{"Bolum"};

} // namespace

QList<Bolum> hepsi() {
    return {Bolum::genel, Bolum::geriYukle, Bolum::sunucu, Bolum::kopyalar, Bolum::gunluk};
}

QString baslik(Bolum bolum) {
    switch (bolum) {
    case Bolum::genel:
        return tr("Overview");
    case Bolum::geriYukle:
        return tr("Restore");
    case Bolum::sunucu:
        return tr("Restore from Server");
    case Bolum::kopyalar:
        return tr("Replaced Items");
    case Bolum::gunluk:
        return tr("Log");
    }
    // Reached only by a value outside the listed cases. With no `default`, compilers can warn
    // about a section that has no case.
    return {};
}

QString simge(Bolum bolum) {
    switch (bolum) {
    case Bolum::genel:
        return QStringLiteral("externaldrive.fill.badge.timemachine");
    case Bolum::geriYukle:
        return QStringLiteral("clock.arrow.circlepath");
    case Bolum::sunucu:
        return QStringLiteral("server.rack");
    case Bolum::kopyalar:
        return QStringLiteral("doc.on.doc");
    case Bolum::gunluk:
        return QStringLiteral("list.bullet.rectangle");
    }
    return {};
}

QList<Olcek> olcekler() {
    return {Olcek::gun, Olcek::hafta, Olcek::ay, Olcek::yil, Olcek::tumu};
}

QString ad(Olcek olcek) {
    switch (olcek) {
    case Olcek::gun:
        return tr("Day");
    case Olcek::hafta:
        return tr("Week");
    case Olcek::ay:
        return tr("Month");
    case Olcek::yil:
        return tr("Year");
    case Olcek::tumu:
        return tr("All");
    }
    return {};
}

// Month and year take their longest calendar length: 31 × 86400 = 2678400 and 366 × 86400 =
// 31622400. Callers must handle the empty result, which means no limit and not a period of zero.
std::optional<double> sure(Olcek olcek) {
    switch (olcek) {
    case Olcek::gun:
        return 86400;
    case Olcek::hafta:
        return 604800;
    case Olcek::ay:
        return 2678400;
    case Olcek::yil:
        return 31622400;
    case Olcek::tumu:
        break;
    }
    return std::nullopt;
}

} // namespace BolumBilgisi
