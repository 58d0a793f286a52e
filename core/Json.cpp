/*
 * Loads and saves JSON files and decodes single fields of a record with type checks. Saving goes
 * through fixed stages: reject non-finite numbers, create the folder, serialise, write to a
 * temporary file, then commit, and a failure at one stage returns its text without going on. The
 * field helpers assign their target only after the value has passed its check, so a failed call
 * leaves the target as it was. Two last functions convert between dates and the seconds stored in
 * records.
 */
#include "core/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSaveFile>
#include <cmath>

std::optional<QJsonValue> jsonDegerOku(const QString& yol) {
    QFile f(yol);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray veri = f.readAll();
    if (veri.isEmpty()) return std::nullopt;
    QJsonParseError hata{};
    QJsonDocument d = QJsonDocument::fromJson(veri, &hata);
    if (hata.error != QJsonParseError::NoError) return std::nullopt;
    if (d.isObject()) return QJsonValue(d.object());
    if (d.isArray()) return QJsonValue(d.array());
    return std::nullopt;
}

namespace {

// QJsonDocument writes a NaN or infinity as null; the records must never store such a value.
bool sonluMu(const QJsonValue& v) {
    // The test recurses through arrays and objects, so one bad number at any depth rejects the
    // whole value. Texts, booleans, nulls and empty containers pass.
    if (v.isDouble()) return std::isfinite(v.toDouble());
    if (v.isArray()) {
        for (const QJsonValue& e : v.toArray())
            if (!sonluMu(e)) return false;
    }
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!sonluMu(it.value())) return false;
    }
    return true;
}

} // namespace

std::optional<QString> jsonDegerYaz(const QJsonValue& deger, const QString& yol) {
    // Checked before anything touches the disk, so a rejected value creates no folder and no file.
    if (!sonluMu(deger))
        return QStringLiteral("The data couldn’t be written because it isn’t in the correct format.");
    QFileInfo bilgi(yol);
    if (!QDir().mkpath(bilgi.absolutePath()))
        return QStringLiteral("Could not create the folder %1").arg(bilgi.absolutePath());
    QJsonDocument d = deger.isArray() ? QJsonDocument(deger.toArray()) : QJsonDocument(deger.toObject());
    // Slashes are escaped in the finished text, giving "a\/b" for "a/b". Done on the strings
    // beforehand, the serialiser would escape the added backslash too and change the value.
    QByteArray veri = d.toJson(QJsonDocument::Indented);
    // "/" only ever appears inside strings in JSON text, so this escapes every slash of every text.
    veri.replace("/", "\\/");
    QSaveFile f(yol);
    // Without the fallback, open() fails when no temporary file can be made, instead of
    // overwriting the target in place and risking a half-written file.
    f.setDirectWriteFallback(false);
    // Must be asked before commit() puts a file at the path; an existing target is exempt from the
    // permission change below.
    const bool yeni = !bilgi.exists();
    if (!f.open(QIODevice::WriteOnly)) return QStringLiteral("%1: %2").arg(yol, f.errorString());
    // Settings and records are the user's own: a new file is readable by its owner only.
    if (yeni) f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A failed flush is checked here: commit() would not report it (see Dosya::atomikYaz).
    if (f.write(veri) != veri.size() || !f.flush()) {
        // The text is copied before cancelling, while it still describes the failed write.
        const QString hata = f.errorString();
        f.cancelWriting();
        return QStringLiteral("%1: %2").arg(yol, hata);
    }
    if (!f.commit()) return QStringLiteral("%1: %2").arg(yol, f.errorString());
    return std::nullopt;
}

namespace Json {

// True means only that nothing had a wrong type. An absent key also returns true and leaves
// `hedef` alone, so a variable reused between records would keep the previous record's value.
bool metin(const QJsonObject& o, const QString& anahtar, QString& hedef) {
    QJsonValue v = o.value(anahtar);
    if (v.isUndefined() || v.isNull()) return true;
    if (!v.isString()) return false;
    hedef = v.toString();
    return true;
}

bool metin(const QJsonObject& o, const QString& anahtar, std::optional<QString>& hedef) {
    QJsonValue v = o.value(anahtar);
    if (v.isUndefined() || v.isNull()) return true;
    if (!v.isString()) return false;
    hedef = v.toString();
    return true;
}

bool tamSayiDegeri(const QJsonValue& v, qint64& hedef) {
    if (!v.isDouble()) return false;
    double d = v.toDouble();
    // The limit lies just under 2^63, about 9.22e18, so the cast below cannot overflow. 3.0
    // passes, while 3.5 and 1e19 fail.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.2e18) return false;
    hedef = static_cast<qint64>(d);
    return true;
}

bool tamSayi(const QJsonObject& o, const QString& anahtar, qint64& hedef) {
    QJsonValue v = o.value(anahtar);
    if (v.isUndefined() || v.isNull()) return true;
    return tamSayiDegeri(v, hedef);
}

bool tamSayi(const QJsonObject& o, const QString& anahtar, std::optional<qint64>& hedef) {
    QJsonValue v = o.value(anahtar);
    if (v.isUndefined() || v.isNull()) return true;
    // Decoding into a local keeps the optional from being set when the number is refused.
    qint64 n = 0;
    if (!tamSayiDegeri(v, n)) return false;
    hedef = n;
    return true;
}

bool sayi(const QJsonObject& o, const QString& anahtar, double& hedef) {
    QJsonValue v = o.value(anahtar);
    if (v.isUndefined() || v.isNull()) return true;
    if (!v.isDouble()) return false;
    hedef = v.toDouble();
    return true;
}

bool sayi(const QJsonObject& o, const QString& anahtar, std::optional<double>& hedef) {
    QJsonValue v = o.value(anahtar);
    if (v.isUndefined() || v.isNull()) return true;
    if (!v.isDouble()) return false;
    hedef = v.toDouble();
    return true;
}

bool dogruluk(const QJsonObject& o, const QString& anahtar, bool& hedef) {
    QJsonValue v = o.value(anahtar);
    if (v.isUndefined() || v.isNull()) return true;
    if (!v.isBool()) return false;
    hedef = v.toBool();
    return true;
}

bool metinler(const QJsonObject& o, const QString& anahtar, QStringList& hedef) {
    QJsonValue v = o.value(anahtar);
    if (v.isUndefined() || v.isNull()) return true;
    if (!v.isArray()) return false;
    // Collected aside so that a bad third element does not leave the first two in `hedef`. An
    // empty array that is present does replace the default with an empty list.
    QStringList l;
    for (const QJsonValue& e : v.toArray()) {
        if (!e.isString()) return false;
        l << e.toString();
    }
    hedef = l;
    return true;
}

// 978307200 is 2001-01-01T00:00:00Z in Unix seconds.
double tarihSayisi(const QDateTime& t) {
    // Milliseconds survive as the fraction, and times before 2001 come out negative: half a second
    // before the epoch gives -0.5.
    return static_cast<double>(t.toMSecsSinceEpoch()) / 1000.0 - 978307200.0;
}

QDateTime sayidanTarih(double saniye) {
    // Rounding matters because a fraction such as .123 has no exact binary form; the product can
    // land just below the whole millisecond, and plain truncation would lose one. For 1.5 the
    // result is 978307201500 ms.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround((saniye + 978307200.0) * 1000.0)));
}

} // namespace Json
