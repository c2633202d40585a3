// The property-list reader over byte spans (runs natively under the sanitizers and in the Windows tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "PIPLReader.h"
#include "PiplBuilder.h"

namespace {

// The build's own code key picks which entry-point property ("8664" or "wx86") the reader takes
// and which it passes over.
const bool Is64BitCode = PiplCodeKey == FourCC("8664");

// Parses from a heap block of exactly the resource's size, so that a read past it is caught.
struct TParsed {
    TPSPluginInfo Info;
    bool Complete;
};
// Copying into a heap block of exactly the resource's size puts the block's end at the resource's
// end, so a sanitizer reports any read beyond it. An empty resource gives a zero-length block, and
// the copy is skipped. Complete holds the parser's answer on whether the whole list was read.
TParsed Parse(const TByteVector& Resource)
{
    std::unique_ptr<std::uint8_t[]> Block(new std::uint8_t[Resource.size()]);
    if (!Resource.empty())
        std::memcpy(Block.get(), Resource.data(), Resource.size());
    TParsed Result{};
    Result.Complete = ParsePiplResource({Block.get(), Resource.size()}, Result.Info);
    return Result;
}

// Checks every field a parse can set against its default, for lists that must yield nothing.
void ExpectEmptyRecord(const TPSPluginInfo& Info)
{
    EXPECT_EQ(Info.PropertiesFound, 0);
    EXPECT_EQ(Info.Kind, 0);
    EXPECT_EQ(Info.Version, 0);
    EXPECT_EQ(Info.Modes, 0u);
    EXPECT_EQ(Info.Name, "");
    EXPECT_EQ(Info.Category, "");
    EXPECT_EQ(Info.EntryPoint, "");
    EXPECT_EQ(Info.EnableInfo, "");
    EXPECT_EQ(Info.PersistentName, "");
    for (const auto& Case : Info.FilterCaseInfo) {
        EXPECT_EQ(Case.inputHandling, 0);
        EXPECT_EQ(Case.flags1, 0);
    }
}

// ---- strings

struct TStringCase {
    const char* Title;
    int Start;
    TByteVector Data;
    std::string Expected;
};

class ReadPiplStringTest : public testing::TestWithParam<TStringCase> {};

// The block has one spare byte outside the span, so an overread hits the spare byte rather than
// memory outside the block. Text starts as "previous" to show that the reader replaces it even
// when it yields an empty string.
TEST_P(ReadPiplStringTest, ReadsTheTextWithinTheData)
{
    const TStringCase& C = GetParam();
    std::unique_ptr<std::uint8_t[]> Block(new std::uint8_t[C.Data.size() + 1]);
    std::copy(C.Data.begin(), C.Data.end(), Block.get());
    std::string Text = "previous";
    ReadPiplString(C.Start, {Block.get(), C.Data.size()}, Text);
    EXPECT_EQ(Text, C.Expected);
}

// A length-prefixed string takes its first byte as a length, capped by the data: {10,'a','b'}
// gives "ab". It stops at a NUL. Only leading spaces go, so "\t x" keeps its tab.
INSTANTIATE_TEST_SUITE_P(
    Forms, ReadPiplStringTest,
    testing::Values(TStringCase{"PrefixedWithLeadingBlanks", psLengthPrefixed, Pascal("  Blur"), "Blur"},
                    TStringCase{"PrefixedInnerAndTrailingBlanksKept", psLengthPrefixed, Pascal(" a b "), "a b "},
                    TStringCase{"PrefixedEndsAtNul", psLengthPrefixed, {5, 'a', 'b', 0, 'c', 'd'}, "ab"},
                    TStringCase{"PrefixedLengthBeyondData", psLengthPrefixed, {10, 'a', 'b'}, "ab"},
                    TStringCase{"PrefixedLengthShorterThanData", psLengthPrefixed, {2, 'a', 'b', 'c'}, "ab"},
                    TStringCase{"PrefixedNoData", psLengthPrefixed, {}, ""},
                    TStringCase{"PrefixedOnlyBlanks", psLengthPrefixed, Pascal("   "), ""},
                    TStringCase{"PrefixedHighBytes", psLengthPrefixed, {2, 0xE9, 0xFF}, "\xE9\xFF"},
                    TStringCase{"NulTerminatedWithLeadingBlanks", psNulTerminated, CString("  Entry"), "Entry"},
                    TStringCase{"NulTerminatedOnlyBlanksRemoved", psNulTerminated, CString("\t x"), "\t x"},
                    TStringCase{"NulTerminatedWithoutNul", psNulTerminated, Bytes("Entry"), "Entry"},
                    TStringCase{"NulTerminated120Chars", psNulTerminated, CString(std::string(120, 'x')),
                                std::string(120, 'x')},
                    TStringCase{"NulTerminatedNoData", psNulTerminated, {}, ""}),
    [](const auto& Info) { return std::string(Info.param.Title); });

// ---- four-character codes

TEST(IndexOfFourCCTest, FindsTheIndexOrMinusOne)
{
    EXPECT_EQ(IndexOfFourCC(FourCC("8BFM"), PiplKinds), 0);
    EXPECT_EQ(IndexOfFourCC(FourCC("8BCM"), PiplKinds), 5);
    EXPECT_EQ(IndexOfFourCC(FourCC("pnme"), PiplKeys), 9);
    // The same four bytes in reverse order do not match, so codes are compared whole.
    EXPECT_EQ(IndexOfFourCC(FourCC("MFB8"), PiplKinds), -1);
    // An empty table gives -1 rather than reading anything.
    EXPECT_EQ(IndexOfFourCC(FourCC("8BFM"), std::span<const std::uint32_t>{}), -1);
}

TEST(FourCCTest, MatchesTheReversedBytesReadLittleEndian)
{
    const TByteVector Stored = Code("kind");
    ASSERT_EQ(Stored, (TByteVector{'d', 'n', 'i', 'k'}));
    // Code stores the bytes reversed, so reading them little-endian puts 'k' in the high byte, as
    // FourCC does.
    const std::uint32_t AsRead = std::uint32_t(Stored[0]) | std::uint32_t(Stored[1]) << 8 |
                                 std::uint32_t(Stored[2]) << 16 | std::uint32_t(Stored[3]) << 24;
    EXPECT_EQ(AsRead, FourCC("kind"));
}

// ---- property lists

TEST(ParsePiplTest, ReadsEveryKeyOfTheKeyTable)
{
    // The bytes form seven cases of four bytes each, 28 in all. Case K holds K, 0xF0+K, 0x10+K and
    // 0x20+K, so a misplaced byte shows up in a specific field.
    TByteVector Fici;
    for (int K = 1; K <= 7; ++K)
        Fici.insert(Fici.end(),
                    {std::uint8_t(K), std::uint8_t(0xF0 + K), std::uint8_t(0x10 + K), std::uint8_t(0x20 + K)});
    const auto R = Parse(TPiplBuilder()
                             .Prop("kind", Code("8BFM"))
                             .Prop("name", Pascal("  Blur"))
                             .Prop("catg", Pascal("tv Test"))
                             .Prop("wx86", CString("  WinEntry"))
                             .Prop("8664", CString("X64Entry"))
                             .Prop("fici", Fici)
                             .Prop("vers", {0, 1, 2, 3})
                             .Prop("mode", {1, 2, 3, 4})
                             .Prop("enbl", CString(" in (PSHOP_ImageMode, RGBMode)"))
                             .Prop("prty", {0, 0, 0, 16})
                             .Prop("pnme", Pascal("Pick"))
                             .Resource());
    EXPECT_TRUE(R.Complete);
    const TPSPluginInfo& I = R.Info;
    // Bits 0 to 7 give 0xFF, and "pnme" at index 9 adds 0x200, which makes 0x2FF.
    EXPECT_EQ(I.PropertiesFound, 0x2FF);  // bits 0..7 and 9; "prty" sets none
    EXPECT_EQ(I.Kind, 0);
    EXPECT_EQ(I.Name, "Blur");
    EXPECT_EQ(I.Category, "tv Test");
    EXPECT_EQ(I.EntryPoint, Is64BitCode ? "X64Entry" : "WinEntry");
    // "vers" is read high byte first: {0,1,2,3} gives 0x00010203. "mode" is read low byte first:
    // {1,2,3,4} gives 0x04030201.
    EXPECT_EQ(I.Version, 0x00010203);
    EXPECT_EQ(I.Modes, 0x04030201u);
    EXPECT_EQ(I.EnableInfo, "in (PSHOP_ImageMode, RGBMode)");
    EXPECT_EQ(I.PersistentName, "Pick");
    for (int K = 1; K <= 7; ++K) {
        const TFilterCaseInfo& C = I.FilterCaseInfo[std::size_t(K - 1)];
        EXPECT_EQ(C.inputHandling, K);
        // outputHandling is signed, so 0xF1 compares as the int8_t value -15.
        EXPECT_EQ(C.outputHandling, std::int8_t(0xF0 + K));
        EXPECT_EQ(C.flags1, 0x10 + K);
        EXPECT_EQ(C.flags2, 0x20 + K);
    }
    // Parsing leaves FileName empty.
    EXPECT_TRUE(I.FileName.empty());
}

TEST(ParsePiplTest, OtherProcessorsCodePropertyIsPassedOver)
{
    // The other processor's key is skipped without setting a bit or an entry point.
    const auto R = Parse(TPiplBuilder().Prop(Is64BitCode ? "wx86" : "8664", CString("Foreign")).Resource());
    EXPECT_EQ(R.Info.EntryPoint, "");
    EXPECT_EQ(R.Info.PropertiesFound, 0);
}

struct TKindCase {
    const char* Code;
    int Expected;
};
class KindTest : public testing::TestWithParam<TKindCase> {};

TEST_P(KindTest, IsTheIndexInTheKindTable)
{
    const char* C = GetParam().Code;
    // The code's characters are written reversed, as Code stores them.
    const auto R = Parse(
        TPiplBuilder()
            .Prop("kind", {std::uint8_t(C[3]), std::uint8_t(C[2]), std::uint8_t(C[1]), std::uint8_t(C[0])})
            .Resource());
    EXPECT_EQ(R.Info.Kind, GetParam().Expected);
    EXPECT_EQ(R.Info.PropertiesFound, 1);
}

// "MFB8", the reversal of 8BFM, gives -1, so byte order matters.
INSTANTIATE_TEST_SUITE_P(Codes, KindTest,
                         testing::Values(TKindCase{"8BFM", 0}, TKindCase{"8BSM", 1}, TKindCase{"8BAM", 2},
                                         TKindCase{"8BEM", 3}, TKindCase{"8BIF", 4}, TKindCase{"8BCM", 5},
                                         TKindCase{"ABCD", -1}, TKindCase{"MFB8", -1}));

// Each key alone sets exactly its own bit ("prty" and unknown keys none).
struct TKeyBitCase {
    const char* Key;
    std::uint16_t Bits;
};
class KeyBitTest : public testing::TestWithParam<TKeyBitCase> {};

TEST_P(KeyBitTest, SetsTheBitOfItsIndexInTheKeyTable)
{
    const char* K = GetParam().Key;
    const char Key[5] = {K[0], K[1], K[2], K[3], 0};
    // Eight bytes of data suit every key, so each case parses completely and only the bit differs.
    const auto R = Parse(TPiplBuilder().Prop(Key, {4, 'a', 'b', 'c', 'd', 0, 0, 0}).Resource());
    EXPECT_TRUE(R.Complete);
    EXPECT_EQ(R.Info.PropertiesFound, GetParam().Bits);
}

// "Name" and "eman" set no bit, so keys match by case and in stored order.
INSTANTIATE_TEST_SUITE_P(Keys, KeyBitTest,
                         testing::Values(TKeyBitCase{"kind", 1 << 0}, TKeyBitCase{"name", 1 << 1},
                                         TKeyBitCase{"catg", 1 << 2},
                                         TKeyBitCase{Is64BitCode ? "8664" : "wx86", 1 << 3},
                                         TKeyBitCase{"fici", 1 << 4}, TKeyBitCase{"vers", 1 << 5},
                                         TKeyBitCase{"mode", 1 << 6}, TKeyBitCase{"enbl", 1 << 7},
                                         TKeyBitCase{"prty", 0}, TKeyBitCase{"pnme", 1 << 9}, TKeyBitCase{"Name", 0},
                                         TKeyBitCase{"eman", 0}),
                         [](const auto& Info) { return std::string(Info.param.Key); });

TEST(ParsePiplTest, WithoutKindOrNameTheFieldsStayZero)
{
    const auto R = Parse(TPiplBuilder().Prop("catg", Pascal("Cat")).Resource());
    EXPECT_EQ(R.Info.Kind, 0);
    EXPECT_EQ(R.Info.Name, "");
    EXPECT_EQ(R.Info.PropertiesFound, 1 << pkCategory);
}

TEST(ParsePiplTest, FilterCaseInfoTakesAtMost28Bytes)
{
    // The bytes run 1 to 40. Case 7's flags2 is byte 28, and "name" after it is still found, so
    // the reader skips by the declared length of 40, not by the 28 bytes it takes.
    TByteVector Forty(40);
    for (std::size_t I = 0; I < Forty.size(); ++I)
        Forty[I] = std::uint8_t(I + 1);
    const auto Long = Parse(TPiplBuilder().Prop("fici", Forty).Prop("name", Pascal("After")).Resource());
    EXPECT_EQ(Long.Info.FilterCaseInfo[6].flags2, 28);
    EXPECT_EQ(Long.Info.Name, "After");

    // Eight bytes fill cases 1 and 2 only; the rest stay zero.
    const auto Short = Parse(TPiplBuilder().Prop("fici", {1, 2, 3, 4, 5, 6, 7, 8}).Resource());
    EXPECT_EQ(Short.Info.FilterCaseInfo[0].inputHandling, 1);
    EXPECT_EQ(Short.Info.FilterCaseInfo[1].flags2, 8);
    for (std::size_t I = 2; I < 7; ++I) {
        const TFilterCaseInfo& C = Short.Info.FilterCaseInfo[I];
        EXPECT_EQ(C.inputHandling | C.outputHandling | C.flags1 | C.flags2, 0) << "case " << I + 1;
    }
}

TEST(ParsePiplTest, LaterPropertyReplacesEarlierOne)
{
    const auto R = Parse(TPiplBuilder()
                             .Prop("name", Pascal("Old"))
                             .Prop("fici", TByteVector(28, 1))
                             .Prop("name", Pascal("New"))
                             .Prop("fici", {9, 9, 9, 9})
                             .Resource());
    EXPECT_EQ(R.Info.Name, "New");
    EXPECT_EQ(R.Info.FilterCaseInfo[0].flags1, 9);
    // The second "fici" covers only case 1's four bytes.
    EXPECT_EQ(R.Info.FilterCaseInfo[1].flags1, 1);  // bytes the later one does not cover stay
}

TEST(ParsePiplTest, PropertiesStepOverTheirPaddedData)
{
    // Length 5 -> next property 24 bytes on; length 0 -> 16 bytes on.
    TByteVector Resource =
        TPiplBuilder().Prop("xxxx", Bytes("abcde")).Prop("yyyy", {}).Prop("name", Pascal("Third")).Resource();
    // Each property is a 16-byte header followed by data padded to a multiple of four. Length 5
    // pads to 8, making 24 bytes, and length 0 makes 16. The list header occupies the first 10
    // bytes, and the key sits 4 bytes into each property.
    ASSERT_EQ(Resource[10 + 24 + 4], 'y');       // key of the second property
    ASSERT_EQ(Resource[10 + 24 + 16 + 4], 'e');  // "name", stored reversed
    EXPECT_EQ(Parse(Resource).Info.Name, "Third");
}

TEST(ParsePiplTest, CountOfZeroOrLessReadsNothing)
{
    const TPiplBuilder List = TPiplBuilder().Prop("name", Pascal("Not read"));
    for (std::int32_t Count : {0, -1, std::int32_t(0x80000000)}) {
        // Zero, -1 and the most negative count all read no property, yet each counts as a complete
        // list.
        const auto R = Parse(List.Resource(Count));
        EXPECT_TRUE(R.Complete);
        ExpectEmptyRecord(R.Info);
    }
}

TEST(ParsePiplTest, LastPropertyMayLackItsPadding)
{
    // Pascal("Abcd") is 5 bytes padded to 8, so dropping 3 leaves exactly the data.
    TByteVector Resource = TPiplBuilder().Prop("name", Pascal("Abcd")).Resource();
    Resource.resize(Resource.size() - 3);
    const auto R = Parse(Resource);
    EXPECT_TRUE(R.Complete);
    EXPECT_EQ(R.Info.Name, "Abcd");
}

struct TDamageCase {
    const char* Title;
    TByteVector Resource;
    std::string Name;      // read before the damage
    std::string Category;  // read before the damage
};
class DamagedListTest : public testing::TestWithParam<TDamageCase> {};

TEST_P(DamagedListTest, StopsAtTheDamageKeepingWhatWasRead)
{
    // The parse must report incomplete, yet keep the fields set before the damage.
    const auto R = Parse(GetParam().Resource);
    EXPECT_FALSE(R.Complete);
    EXPECT_EQ(R.Info.Name, GetParam().Name);
    EXPECT_EQ(R.Info.Category, GetParam().Category);
}

TByteVector Truncated(TByteVector Resource, std::size_t Size)
{
    Resource.resize(Size);
    return Resource;
}

// "LengthOneBeyondResource" declares 5 bytes for a 4-byte string. "MaximumLength" and
// "NegativeLength" test offset arithmetic that must not wrap. "HeaderCutShort" ends a header after
// its vendor and key. "DataCutShort" keeps 30 bytes: 10 + 16 header bytes leave 4 of the name's
// 11. "NoCount" is shorter than the 10-byte list header.
INSTANTIATE_TEST_SUITE_P(
    Lists, DamagedListTest,
    testing::Values(
        TDamageCase{"CountBeyondResource",
                    TPiplBuilder().Prop("name", Pascal("Two")).Prop("catg", Pascal("Dmg")).Resource(5), "Two", "Dmg"},
        TDamageCase{"HugeCount", TPiplBuilder().Prop("name", Pascal("Huge")).Resource(0x7FFFFFFF), "Huge", ""},
        TDamageCase{"LengthBeyondResource",
                    TPiplBuilder().Prop("name", Pascal("Before")).Prop("catg", Pascal("Cat"), 1000).Resource(),
                    "Before", ""},
        TDamageCase{"LengthOneBeyondResource",
                    TPiplBuilder().Prop("name", Pascal("Before")).Prop("catg", Pascal("Cat"), 5).Resource(), "Before",
                    ""},
        TDamageCase{"MaximumLength",
                    TPiplBuilder().Prop("name", Pascal("Max")).Prop("catg", Pascal("Cat"), 0x7FFFFFFF).Resource(),
                    "Max", ""},
        TDamageCase{"NegativeLength",
                    TPiplBuilder().Prop("name", Pascal("Neg")).Prop("catg", Pascal("Cat"), -4).Resource(), "Neg", ""},
        TDamageCase{"HeaderCutShort", TPiplBuilder().Prop("name", Pascal("Cut")).Raw(Bytes("MIB8eman")).Resource(2),
                    "Cut", ""},
        TDamageCase{"DataCutShort", Truncated(TPiplBuilder().Prop("name", Pascal("Whole name")).Resource(), 30), "",
                    ""},
        TDamageCase{"NoCount", {1, 0, 0, 0, 0, 0, 1, 0}, "", ""}, TDamageCase{"OneByte", {1}, "", ""},
        TDamageCase{"Empty", {}, "", ""}),
    [](const auto& Info) { return std::string(Info.param.Title); });

// ---- old-style resources

TEST(OldStyleTest, StringRunsFromOffsetTwoToItsNulOrTheEnd)
{
    // The first two bytes are skipped; under three bytes the result is empty.
    EXPECT_EQ(ReadOldStyleString(TByteVector{0, 0, 'a', 'b', 0, 'c'}), "ab");
    EXPECT_EQ(ReadOldStyleString(TByteVector{0, 0, 'a', 'b'}), "ab");
    EXPECT_EQ(ReadOldStyleString(TByteVector{0, 0}), "");
    EXPECT_EQ(ReadOldStyleString(TByteVector{0}), "");
}

TEST(OldStyleTest, RecordNamesTheNumberedEntryPoint)
{
    const TByteVector Pimi{0, 0, 'C', 'a', 't', 0};
    const TByteVector Name{0, 0, 'N', 'a', 'm', 'e', 0};
    // The number builds the entry-point name "ENTRYPOINT12". The first resource gives the category
    // and the second the name; no property bits are set.
    const TPSPluginInfo I = MakeOldStyleRecord(12, Pimi, Name);
    EXPECT_EQ(I.Name, "Name");
    EXPECT_EQ(I.Category, "Cat");
    EXPECT_EQ(I.EntryPoint, "ENTRYPOINT12");
    EXPECT_EQ(I.PropertiesFound, 0);
    EXPECT_EQ(I.Kind, 0);
}

// ---- sort order

TPSPluginInfo Record(const std::string& Category, const std::string& Name)
{
    TPSPluginInfo I;
    I.Category = Category;
    I.Name = Name;
    return I;
}

// Bytes compare unsigned and case-sensitive. An empty category sorts first, 'Z' (0x5A) before 'b',
// a prefix before its extension ("Zoom" before "Zoom2") and 0xE9 last. Names break ties within a
// category: "B" before "b".
TEST(ComparePluginsTest, SortsByCategoryThenNameBytewise)
{
    std::vector<TPSPluginInfo> Records = {Record("blur", "b"),     Record("Zoom", "z"), Record("", "none"),
                                          Record("Zoom", "a"),     Record("blur", "B"), Record("Zoom2", "a"),
                                          Record("\xE9t\xE9", "x")};
    std::vector<const TPSPluginInfo*> Order;
    for (const auto& R : Records)
        Order.push_back(&R);
    std::sort(Order.begin(), Order.end(),
              [](const TPSPluginInfo* A, const TPSPluginInfo* B) { return ComparePlugins(A, B) < 0; });
    std::vector<std::string> Got;
    for (const auto* R : Order)
        Got.push_back(R->Category + "/" + R->Name);
    EXPECT_EQ(Got,
              (std::vector<std::string>{"/none", "Zoom/a", "Zoom/z", "Zoom2/a", "blur/B", "blur/b", "\xE9t\xE9/x"}));
}

TEST(ComparePluginsTest, EqualRecordsCompareZero)
{
    const TPSPluginInfo A = Record("tv Cat", "Name");
    const TPSPluginInfo B = Record("tv Cat", "Name");
    // Equal records give zero, and swapping the operands flips the sign.
    EXPECT_EQ(ComparePlugins(&A, &B), 0);
    const TPSPluginInfo C = Record("tv Cat", "Name2");
    EXPECT_LT(ComparePlugins(&A, &C), 0);
    EXPECT_GT(ComparePlugins(&C, &A), 0);
}

}  // namespace
