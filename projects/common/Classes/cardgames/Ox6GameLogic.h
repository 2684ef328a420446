// Card rules of the six-player bull-bull game: the same compare-all rules as the four-player
// compare-all game (jokers 0x5A and 0x6A).
#pragma once

#include "Ox4TbGameLogic.h"

typedef Ox4TbGameLogic Ox6GameLogic;
