#include "platform/linux/UdisksKayitlari.h"

#include "platform/YolKodu.h"

#include <glib.h>
#include <memory>

namespace UdisksKayitlari {

namespace {

// GLib's reference to a variant, given back when it goes out of scope.
struct VaryantBirak {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Varyant = std::unique_ptr<GVariant, VaryantBirak>;

// The record as GLib reads it, or none when it is not in GVariant's normal form, the one form
// g_variant_store writes: GLib reads any bytes safely, but it reads a broken container as default
// values, and a record cut short or out of its bounds is to be no record at all.
Varyant oku(const QByteArray& kayit) {
    GBytes* bayt = g_bytes_new(kayit.constData(), gsize(kayit.size()));
    Varyant v(g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE("a{sa{sv}}"), bayt, FALSE)));
    g_bytes_unref(bayt);
    if (!g_variant_is_normal_form(v.get())) return nullptr;
    return v;
}

} // namespace

QStringList dosyaYollari() {
    return {QStringLiteral("/run/udisks2/mounted-fs"),
            QStringLiteral("/var/lib/udisks2/mounted-fs-persistent")};
}

std::optional<uid_t> baglayan(const QByteArray& kayit, const QString& hedef, dev_t aygit) {
    const Varyant tum = oku(kayit);
    if (!tum) return std::nullopt;
    const QByteArray yol = YolKodu::bayt(hedef);
    GVariantIter girdiler;
    g_variant_iter_init(&girdiler, tum.get());
    const char* anahtar = nullptr;
    GVariant* alanlar = nullptr;
    // Every entry of the mount point, as a record may hold more than one.
    while (g_variant_iter_next(&girdiler, "{&s@a{sv}}", &anahtar, &alanlar)) {
        const Varyant tutan(alanlar);
        guint64 numara = 0;
        guint32 uid = 0;
        if (yol == anahtar && g_variant_lookup(alanlar, "block-device", "t", &numara) &&
            g_variant_lookup(alanlar, "mounted-by-uid", "u", &uid) && numara == quint64(aygit))
            return uid_t(uid);
    }
    return std::nullopt;
}

} // namespace UdisksKayitlari
