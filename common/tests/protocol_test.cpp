// The per-client object names: prefix plus at most the first ten characters of the class name.
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <kavrith/protocol.h>

namespace {

// Calls Kavrith_clientObjectName on local buffers alone, so no queue or semaphore is created; a
// row pairs a class name, which may be null, with the suffix expected after the prefix.
struct NameCase {
    const char* className;
    const char* expectedSuffix;
};

TEST(ClientObjectNames, SuffixIsAtMostTheFirstTenCharacters) {
    const NameCase cases[] = {
        {"Short", "Short"},
        {"ExactlyTen", "ExactlyTen"},
        {"Zentravo Library Test", "Zentravo L"},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& c : cases) {
        char name[kKavrithNameSize];
        ASSERT_TRUE(Kavrith_clientObjectName(KAVRITH_WAKEUP_SEM_PREFIX, c.className, name,
                                             sizeof name));
        EXPECT_EQ(std::string(name), std::string(KAVRITH_WAKEUP_SEM_PREFIX) + c.expectedSuffix)
            << (c.className ? c.className : "(null)");
    }
}

// Both names are cut to "GameWindow", so clients whose classes differ only later get the same
// queue name.
TEST(ClientObjectNames, ClassesAgreeingInTheirFirstTenCharactersShareNames) {
    char a[kKavrithNameSize], b[kKavrithNameSize];
    Kavrith_clientObjectName(KAVRITH_LISTENER_QUEUE_PREFIX, "GameWindowOne", a, sizeof a);
    Kavrith_clientObjectName(KAVRITH_LISTENER_QUEUE_PREFIX, "GameWindowTwo", b, sizeof b);
    EXPECT_STREQ(a, b);
}

TEST(ClientObjectNames, EveryNameFitsThePacketsFields) {
    // The longest prefix with a full suffix still fits a 50-byte name field with its NUL.
    for (const char* prefix : {KAVRITH_LISTENER_QUEUE_PREFIX, KAVRITH_WAKEUP_SEM_PREFIX,
                               KAVRITH_LISTENER_READY_SEM_PREFIX}) {
        // The tightest case is 37 prefix characters, 10 of suffix and the NUL: 48 of 50 bytes.
        char name[kKavrithNameSize];
        EXPECT_TRUE(Kavrith_clientObjectName(prefix, "0123456789ABCDEF", name, sizeof name))
            << prefix;
        EXPECT_EQ(std::strlen(name), std::strlen(prefix) + kKavrithSuffixLength);
    }
}

TEST(ClientObjectNames, ATooSmallBufferIsCutAndReported) {
    char name[8];
    // With no zero bytes beforehand, the length check proves the function wrote the NUL: of 25 + 5
    // characters, 7 are kept, all from the prefix.
    std::memset(name, 'x', sizeof name);
    EXPECT_FALSE(Kavrith_clientObjectName(KAVRITH_WAKEUP_SEM_PREFIX, "Class", name, sizeof name));
    EXPECT_EQ(std::strlen(name), sizeof name - 1);
    // Size 0 has no room even for a NUL, so the call returns before writing.
    EXPECT_FALSE(Kavrith_clientObjectName(KAVRITH_WAKEUP_SEM_PREFIX, "Class", name, 0));
}

}  // namespace
