#ifndef __CC_RESOURCE_AUDIT_H__
#define __CC_RESOURCE_AUDIT_H__

#include <set>
#include <string>

namespace cocos2d {

// Every resource that was asked for and not found since the last clear, as "<kind>:<name>":
// kinds "image", "frame" (a sprite frame not in the cache), "sheet", "particles", "fnt" and
// "sound". The engine falls back to a labelled placeholder or to silence for each of them; tests
// read this record to check that the program's resources are complete.
std::set<std::string> missingResourceNames();
void clearMissingResourceNames();

// Adds a name to the record (the engine calls it where it falls back).
void noteMissingResource(const char* kind, const std::string& name);

}  // namespace cocos2d

#endif  // __CC_RESOURCE_AUDIT_H__
