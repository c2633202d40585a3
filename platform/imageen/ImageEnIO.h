// The image-file component: loads and saves a whole image file, the format chosen by the file
// name's extension (Windows bitmap, JPEG, PNG, JPEG 2000 as JP2 or J2K), and runs the system's
// open and save dialogs with the list of those formats.
#pragma once

#include "gr32/GR32.h"
#include "sysutils/SysUtils.h"

#include <windows.h>

#include <string>

// A file that cannot be read, decoded, encoded or written. Message() names the file and the reason.
class EImageEnIOError : public Exception {
public:
    EImageEnIOError(std::string fileName, std::string reason, bool writing);
    [[nodiscard]] const std::string& FileName() const noexcept { return FFileName; }
    [[nodiscard]] const std::string& Reason() const noexcept { return FReason; }

private:
    std::string FFileName;
    std::string FReason;
};

class TImageEnIO {
public:
    // Owner: the window that owns the dialogs (may be null).
    explicit TImageEnIO(HWND Owner = nullptr) : FOwner(Owner) {}

    // The exchange bitmap that LoadFromFile fills and SaveToFile reads; not owned.
    void SetAttachedBitmap(TBitmap32* Bitmap) { FBitmap = Bitmap; }
    [[nodiscard]] TBitmap32* AttachedBitmap() const { return FBitmap; }

    // Decodes the file into the attached bitmap. Opaque formats get alpha 255, PNG transparency
    // arrives in the alpha channel. Throws EImageEnIOError (also when the declared image does not
    // fit in memory); the attached bitmap is then emptied.
    void LoadFromFile(const std::string& FileName);
    // Writes the attached bitmap as 24 bits per pixel (alpha dropped). The file is replaced only
    // once the new one is complete; on any failure an existing file is left as it was.
    void SaveToFile(const std::string& FileName);

    // Quality (1..100) of JPEG files written.
    [[nodiscard]] int JpegQuality() const { return FJpegQuality; }
    void SetJpegQuality(int Quality) { FJpegQuality = Quality; }

    // The open dialog; FilterIndex 1 is the entry that covers every readable format. Gives the
    // chosen file's full name, or "" when cancelled. ExtendFilters ("Name|*.ext|...") is appended.
    [[nodiscard]] std::string ExecuteOpenDialog(const std::string& InitialDir = {},
                                                const std::string& InitialFileName = {}, bool AlwaysAnimate = false,
                                                int FilterIndex = 1, const std::string& ExtendFilters = {});
    // The save dialog; FilterIndex 3 is JPEG. The result carries the extension of the chosen
    // format when the typed name has none of a writable format. Existing files are not questioned
    // here: the caller asks.
    [[nodiscard]] std::string ExecuteSaveDialog(const std::string& InitialDir = {},
                                                const std::string& InitialFileName = {}, bool AlwaysAnimate = false,
                                                int FilterIndex = 3, const std::string& ExtendFilters = {});

    // Dialog filter lists ("Name\0patterns\0...\0\0") as the dialogs show them.
    [[nodiscard]] static std::string OpenFilterList();
    [[nodiscard]] static std::string SaveFilterList();
    // True when the name's extension names a format SaveToFile can write.
    [[nodiscard]] static bool IsWritableFileName(const std::string& FileName);

private:
    HWND FOwner = nullptr;
    TBitmap32* FBitmap = nullptr;
    int FJpegQuality = 90;
};
