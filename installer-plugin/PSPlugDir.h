#pragma once
// PSPlugDir: one detected installation of a host application (its kind as a
// name, its version, its plug-in folder and the number of ".8bf" files under
// that folder).
//
// A small polymorphic value class without base class: copying, assigning,
// ordering and the display name all go through the virtual getters and
// setters. The virtual operations are declared in their slot order.

#include <list>
#include <string>
#include <vector>
#include <windows.h>

class PSPlugDir {
public:
    PSPlugDir() = default;
    // Used for the "Default" entry: the folder is stored as given (no
    // backslash added) and nothing is counted.
    PSPlugDir(const std::string& name, float version, const std::string& directory);
    PSPlugDir(const PSPlugDir& other);
    PSPlugDir& operator=(const PSPlugDir& other);

    // Plug-in file walk. countFile handles one directory entry that the walk
    // found: sub-folders are appended to `pending`, matching files add 1 to
    // `count`. countTypeOfFile walks a folder and everything below it; it
    // returns false (count 0) when the folder does not open. A sub-folder
    // that is the folder itself or one above it on the walk's path (a link
    // leading back) is not entered. Failures leave both as TextError.
    virtual void countFile(WIN32_FIND_DATAA entry, std::string directory, std::string extension,
                           std::list<std::string>& pending, int& count) const;
    virtual bool countTypeOfFile(const std::string& directory, const std::string& extension,
                                 int& count) const;

    // Version names for k <= v < k + 1, k = 1..19; "Unrecognized version" otherwise.
    [[nodiscard]] virtual std::string getVersionName(double version) const;
    [[nodiscard]] virtual std::string getPhotoshopVersionName(double version) const;
    [[nodiscard]] virtual std::string getPSPVersionName(double version) const;

    virtual ~PSPlugDir() = default;

    virtual void setName(const std::string& name);
    virtual void setVersion(double version);
    // Stores the folder with exactly one closing backslash added when it has
    // none; an empty folder raises std::out_of_range("invalid string position").
    virtual void setDirectory(const std::string& directory);
    // Plug-in count := number of ".8bf" files under the folder (0 when it does
    // not open). A TextError of the walk passes through, leaving the count.
    virtual void countPlugins(const std::string& directory);
    [[nodiscard]] virtual std::string getDisplayName() const;
    [[nodiscard]] virtual std::string getName() const;
    [[nodiscard]] virtual double getVersion() const;
    [[nodiscard]] virtual std::string getDirectory() const;
    [[nodiscard]] virtual int getPluginCount() const;

    // Sort order: "Default" first, then rising plug-in count, then rising
    // version, then any other host before "Photoshop".
    [[nodiscard]] bool operator<(const PSPlugDir& other) const;

private:
    std::string name;
    double version = 0.0;
    std::string directory;
    int pluginCount = 0;
};

using PSPlugDirs = std::vector<PSPlugDir>;

inline constexpr const char* kUnrecognizedVersion = "Unrecognized version";
