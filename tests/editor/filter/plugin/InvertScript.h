// The editor's test filter "Talvenor Invert": inverts red, green and blue in bands of rows,
// reports progress and asks whether to stop after each band, and can ask for a colour and answer
// chosen result codes. The test program hands it a script through the export SetScript and keeps
// the library loaded, so the script stays in force across the editor's load and unload.
#pragma once

#include <cstdint>

struct TInvertScript {
    // ---- set by the test ----
    int16_t Results[6] = {};  // result code answered for each selector (0 about .. 5 finish)
    int BandRows = 1;         // rows per band (one continue call per band)
    int ColorSelector = -1;   // colour-services selector asked for in the parameters selector; -1: none
    int16_t ColorComponents[4] = {11, 22, 33, 44};  // components handed to the colour request
    bool ProgressAfterAbort = false;                // report progress once more after an abort test said yes
    // Called before each band's abort test, and with Band -1 after the progress report that
    // follows an abort.
    void (*OnBand)(void* Context, int Band) = nullptr;
    void* Context = nullptr;

    // ---- filled by the plug-in ----
    int Calls[6] = {};            // calls per selector
    int16_t ColorAnswer[4] = {};  // components after the colour request
    int16_t ColorResult = 0;      // what the colour request answered
    int AbortAnswers = 0;         // abort tests that answered true
    int32_t ParameterValue = 0;   // the value read from the parameters handle at start (0: none)
};

using TSetScriptProc = void (*)(TInvertScript* Script);
