/*
 * Runs the plug-in folder proposal from one yes/no question to a chosen folder. A yes searches all
 * hosts into `found`, and a search that finds nothing brings the warning. An empty list, whether
 * after a search or after a no, gets one fallback entry before the preferred folder is picked. The
 * two text builders only join fixed lines.
 */
#include "FolderProposal.h"

#include <algorithm>

#include "DirectoryBox.h"
#include "ExceptionBox.h"
#include "PSPlugDir.h"
#include "SearchDriver.h"

std::string searchQuestionText() {
    return std::string("This program is a plug-in.  It requires Adobe Photoshop,\n") +
           "Jasc Paint Shop Pro or another compatible graphics\n" +
           "program to run.  It needs to be installed in your graphics\n" +
           "program's plug-ins directory.\n\n" +
           "Would you like the installer to find your plug-ins folder\n" +
           "for you?  (You can change it later if you need to.)";
}

std::string noHostWarningText() {
    return std::string("Oops!  The installer couldn't find a program that uses\n") +
           "Photoshop plugins.  Do you have a graphics program\n" + "installed on your computer?\n\n" +
           "Maybe you do and we just didn't find it.  Or maybe you\n" +
           "have a new version we don't know about yet.  Lots of\n" +
           "programs are compatible, and most will work, but we\n" + "recommend using:\n\n" +
           "     * Adobe Photoshop\n" + "     * Adobe Photoshop Elements\n" +
           "     * Corel Paint Shop Pro\n" + "     * Ulead Photoimpact\n" +
           "MS Paint definitely will *not* work with this plugin.\n\n" +
           "The installer will continue, but we can't guarantee that\n" +
           "the plugin will work for you.  Make sure that you install\n" +
           "into your graphics program's Plugins folder, or the plugin\n" +
           "won't work!  If you have problems, email us at:\n\n" + "     " TARNWICK_SUPPORT_EMAIL "\n\n" +
           "and we'll try to help you.  Good luck!";
}

std::string DetectInstallDir(HINSTANCE module, HWND owner, const std::string& defaultFolder) {
    try {
        PSPlugDirs found;
        const int answer = MessageBoxA(owner, searchQuestionText().c_str(), kSearchQuestionCaption, MB_YESNO);
        if (answer == IDYES) {
            PopulateDirectories(module, owner, found, false, false);
            // The warning follows only a search that found nothing; answering no skips both the
            // search and the warning.
            if (found.empty()) MessageBoxA(owner, noHostWarningText().c_str(), kNoHostWarningCaption, MB_OK);
        }
        // The fallback has version 0 and keeps the default folder unchanged, so with no host found
        // the result is exactly `defaultFolder`.
        if (found.empty()) found.emplace_back(kDefaultHostName, 0.0f, defaultFolder);
        std::sort(found.begin(), found.end());
        return getPreferredDirectory(found);
    } catch (...) {
        showExceptionBox("DetectInstallDir", owner);
        // The empty text marks the failure; the box owned by `owner` has already been shown.
        return {};
    }
}
