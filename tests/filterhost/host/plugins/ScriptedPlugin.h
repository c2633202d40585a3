// The scripted test filter: every selector call is handed to a procedure of the test program, and
// the filter itself can be told to fault inside its own code.
#pragma once

#include <cstdint>

struct TPluginScript {
    void* Context;
    // Returns the result code of the selector.
    int16_t (*Selector)(void* Context, int16_t Selector, void* ParamBlock, intptr_t* Data);
};

enum TPluginFault : int {
    pfNone = 0,
    pfWriteNull = 1,     // store through a null pointer
    pfDivideByZero = 2,  // integer division by zero
    pfAfterAdvance = 3,  // call the advance-state callback, then read through a null pointer
    pfMessFPU = 4,       // change the floating-point control words, then store through a null pointer
    pfThrow = 5,         // let a C++ exception leave the entry point
    pfWriteInData = 6,   // after the script: store through the record's inData, whatever it holds
};

using TSetScriptProc = void (*)(const TPluginScript* Script);
using TSetFaultProc = void (*)(int Selector, int Fault);
