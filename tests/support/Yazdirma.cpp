#include "tests/support/Yazdirma.h"

#include <QJsonDocument>

namespace {

// `bayt` quoted, with the C escapes; a byte outside ASCII stays as it is only when `metin`.
void yaz(const QByteArray& bayt, bool metin, std::ostream* os) {
    static const char onaltilik[] = "0123456789ABCDEF";
    *os << '"';
    for (const char c : bayt) {
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            *os << "\\\"";
            break;
        case '\\':
            *os << "\\\\";
            break;
        case '\n':
            *os << "\\n";
            break;
        case '\r':
            *os << "\\r";
            break;
        case '\t':
            *os << "\\t";
            break;
        default:
            if (b < 0x20 || b == 0x7f || (b >= 0x80 && !metin))
                *os << "\\x" << onaltilik[b >> 4] << onaltilik[b & 0xf];
            else
                *os << c;
        }
    }
    *os << '"';
}

} // namespace

void PrintTo(const QString& s, std::ostream* os) {
    yaz(s.toUtf8(), true, os);
}

void PrintTo(const QByteArray& b, std::ostream* os) {
    yaz(b, b.isValidUtf8(), os);
}

void PrintTo(const QJsonValue& v, std::ostream* os) {
    if (v.isObject())
        PrintTo(v.toObject(), os);
    else if (v.isArray())
        PrintTo(v.toArray(), os);
    else // a lone value, written as the element of an array and taken out of its brackets
        *os << QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).chopped(1).mid(1).toStdString();
}

void PrintTo(const QJsonObject& o, std::ostream* os) {
    *os << QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

void PrintTo(const QJsonArray& a, std::ostream* os) {
    *os << QJsonDocument(a).toJson(QJsonDocument::Compact).toStdString();
}
