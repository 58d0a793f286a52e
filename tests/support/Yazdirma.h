#pragma once
// How GoogleTest prints Qt's texts in a failure message: as quoted text, not as the bytes of the
// object. Every test source is compiled with this header included first (cmake/Ombrel.cmake), so
// that a comparison of texts in any test executable says what differed. The printers sit in the
// global namespace, where QString and QByteArray are, for GoogleTest finds them by the argument's
// namespace. A QStringList prints as a list of such texts; a std::optional<QString> as one in
// parentheses; a record that writes itself as JSON as that JSON.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <concepts>
#include <ostream>

// The text in double quotes, as UTF-8; a quote, a backslash and the control characters escaped as
// in C ("\n", "\t", "\x01").
void PrintTo(const QString& s, std::ostream* os);
// The bytes in double quotes: as text when they are UTF-8, else every byte outside ASCII as "\xHH";
// the same escapes as a text.
void PrintTo(const QByteArray& b, std::ostream* os);
// JSON on one line, its texts as they are.
void PrintTo(const QJsonValue& v, std::ostream* os);
void PrintTo(const QJsonObject& o, std::ostream* os);
void PrintTo(const QJsonArray& a, std::ostream* os);

// A record with `QJsonValue toJson() const` (the settings, a copy's details...) prints as its JSON,
// not as the bytes of the struct.
template <class T>
requires requires(const T& t) {
    { t.toJson() } -> std::convertible_to<QJsonValue>;
}
void PrintTo(const T& kayit, std::ostream* os) {
    PrintTo(QJsonValue(kayit.toJson()), os);
}
