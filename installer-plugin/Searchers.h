#pragma once
// The host-application searchers. Each returns a new list of host entries,
// in the order its entries were made (or the order described per searcher).
// Registry keys are registry paths as in Registry.h.

#include <string>

#include "PSPlugDir.h"

// Fills one host entry the way every searcher does: nothing for an empty
// folder; otherwise setName, setVersion, countPlugins (on the folder as read),
// setDirectory, then the entry is appended to `list`. A failure of the count
// leaves `list` unchanged and passes to the caller.
void appendHostEntry(PSPlugDirs& list, const std::string& folder, const std::string& hostName,
                     double version);

// Puts `front`'s entries, in their order, before those of `list`.
void prependEntries(PSPlugDirs& list, PSPlugDirs front);

// --- single-value searchers -------------------------------------------------

// At most one entry, from one registry value naming a plug-in folder.
// Guards itself ("C++ Exception: GetGenericDirectories").
[[nodiscard]] PSPlugDirs GetGenericDirectories(const std::string& key, const std::string& valueName,
                                               const std::string& hostName, double version, bool view64);

// The decimal number at the start of a text, read like atof (leading blanks,
// sign, fraction, exponent); 0 when the text does not begin with a number.
// Hexadecimal notation, "inf" and "nan" are no numbers here.
[[nodiscard]] double leadingNumber(const std::string& text);

// Version-text rule: leadingNumber of the text, except that exactly
// "X4" .. "X9" give 14 .. 19.
[[nodiscard]] double versionFromText(const std::string& versionText);

[[nodiscard]] PSPlugDirs GetGenericDirectoriesForVersion(const std::string& key, const std::string& valueName,
                                                         const std::string& hostName,
                                                         const std::string& versionText, bool view64);

[[nodiscard]] PSPlugDirs GetSerifDirectories();
[[nodiscard]] PSPlugDirs GetUltimateDirectories();

// --- Photoshop ----------------------------------------------------------------

[[nodiscard]] PSPlugDirs GetPhotoshopDirectories(bool single, bool view64);
[[nodiscard]] PSPlugDirs GetPhotoshopElementsDirectories(bool single);

// --- Paint Shop Pro ---------------------------------------------------------------

[[nodiscard]] PSPlugDirs GetPSPDirectories(bool single);
[[nodiscard]] PSPlugDirs GetModernPSPDirectories(const std::string& key, const std::string& hostName,
                                                 double version);
[[nodiscard]] PSPlugDirs GetPSP8Directories();
[[nodiscard]] PSPlugDirs GetPSP9Directories();
[[nodiscard]] PSPlugDirs GetPSPStudioDirectories();
[[nodiscard]] PSPlugDirs GetCorelPSPDirectories();

// --- PhotoLine 32 and Ulead -----------------------------------------------------

[[nodiscard]] PSPlugDirs GetPhotoLine32Directories();
[[nodiscard]] PSPlugDirs GetUleadDirectories();
