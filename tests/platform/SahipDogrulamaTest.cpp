// The system's check of a login password refuses a user who does not exist and an empty password.

#include "platform/SahipDogrulama.h"

#include <gtest/gtest.h>

TEST(SahipDogrulamaTest, PamRefusesAnUnknownUserAndAnEmptyPassword) {
    EXPECT_FALSE(GirisParolasi::denetle("ombrel-olmayan-kullanici", "parola"));
    EXPECT_FALSE(GirisParolasi::denetle(GirisParolasi::kullanici(), QString()));
}
