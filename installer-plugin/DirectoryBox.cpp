/*
 * Counts how many times each plug-in folder appears among the folders found and picks the folder
 * seen most often. getPreferredDirectory sorts its own copy of the list and feeds it entry by
 * entry into a DirectoryBox. Any exception is shown in a box and yields an empty string.
 */
#include "DirectoryBox.h"

#include <algorithm>

#include "ExceptionBox.h"

DirectoryCount::DirectoryCount(const DirectoryCount& other) { assignFrom(other); }

DirectoryCount& DirectoryCount::operator=(const DirectoryCount& other) {
    if (this != &other) assignFrom(other);
    return *this;
}

void DirectoryCount::assignFrom(const DirectoryCount& other) {
    // Read everything first, so a failing copy of the folder changes nothing.
    std::string otherDirectory = other.getDirectory();
    directory = std::move(otherDirectory);
    // The copied version is set as it stands, and the entry is marked as having one, so a later
    // setVersion only ever raises it.
    count = other.getCount();
    isPhotoshop = other.getIsPhotoshop();
    version = other.getVersion();
    hasVersion = true;
    pluginCount = other.getPluginCount();
}

std::string DirectoryCount::getDirectory() const { return directory; }
std::uint32_t DirectoryCount::getCount() const { return count; }
double DirectoryCount::getVersion() const { return version; }
bool DirectoryCount::getIsPhotoshop() const { return isPhotoshop; }
std::int32_t DirectoryCount::getPluginCount() const { return pluginCount; }

void DirectoryCount::setDirectory(const std::string& newDirectory) { directory = newDirectory; }
void DirectoryCount::incrementCount() { ++count; }
void DirectoryCount::setIsPhotoshop(bool newIsPhotoshop) { isPhotoshop = newIsPhotoshop; }

void DirectoryCount::setVersion(double newVersion) {
    // The first version an entry gets is always taken; after that a version is replaced only by a
    // larger one.
    if (!hasVersion || newVersion > version) version = newVersion;
    hasVersion = true;
}

void DirectoryCount::setPluginCount(std::int32_t newPluginCount) { pluginCount = newPluginCount; }
void DirectoryCount::setCount(std::uint32_t newCount) { count = newCount; }

void DirectoryBox::addDirectory(const std::string& directory, double version, bool isPhotoshop,
                                std::int32_t pluginCount) {
    bool found = false;
    for (DirectoryCount& entry : directories) {
        if (entry.getDirectory() == directory) {
            entry.incrementCount();
            found = true;
        }
    }
    // A folder that is already listed only has its count raised; the version, name flag and
    // plug-in count of the repeat are discarded.
    if (found) return;

    DirectoryCount entry;
    entry.setDirectory(directory);
    entry.setVersion(version);
    entry.setIsPhotoshop(isPhotoshop);
    entry.setPluginCount(pluginCount);
    entry.setCount(1);
    directories.push_back(entry);
}

std::string DirectoryBox::getBestDirectory() const {
    std::uint32_t bestCount = 0;
    std::string best;
    for (const DirectoryCount& entry : directories) {
        // Because the test is >=, a tie goes to the later entry, and the first entry is always
        // taken even with a count of 0. An empty box yields an empty string.
        if (entry.getCount() >= bestCount) {
            bestCount = entry.getCount();
            best = entry.getDirectory();
        }
    }
    return best;
}

std::string getPreferredDirectory(PSPlugDirs dirs) {
    std::string result;
    try {
        DirectoryBox box;
        // The sort decides which entry comes last, and so which folder wins a tie in
        // getBestDirectory.
        std::sort(dirs.begin(), dirs.end());
        for (const PSPlugDir& original : dirs) {
            const PSPlugDir entry = original;
            box.addDirectory(entry.getDirectory(), entry.getVersion(), entry.getName() == "Photoshop",
                             entry.getPluginCount());
        }
        result = box.getBestDirectory();
    } catch (...) {
        showExceptionBox("getPreferredDirectory");
    }
    return result;
}
