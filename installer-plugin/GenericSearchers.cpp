/*
 * Reads the plug-in folder of hosts that keep it in one registry value, and turns it into a list
 * entry with host name, version and counted plug-ins. Versions given as sub-key names become
 * numbers through a short named table or the leading decimal number of the text. A failure inside
 * GetGenericDirectories is shown in a box and leaves its list empty.
 */
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "ExceptionBox.h"
#include "Registry.h"
#include "Searchers.h"

void appendHostEntry(PSPlugDirs& list, const std::string& folder, const std::string& hostName,
                     double version) {
    // A missing or empty value yields no entry; setDirectory would raise std::out_of_range on the
    // empty text.
    if (folder.empty()) return;
    PSPlugDir entry;
    entry.setName(hostName);
    entry.setVersion(version);
    entry.countPlugins(folder);  // counted on the folder as read
    entry.setDirectory(folder);
    list.push_back(entry);
}

// `front` is a copy: its entries come first and those already in `list` follow in their order. For
// example, list [A] and front [B, C] give [B, C, A].
void prependEntries(PSPlugDirs& list, PSPlugDirs front) {
    if (front.empty()) return;
    front.insert(front.end(), list.begin(), list.end());
    list.swap(front);
}

PSPlugDirs GetGenericDirectories(const std::string& key, const std::string& valueName,
                                 const std::string& hostName, double version, bool view64) {
    PSPlugDirs result;
    try {
        if (regKeyExists(key, view64) && regValueExists(key, valueName, view64))
            appendHostEntry(result, getRegValue(key, valueName, view64), hostName, version);
    } catch (...) {
        showExceptionBox("GetGenericDirectories");
    }
    return result;
}

namespace {
// Unlike std::isdigit, only the ASCII digits count here, whatever the locale.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// Only plain decimal notation is a number here. strtod alone would also read
// hexadecimal numbers, "inf" and "nan", none of which name a version, and a
// NaN version would break the ordering of entries.
double leadingNumber(const std::string& text) {
    const char* s = text.c_str();
    std::size_t i = 0;
    while (std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    const std::size_t start = i;
    if (s[i] == '+' || s[i] == '-') ++i;
    std::size_t digits = 0;
    for (; isDigit(s[i]); ++i) ++digits;
    if (s[i] == '.')
        for (++i; isDigit(s[i]); ++i) ++digits;
    // A sign or point without digits, as in "-" or ".", reads as 0.0, while ".5" still counts one
    // digit and gives 0.5.
    if (digits == 0) return 0.0;
    std::size_t end = i;
    // An exponent is taken only when a digit follows its optional sign: "3e+" reads 3 and "2e3"
    // reads 2000.
    if (s[i] == 'e' || s[i] == 'E') {
        std::size_t e = i + 1;
        if (s[e] == '+' || s[e] == '-') ++e;
        if (isDigit(s[e])) {
            while (isDigit(s[e])) ++e;
            end = e;
        }
    }
    const double number = std::strtod(text.substr(start, end - start).c_str(), nullptr);
    return std::isnan(number) ? 0.0 : number;
}

double versionFromText(const std::string& versionText) {
    // Later generations name their version keys X4 .. X9.
    static constexpr struct {
        const char* text;
        double version;
    } kNamedVersions[] = {{"X4", 14.0}, {"X5", 15.0}, {"X6", 16.0}, {"X7", 17.0}, {"X8", 18.0}, {"X9", 19.0}};
    for (const auto& named : kNamedVersions)
        if (versionText == named.text) return named.version;
    return leadingNumber(versionText);
}

PSPlugDirs GetGenericDirectoriesForVersion(const std::string& key, const std::string& valueName,
                                           const std::string& hostName, const std::string& versionText,
                                           bool view64) {
    return GetGenericDirectories(key, valueName, hostName, versionFromText(versionText), view64);
}

PSPlugDirs GetSerifDirectories() {
    return GetGenericDirectories("HKLM\\SOFTWARE\\Serif\\PhotoPlus\\6.0\\Directories", "PluginRootDir",
                                 "Serif PhotoPlus 6.0", 6.0, false);
}

PSPlugDirs GetUltimateDirectories() {
    PSPlugDirs result;
    prependEntries(result, GetGenericDirectories("HKCU\\Software\\Megalux\\UFX\\Preferences", "AdobeLoc",
                                                 "Megalux Ultimate FX", 1.0, false));
    // This search is prepended after the first one, so its entry ends up ahead of the first
    // search's entry in the result.
    prependEntries(result, GetGenericDirectories("HKCU\\Software\\Megalux\\UP\\Preferences", "AdobeLoc999",
                                                 "JTL Ultimate Paint", 2.0, false));
    return result;
}
