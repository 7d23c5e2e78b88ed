// The rules under the live link that need no host: the renderer version test and the material content
// hash by which a pass tells a changed material from one already sent.

#include "DirectLinker/material_hash.hpp"
#include "DirectLinker/renderer_start.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// One row of the version table: the value-parameterized test below runs once per row and compares
// the verdict for `text` with `supported`.
struct VersionCase {
    // Becomes the suffix of the generated test's name, so it must be unique in the table and hold
    // only letters, digits and underscores. That is why a row says "PatchOf26" and not "2.6.9".
    const char* name;
    std::string text;
    bool supported;
};

class RendererVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(RendererVersion, IsSupportedFrom2Point7) {
    EXPECT_EQ(renderlink::IsRendererVersionSupported(GetParam().text), GetParam().supported)
        << GetParam().text;
}

// The rows pin a numeric comparison against 2.7, major first. "10.1" passes because 10 > 2,
// although as text "10" sorts before "2". A missing minor is 0, so "3" passes as 3.0 while "2"
// fails as 2.0. Letters after digits are tolerated ("2.7beta"), but a minor without any digit is
// not ("2.x"). A major too large for 64 bits still has to count as supported.
INSTANTIATE_TEST_SUITE_P(
    Table, RendererVersion,
    ::testing::Values(
        VersionCase{"FullBuild", "2.7.0.1234", true}, VersionCase{"PatchOf26", "2.6.9", false},
        VersionCase{"Major3", "3.0", true}, VersionCase{"TwoDigitMajor", "10.1", true},
        VersionCase{"OldMajor", "1.9", false}, VersionCase{"Exactly27", "2.7", true},
        VersionCase{"MissingMinorOf3CountsAs0", "3", true},
        VersionCase{"MissingMinorOf2CountsAs0", "2", false}, VersionCase{"LeadingBlanks", "  2.8", true},
        VersionCase{"TrailingLetters", "2.7beta", true}, VersionCase{"MinorNotANumber", "2.x", false},
        VersionCase{"NegativeMajor", "-3.1", false}, VersionCase{"PlusSign", "+3.0", true},
        VersionCase{"EmptyFromAGoneRenderer", "", false}, VersionCase{"Garbled", "Vexa", false},
        VersionCase{"DotOnly", ".", false}, VersionCase{"OverflowingMajor", "99999999999999999999.0", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RendererVersionParse, MinorIsTheTextUpToTheSecondDot) {
    const auto version = renderlink::parseRendererVersion("2.12.3");
    // Stops the test here on an empty result, since the next lines dereference the optional.
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(version->major, 2);
    EXPECT_EQ(version->minor, 12);
    EXPECT_FALSE(renderlink::parseRendererVersion("").has_value());
}

TEST(Fnv1a, StandardVectors) {
    // Empty input leaves the FNV-1a 64-bit offset basis untouched, so this checks the starting
    // value alone; the next two check the per-byte step.
    EXPECT_EQ(renderlink::fnv1a("", 0), 0xcbf29ce484222325ULL);
    EXPECT_EQ(renderlink::fnv1a("a", 1), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(renderlink::fnv1a("foobar", 6), 0x85944171f73967e8ULL);
}

// Baseline that the tests below vary one property at a time. They depend on its values: indexes 1
// and 2 must differ for the swap test to change anything, and index 4 must be 0.0 for the negative
// zero test.
renderlink::MaterialHashInput plainMaterial() {
    renderlink::MaterialHashInput input;
    input.type = 1;
    const double values[8] = {0.25, 0.5, 0.6, 0.7, 0.0, 0.0, 0.0, 0.3};
    std::memcpy(input.values, values, sizeof values);
    return input;
}

TEST(MaterialHash, EveryPropertyChangesTheHash) {
    const std::int64_t base = renderlink::materialHash(plainMaterial());
    renderlink::MaterialHashInput typeChanged = plainMaterial();
    typeChanged.type = 2;
    EXPECT_NE(renderlink::materialHash(typeChanged), base);
    for (int field = 0; field < 8; ++field) {
        renderlink::MaterialHashInput changed = plainMaterial();
        // 0.125 is large enough to change each of the eight baseline values, zeros included, so an
        // equal hash can only mean that the field was left out.
        changed.values[field] += 0.125;
        EXPECT_NE(renderlink::materialHash(changed), base) << "field " << field;
    }
}

TEST(MaterialHash, FieldsAreOrdered) {
    // Swapping two values is a different material (surface red and green exchanged).
    renderlink::MaterialHashInput swapped = plainMaterial();
    std::swap(swapped.values[1], swapped.values[2]);
    EXPECT_NE(renderlink::materialHash(swapped), renderlink::materialHash(plainMaterial()));
}

TEST(MaterialHash, NegativeZeroHashesAsZero) {
    renderlink::MaterialHashInput negative = plainMaterial();
    // -0.0 == 0.0, yet the two differ in their sign bit, so hashing the raw bytes would report a
    // changed material where nothing changed.
    negative.values[4] = -0.0;
    EXPECT_EQ(renderlink::materialHash(negative), renderlink::materialHash(plainMaterial()));
}

TEST(MaterialHash, FollowsTheRuleForAKnownMaterial) {
    // Type 0 and all values 0.0: h = H(int 0), then eight times h = h * 31 + H(0.0).
    const auto hashOf = [](const void* bytes, std::size_t size) { return renderlink::fnv1a(bytes, size); };
    const unsigned char zeroInt[4] = {};
    const unsigned char zeroDouble[8] = {};
    // The sum is built unsigned because the multiplications wrap modulo 2^64; in a signed type
    // that overflow would be undefined. It is cast only for the comparison.
    std::uint64_t expected = hashOf(zeroInt, 4);
    for (int i = 0; i < 8; ++i) {
        expected = expected * 31 + hashOf(zeroDouble, 8);
    }
    // This also pins the defaults of a fresh input: type 0, eight zeros and no texture.
    EXPECT_EQ(renderlink::materialHash(renderlink::MaterialHashInput{}), static_cast<std::int64_t>(expected));

    renderlink::MaterialHashInput textured;
    textured.hasTexture = true;
    textured.textureName = u"A";
    // Only the two bytes of the single UTF-16 unit are hashed, without a terminator. The texture
    // name is the last step, so `expected` from above serves as the hash so far.
    const unsigned char unitA[2] = {'A', 0}; // UTF-16 little-endian
    EXPECT_EQ(renderlink::materialHash(textured),
              static_cast<std::int64_t>(hashOf(unitA, 2) + expected * 31));
}

TEST(MaterialHash, TextureNameCounts) {
    renderlink::MaterialHashInput brick = plainMaterial();
    brick.hasTexture = true;
    brick.textureName = u"brick.png";
    renderlink::MaterialHashInput stone = brick;
    stone.textureName = u"stone.png";
    // Copied from `brick` to keep `hasTexture` set, so that only the name differs.
    renderlink::MaterialHashInput emptyName = brick;
    emptyName.textureName = u"";
    const std::int64_t untextured = renderlink::materialHash(plainMaterial());
    EXPECT_NE(renderlink::materialHash(brick), renderlink::materialHash(stone));
    EXPECT_NE(renderlink::materialHash(brick), untextured);
    EXPECT_NE(renderlink::materialHash(emptyName), untextured); // a texture without a name still counts
}

// `hash` is unsigned so that rows can spell out all 64 bits in hex; the test casts it to the
// signed type that the function is given.
struct RecordedCase {
    const char* name;
    std::uint64_t hash;
    std::int64_t recorded;
};

class RecordedMaterialHash : public ::testing::TestWithParam<RecordedCase> {};

TEST_P(RecordedMaterialHash, KeepsTheLow32BitsSignExtended) {
    EXPECT_EQ(renderlink::recordedMaterialHash(static_cast<std::int64_t>(GetParam().hash)),
              GetParam().recorded);
}

// Bit 31 alone decides the sign: 0xFFFFFFFF7FFFFFFF is negative as a 64-bit value, but its low
// half 0x7FFFFFFF has that bit clear and stays positive, while 0x80000000 turns into -2147483648.
INSTANTIATE_TEST_SUITE_P(Table, RecordedMaterialHash,
                         ::testing::Values(RecordedCase{"Small", 5, 5},
                                           RecordedCase{"HighBitsDropped", 0x1234567800000007ULL, 7},
                                           RecordedCase{"Bit31IsTheSign", 0x00000000FFFFFFFFULL, -1},
                                           RecordedCase{"LargestPositive", 0xFFFFFFFF7FFFFFFFULL, 0x7FFFFFFF},
                                           RecordedCase{"SmallestNegative", 0x80000000ULL, -2147483648LL}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
