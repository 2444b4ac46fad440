/*
 * Checks the cache key hash, key equality, scene file names and multi-track file names against
 * values computed here or listed case by case. The hash is rebuilt independently. The name's
 * UTF-16 code units are hashed as little-endian byte pairs. The index is widened to 64 bits and
 * hashed as eight little-endian bytes. The two FNV-1a results are then XORed. Scene names are a
 * "*" followed by a positive number, and track names put ":" and one character before the path.
 */
#include "cache/CacheKey.h"

#include "plugin/input/InputService.h"
#include "system/Exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unordered_set>

namespace {

// Byte-wise 64-bit FNV-1a, checked against published values below.
uint64_t fnv1a(const std::string& bytes)
{
    // Starts from the 64-bit FNV offset basis; each byte is XORed in before the multiply by the
    // FNV prime, which is the 1a order.
    uint64_t hash = 14695981039346656037ull;
    for (const char byte : bytes) {
        hash ^= static_cast<uint8_t>(byte);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string utf16Bytes(const std::wstring& name)
{
    std::string bytes;
    for (const wchar_t unit : name) {
        // Low byte first: L"a" gives the bytes 0x61, 0x00. With 16-bit wchar_t, as on Windows, the
        // \U0001F3A5 case arrives as two surrogate units and so as four bytes.
        bytes.push_back(char(unit & 0xff));
        bytes.push_back(char((unit >> 8) & 0xff));
    }
    return bytes;
}

std::string int64Bytes(int64_t value)
{
    std::string bytes;
    for (int i = 0; i < 8; ++i) {
        // The value is sign-extended before the shifts, so index -1 becomes eight 0xff bytes and
        // INT32_MIN becomes 00 00 00 80 ff ff ff ff.
        bytes.push_back(char((static_cast<uint64_t>(value) >> (8 * i)) & 0xff));
    }
    return bytes;
}

} // namespace

TEST(CacheKey, HashIsFnv1aOfTheNameUnitsXorThatOfTheWidenedIndex)
{
    // The empty input returns the starting value untouched, so this first check pins the basis
    // itself.
    ASSERT_EQ(fnv1a(""), 0xcbf29ce484222325ull);
    ASSERT_EQ(fnv1a("a"), 0xaf63dc4c8601ec8cull);
    ASSERT_EQ(fnv1a("foobar"), 0x85944171f73967e8ull);

    struct Case {
        std::wstring name;
        int32_t index;
    };
    const Case cases[] = {
        {L"", 0},          {L"C:\\movie.mp4", 0},    {L"C:\\movie.mp4", 1},     {L"C:\\MOVIE.mp4", 1},
        {L"*3", 120},      {L":2C:\\sound.wav", 59}, {L"\u6620\u50cf.avi", -1}, {L"\U0001F3A5.png", INT32_MIN},
        {L"x", INT32_MAX},
    };
    std::unordered_set<uint64_t> seen;
    for (const Case& c : cases) {
        // For {L"C:\\movie.mp4", 1} the expected value is the hash of the 24 name bytes XORed with
        // the hash of 01 followed by seven zero bytes.
        const uint64_t expected = fnv1a(utf16Bytes(c.name)) ^ fnv1a(int64Bytes(c.index));
        EXPECT_EQ(Cache::hashCacheKey(c.name, c.index), expected) << c.index;
        // std::hash on the key must agree with hashCacheKey, narrowed to size_t.
        EXPECT_EQ(std::hash<Cache::ImageCacheKey>()({c.name, c.index}), size_t(expected));
        seen.insert(expected);
    }
    // All nine cases, including the two names that differ only in letter case, must give distinct
    // hashes.
    EXPECT_EQ(seen.size(), std::size(cases));
}

TEST(CacheKey, KeysAreEqualOnlyWhenNameAndIndexAreEqualCaseSensitively)
{
    using Key = Cache::AudioCacheKey;
    EXPECT_EQ((Key{L"a.wav", 3}), (Key{L"a.wav", 3}));
    // Names compare case-sensitively, so "a.wav" and "A.wav" are different keys.
    EXPECT_NE((Key{L"a.wav", 3}), (Key{L"A.wav", 3}));
    EXPECT_NE((Key{L"a.wav", 3}), (Key{L"a.wav", 4}));
}

TEST(CacheKey, SceneNamesAndTheirNumbers)
{
    EXPECT_EQ(Cache::MakeSceneFileName(3), L"*3");
    EXPECT_EQ(Cache::MakeSceneFileName(30), L"*30");
    struct Case {
        std::wstring name;
        std::optional<int> number;
    };
    // The number is read from the digits right after a leading "*". Leading zeros are skipped and
    // trailing letters ignored. Zero, no digits, or a "*" anywhere but first yields no number.
    const Case cases[] = {
        {L"*3", 3},
        {L"*30", 30},
        {L"*007", 7},
        {L"*12abc", 12},
        {L"*0", std::nullopt},
        {L"*", std::nullopt},
        {L"*abc", std::nullopt},
        {L"3", std::nullopt},
        {L"", std::nullopt},
        {L"C:\\*3", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cache::getSceneNumberFromFileName(c.name), c.number) << std::string(c.name.begin(), c.name.end());
    }
}

TEST(CacheKey, SceneLookupFindsOnlyScenesOfTheProject)
{
    {
        // The lookup is installed only for this block and answers scene 3 alone, with 44100 as its
        // audio rate.
        const System::SeamInstall<Cache::SceneLookup> scenesInstalled(
            Cache::sceneLookup(), [](int number) -> std::optional<Cache::SceneSource> {
                if (number != 3) {
                    return std::nullopt;
                }
                return Cache::SceneSource{nullptr, 30, 1, 44100};
            });
        EXPECT_EQ(Cache::getSceneFromFileName(L"*3")->audioRate, 44100);
        EXPECT_FALSE(Cache::getSceneFromFileName(L"*4"));
        EXPECT_FALSE(Cache::getSceneFromFileName(L"*0"));
        EXPECT_FALSE(Cache::getSceneFromFileName(L"3"));
    }
    // Once the install leaves scope the lookup is gone, so even "*3" finds nothing.
    EXPECT_FALSE(Cache::getSceneFromFileName(L"*3"));
}

TEST(CacheKey, TrackNamesOfMultiTrackFiles)
{
    struct Case {
        int track;
        std::wstring expected;
    };
    // Track 0 leaves the path unchanged. Each later track adds ":" and the character whose code is
    // '0' plus the track: 10 gives ':' (58), 11 gives ';' and 50 gives 'b' (98).
    const Case cases[] = {
        {0, L"C:\\m.avi"},    {1, L":1C:\\m.avi"},  {2, L":2C:\\m.avi"},  {9, L":9C:\\m.avi"},
        {10, L"::C:\\m.avi"}, {11, L":;C:\\m.avi"}, {50, L":bC:\\m.avi"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Plugin::InputService::MakeMultiTrackFileName(L"C:\\m.avi", c.track), c.expected) << c.track;
    }
    // Tracks above 50 and negative tracks throw, and the message names the method as its place.
    for (const int track : {51, -1, INT32_MIN, INT32_MAX}) {
        try {
            Plugin::InputService::MakeMultiTrackFileName(L"C:\\m.avi", track);
            ADD_FAILURE() << track;
        } catch (const System::Exception& error) {
            EXPECT_EQ(std::string(error.what()),
                      "invalid track index\n\n[Place]\nPlugin::InputService::MakeMultiTrackFileName()");
        }
    }
}
