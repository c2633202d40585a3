// The plug-in record and the reading of plug-in property lists ("PIPL" resources) and of the older
// "PIMI"/"_8BFM" resource pairs. Pure functions over byte spans: no Windows headers, so this unit
// also builds and is fuzzed natively.
//
// Readers never look past the span they are given. A damaged list (a count or a length running
// beyond the resource, a negative length) ends the reading at the damaged property; whatever was
// read before it stays in the record.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

// A four-character code as the plug-in interface writes it, most significant character first.
// Stored on disk as a little-endian 32-bit number, so its bytes appear reversed ("kind" is d n i k).
[[nodiscard]] constexpr std::uint32_t FourCC(const char (&Code)[5]) noexcept
{
    return (std::uint32_t(std::uint8_t(Code[0])) << 24) | (std::uint32_t(std::uint8_t(Code[1])) << 16) |
           (std::uint32_t(std::uint8_t(Code[2])) << 8) | std::uint32_t(std::uint8_t(Code[3]));
}

// One filter case (1..7) of the "fici" property.
struct TFilterCaseInfo {
    std::int8_t inputHandling;
    std::int8_t outputHandling;
    std::uint8_t flags1;
    std::uint8_t flags2;
};
static_assert(sizeof(TFilterCaseInfo) == 4);

// One plug-in as its property list (or old-style resource pair) describes it.
struct TPSPluginInfo {
    std::uint16_t PropertiesFound = 0;  // bit k: key k of PiplKeys was read ("prty" sets none)
    std::string FileName;               // the library file, as the scan built its path
    std::int8_t Kind = 0;               // index in PiplKinds, -1 for an unknown code
    std::int32_t Version = 0;           // "vers" data read big-endian
    std::string Name;
    std::string Category;
    std::string EntryPoint;                           // exported entry point of this processor's code property
    std::string EnableInfo;                           // "enbl", not interpreted
    std::string PersistentName;                       // "pnme"
    std::uint32_t Modes = 0;                          // "mode" data as stored, not interpreted
    std::array<TFilterCaseInfo, 7> FilterCaseInfo{};  // filter cases 1..7
};
using PPSPluginInfo = TPSPluginInfo*;
static_assert(sizeof(TPSPluginInfo::FilterCaseInfo) == 28, "7 filter cases of 4 bytes, as the \"fici\" data");

// The code property that names the entry point for the processor this program is built for.
#if defined(__x86_64__) || defined(_M_X64) || defined(__aarch64__)
inline constexpr std::uint32_t PiplCodeKey = FourCC("8664");
#else
inline constexpr std::uint32_t PiplCodeKey = FourCC("wx86");
#endif

// Key table; the index of a key is its bit in TPSPluginInfo::PropertiesFound.
enum TPiplKey : int {
    pkKind = 0,
    pkName,
    pkCategory,
    pkCode,
    pkFilterCaseInfo,
    pkVersion,
    pkModes,
    pkEnable,
    pkPriority,
    pkPersistentName
};
inline constexpr std::array<std::uint32_t, 10> PiplKeys = {
    FourCC("kind"), FourCC("name"), FourCC("catg"), PiplCodeKey,    FourCC("fici"),
    FourCC("vers"), FourCC("mode"), FourCC("enbl"), FourCC("prty"), FourCC("pnme")};

// Module kinds; TPSPluginInfo::Kind is an index into this table.
inline constexpr std::array<std::uint32_t, 6> PiplKinds = {FourCC("8BFM"), FourCC("8BSM"), FourCC("8BAM"),
                                                           FourCC("8BEM"), FourCC("8BIF"), FourCC("8BCM")};

// Forms of property strings, as the Start argument of ReadPiplString.
enum TPiplStringForm : int {
    psNulTerminated = 1,   // "wx86"/"8664", "enbl"
    psLengthPrefixed = 2,  // "name", "catg", "pnme"
};

// Index of Code in Table, -1 when absent.
[[nodiscard]] int IndexOfFourCC(std::uint32_t Code, std::span<const std::uint32_t> Table) noexcept;

// One string of a property's Data (exactly the property's data bytes), without leading blanks.
// Length-prefixed: the first byte is the length n, the text the n bytes after it, ending early at a
// NUL. NUL-terminated: the bytes up to the first NUL. Never reads past Data.
void ReadPiplString(int Start, std::span<const std::uint8_t> Data, std::string& Text);

// Reads one property list into Info (which the caller starts zeroed). Data begins at offset 2 of
// the resource (the list version) and ends with the resource. Returns false when the list was
// damaged (ran beyond Data); the properties before the damage are stored all the same.
bool ParsePIPL(std::span<const std::uint8_t> Data, TPSPluginInfo& Info);

// ParsePIPL over a whole "PIPL" resource, leading word included.
bool ParsePiplResource(std::span<const std::uint8_t> Resource, TPSPluginInfo& Info);

// The string of an old-style "PIMI" or "_8BFM" resource: from offset 2 up to its NUL (or the end).
[[nodiscard]] std::string ReadOldStyleString(std::span<const std::uint8_t> Resource);

// The record of old-style pair Number: name from "_8BFM", category from "PIMI", entry point
// "ENTRYPOINT" followed by Number. FileName is left empty.
[[nodiscard]] TPSPluginInfo MakeOldStyleRecord(int Number, std::span<const std::uint8_t> Pimi,
                                               std::span<const std::uint8_t> Name8bfm);

// Sort order of the list: by Category, then Name; byte-wise unsigned, shorter first when one is a
// prefix of the other (so the order is case-sensitive: "Zoom" before "blur").
// Negative, zero or positive like strcmp.
[[nodiscard]] int ComparePlugins(const TPSPluginInfo* A, const TPSPluginInfo* B) noexcept;
