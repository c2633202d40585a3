// The plain procedures the host hands a plug-in (the buffer and handle suites and display pixels,
// bound to no host) and the messages of plug-in result codes.
//
// The procedures run with plug-in code on the stack, so nothing is thrown out of them: an error is kept
// for the entry call in progress on the thread, and the host raises it once the plug-in has returned.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "PIFilter.h"

// ---- result codes ----
// Returns for 0; raises EAbort for a positive code or -128, EPhotoshopError otherwise.
void CheckResult(int16_t Result);
// The fixed message of a negative result code.
[[nodiscard]] std::string PluginErrorMessage(int16_t Result);

// ---- buffer and handle suites (plain procedures, Windows global-memory blocks) ----
psapi::OSErr PI_CALL AllocateBufferProc(int32_t Size, psapi::BufferID* BufferID);
psapi::Ptr PI_CALL LockHandleProc(psapi::Handle H, psapi::Boolean MoveHigh);
void PI_CALL UnlockHandleProc(psapi::Handle H);
void PI_CALL FreeBufferProc(psapi::BufferID BufferID);
int32_t PI_CALL BufferSpaceProc();
psapi::Handle PI_CALL NewHandleProc(int32_t Size);
void PI_CALL DisposeHandleProc(psapi::Handle H);
int32_t PI_CALL GetHandleSizeProc(psapi::Handle H);
void PI_CALL RecoverSpaceProc(int32_t Size);
// The value BufferSpaceProc reports for a machine with TotalPhysical bytes.
[[nodiscard]] int32_t BufferSpaceFor(uint64_t TotalPhysical) noexcept;

// ---- display pixels (plain procedure) ----
psapi::OSErr PI_CALL DisplayPixelsProc(const psapi::PSPixelMap* Source, const psapi::VRect* SrcRect, int32_t DstRow,
                                       int32_t DstCol, void* PlatformContext);

// ---- for the host ----
// Frees a block the plug-in left to the host (its parameters or its data cell). The data cell may hold
// anything a plug-in chose to keep there; a value the system does not know as a block is left alone.
void FreePluginBlock(void* Block) noexcept;
// Forgets the error kept by a suite procedure; called before each entry call.
void ClearSuiteError() noexcept;
// The first error a suite procedure kept since ClearSuiteError, if any; the error is no longer kept.
[[nodiscard]] std::exception_ptr TakeSuiteError() noexcept;
