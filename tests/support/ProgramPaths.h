// Our own programs as this build made them, for the tests that start them, and the root of the
// sources this build is of, for the tests that read their files (the definitions are a source the
// build generates).
#pragma once

extern const char* const kHallServerdPath;  // empty when the build has no server
extern const char* const kHallClientPath;
extern const char* const kSourceRoot;     // without a slash at the end
