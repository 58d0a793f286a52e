// Entries of a snapshot's folder listing as restic writes them, one JSON object per line.

#include "server/SunucuOge.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

// Feeds single listing lines to SunucuOge::fromJson and checks which ones decode, which count as
// folders and that toJson leads back to an equal value; the second test separates an entry's id,
// its path alone, from its equality and hash, which also take in mtime.
TEST(SunucuOgeTest, DecodingTable) {
    struct Durum {
        const char* ad;
        QByteArray json;
        bool cozulur;
        bool klasor;
    } const durumlar[] = {
        {"folder",
         R"({"name":"Belgeler","type":"dir","path":"/ev/Belgeler","mtime":"2024-05-01T10:00:00+02:00","struct_type":"node"})",
         true, true},
        {"file",
         R"({"name":"a.txt","type":"file","path":"/ev/a.txt","size":12,"mtime":"2024-05-01T10:00:00Z"})",
         true, false},
        {"no size or mtime", R"({"name":"l","type":"symlink","path":"/ev/l"})", true, false},
        {"Dir is not a folder", R"({"name":"x","type":"Dir","path":"/x"})", true, false},
        {"snapshot line",
         R"({"time":"2024-05-01T10:00:00Z","paths":["/ev"],"hostname":"h","id":"ab","struct_type":"snapshot"})",
         false, false},
        {"no path", R"({"name":"a","type":"file"})", false, false},
        {"size as text", R"({"name":"a","type":"file","path":"/a","size":"12"})", false, false},
    };
    for (const Durum& d : durumlar) {
        // Text that does not parse becomes an empty object here, so a row meant to fail needs
        // valid JSON to test its own fault.
        auto o = SunucuOge::fromJson(QJsonDocument::fromJson(d.json).object());
        ASSERT_EQ(o.has_value(), d.cozulur) << d.ad;
        // Rows expected to fail stop here, so their klasor value is not compared.
        if (!o) continue;
        EXPECT_EQ(o->klasor(), d.klasor) << d.ad;
        EXPECT_EQ(o->id(), o->path) << d.ad;
        EXPECT_EQ(SunucuOge::fromJson(o->toJson()), o) << d.ad;
    }
}

TEST(SunucuOgeTest, SamePathOtherTimeIsAnotherValue) {
    SunucuOge a{"a", "file", "/a", 1.0, QString("t1")};
    SunucuOge b = a;
    b.mtime = "t2";
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
    // Unequal values may share a hash in general; these two differ only if mtime is hashed.
    EXPECT_NE(qHash(a), qHash(b));
}
