/*
 * Decodes plug-in property lists and old-style resource pairs into TPSPluginInfo records, and
 * orders those records. ParsePiplResource skips the resource's leading word. ParsePIPL then walks
 * the property headers, checking each against the span. StoreProperty sends each known key to its
 * field, reading text with ReadPiplString and codes with the little-endian reader. Unknown keys
 * are stepped over by their padded length, and ComparePlugins gives the category-then-name order.
 */
#include "PIPLReader.h"

#include <algorithm>
#include <cstring>

namespace {

using TBytes = std::span<const std::uint8_t>;

constexpr std::size_t PiplHeaderSize = 8;  // version and count, from offset 2 of the resource
// Each property header is 16 bytes; ParsePIPL reads its key at offset 4 and its data length at
// offset 12.
constexpr std::size_t PropertyHeaderSize = 16;
// 28 bytes, the most of a "fici" property's data that is copied.
constexpr std::size_t FilterCaseInfoSize = sizeof(TFilterCaseInfo) * 7;

[[nodiscard]] std::uint32_t ReadLE32(const std::uint8_t* P) noexcept
{
    // Little-endian: bytes 01 02 03 04 give 0x04030201.
    return std::uint32_t(P[0]) | (std::uint32_t(P[1]) << 8) | (std::uint32_t(P[2]) << 16) | (std::uint32_t(P[3]) << 24);
}

// The first four bytes of Data; bytes beyond a shorter Data count as zero.
[[nodiscard]] std::array<std::uint8_t, 4> First4(TBytes Data) noexcept
{
    std::array<std::uint8_t, 4> B{};
    std::copy_n(Data.begin(), std::min<std::size_t>(Data.size(), 4), B.begin());
    return B;
}

[[nodiscard]] std::string WithoutLeadingBlanks(const char* Text, std::size_t Length)
{
    std::size_t Skip = 0;
    // Only the space character counts as a blank; a tab or any other byte stops the skip.
    while (Skip < Length && Text[Skip] == ' ')
        ++Skip;
    // A text of blanks only, or of length zero, yields an empty string.
    if (Skip == Length)
        return {};
    return std::string(Text + Skip, Length - Skip);
}

// Up to the first NUL of Data, or all of it.
[[nodiscard]] std::size_t LengthToNul(TBytes Data) noexcept
{
    if (Data.empty())
        return 0;
    const auto* Nul = static_cast<const std::uint8_t*>(std::memchr(Data.data(), 0, Data.size()));
    return Nul ? static_cast<std::size_t>(Nul - Data.data()) : Data.size();
}

void StoreProperty(int KeyIndex, TBytes Data, TPSPluginInfo& Info)
{
    switch (KeyIndex) {
    case pkKind: {
        const auto B = First4(Data);
        // Short data is zero-padded by First4 before the lookup; an unknown kind code gives -1,
        // which the int8 field keeps as -1.
        Info.Kind = static_cast<std::int8_t>(IndexOfFourCC(ReadLE32(B.data()), PiplKinds));
        break;
    }
    case pkName: ReadPiplString(psLengthPrefixed, Data, Info.Name); break;
    case pkCategory: ReadPiplString(psLengthPrefixed, Data, Info.Category); break;
    case pkCode: ReadPiplString(psNulTerminated, Data, Info.EntryPoint); break;
    case pkFilterCaseInfo:
        // With data shorter than 28 bytes only the leading filter cases are overwritten; the rest
        // keep what Info held, zeros for a record the caller started zeroed.
        if (!Data.empty())
            std::memcpy(Info.FilterCaseInfo.data(), Data.data(), std::min(Data.size(), FilterCaseInfoSize));
        break;
    case pkVersion: {
        const auto B = First4(Data);
        // Big-endian, unlike the other numbers here: bytes 00 01 00 02 give 0x00010002.
        Info.Version = static_cast<std::int32_t>((std::uint32_t(B[0]) << 24) | (std::uint32_t(B[1]) << 16) |
                                                 (std::uint32_t(B[2]) << 8) | B[3]);
        break;
    }
    case pkModes: {
        const auto B = First4(Data);
        Info.Modes = ReadLE32(B.data());
        break;
    }
    case pkEnable: ReadPiplString(psNulTerminated, Data, Info.EnableInfo); break;
    case pkPersistentName: ReadPiplString(psLengthPrefixed, Data, Info.PersistentName); break;
    default: break;  // "prty": nothing stored
    }
    // Bit k for key index k; indices run 0..9, so the shift fits the 16-bit field.
    if (KeyIndex != pkPriority)
        Info.PropertiesFound |= std::uint16_t(1u << KeyIndex);
}

}  // namespace

int IndexOfFourCC(std::uint32_t Code, std::span<const std::uint32_t> Table) noexcept
{
    const auto It = std::find(Table.begin(), Table.end(), Code);
    // Linear search; the position of the first match is returned.
    return It == Table.end() ? -1 : static_cast<int>(It - Table.begin());
}

