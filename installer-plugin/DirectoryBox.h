#pragma once
// The folder tally behind the preferred plug-in folder: DirectoryCount is one
// tallied folder, DirectoryBox the tally. Small polymorphic value classes
// without base class; copies go through the virtual getters and setters.

#include <cstdint>
#include <string>
#include <vector>

#include "PSPlugDir.h"

class DirectoryCount {
public:
    DirectoryCount() = default;
    DirectoryCount(const DirectoryCount& other);
    DirectoryCount& operator=(const DirectoryCount& other);
    virtual ~DirectoryCount() = default;

    [[nodiscard]] virtual std::string getDirectory() const;
    [[nodiscard]] virtual std::uint32_t getCount() const;
    [[nodiscard]] virtual double getVersion() const;  // 0.0 while none is stored
    [[nodiscard]] virtual bool getIsPhotoshop() const;
    [[nodiscard]] virtual std::int32_t getPluginCount() const;
    virtual void setDirectory(const std::string& directory);
    virtual void incrementCount();
    virtual void setIsPhotoshop(bool isPhotoshop);
    // Stores the version when none is stored yet, otherwise keeps the larger one.
    virtual void setVersion(double version);
    virtual void setPluginCount(std::int32_t pluginCount);
    virtual void setCount(std::uint32_t count);

private:
    void assignFrom(const DirectoryCount& other);

    std::string directory;
    std::uint32_t count = 0;
    bool isPhotoshop = false;
    double version = 0.0;
    bool hasVersion = false;
    std::int32_t pluginCount = 0;
};

class DirectoryBox {
public:
    DirectoryBox() = default;
    DirectoryBox(const DirectoryBox&) = default;
    DirectoryBox& operator=(const DirectoryBox&) = default;
    virtual ~DirectoryBox() = default;

    // Counts one more mention of `directory` (compared exactly: length and
    // bytes); a folder not seen before is appended with count 1 and the other
    // three values.
    virtual void addDirectory(const std::string& directory, double version, bool isPhotoshop,
                              std::int32_t pluginCount);
    // The folder with the highest count; among equal counts the one added
    // last. Empty when nothing was added.
    [[nodiscard]] virtual std::string getBestDirectory() const;

    [[nodiscard]] const std::vector<DirectoryCount>& entries() const { return directories; }

private:
    std::vector<DirectoryCount> directories;
};

// Sorts its own copy of the list by the host entry ordering, tallies the
// folders in that order and gives the box's best folder: the folder named
// most often, ties going to the one whose first entry sorts latest. Empty for
// an empty list; a failure is shown ("C++ Exception: getPreferredDirectory")
// and gives the empty text.
[[nodiscard]] std::string getPreferredDirectory(PSPlugDirs dirs);
