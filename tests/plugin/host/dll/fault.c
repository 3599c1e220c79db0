/* A plug-in that fails in one way, chosen at build time: FAULT 1 reads a null pointer in
   InitializePlugin, 2 hands out a table pointer that points nowhere, 3 refuses to initialise,
   4 faults at an address outside every module. */
#include "plugin_abi.h"

EXPORT bool InitializePlugin(DWORD version) {
#if FAULT == 1
    volatile int* p = 0;
    return *p == (int)version;
#elif FAULT == 3
    return false;
#elif FAULT == 4
    void (*nowhere)(void) = (void (*)(void))(ULONG_PTR)0x10;
    nowhere();
    return true;
#else
    return version != 0;
#endif
}

EXPORT void* GetFilterPluginTable(void) { return (void*)(ULONG_PTR)0x40; }
EXPORT void* GetInputPluginTable(void) { return (void*)(ULONG_PTR)0x40; }
EXPORT void* GetOutputPluginTable(void) { return (void*)(ULONG_PTR)0x40; }