void ReadPiplString(int Start, TBytes Data, std::string& Text)
{
    if (Start == psLengthPrefixed) {
        if (Data.empty()) {
            Text.clear();
            return;
        }
        // The prefix is clamped to the bytes present: Data {5, 'a', 'b'} gives Length 2, so the
        // text is "ab".
        const std::size_t Length = std::min<std::size_t>(Data[0], Data.size() - 1);
        const TBytes Chars = Data.subspan(1, Length);
        // The text then stops at an embedded NUL and loses its leading spaces.
        Text = WithoutLeadingBlanks(reinterpret_cast<const char*>(Chars.data()), LengthToNul(Chars));
    } else {
        // Any Start other than psLengthPrefixed is read as NUL-terminated from the first byte.
        Text = WithoutLeadingBlanks(reinterpret_cast<const char*>(Data.data()), LengthToNul(Data));
    }
}

bool ParsePIPL(TBytes Data, TPSPluginInfo& Info)
{
    // Fewer than 8 bytes cannot hold the count, so nothing is read and Info is left as it was.
    if (Data.size() < PiplHeaderSize)
        return false;
    // A zero or negative count reads no property and returns true.
    const auto Count = static_cast<std::int32_t>(ReadLE32(Data.data() + 4));
    std::size_t Pos = PiplHeaderSize;
    for (std::int32_t I = 0; I < Count; ++I) {
        // Pos never exceeds Data.size(): it starts at 8 after the size check and is clamped below,
        // so this subtraction cannot wrap.
        if (Data.size() - Pos < PropertyHeaderSize)
            return false;
        const std::uint8_t* Header = Data.data() + Pos;
        const std::uint32_t Key = ReadLE32(Header + 4);
        const auto Length = static_cast<std::int32_t>(ReadLE32(Header + 12));
        const std::size_t DataStart = Pos + PropertyHeaderSize;
        // The header check keeps DataStart within Data, so this comparison keeps the property's
        // data inside the span.
        if (Length < 0 || static_cast<std::size_t>(Length) > Data.size() - DataStart)
            return false;

        const int KeyIndex = IndexOfFourCC(Key, PiplKeys);
        // Keys outside PiplKeys, including the code key of the other processor, are stepped over
        // without storing anything.
        if (KeyIndex >= 0)
            StoreProperty(KeyIndex, Data.subspan(DataStart, std::size_t(Length)), Info);

        // Data is padded to a multiple of four; the padding of the last property may be missing.
        const std::size_t Padded = (std::size_t(Length) + 3) & ~std::size_t(3);
        // Example: Length 5 pads to 8. The clamp lets a last property without padding end exactly
        // at Data.size(), while any further property then fails the header check.
        Pos = std::min(Data.size(), DataStart + Padded);
    }
    return true;
}

bool ParsePiplResource(TBytes Resource, TPSPluginInfo& Info)
{
    if (Resource.size() < 2)
        return false;
    // The two leading bytes are skipped; a resource of exactly two bytes then fails the 8-byte
    // header check.
    return ParsePIPL(Resource.subspan(2), Info);
}

std::string ReadOldStyleString(TBytes Resource)
{
    // Two bytes or fewer leave no text after the leading word.
    if (Resource.size() <= 2)
        return {};
    const TBytes Chars = Resource.subspan(2);
    const std::size_t Length = LengthToNul(Chars);
    if (Length == 0)
        return {};
    // Unlike property strings, leading spaces are kept.
    return std::string(reinterpret_cast<const char*>(Chars.data()), Length);
}

TPSPluginInfo MakeOldStyleRecord(int Number, TBytes Pimi, TBytes Name8bfm)
{
    TPSPluginInfo Info;
    Info.Name = ReadOldStyleString(Name8bfm);
    Info.Category = ReadOldStyleString(Pimi);
    // Pair 3, for example, gets "ENTRYPOINT3".
    Info.EntryPoint = "ENTRYPOINT" + std::to_string(Number);
    return Info;
}

namespace {

[[nodiscard]] int CompareBytes(const std::string& A, const std::string& B) noexcept
{
    const std::size_t Common = std::min(A.size(), B.size());
    for (std::size_t I = 0; I < Common; ++I) {
        // Bytes are compared as unsigned char, so values above 127 sort after ASCII whatever the
        // signedness of char.
        const auto CA = static_cast<unsigned char>(A[I]);
        const auto CB = static_cast<unsigned char>(B[I]);
        if (CA != CB)
            return CA < CB ? -1 : 1;
    }
    if (A.size() == B.size())
        return 0;
    // With a common prefix the shorter string sorts first: "ab" before "abc".
    return A.size() < B.size() ? -1 : 1;
}

}  // namespace

int ComparePlugins(const TPSPluginInfo* A, const TPSPluginInfo* B) noexcept
{
    const int ByCategory = CompareBytes(A->Category, B->Category);
    return ByCategory != 0 ? ByCategory : CompareBytes(A->Name, B->Name);
}
