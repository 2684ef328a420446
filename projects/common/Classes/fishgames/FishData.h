// The fish data file of a fish theme ("FishData.xml"): for every fish kind, the still picture,
// the swimming animation (frame stem, count, speed) and a few stored values. Read into the fish
// manager's fish-kind table each time a fish game view opens.
#pragma once

// The data file of a game kind (2010, 2011, 2012), or null for another kind.
const char* FishDataFileName(int kindId);

// Replaces the fish manager's fish-kind table with the records of the kind's data file. A
// missing or unreadable file, or one without "fish" elements, leaves the table empty.
void LoadFishData(int kindId);
// The same from a named file (resolved through the search paths). Returns the records read.
int LoadFishDataFile(const char* pszFile);

// The file's conversions: decimal integer (leading blanks, sign, digits; 0 without digits) and
// decimal number (0 for text that does not begin with one, or that is not finite).
long long FishDataInteger(const char* pszText);
float FishDataNumber(const char* pszText);
