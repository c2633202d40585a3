// A fresh folder under the system's temporary folder, removed with everything in it at the end.
#pragma once

#include <string>
#include <vector>

class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    // The folder path without trailing backslash.
    [[nodiscard]] const std::string& Path() const { return FPath; }
    // The path of Name in the folder.
    [[nodiscard]] std::string operator/(const std::string& Name) const { return FPath + "\\" + Name; }
    // Names of the files (not folders) directly in the folder.
    [[nodiscard]] std::vector<std::string> Files() const;
    // Makes a subfolder (and its parents) and returns its path.
    std::string Sub(const std::string& Relative) const;
    // Writes a file of exactly Content (and makes the folders above it); returns its path. Throws
    // std::runtime_error when the file cannot be written.
    std::string File(const std::string& Relative, const std::string& Content = {}) const;

private:
    std::string FPath;
};
