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
#include <gtest/gtest-printers.h>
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

// A C string compared with a Qt text (EXPECT_EQ(s, "bitti")) prints as text too; GoogleTest prints it
// as a pointer unless the other side is a std::string.
namespace testing::internal {
template <class Metin>
requires std::same_as<Metin, QString> || std::same_as<Metin, QByteArray>
class FormatForComparison<const char*, Metin> {
public:
    static std::string Format(const char* c) { return ::testing::PrintToString(c); }
};
template <class Metin>
requires std::same_as<Metin, QString> || std::same_as<Metin, QByteArray>
class FormatForComparison<char*, Metin> {
public:
    static std::string Format(const char* c) { return ::testing::PrintToString(c); }
};
} // namespace testing::internal
