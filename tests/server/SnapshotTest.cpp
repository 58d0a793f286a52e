// Snapshots as restic lists them: decoding, the instant of their time, the short identity.

#include "server/Snapshot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Text that fails to parse also ends up here as an empty object, because a null document is no
// array and its object() is empty. A typo in a literal therefore shows up only as a failed decode,
// which a row expecting failure would accept.
QJsonValue json(const QByteArray& metin) {
    const QJsonDocument d = QJsonDocument::fromJson(metin);
    return d.isArray() ? QJsonValue(d.array()) : QJsonValue(d.object());
}

QDateTime utc(int y, int a, int g, int s, int d, int sn, int ms = 0) {
    return QDateTime(QDate(y, a, g), QTime(s, d, sn, ms), Qt::UTC);
}

} // namespace

TEST(SnapshotTest, TimeTable) {
    struct Durum {
        const char* metin;
        std::optional<QDateTime> beklenen;
    } const durumlar[] = {
        {"2024-03-31T02:30:15.123456789+02:00", utc(2024, 3, 31, 0, 30, 15, 123)},
        {"2024-03-31T02:30:15+02:00", utc(2024, 3, 31, 0, 30, 15)},
        {"2024-03-31T00:30:15Z", utc(2024, 3, 31, 0, 30, 15)},
        {"2024-03-31T00:30:15.5Z", utc(2024, 3, 31, 0, 30, 15, 500)},
        {"2023-12-31T20:00:00-05:30", utc(2024, 1, 1, 1, 30, 0)},
        {"2024-02-30T00:00:00Z", std::nullopt},
        {"2024-03-31 00:30:15Z", std::nullopt},
        {"2024-03-31T00:30:15", std::nullopt},
        {"2024-03-31T00:30:15.1234567891Z", std::nullopt},
        {"dün", std::nullopt},
        {"", std::nullopt},
    };
    for (const Durum& d : durumlar) {
        Snapshot s;
        s.time = QString::fromUtf8(d.metin);
        EXPECT_EQ(s.tarih(), d.beklenen) << d.metin;
    }
}

TEST(SnapshotTest, DecodingTable) {
    const QByteArray tam =
        R"({"time":"2024-05-01T10:00:00.1+02:00","tree":"ab","paths":["/ev/a","/ev/b"],"hostname":"dizustu",)"
        R"("username":"ayse","tags":["yazan:ombrel","tam"],"id":"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",)"
        R"("short_id":"01234567"})";
    auto s = Snapshot::fromJson(json(tam));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->paths, (QStringList{"/ev/a", "/ev/b"}));
    EXPECT_EQ(s->tags, (QStringList{"yazan:ombrel", "tam"}));
    EXPECT_EQ(s->kisa(), "01234567");
    // Both sides are optionals and s is known to hold a value, so a failed second decode counts as
    // a mismatch.
    EXPECT_EQ(Snapshot::fromJson(s->toJson()), s);

    struct Durum {
        const char* ad;
        QByteArray json;
        bool cozulur;
        // Missing and null tags both decode to nullopt, not to an empty list. Rows with cozulur
        // false never get this or kisa compared.
        std::optional<QStringList> tags;
        // Without a short_id this is the first eight characters of the id, or the whole id when it
        // is shorter; a given short_id is taken as it stands, even when it is no prefix.
        const char* kisa;
    } const durumlar[] = {
        {"no short_id, no tags", R"({"id":"fedcba9876543210","time":"t","hostname":"h","paths":[]})", true,
         std::nullopt, "fedcba98"},
        {"tags null, short id", R"({"id":"abc","time":"t","hostname":"h","paths":["/"],"tags":null})", true,
         std::nullopt, "abc"},
        {"short_id wins", R"({"id":"aaaaaaaaaaaa","short_id":"zz","time":"t","hostname":"h","paths":["/"]})",
         true, std::nullopt, "zz"},
        {"no paths", R"({"id":"abc","time":"t","hostname":"h"})", false, std::nullopt, ""},
        {"paths null", R"({"id":"abc","time":"t","hostname":"h","paths":null})", false, std::nullopt, ""},
        {"no hostname", R"({"id":"abc","time":"t","paths":[]})", false, std::nullopt, ""},
        {"number id", R"({"id":5,"time":"t","hostname":"h","paths":[]})", false, std::nullopt, ""},
        {"tag not text", R"({"id":"a","time":"t","hostname":"h","paths":[],"tags":[1]})", false, std::nullopt,
         ""},
    };
    for (const Durum& d : durumlar) {
        auto r = Snapshot::fromJson(json(d.json));
        // A mismatch here ends the whole test, so later rows do not run.
        ASSERT_EQ(r.has_value(), d.cozulur) << d.ad;
        if (!r) continue;
        EXPECT_EQ(r->tags, d.tags) << d.ad;
        EXPECT_EQ(r->kisa(), QString::fromUtf8(d.kisa)) << d.ad;
    }
}

TEST(SnapshotTest, ListFailsOnOneBadElementAndTakesTheEmptyList) {
    // The empty list must come back as a value, distinct from the nullopt that marks failure.
    EXPECT_EQ(Snapshot::listeFromJson(json("[]")), QList<Snapshot>{});
    // The first element is valid alone; the second lacks time, hostname and paths, and that
    // refuses the whole list instead of shortening it.
    EXPECT_FALSE(
        Snapshot::listeFromJson(json(R"([{"id":"a","time":"t","hostname":"h","paths":[]},{"id":"b"}])")));
    EXPECT_FALSE(Snapshot::listeFromJson(json(R"({"id":"a"})")));
}

TEST(SnapshotTest, EqualityAndHashCoverEveryField) {
    Snapshot a;
    a.id = "a";
    Snapshot b = a;
    EXPECT_EQ(qHash(a), qHash(b));
    // Only nullopt versus an empty list now separates the two, so equality and hash must both see
    // whether tags is set.
    b.tags = QStringList{};
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));
}
