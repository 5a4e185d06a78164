// SPDX-License-Identifier: MIT
//
// A small library in a released form and in the changes that check_abi.cmake
// must refuse under an unchanged version and soname: a function removed, a
// return type changed, a function added.

#define PLANT_EXPORT __attribute__((visibility("default")))

#ifdef PLANT_CHANGED
PLANT_EXPORT long plantCount(int n)
#else
PLANT_EXPORT int plantCount(int n)
#endif
{
    return n + 1;
}

#ifndef PLANT_REMOVED
PLANT_EXPORT int plantOther()
{
    return 2;
}
#endif

#ifdef PLANT_ADDED
PLANT_EXPORT int plantAdded()
{
    return 3;
}
#endif
