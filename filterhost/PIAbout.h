// Parameter block of the About selector.
#pragma once

#include "PIGeneral.h"

namespace psapi {

// Three pointers, then 244 reserved bytes: 12 + 244 = 256 on 32-bit; on 64-bit 24 + 244 = 268,
// padded to 272, a multiple of the 8-byte pointer alignment.
struct AboutRecord {
    void* platformData;
    SPBasicSuite* sSPBasic;
    void* plugInRef;
    char reserved[244];
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(AboutRecord) == 256 && offsetof(AboutRecord, sSPBasic) == 4 &&
              offsetof(AboutRecord, plugInRef) == 8 && offsetof(AboutRecord, reserved) == 12);
#else
static_assert(sizeof(AboutRecord) == 272 && offsetof(AboutRecord, sSPBasic) == 8 &&
              offsetof(AboutRecord, plugInRef) == 16 && offsetof(AboutRecord, reserved) == 24);
#endif

}  // namespace psapi
