/*
 * Builds the update-mode notice text from the product name and, when the marker value exists in
 * the default registry view, shows it in a modal OK box before reading and returning that value.
 */
#include "PreviousInstall.h"

#include "Registry.h"

std::string previousInstallCaption(const std::string& productName) { return "Updating " + productName; }

std::string previousInstallMessage(const std::string& productName) {
    std::string text = productName;
    text += " Setup has detected a previous installation\n";
    text += "of ";
    text += productName;
    text += ".  Setup will now enter UPDATE mode,\n";
    text += "and will skip any unnecessary installation steps.";
    return text;
}

std::string DetectPreviousInstall(HWND owner, const std::string& keyPath, const std::string& valueName,
                                  const std::string& productName) {
    if (!regValueExists(keyPath, valueName, false)) return {};
    MessageBoxA(owner, previousInstallMessage(productName).c_str(),
                previousInstallCaption(productName).c_str(), MB_OK);
    // The value is read again only after the user dismisses the box; if this read fails, the
    // result is "".
    return getRegValue(keyPath, valueName, false);
}
