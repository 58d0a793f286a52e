#pragma once
// Reading and writing one record as a JSON file, and the strict decoding helpers of the records.

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QDateTime>
#include <QString>
#include <optional>

// The file parsed as JSON, or none when it is missing, unreadable or not JSON.
std::optional<QJsonValue> jsonDegerOku(const QString& yol);

// Writes the value pretty-printed with sorted keys, atomically (a temporary sibling renamed over the
// target), creating missing folders. A "/" in a text is written escaped. Gives the error's text on
// failure, and then the previous file is whole.
[[nodiscard]] std::optional<QString> jsonDegerYaz(const QJsonValue& deger, const QString& yol);

// Reads a record type that has `static std::optional<T> fromJson(const QJsonValue&)`.
template <class T> std::optional<T> jsonOku(const QString& yol) {
    auto v = jsonDegerOku(yol);
    if (!v) return std::nullopt;
    return T::fromJson(*v);
}

// Writes a record type that has `QJsonValue toJson() const` (or a list of them through jsonDizi).
template <class T> [[nodiscard]] std::optional<QString> jsonYaz(const T& kayit, const QString& yol) {
    return jsonDegerYaz(kayit.toJson(), yol);
}

// Strict decoding helpers for records: an absent or null key keeps the default and succeeds; a value
// of the wrong type fails. Whole numbers must have no fraction.
namespace Json {
bool metin(const QJsonObject& o, const QString& anahtar, QString& hedef);
bool metin(const QJsonObject& o, const QString& anahtar, std::optional<QString>& hedef);
bool tamSayi(const QJsonObject& o, const QString& anahtar, qint64& hedef);
bool tamSayi(const QJsonObject& o, const QString& anahtar, std::optional<qint64>& hedef);
bool sayi(const QJsonObject& o, const QString& anahtar, double& hedef);
bool sayi(const QJsonObject& o, const QString& anahtar, std::optional<double>& hedef);
bool dogruluk(const QJsonObject& o, const QString& anahtar, bool& hedef);
bool metinler(const QJsonObject& o, const QString& anahtar, QStringList& hedef);
// A whole number from a JSON value: false when it is not a number or has a fraction.
bool tamSayiDegeri(const QJsonValue& v, qint64& hedef);
// Dates as the records store them: seconds since 1 January 2001 00:00:00 UTC.
double tarihSayisi(const QDateTime& t);
QDateTime sayidanTarih(double saniye);
} // namespace Json
