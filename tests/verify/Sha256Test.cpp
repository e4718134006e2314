// SHA-256 through the system's provider, against the standard's known answers.
#include "Sha256.h"
#include "CheckedFile.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

struct KnownAnswer {
    const char* name;
    std::string input;
    // Expected in lower-case hex, the form HexOf produces.
    const char* digest;
};

std::ostream& operator<<(std::ostream& out, const KnownAnswer& answer) {
    return out << answer.name;
}

class Sha256KnownAnswers : public testing::TestWithParam<KnownAnswer> {};

TEST_P(Sha256KnownAnswers, GiveTheStandardDigest) {
    EXPECT_EQ(HexOf(Sha256Of(GetParam().input)), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Sha256KnownAnswers,
    testing::Values(
        KnownAnswer{"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        KnownAnswer{"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // Two blocks: the padding spills into a second one.
        KnownAnswer{"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                    "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        KnownAnswer{"MillionA", std::string(1000000, 'a'),
                    "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}),
    testing::PrintToStringParamName());

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
    Sha256 hash;
    hash.Add("a", 1);
    // An empty piece must leave the running hash unchanged.
    hash.Add("", 0);
    hash.Add("bc", 2);
    EXPECT_EQ(HexOf(hash.Finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// A file of several MiB, read and hashed by the check in pieces, against the digest of its bytes
// hashed at once (whose provider the known answers above vouch for) and the million-"a" answer.
TEST(Sha256, FileOfSeveralMebibytesChecksAsItsBytes) {
    const TempDir dir("sha");
    std::string bytes;
    // Grows the text past 5 MiB + 17 bytes, so its end falls beyond a whole mebibyte.
    for (int i = 0; bytes.size() < 5u * 1024 * 1024 + 17; ++i) {
        bytes += std::to_string(i * 7919) + ",";
    }
    // Entry names are joined to the directory path, so the folders must exist before the files are
    // written.
    ASSERT_TRUE(MakeDirs(dir.Path() + "Patch\\UDF"));
    ASSERT_TRUE(WriteBytes(dir.Path() + "Patch\\UDF\\big.bin", bytes));
    ASSERT_TRUE(WriteBytes(dir.Path() + "Patch\\UDF\\million.txt", std::string(1000000, 'a')));

    const ManifestEntry big{L"Patch\\UDF\\big.bin", bytes.size(), Sha256Of(bytes)};
    // The directory path already ends in a backslash, as CheckedFile joins it directly to the
    // name.
    EXPECT_EQ(CheckedFile(AnsiString(dir.Path().c_str()), big).Verdict(), FileVerdict::Intact);

    const ManifestEntry million{
        L"Patch\\UDF\\million.txt", 1000000,
        *DigestFromHex("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0")};
    const CheckedFile checked(AnsiString(dir.Path().c_str()), million);
    // Prints the reported Windows error when the verdict is not Intact.
    EXPECT_EQ(checked.Verdict(), FileVerdict::Intact) << "error " << checked.Error();
}

TEST(Sha256, HexReadsBothCasesAndNothingElse) {
    const std::string lower = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    std::string upper = lower;
    for (char& c : upper) {
        c = static_cast<char>(toupper(c));
    }
    // Upper-case hex is accepted and HexOf gives it back in lower case.
    ASSERT_TRUE(DigestFromHex(upper));
    EXPECT_EQ(HexOf(*DigestFromHex(upper)), lower);
    // One digit short, one too many, and a non-hex first character are each refused.
    EXPECT_FALSE(DigestFromHex(lower.substr(1)));
    EXPECT_FALSE(DigestFromHex(lower + "0"));
    EXPECT_FALSE(DigestFromHex("g" + lower.substr(1)));
}

} // namespace
