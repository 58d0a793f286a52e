// How many processors the computer lets this process keep busy: its cgroup's CPU quota, read from
// "cpu.max", and the affinity mask.

#include "platform/Bilgisayar.h"

#include <gtest/gtest.h>
#include <sched.h>

TEST(BilgisayarTest, ACgroupQuotaCountsAsTheProcessorsItAllowsRoundedUp) {
    const struct {
        QByteArray metin;
        std::optional<size_t> islemci;
    } durumlar[] = {
        {"max 100000\n", std::nullopt}, {"100000 100000\n", 1},
        {"150000 100000\n", 2},         {"50000 100000", 1},
        {"400000 100000", 4},           {"", std::nullopt},
        {"x 100000", std::nullopt},     {"100000 0", std::nullopt},
    };
    for (const auto& d : durumlar)
        EXPECT_EQ(Bilgisayar::kotaIslemcisi(d.metin), d.islemci) << d.metin.toStdString();
}

// Under a mask of one processor (as `taskset -c 0` gives) the process counts one.
TEST(BilgisayarTest, TheAffinityMaskLimitsTheProcessors) {
    cpu_set_t once;
    ASSERT_EQ(::sched_getaffinity(0, sizeof once, &once), 0);
    cpu_set_t tek;
    CPU_ZERO(&tek);
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &once)) {
            CPU_SET(i, &tek);
            break;
        }
    ASSERT_EQ(::sched_setaffinity(0, sizeof tek, &tek), 0);
    const size_t n = Bilgisayar::islemciler();
    ASSERT_EQ(::sched_setaffinity(0, sizeof once, &once), 0);
    EXPECT_EQ(n, 1u);
    EXPECT_LE(Bilgisayar::islemciler(), static_cast<size_t>(CPU_COUNT(&once)));
}
