/*
 * Writes the prefix's Info.json, points the environment and `servis` at the test's folders, and
 * only then builds the answer from them.
 */
#include "tests/support/DenemeAjanOrtami.h"

Kurulum::AjanOrtami denemeAjanOrtami(GeciciOrtam& ortam, KayitAjanServisi& servis,
                                     std::function<void()> dogrudan) {
    ortam.dosya("onek/share/dravik-ombrel/Info.json",
                "{\"CFBundleIdentifier\": \"com.dravik.ombrel.deneme\"}");
    ortam.ayarla("OMBREL_ONEK", ortam.yol("onek"));
    // A null QString still counts as a value here, so the variable is set to empty text and not
    // removed.
    ortam.ayarla("OMBREL_AJAN_DENE", QString());
    servis.klasor = ortam.ev() + "/.config/systemd/user";
    return {servis,
            QStringLiteral("/opt/Dravik Ombrel/bin/dravik-ombrel"),
            QStringLiteral(OMBREL_KAYNAK_KOKU "/resources"),
            true,
            [] { return std::nullopt; },
            std::move(dogrudan),
            [](std::chrono::milliseconds) {}};
}
