/*
 * Derives each role's colour from the palette passed in and keeps no state, so a changed palette
 * takes effect at the next call.
 */
#include "ui/main/Renk.h"

namespace Renk {

namespace {

// Linear mix per channel: oran 0 gives a, 1 gives b.
QColor karisim(const QColor& a, const QColor& b, double oran) {
    return QColor::fromRgbF(float(a.redF() * (1 - oran) + b.redF() * oran),
                            float(a.greenF() * (1 - oran) + b.greenF() * oran),
                            float(a.blueF() * (1 - oran) + b.blueF() * oran));
}

} // namespace

bool koyu(const QPalette& palet) {
    return palet.color(QPalette::Window).lightnessF() < palet.color(QPalette::WindowText).lightnessF();
}

QColor renk(Rol rol, const QPalette& palet) {
    const bool k = koyu(palet);
    const QColor metin = palet.color(QPalette::WindowText);
    const QColor zemin = palet.color(QPalette::Window);
    switch (rol) {
    case Rol::yesil:
        return k ? QColor(0x57, 0xe3, 0x89) : QColor(0x26, 0xa2, 0x69);
    case Rol::turuncu:
        return k ? QColor(0xff, 0xa3, 0x48) : QColor(0xc6, 0x46, 0x00);
    case Rol::kirmizi:
        return k ? QColor(0xff, 0x7b, 0x63) : QColor(0xc0, 0x1c, 0x28);
    case Rol::vurgu:
        return palet.color(QPalette::Highlight);
    case Rol::birincil:
        return metin;
    case Rol::ikincil:
        // The share is the background's: black text on white becomes 40% grey here and 60% grey
        // for the tertiary role, so a higher share is fainter.
        return karisim(metin, zemin, 0.4);
    case Rol::ucuncul:
        return karisim(metin, zemin, 0.6);
    }
    return metin;
}

} // namespace Renk
