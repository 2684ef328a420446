// Our own programs as this build made them, for the tests that start them (the definitions are a
// source the build generates).
#pragma once

extern const char* const kHallServerdPath;  // empty when the build has no server
extern const char* const kHallClientPath;
