// How the layers' state structs are initialised. They are built at compile
// time (constinit), so no code can meet one before it is set up. Clang up to
// 14 cannot run libstdc++'s std::string constructor at compile time, so a
// clang build (the fuzz targets) leaves the keyword out: its structs are then
// set up dynamically, still before main.
#pragma once

#if defined(__clang__) && __clang_major__ <= 14
#define DOVRELT_STATE_CONSTINIT
#else
#define DOVRELT_STATE_CONSTINIT constinit
#endif
